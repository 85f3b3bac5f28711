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

// The same four times over, lane by lane: the same operations in the same
// order, so each lane equals the plain version.
inline Float4 sinCycles (Float4 x) noexcept
{
    const Float4 r = x - toFloat (truncate (x + Float4 (0.5f)));
    const Float4 a = magnitude (r);
    const Float4 folded = withSignOf (lesser (a, Float4 (0.5f) - a), r);

    const Float4 y = folded * Float4 (6.28318531f);
    const Float4 y2 = y * y;
    return y * (Float4 (1.0f) + y2 * (Float4 (-1.66666667e-1f) + y2 * (Float4 (8.33333333e-3f) + y2 * (Float4 (-1.98412698e-4f)
                 + y2 * (Float4 (2.75573192e-6f) + y2 * Float4 (-2.50521084e-8f))))));
}

// interpolatedRead of four buffers at once, one per lane, each with its length:
// where to read and by how much to interpolate. last is the length minus one.
struct ReadPoints
{
    alignas (16) int lo[4];
    alignas (16) int hi[4];
    Float4 frac;
};

inline ReadPoints readPoints (Float4 pos, Float4 length, Int4 last) noexcept
{
    for (Mask4 before = pos < Float4 (0.0f); bits (before) != 0; before = pos < Float4 (0.0f))
        pos = select (before, pos + length, pos);
    pos = select (pos >= length, pos - length, pos);

    Int4 i = truncate (pos);
    i = zeroWhere ((i < int4 (0)) | (i > last), i);

    Float4 f = pos - toFloat (i);
    f = select (f < Float4 (0.0f), Float4 (0.0f), select (f > Float4 (1.0f), Float4 (1.0f), f));

    Int4 j = i + int4 (1);
    j = zeroWhere (j > last, j);

    ReadPoints r;
    i.store (r.lo);
    j.store (r.hi);
    r.frac = f;
    return r;
}

// The interpolated value from the two points' samples, as interpolatedRead forms it.
inline Float4 interpolate (const float (&lo)[4], const float (&hi)[4], Float4 frac) noexcept
{
    const Float4 a = Float4::load (lo);
    return a + (Float4::load (hi) - a) * frac;
}

#if DORRIK_FLOAT8
 #pragma GCC push_options
 #pragma GCC target ("avx2")
namespace wide
{

// The eight-lane counterparts, for the effects' AVX2 loops.
DORRIK_LANE_INLINE Float8 sinCycles (Float8 x) noexcept
{
    const Float8 r = x - toFloat (truncate (x + Float8 (0.5f)));
    const Float8 a = magnitude (r);
    const Float8 folded = withSignOf (lesser (a, Float8 (0.5f) - a), r);

    const Float8 y = folded * Float8 (6.28318531f);
    const Float8 y2 = y * y;
    return y * (Float8 (1.0f) + y2 * (Float8 (-1.66666667e-1f) + y2 * (Float8 (8.33333333e-3f) + y2 * (Float8 (-1.98412698e-4f)
                 + y2 * (Float8 (2.75573192e-6f) + y2 * Float8 (-2.50521084e-8f))))));
}

struct ReadPoints
{
    alignas (32) int lo[8];
    alignas (32) int hi[8];
    Float8 frac;
    bool wraps;   // some lane reads its buffer's last sample, then its first
};

DORRIK_LANE_INLINE void readPoints (Float8 pos, Float8 length, Int8 last, ReadPoints& r) noexcept
{
    for (Mask8 before = pos < Float8 (0.0f); bits (before) != 0; before = pos < Float8 (0.0f))
        pos = select (before, pos + length, pos);
    pos = select (pos >= length, pos - length, pos);

    Int8 i = truncate (pos);
    i = zeroWhere ((i < int8 (0)) | (i > last), i);

    Float8 f = pos - toFloat (i);
    f = select (f < Float8 (0.0f), Float8 (0.0f), select (f > Float8 (1.0f), Float8 (1.0f), f));

    Int8 j = i + int8 (1);
    const Mask8 past = j > last;
    j = zeroWhere (past, j);

    i.store (r.lo);
    j.store (r.hi);
    r.frac = f;
    r.wraps = bits (past) != 0;
}

// The interpolated reads of eight buffers, one per lane, at the points.
DORRIK_LANE_INLINE Float8 interpolatedReads (const float* const* buffers, const ReadPoints& points) noexcept
{
    Float8 a, b;
    if (! points.wraps)
    {
        // Each lane's two samples are neighbours.
        const float* rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = buffers[k] + (unsigned) points.lo[k];
        loadPairs (rows, a, b);
    }
    else
    {
        alignas (32) float lo[8], hi[8];
        for (int k = 0; k < 8; ++k)
        {
            lo[k] = buffers[k][(unsigned) points.lo[k]];
            hi[k] = buffers[k][(unsigned) points.hi[k]];
        }
        a = Float8::load (lo);
        b = Float8::load (hi);
    }
    return a + (b - a) * points.frac;
}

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
