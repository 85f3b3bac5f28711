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
        minGain = 1.0f;
        float* dl = delayL.data();
        float* dr = delayR.data();
        float* win = window.data();

        for (int i = 0; i < n; ++i)
        {
            const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
            win[writeIndex] = peak;
            pushPeak (peak);

            const float m = peakValue[(size_t) peakHead];
            const float target = m > 0.891f ? 0.891f / m : 1.0f;
            if (gain > target)
                gain += (target - gain) * attack;
            else
                gain = target + (gain - target) * release;

            const float outL = dl[writeIndex];
            const float outR = dr[writeIndex];
            dl[writeIndex] = left[i];
            dr[writeIndex] = right[i];
            if (++writeIndex >= lookahead)
                writeIndex = 0;

            left[i] = std::clamp (outL * gain, -1.0f, 1.0f);
            right[i] = std::clamp (outR * gain, -1.0f, 1.0f);
            minGain = std::min (minGain, gain);
        }
    }

private:
    // Running maximum of the window: a monotonic queue of (peak, slot), largest
    // first, held in two rings of `lookahead` entries. An entry leaves when its
    // window slot is written again, so the front is always the window's maximum.
    std::vector<float> peakValue;
    std::vector<int> peakSlot;
    int peakHead = 0;
    int peakCount = 0;

    void pushPeak (float peak) noexcept
    {
        if (peakCount > 0 && peakSlot[(size_t) peakHead] == writeIndex)
        {
            if (++peakHead >= lookahead)
                peakHead = 0;
            --peakCount;
        }

        while (peakCount > 0)
        {
            int back = peakHead + peakCount - 1;
            if (back >= lookahead)
                back -= lookahead;
            if (peakValue[(size_t) back] > peak)
                break;
            --peakCount;
        }

        int slot = peakHead + peakCount;
        if (slot >= lookahead)
            slot -= lookahead;
        peakValue[(size_t) slot] = peak;
        peakSlot[(size_t) slot] = writeIndex;
        ++peakCount;
    }

    void resetPeaks();
};

} // namespace Dorrik
