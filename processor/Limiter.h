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
        float* value = peakValue.data();
        int* slot = peakSlot.data();

        // The running state in locals: the output stores cannot touch them.
        int at = writeIndex, head = peakHead, queued = peakCount;
        float g = gain, lowest = 1.0f;
        const float rise = attack, fall = release;
        const int length = lookahead;

        for (int i = 0; i < n; ++i)
        {
            const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
            win[at] = peak;
            pushPeak (peak, at, head, queued, value, slot, length);

            const float m = value[head];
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
        peakHead = head;
        peakCount = queued;
        gain = g;
        minGain = lowest;
    }

private:
    // Running maximum of the window: a monotonic queue of (peak, slot), largest
    // first, held in two rings of `lookahead` entries. An entry leaves when its
    // window slot is written again, so the front is always the window's maximum.
    std::vector<float> peakValue;
    std::vector<int> peakSlot;
    int peakHead = 0;
    int peakCount = 0;

    static void pushPeak (float peak, int at, int& head, int& queued, float* value, int* slot, int length) noexcept
    {
        if (queued > 0 && slot[head] == at)
        {
            if (++head >= length)
                head = 0;
            --queued;
        }

        while (queued > 0)
        {
            int back = head + queued - 1;
            if (back >= length)
                back -= length;
            if (value[back] > peak)
                break;
            --queued;
        }

        int next = head + queued;
        if (next >= length)
            next -= length;
        value[next] = peak;
        slot[next] = at;
        ++queued;
    }

    void resetPeaks();
};

} // namespace Dorrik
