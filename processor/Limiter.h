#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace Dorrik
{

// Look-ahead peak limiter: the output runs `lookahead` samples late so that the
// gain is already down when a peak leaves the delay; a hard clip catches the rest.
struct Limiter
{
    std::vector<float> delayL;
    std::vector<float> delayR;
    std::vector<float> window;
    int lookahead = 72;
    int writeIndex = 0;
    float gain = 1.0f;
    float attack = 0.1f;
    float release = 0.999f;
    float minGain = 1.0f;

    void prepare (double sr);
    void clear();

    void process (float* left, float* right, int n) noexcept
    {
        float* dl = delayL.data();
        float* dr = delayR.data();
        float* win = window.data();
        float* suffix = suffixMax.data();

        // The running state in locals: the output stores cannot touch them.
        int at = writeIndex;
        float g = gain, lowest = 1.0f, prefix = prefixMax;
        const float rise = attack, fall = release;
        const int length = lookahead;

        for (int i = 0; i < n; ++i)
        {
            const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
            if (at == 0)
            {
                // The window turns over: the maxima of the turn just ended,
                // from each slot to its end, before the first is overwritten.
                float running = 0.0f;
                for (int k = length - 1; k >= 0; --k)
                {
                    running = std::max (running, win[k]);
                    suffix[k] = running;
                }
                prefix = peak;
            }
            else
                prefix = std::max (prefix, peak);
            win[at] = peak;

            // The window's maximum: this turn's slots so far and the rest of the last.
            const float m = std::max (prefix, suffix[at + 1]);
            const float target = m > 0.891f ? 0.891f / m : 1.0f;
            if (g > target)
                g += (target - g) * rise;
            else
                g = target + (g - target) * fall;

            const float outL = dl[at];
            const float outR = dr[at];
            dl[at] = left[i];
            dr[at] = right[i];
            if (++at >= length)
                at = 0;

            left[i] = std::clamp (outL * g, -1.0f, 1.0f);
            right[i] = std::clamp (outR * g, -1.0f, 1.0f);
            lowest = std::min (lowest, g);
        }

        writeIndex = at;
        prefixMax = prefix;
        gain = g;
        minGain = lowest;
    }

private:
    // Running maximum of the window, in turns of `lookahead` samples: the
    // maximum of the current turn so far, and for each slot the maximum of
    // the last turn from that slot to its end (one more entry, 0, past it).
    std::vector<float> suffixMax;
    float prefixMax = 0.0f;

    void resetPeaks();
};

} // namespace Dorrik
