#pragma once

#include <algorithm>
#include <cmath>

namespace Dorrik
{

// The host's bypass mutes the finished output through a raised-cosine fade of
// `length` samples each way, so neither edge jumps. A fade that turns back
// midway starts from where it got to.
struct BypassFade
{
    int length = 240;
    int position = 240; // 0 silent, `length` open

    void prepare (double sr)
    {
        length = std::max (1, (int) std::lround (0.005 * sr));
        position = length;
    }

    // Fades left and right toward silence when muted, toward the sound when
    // not; an open fade leaves them untouched. Returns whether any of the
    // block is heard.
    bool process (float* left, float* right, int n, bool muted) noexcept
    {
        if (! muted && position >= length)
            return true;

        if (muted && position <= 0)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
            return false;
        }

        const int step = muted ? -1 : 1;
        const float toAngle = 3.14159265f / (float) length;
        for (int i = 0; i < n; ++i)
        {
            position = std::clamp (position + step, 0, length);
            const float g = 0.5f - 0.5f * std::cos ((float) position * toAngle);
            left[i] *= g;
            right[i] *= g;
        }
        return true;
    }
};

} // namespace Dorrik
