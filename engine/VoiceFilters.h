#pragma once

// Per-sample voice filters. Each filter copies a voice's coefficients and state
// into locals with load(), runs process() per sample and hands the state back
// with store(), so a run of samples keeps everything in registers (the comb
// lines and the output are floats too, and would otherwise alias the state).
// The voice loop picks the filter by type once per run, never per sample.

#include "engine/Voice.h"

namespace Dorrik
{

enum FilterType
{
    filterLP = 0,
    filterBP = 1,
    filterHP = 2,
    filterNotch = 3,
    filterVowel = 4,
    filterComb = 5
};

// One channel of the topology-preserving state-variable filter.
struct SvfOut
{
    float band, low;
};

inline SvfOut svfTick (float x, float& s1, float& s2, float a1, float a2, float a3) noexcept
{
    const float u = x - s2;
    const float band = a1 * s1 + a2 * u;
    const float low = s2 + a2 * s1 + a3 * u;
    s1 = 2.0f * band - s1;
    s2 = 2.0f * low - s2;
    return { band, low };
}

// LP, BP, HP and Notch share the state-variable core and differ in the output tap.
template <int Type>
struct SvfFilter
{
    static_assert (Type >= filterLP && Type <= filterNotch, "not a state-variable type");

    float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;
    float l1 = 0.0f, l2 = 0.0f, r1 = 0.0f, r2 = 0.0f;

    void load (const Voice& v, float svfK) noexcept
    {
        a1 = v.svfA1;
        a2 = v.svfA2;
        a3 = v.svfA3;
        k = svfK;
        l1 = v.svfL[0];
        l2 = v.svfL[1];
        r1 = v.svfR[0];
        r2 = v.svfR[1];
    }

    void store (Voice& v) const noexcept
    {
        v.svfL[0] = l1;
        v.svfL[1] = l2;
        v.svfR[0] = r1;
        v.svfR[1] = r2;
    }

    float tap (float x, SvfOut o) const noexcept
    {
        if constexpr (Type == filterLP)
            return o.low;
        else if constexpr (Type == filterBP)
            return k * o.band;
        else if constexpr (Type == filterHP)
            return x - k * o.band - o.low;
        else
            return x - k * o.band;
    }

    void process (float xL, float xR, float& yL, float& yR) noexcept
    {
        yL = tap (xL, svfTick (xL, l1, l2, a1, a2, a3));
        yR = tap (xR, svfTick (xR, r1, r2, a1, a2, a3));
    }
};

// Three parallel band-pass formants on the state-variable core.
struct VowelFilter
{
    float a1[3] {}, a2[3] {}, a3[3] {};
    float weight[3] {};  // gain j × damping j, the order the output formula multiplies in
    float s[3][4] {};
    float outGain = 1.7f;

    void load (const Voice& v, float vowelGain) noexcept
    {
        for (int j = 0; j < 3; ++j)
        {
            a1[j] = v.fmtA1[j];
            a2[j] = v.fmtA2[j];
            a3[j] = v.fmtA3[j];
            weight[j] = v.fmtGain[j] * v.fmtK[j];
            for (int i = 0; i < 4; ++i)
                s[j][i] = v.fmtState[j][i];
        }
        outGain = vowelGain;
    }

    void store (Voice& v) const noexcept
    {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                v.fmtState[j][i] = s[j][i];
    }

    void process (float xL, float xR, float& yL, float& yR) noexcept
    {
        const float bL0 = svfTick (xL, s[0][0], s[0][1], a1[0], a2[0], a3[0]).band;
        const float bL1 = svfTick (xL, s[1][0], s[1][1], a1[1], a2[1], a3[1]).band;
        const float bL2 = svfTick (xL, s[2][0], s[2][1], a1[2], a2[2], a3[2]).band;
        const float bR0 = svfTick (xR, s[0][2], s[0][3], a1[0], a2[0], a3[0]).band;
        const float bR1 = svfTick (xR, s[1][2], s[1][3], a1[1], a2[1], a3[1]).band;
        const float bR2 = svfTick (xR, s[2][2], s[2][3], a1[2], a2[2], a3[2]).band;
        yL = outGain * (weight[0] * bL0 + weight[1] * bL1 + weight[2] * bL2);
        yR = outGain * (weight[0] * bR0 + weight[1] * bR1 + weight[2] * bR2);
    }
};

// Tuned feedback delay per channel on the voice's two comb lines, with a
// one-pole low-pass inside the loop and a delay that glides to its target.
struct CombFilter
{
    float* lineL = nullptr;
    float* lineR = nullptr;
    int length = 0;
    float delay = 100.0f, target = 100.0f;
    float dampL = 0.0f, dampR = 0.0f;
    float feedback = 0.7f;
    float outGain = 0.7f;  // combGain × combNorm

    void load (const Voice& v, float* left, float* right, int combLength,
               float combFeedback, float combGain, float combNorm) noexcept
    {
        lineL = left;
        lineR = right;
        length = combLength;
        delay = v.combDelay;
        target = v.combDelayTarget;
        dampL = v.combDamp[0];
        dampR = v.combDamp[1];
        feedback = combFeedback;
        outGain = combGain * combNorm;
    }

    void store (Voice& v) const noexcept
    {
        v.combDelay = delay;
        v.combDamp[0] = dampL;
        v.combDamp[1] = dampR;
    }

    // write is the engine's shared write index for this sample.
    void process (float xL, float xR, float& yL, float& yR, int write) noexcept
    {
        delay += (target - delay) * 0.002f;

        float r = (float) write - delay;
        if (r < 0.0f)
            r += (float) length;
        // A read a hair behind index 0 can round up to the line's length; that
        // point is index 0 itself.
        if (r >= (float) length)
            r = 0.0f;

        const int i0 = (int) r;
        const int i1 = i0 + 1 == length ? 0 : i0 + 1;
        const float frac = r - (float) i0;

        const float dL = lineL[i0] + frac * (lineL[i1] - lineL[i0]);
        dampL += 0.8f * (dL - dampL);
        const float wL = feedback * dampL + xL;
        lineL[write] = wL;
        yL = outGain * wL;

        const float dR = lineR[i0] + frac * (lineR[i1] - lineR[i0]);
        dampR += 0.8f * (dR - dampR);
        const float wR = feedback * dampR + xR;
        lineR[write] = wR;
        yR = outGain * wR;
    }
};

} // namespace Dorrik
