/*
 * Echoes a stereo block in place through two circular lines, each read before it is written.
 * process() turns the settings into constants for the block and picks one of two compiled loops;
 * run() then carries the write positions, the gliding delay and the filter state from block to
 * block. prepare() has to size the lines first, as the loop writes to them without checking.
 */
#pragma once

#include "processor/EffectsMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Dorrik
{

// Stereo feedback delay with a gliding delay time, a low-pass in the feedback
// path and an optional ping-pong routing.
struct Delay
{
    double sampleRate = 48000.0;
    std::vector<float> bufL;
    int writeL = 0;
    std::vector<float> bufR;
    int writeR = 0;
    float current = 0.0f;
    float lpL = 0.0f;
    float lpR = 0.0f;

    void prepare (double sr);
    void clear();

    void process (float* left, float* right, int n, bool sync, bool ping, float time, float divBeats,
                  double bpm, float feedback, float tone, float mix) noexcept
    {
        // Unsynced, time 0..1 spans 10 ms to 2 s. Synced, 120 BPM and divBeats 0.5 give 0.25 s, or
        // 12000 samples at 48 kHz. The 2.5 s cap keeps the tap within the 2.6 s lines.
        const double seconds = sync ? (60.0 / std::max (bpm, 20.0)) * (double) divBeats
                                    : std::pow (200.0, (double) time) * 0.01;
        const float target = (float) std::max (2.0, std::min (seconds, 2.5) * sampleRate);
        // Zero marks a fresh or cleared delay, which starts at the target instead of sweeping up
        // to it.
        if (current <= 0.0f)
            current = target;

        Block b;
        b.target = target;
        b.fb = 0.95f * feedback;
        b.glide = (float) (1.0 - std::exp (-1.0 / (0.08 * sampleRate)));
        // One-pole coefficient for a cutoff of 800 Hz at tone 0 and 16 kHz at tone 1.
        b.toneMove = 1.0f - (float) std::exp (-6.283185307179586 * 800.0 * std::pow (20.0, (double) tone) / sampleRate);
        b.dry = std::cos (mix * 1.57079633f);
        b.wet = 1.1f * std::sin (mix * 1.57079633f);

        if (ping)
            run<true> (left, right, n, b);
        else
            run<false> (left, right, n, b);
    }

private:
    struct Block { float target, fb, glide, toneMove, dry, wet; };

    template <bool ping>
    void run (float* left, float* right, int n, const Block& b) noexcept
    {
        float* bl = bufL.data();
        float* br = bufR.data();
        const int sizeL = (int) bufL.size();
        const int sizeR = (int) bufR.size();

        // The running state in locals: the output stores cannot touch them.
        int wl = writeL, wr = writeR;
        float now = current, toneL = lpL, toneR = lpR;

        for (int i = 0; i < n; ++i)
        {
            const float inL = left[i];
            const float inR = right[i];

            now += (b.target - now) * b.glide;
            const float tL = interpolatedRead (bl, sizeL, (float) wl - now);
            const float tR = interpolatedRead (br, sizeR, (float) wr - now);
            toneL += (tL - toneL) * b.toneMove;
            toneR += (tR - toneR) * b.toneMove;

            if constexpr (ping)
            {
                // Input enters the left line only and each line feeds the other: a sound is heard
                // left after T, right after 2T and left again after 3T.
                bl[wl] = (inL + inR) * 0.5f + toneR * b.fb;
                br[wr] = toneL * b.fb;
            }
            else
            {
                bl[wl] = inL + toneL * b.fb;
                br[wr] = inR + toneR * b.fb;
            }
            if (++wl >= sizeL)
                wl = 0;
            if (++wr >= sizeR)
                wr = 0;

            // The taps leave unfiltered; the tone filter only colours the repeats.
            left[i] = inL * b.dry + tL * b.wet;
            right[i] = inR * b.dry + tR * b.wet;
        }

        writeL = wl;
        writeR = wr;
        current = now;
        lpL = toneL;
        lpR = toneR;
    }
};

} // namespace Dorrik
