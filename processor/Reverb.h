#pragma once

#include "processor/EffectsMath.h"

#include <array>
#include <cmath>
#include <vector>

namespace Dorrik
{

struct DelayLine
{
    std::vector<float> buf;
    int pos = 0;
};

// Eight-line feedback delay network mixed by a Walsh-Hadamard matrix, each
// line slowly modulated and damped, fed through a pre-delay.
struct Reverb
{
    double sampleRate = 48000.0;
    std::vector<float> preBuf;
    int preWrite = 0;
    std::array<DelayLine, 8> lines;
    float lineLength[8] {};
    float damp[8] {};
    float modPhase[8] {};

    void prepare (double sr);
    void clear();

    void process (float* left, float* right, int n, float roomSize, float damping, float predelay, float mix) noexcept
    {
        static constexpr double rates[8] { 0.37, 0.4181, 0.4662, 0.5143, 0.5624, 0.6105, 0.6586, 0.7067 };
        static constexpr float feed[8] { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f };
        // The per-line offset of k radians, in cycles.
        static constexpr float offset[8] { 0.0f, 0.159154943f, 0.318309886f, 0.477464829f,
                                           0.636619772f, 0.795774715f, 0.954929659f, 1.1140846f };
        constexpr float norm = 0.353553385f;

        const double decay = std::pow (40.0, (double) roomSize) * 0.3;
        const float scale = 0.45f * roomSize + 0.55f;
        float len[8], g[8], rate[8];
        double loss = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            len[k] = lineLength[k] * scale;
            g[k] = (float) std::pow (10.0, -3.0 * (double) len[k] / (decay * sampleRate));
            loss += 1.0 - (double) g[k] * (double) g[k];
            rate[k] = (float) (rates[k] / sampleRate);
        }
        const float wet = (float) (1.6 * std::sqrt (0.125 * loss)) * std::sin (mix * 1.57079633f);
        const float dry = std::cos (mix * 1.57079633f);
        const float dampMove = 1.0f - (float) std::exp (-6.283185307179586 * 16000.0 * std::pow (0.1125, (double) damping) / sampleRate);
        const float pd = std::max (1.0f, (float) (0.1 * (double) predelay * sampleRate));

        float* pre = preBuf.data();
        const int preSize = (int) preBuf.size();
        float* buf[8];
        int size[8];
        for (int k = 0; k < 8; ++k)
        {
            buf[k] = lines[k].buf.data();
            size[k] = (int) lines[k].buf.size();
        }

        for (int i = 0; i < n; ++i)
        {
            const float inL = left[i];
            const float inR = right[i];

            pre[preWrite] = (inL + inR) * 0.5f;
            if (++preWrite >= preSize)
                preWrite = 0;
            const float x = interpolatedRead (pre, preSize, (float) preWrite - pd);

            float d[8];
            for (int k = 0; k < 8; ++k)
            {
                d[k] = len[k] + 6.0f * sinCycles (modPhase[k] + offset[k]) + 8.0f;
                modPhase[k] += rate[k];
                modPhase[k] = modPhase[k] >= 1.0f ? modPhase[k] - 1.0f : modPhase[k];
            }

            float y[8];
            for (int k = 0; k < 8; ++k)
            {
                const float v = interpolatedRead (buf[k], size[k], (float) lines[k].pos - d[k]) * g[k];
                damp[k] += (v - damp[k]) * dampMove;
                y[k] = damp[k];
            }

            // Fast Walsh-Hadamard transform: H y in natural order.
            float z[8];
            for (int k = 0; k < 8; k += 2)
            {
                z[k] = y[k] + y[k + 1];
                z[k + 1] = y[k] - y[k + 1];
            }
            for (int k = 0; k < 8; k += 4)
            {
                const float a0 = z[k], a1 = z[k + 1], b0 = z[k + 2], b1 = z[k + 3];
                z[k] = a0 + b0;
                z[k + 1] = a1 + b1;
                z[k + 2] = a0 - b0;
                z[k + 3] = a1 - b1;
            }
            for (int k = 0; k < 4; ++k)
            {
                const float a = z[k], b = z[k + 4];
                z[k] = a + b;
                z[k + 4] = a - b;
            }

            for (int k = 0; k < 8; ++k)
            {
                auto& line = lines[k];
                buf[k][line.pos] = z[k] * norm + feed[k] * x;
                if (++line.pos >= size[k])
                    line.pos = 0;
            }

            const float outL = (y[0] + y[1] - y[2] + y[3] - y[4] + y[5] + y[6] - y[7]) * norm * wet;
            const float outR = (y[0] - y[1] + y[2] + y[3] + y[4] - y[5] + y[6] - y[7]) * norm * wet;
            left[i] = inL * dry + outL;
            right[i] = inR * dry + outR;
        }
    }
};

} // namespace Dorrik
