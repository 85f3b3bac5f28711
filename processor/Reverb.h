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
        int write = preWrite;

        // The eight lines as two groups of four lanes, lines 0-3 and 4-7.
        // Each lane does the arithmetic of one line alone, in the same order.
        float* buf[8];
        alignas (16) int size[8];
        alignas (16) int last[8];
        alignas (16) int pos[8];
        for (int k = 0; k < 8; ++k)
        {
            buf[k] = lines[k].buf.data();
            size[k] = (int) lines[k].buf.size();
            last[k] = size[k] - 1;
            pos[k] = lines[k].pos;
        }
        const Int4 sizeLo = loadInts (size), sizeHi = loadInts (size + 4);
        const Int4 lastLo = loadInts (last), lastHi = loadInts (last + 4);
        const Float4 lengthLo = toFloat (sizeLo), lengthHi = toFloat (sizeHi);
        Int4 posLo = loadInts (pos), posHi = loadInts (pos + 4);
        const Float4 lenLo = Float4::load (len), lenHi = Float4::load (len + 4);
        const Float4 gLo = Float4::load (g), gHi = Float4::load (g + 4);
        const Float4 rateLo = Float4::load (rate), rateHi = Float4::load (rate + 4);
        const Float4 offsetLo = Float4::load (modOffset), offsetHi = Float4::load (modOffset + 4);
        const Float4 feedLo = Float4::load (feed), feedHi = Float4::load (feed + 4);
        Float4 phaseLo = Float4::load (modPhase), phaseHi = Float4::load (modPhase + 4);
        Float4 stateLo = Float4::load (damp), stateHi = Float4::load (damp + 4);
        const Float4 move = dampMove, gain = norm, one = 1.0f;

        for (int i = 0; i < n; ++i)
        {
            const float inL = left[i];
            const float inR = right[i];

            pre[write] = (inL + inR) * 0.5f;
            if (++write >= preSize)
                write = 0;
            const float x = interpolatedRead (pre, preSize, (float) write - pd);

            // Each line's delay swings by 6 samples on its own slow sine.
            const Float4 delayLo = lenLo + Float4 (6.0f) * sinCycles (phaseLo + offsetLo) + Float4 (8.0f);
            const Float4 delayHi = lenHi + Float4 (6.0f) * sinCycles (phaseHi + offsetHi) + Float4 (8.0f);
            const Float4 nextLo = phaseLo + rateLo, nextHi = phaseHi + rateHi;
            phaseLo = select (nextLo >= one, nextLo - one, nextLo);
            phaseHi = select (nextHi >= one, nextHi - one, nextHi);

            const ReadPoints at[2] { readPoints (toFloat (posLo) - delayLo, lengthLo, lastLo),
                                     readPoints (toFloat (posHi) - delayHi, lengthHi, lastHi) };
            alignas (16) float lo[2][4], hi[2][4];
            for (int k = 0; k < 8; ++k)
            {
                lo[k >> 2][k & 3] = buf[k][at[k >> 2].lo[k & 3]];
                hi[k >> 2][k & 3] = buf[k][at[k >> 2].hi[k & 3]];
            }
            stateLo = stateLo + (interpolate (lo[0], hi[0], at[0].frac) * gLo - stateLo) * move;
            stateHi = stateHi + (interpolate (lo[1], hi[1], at[1].frac) * gHi - stateHi) * move;

            // Fast Walsh-Hadamard transform: H y in natural order.
            const Float4 zLo = halfSums (pairSums (stateLo));
            const Float4 zHi = halfSums (pairSums (stateHi));
            alignas (16) float w[8];
            ((zLo + zHi) * gain + feedLo * Float4 (x)).store (w);
            ((zLo - zHi) * gain + feedHi * Float4 (x)).store (w + 4);
            posLo.store (pos);
            posHi.store (pos + 4);
            for (int k = 0; k < 8; ++k)
                buf[k][pos[k]] = w[k];
            posLo = posLo + int4 (1);
            posHi = posHi + int4 (1);
            posLo = zeroWhere (posLo > lastLo, posLo);
            posHi = zeroWhere (posHi > lastHi, posHi);

            alignas (16) float y[8];
            stateLo.store (y);
            stateHi.store (y + 4);
            const float outL = (y[0] + y[1] - y[2] + y[3] - y[4] + y[5] + y[6] - y[7]) * norm * wet;
            const float outR = (y[0] - y[1] + y[2] + y[3] + y[4] - y[5] + y[6] - y[7]) * norm * wet;
            left[i] = inL * dry + outL;
            right[i] = inR * dry + outR;
        }

        preWrite = write;
        posLo.store (pos);
        posHi.store (pos + 4);
        phaseLo.store (modPhase);
        phaseHi.store (modPhase + 4);
        stateLo.store (damp);
        stateHi.store (damp + 4);
        for (int k = 0; k < 8; ++k)
            lines[k].pos = pos[k];
    }

private:
    // The per-line offset of k radians, in cycles.
    static constexpr float modOffset[8] { 0.0f, 0.159154943f, 0.318309886f, 0.477464829f,
                                          0.636619772f, 0.795774715f, 0.954929659f, 1.1140846f };
};

} // namespace Dorrik
