// The drive's tanh runs in lanes of four or eight. It follows the C library's
// tanhf step for step; whatever the library, it must stay within 1e-6 of
// std::tanh for every float.

#include "engine/Float8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace Dorrik
{
namespace
{
namespace four
{
#include "engine/Tanh.inl"
} // namespace four
} // namespace
} // namespace Dorrik

#if DORRIK_FLOAT8
 #pragma GCC push_options
 #pragma GCC target ("avx2")
namespace Dorrik::wide
{
namespace
{
#include "engine/Tanh.inl"

    void tanhOfEight (const float* in, float* out) { tanhLanes (Float8::load (in)).store (out); }
} // namespace
} // namespace Dorrik::wide
 #pragma GCC pop_options
#endif

namespace
{
float floatWithBits (std::uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof (x));
    return x;
}

// Every 1021st float of the whole range, and the edges of tanh's branches.
std::vector<float> sweep()
{
    std::vector<float> xs;
    for (std::uint64_t u = 0; u < (1ull << 32); u += 1021)
        xs.push_back (floatWithBits ((std::uint32_t) u));
    const float edges[] { 0.0f, -0.0f, 1.0e-45f, -1.0e-45f, 0x1p-55f, 0x1.fffffep-56f, 0x1p-25f, 0.1733f, 0.34657359f,
                          0.5198f, 1.0f, 0x1.fffffep-1f, -1.0f, 9.36f, 19.6f, 21.999998f, 22.0f, -22.0f, 88.7f,
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (float x : edges)
        xs.push_back (x);
    while (xs.size() % 8 != 0)
        xs.push_back (0.5f);
    return xs;
}

void expectCloseToLibrary (const std::vector<float>& xs, const std::vector<float>& got)
{
    float worst = 0.0f;
    float worstAt = 0.0f;
    for (size_t i = 0; i < xs.size(); ++i)
    {
        const float want = std::tanh (xs[i]);
        if (std::isnan (want))
        {
            ASSERT_TRUE (std::isnan (got[i])) << xs[i];
            continue;
        }
        const float diff = std::fabs (got[i] - want);
        if (! (diff <= worst))
        {
            worst = diff;
            worstAt = xs[i];
        }
    }
    EXPECT_LE (worst, 1.0e-6f) << "at " << worstAt;
}
} // namespace

TEST (DriveTanh, FourLanesFollowTheLibrary)
{
    const auto xs = sweep();
    std::vector<float> got (xs.size());
    for (size_t i = 0; i < xs.size(); i += 4)
        Dorrik::four::tanhLanes (Dorrik::Float4::load (xs.data() + i)).store (got.data() + i);
    expectCloseToLibrary (xs, got);
}

TEST (DriveTanh, EightLanesFollowTheLibrary)
{
#if DORRIK_FLOAT8
    if (! Dorrik::hasAvx2())
        GTEST_SKIP() << "no AVX2 here";
    const auto xs = sweep();
    std::vector<float> got (xs.size());
    for (size_t i = 0; i < xs.size(); i += 8)
        Dorrik::wide::tanhOfEight (xs.data() + i, got.data() + i);
    expectCloseToLibrary (xs, got);
#else
    GTEST_SKIP() << "no eight-lane build";
#endif
}
