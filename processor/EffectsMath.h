#pragma once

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

} // namespace Dorrik
