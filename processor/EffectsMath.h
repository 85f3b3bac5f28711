#pragma once

#include "engine/Float8.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

// Linear-interpolated read of a circular buffer at a fractional position that
// may lie before the start (wrapped once or more) or one length past the end.
inline float interpolatedRead (const float* buf, int size, float pos) noexcept
{
    const float length = (float) size;
    while (pos < 0.0f)
        pos += length;
    if (pos >= length)
        pos -= length;

    int i = (int) pos;
    if (i < 0 || i >= size)
        i = 0;

    float f = pos - (float) i;
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);

    int j = i + 1;
    if (j >= size)
        j = 0;

    return buf[i] + (buf[j] - buf[i]) * f;
}

// sin (2 pi x) for x >= 0, within a few float ulps of std::sin. Branch-free so
// that the chorus and reverb modulation sines vectorise over a block.
inline float sinCycles (float x) noexcept
{
    // r in [-0.5, 0.5] cycles, folded into [-0.25, 0.25] by sin (pi - a) = sin (a)
    const float r = x - (float) (int) (x + 0.5f);
    const float a = std::fabs (r);
    const float folded = std::copysign (std::min (a, 0.5f - a), r);

    const float y = folded * 6.28318531f;
    const float y2 = y * y;
    return y * (1.0f + y2 * (-1.66666667e-1f + y2 * (8.33333333e-3f + y2 * (-1.98412698e-4f
                 + y2 * (2.75573192e-6f + y2 * -2.50521084e-8f)))));
}

// The lane helpers for four lanes.
#include "processor/EffectLanes.inl"

#if DORRIK_FLOAT8
 #pragma GCC push_options
 #pragma GCC target ("avx2")
namespace wide
{

// The lane helpers for eight, for the effects' AVX2 loops.
#include "processor/EffectLanes.inl"

// out[c] lane r = rows[r][c].
DORRIK_LANE_INLINE void transposeRows (const float (*rows)[8], Float8 (&out)[8]) noexcept
{
    __m256 r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = _mm256_load_ps (rows[k]);
    __m256 t[8], u[8];
    for (int k = 0; k < 8; k += 2)
    {
        t[k] = _mm256_unpacklo_ps (r[k], r[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps (r[k], r[k + 1]);
    }
    for (int k = 0; k < 8; k += 4)
    {
        u[k] = _mm256_shuffle_ps (t[k], t[k + 2], _MM_SHUFFLE (1, 0, 1, 0));
        u[k + 1] = _mm256_shuffle_ps (t[k], t[k + 2], _MM_SHUFFLE (3, 2, 3, 2));
        u[k + 2] = _mm256_shuffle_ps (t[k + 1], t[k + 3], _MM_SHUFFLE (1, 0, 1, 0));
        u[k + 3] = _mm256_shuffle_ps (t[k + 1], t[k + 3], _MM_SHUFFLE (3, 2, 3, 2));
    }
    for (int k = 0; k < 4; ++k)
    {
        out[k] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x20);
        out[k + 4] = _mm256_permute2f128_ps (u[k], u[k + 4], 0x31);
    }
}

} // namespace wide
 #pragma GCC pop_options
#endif

} // namespace Dorrik
