#pragma once

#include "processor/EffectsMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Dorrik
{

// Stereo chorus: four modulated taps, two per channel, crossed into mid and side.
struct Chorus
{
    double sampleRate = 48000.0;
    std::vector<float> bufL;
    int writeL = 0;
    std::vector<float> bufR;
    int writeR = 0;
    float phase = 0.0f;

    void prepare (double sr);
    void clear();

    void process (float* left, float* right, int n, float rate, float depthAmount, float spread, float mix) noexcept
    {
        const float inc = (float) (std::pow (100.0, (double) rate) * 0.05 / sampleRate);
        const float base = (float) (0.009 * sampleRate);
        const float base2 = 1.31f * base;
        const float depth = (float) (0.0055 * sampleRate) * depthAmount;
        const float dry = std::cos (mix * 1.57079633f);
        const float wet = std::sin (mix * 1.57079633f) * 1.25f;

        float* bl = bufL.data();
        float* br = bufR.data();
        const int sizeL = (int) bufL.size();
        const int sizeR = (int) bufR.size();

        // A tap lies at least base - 1 samples behind the write position and
        // at most base2 + depth + 2 behind it, so when both keep clear of a
        // chunk's writes, a chunk can write all its samples first and then
        // read its taps, eight samples at a time.
        const float reach = base2 + depth + 2.0f;
        const bool batched = base - 1.0f > 0.0f && reach < (float) (std::min (sizeL, sizeR) - chunk);

        for (int done = 0; done < n; done += chunk)
        {
            const int count = std::min (chunk, n - done);

            // The four tap modulations for the chunk, computed apart from the taps
            // so that the sines vectorise.
            Chunk c;
            for (int j = 0; j < count; ++j)
            {
                c.ph[j] = phase;
                phase += inc;
                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
            modulations (c.ph, count, c.m[0], c.m[1], c.m[2], c.m[3]);

            const Taps taps { bl, br, sizeL, sizeR, base, base2, depth, dry, wet, spread };
            for (int j = 0; j < count; ++j)
            {
                bl[writeL] = left[done + j];
                if (++writeL >= sizeL)
                    writeL = 0;
                br[writeR] = right[done + j];
                if (++writeR >= sizeR)
                    writeR = 0;
                c.wl[j] = (float) writeL;
                c.wr[j] = (float) writeR;
                if (! batched)
                    tapSamples (taps, c, j, 1, left + done, right + done);
            }
            if (batched)
                tapSamples (taps, c, 0, count, left + done, right + done);
        }
    }

private:
    static constexpr int chunk = 32;

public:
    // A chunk's phases, tap modulations and write positions (after each
    // sample's write), with room for a last group of eight.
    struct Chunk
    {
        float ph[chunk];
        float m[4][chunk + 8] {};
        float wl[chunk + 8] {};
        float wr[chunk + 8] {};
    };

    struct Taps
    {
        const float* bl;
        const float* br;
        int sizeL, sizeR;
        float base, base2, depth, dry, wet, spread;
    };

    // Mixes the taps of the chunk's samples from .. from + count - 1, all
    // written, into left and right (the chunk's). In Effects.cpp, eight
    // samples at a time with AVX2.
    static void tapSamples (const Taps& t, const Chunk& c, int from, int count, float* left, float* right) noexcept;

    // The four taps' modulations (0..1) at the phases ph; in Effects.cpp, where
    // the loop also comes in an AVX2 version.
    static void modulations (const float* ph, int count, float* m0, float* m1, float* m2, float* m3) noexcept;
};

} // namespace Dorrik
