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

        for (int done = 0; done < n; done += chunk)
        {
            const int count = std::min (chunk, n - done);

            // The four tap modulations for the chunk, computed apart from the taps
            // so that the sines vectorise.
            float ph[chunk], m0[chunk], m1[chunk], m2[chunk], m3[chunk];
            for (int j = 0; j < count; ++j)
            {
                ph[j] = phase;
                phase += inc;
                if (phase >= 1.0f)
                    phase -= 1.0f;
            }
            modulations (ph, count, m0, m1, m2, m3);

            for (int j = 0; j < count; ++j)
            {
                const int i = done + j;
                const float inL = left[i];
                const float inR = right[i];
                bl[writeL] = inL;
                if (++writeL >= sizeL)
                    writeL = 0;
                br[writeR] = inR;
                if (++writeR >= sizeR)
                    writeR = 0;

                const float wl = (float) writeL;
                const float wr = (float) writeR;
                const float t1 = interpolatedRead (bl, sizeL, wl - (base + depth * m0[j]));
                const float t2 = interpolatedRead (br, sizeR, wr - (base2 + depth * m1[j]));
                const float t3 = interpolatedRead (br, sizeR, wr - (base + depth * m2[j]));
                const float t4 = interpolatedRead (bl, sizeL, wl - (base2 + depth * m3[j]));

                const float a = (t1 + t2) * 0.5f;
                const float b = (t3 + t4) * 0.5f;
                const float mid = (a + b) * 0.5f;
                const float side = (a - b) * 0.5f * spread;

                left[i] = inL * dry + (mid + side) * wet;
                right[i] = inR * dry + (mid - side) * wet;
            }
        }
    }

private:
    static constexpr int chunk = 32;

    // The four taps' modulations (0..1) at the phases ph; in Effects.cpp, where
    // the loop also comes in an AVX2 version.
    static void modulations (const float* ph, int count, float* m0, float* m1, float* m2, float* m3) noexcept;
};

} // namespace Dorrik
