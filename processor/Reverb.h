#pragma once

#include "processor/EffectsMath.h"

#include <algorithm>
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
        // Working copies in locals, which the buffer writes cannot alias.
        float* buf[8];
        int size[8], pos[8];
        float state[8];
        for (int k = 0; k < 8; ++k)
        {
            buf[k] = lines[k].buf.data();
            size[k] = (int) lines[k].buf.size();
            pos[k] = lines[k].pos;
            state[k] = damp[k];
        }
        int write = preWrite;

        for (int done = 0; done < n; done += chunk)
        {
            const int m = std::min (chunk, n - done);
            float delays[8][chunk];
            modulate (len, rate, m, delays);

            for (int j = 0; j < m; ++j)
            {
                const int i = done + j;
                const float inL = left[i];
                const float inR = right[i];

                pre[write] = (inL + inR) * 0.5f;
                if (++write >= preSize)
                    write = 0;
                const float x = interpolatedRead (pre, preSize, (float) write - pd);

                float y[8];
                for (int k = 0; k < 8; ++k)
                {
                    const float v = interpolatedRead (buf[k], size[k], (float) pos[k] - delays[k][j]) * g[k];
                    state[k] += (v - state[k]) * dampMove;
                    y[k] = state[k];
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
                    buf[k][pos[k]] = z[k] * norm + feed[k] * x;
                    if (++pos[k] >= size[k])
                        pos[k] = 0;
                }

                const float outL = (y[0] + y[1] - y[2] + y[3] - y[4] + y[5] + y[6] - y[7]) * norm * wet;
                const float outR = (y[0] - y[1] + y[2] + y[3] + y[4] - y[5] + y[6] - y[7]) * norm * wet;
                left[i] = inL * dry + outL;
                right[i] = inR * dry + outR;
            }
        }

        preWrite = write;
        for (int k = 0; k < 8; ++k)
        {
            lines[k].pos = pos[k];
            damp[k] = state[k];
        }
    }

private:
    static constexpr int chunk = 32;

    // Line delays for the next m samples. The modulation sines are taken a chunk
    // at a time so that they vectorise across samples.
    void modulate (const float* len, const float* rate, int m, float (&delays)[8][chunk]) noexcept
    {
        // The per-line offset of k radians, in cycles.
        static constexpr float offset[8] { 0.0f, 0.159154943f, 0.318309886f, 0.477464829f,
                                           0.636619772f, 0.795774715f, 0.954929659f, 1.1140846f };
        float phase[8], x[8][chunk];
        std::copy (modPhase, modPhase + 8, phase);
        for (int j = 0; j < m; ++j)
        {
            for (int k = 0; k < 8; ++k)
            {
                x[k][j] = phase[k] + offset[k];
                const float next = phase[k] + rate[k];
                phase[k] = next >= 1.0f ? next - 1.0f : next;
            }
        }
        std::copy (phase, phase + 8, modPhase);
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < m; ++j)
                delays[k][j] = len[k] + 6.0f * sinCycles (x[k][j]) + 8.0f;
    }
};

} // namespace Dorrik
