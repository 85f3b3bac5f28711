/*
 * Sizes and silences the buffers of the effect units and holds the chorus's two vectorisable
 * loops. Each prepare() allocates for a sample rate and resets the running state, so it comes
 * before any processing; each clear() silences the unit at the size it has, without allocating.
 * The chorus first computes a chunk's modulations, then reads and mixes its taps, by eights where
 * the processor has AVX2 and singly elsewhere.
 */
#include "processor/Effects.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
void zero (std::vector<float>& buf)
{
    std::fill (buf.begin(), buf.end(), 0.0f);
}
} // namespace

void Chorus::prepare (double sr)
{
    sampleRate = sr;
    // 50 ms, or 2404 samples at 48 kHz. The farthest tap at full depth lies about 832 samples back
    // there, which leaves ample room for a chunk of 32 to be written before its taps are read.
    const auto size = (size_t) (int) (0.05 * sr) + 4;
    bufL.assign (size, 0.0f);
    bufR.assign (size, 0.0f);
    writeL = writeR = 0;
    phase = 0.0f;
}

DORRIK_AVX2_CLONES void Chorus::modulations (const float* ph, int count, float* m0, float* m1, float* m2, float* m3) noexcept
{
    // The tap offsets 3.14159, 1.5708 and 4.7124 rad, in cycles.
    constexpr float o1 = 3.14159f / 6.28318531f;
    constexpr float o2 = 1.5708f / 6.28318531f;
    constexpr float o3 = 4.7124f / 6.28318531f;

    for (int j = 0; j < count; ++j)
    {
        // The four taps sit a quarter cycle apart: at phase 0 the modulations are about 0.5, 0.5,
        // 1 and 0. The argument can reach almost 1.75 cycles, since the phase is not wrapped after
        // the offset.
        m0[j] = 0.5f * sinCycles (ph[j]) + 0.5f;
        m1[j] = 0.5f * sinCycles (ph[j] + o1) + 0.5f;
        m2[j] = 0.5f * sinCycles (ph[j] + o2) + 0.5f;
        m3[j] = 0.5f * sinCycles (ph[j] + o3) + 0.5f;
    }
}

#if DORRIK_FLOAT8
 #pragma GCC push_options
 #pragma GCC target ("avx2")
namespace
{
void tapEight (const Chorus::Taps& t, const Chorus::Chunk& c, int from, int count, float* left, float* right) noexcept
{
    using wide::Float8;

    const Float8 lengthL = (float) t.sizeL, lengthR = (float) t.sizeR;
    const wide::Int8 lastL = wide::int8 (t.sizeL - 1), lastR = wide::int8 (t.sizeR - 1);
    const Float8 base = t.base, base2 = t.base2, depth = t.depth;
    const float* const linesL[8] { t.bl, t.bl, t.bl, t.bl, t.bl, t.bl, t.bl, t.bl };
    const float* const linesR[8] { t.br, t.br, t.br, t.br, t.br, t.br, t.br, t.br };

    const auto tap = [] (const float* const* lines, Float8 length, wide::Int8 last, Float8 pos)
    {
        wide::ReadPoints<Float8> points;
        readPoints (pos, length, last, points);
        return interpolatedReads (lines, points);
    };

    // The last group may load lanes past the chunk's end, which is why Chunk's arrays have eight
    // spare entries. Those lanes are computed but not mixed: with 20 samples from 0, the group at
    // 16 writes only four.
    for (int j = from; j < from + count; j += 8)
    {
        const Float8 wl = Float8::load (c.wl + j), wr = Float8::load (c.wr + j);
        const Float8 t1 = tap (linesL, lengthL, lastL, wl - (base + depth * Float8::load (c.m[0] + j)));
        const Float8 t2 = tap (linesR, lengthR, lastR, wr - (base2 + depth * Float8::load (c.m[1] + j)));
        const Float8 t3 = tap (linesR, lengthR, lastR, wr - (base + depth * Float8::load (c.m[2] + j)));
        const Float8 t4 = tap (linesL, lengthL, lastL, wl - (base2 + depth * Float8::load (c.m[3] + j)));

        const Float8 a = (t1 + t2) * Float8 (0.5f);
        const Float8 b = (t3 + t4) * Float8 (0.5f);
        const Float8 mid = (a + b) * Float8 (0.5f);
        // Spread 0 sends the same mid to both channels; spread 1 gives a on the left and b on the
        // right.
        const Float8 side = (a - b) * Float8 (0.5f) * Float8 (t.spread);
        const Float8 outL = (mid + side) * Float8 (t.wet);
        const Float8 outR = (mid - side) * Float8 (t.wet);

        alignas (32) float ol[8], orr[8];
        outL.store (ol);
        outR.store (orr);
        for (int k = 0; k < std::min (8, from + count - j); ++k)
        {
            left[j + k] = left[j + k] * t.dry + ol[k];
            right[j + k] = right[j + k] * t.dry + orr[k];
        }
    }
}
} // namespace
 #pragma GCC pop_options
#endif

void Chorus::tapSamples (const Taps& t, const Chunk& c, int from, int count, float* left, float* right) noexcept
{
#if DORRIK_FLOAT8
    // tapEight is compiled for AVX2 whatever the rest of the build targets, so it may run only
    // behind this check. The loop below does the same sums.
    if (hasAvx2())
    {
        tapEight (t, c, from, count, left, right);
        return;
    }
#endif
    for (int j = from; j < from + count; ++j)
    {
        const float t1 = interpolatedRead (t.bl, t.sizeL, c.wl[j] - (t.base + t.depth * c.m[0][j]));
        const float t2 = interpolatedRead (t.br, t.sizeR, c.wr[j] - (t.base2 + t.depth * c.m[1][j]));
        const float t3 = interpolatedRead (t.br, t.sizeR, c.wr[j] - (t.base + t.depth * c.m[2][j]));
        const float t4 = interpolatedRead (t.bl, t.sizeL, c.wl[j] - (t.base2 + t.depth * c.m[3][j]));

        const float a = (t1 + t2) * 0.5f;
        const float b = (t3 + t4) * 0.5f;
        const float mid = (a + b) * 0.5f;
        const float side = (a - b) * 0.5f * t.spread;

        left[j] = left[j] * t.dry + (mid + side) * t.wet;
        right[j] = right[j] * t.dry + (mid - side) * t.wet;
    }
}

void Chorus::clear()
{
    // The write positions can stay where they are: a silent line reads the same from everywhere.
    zero (bufL);
    zero (bufR);
    phase = 0.0f;
}

void Delay::prepare (double sr)
{
    sampleRate = sr;
    // The longest delay is 2.5 s, so 0.1 s remains spare.
    const auto size = (size_t) (int) (2.6 * sr) + 4;
    bufL.assign (size, 0.0f);
    bufR.assign (size, 0.0f);
    writeL = writeR = 0;
    current = lpL = lpR = 0.0f;
}

void Delay::clear()
{
    zero (bufL);
    zero (bufR);
    current = lpL = lpR = 0.0f;
}

void Reverb::prepare (double sr)
{
    static constexpr float seconds[8] { 0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0531f, 0.0593f, 0.0679f, 0.0731f };

    sampleRate = sr;
    preBuf.assign ((size_t) (int) (0.11 * sr) + 4, 0.0f);
    preWrite = 0;
    for (int k = 0; k < 8; ++k)
    {
        // The length stays fractional while the buffer is rounded down with room added: at 48 kHz
        // the first line is about 1995.8 samples long in a buffer of 2063.
        lineLength[k] = (float) sr * seconds[k] * 1.4f;
        lines[(size_t) k].buf.assign ((size_t) (int) (lineLength[k] + 64.0f) + 4, 0.0f);
        lines[(size_t) k].pos = 0;
        damp[k] = 0.0f;
        modPhase[k] = 0.0f;
    }
}

void Reverb::clear()
{
    zero (preBuf);
    for (auto& line : lines)
        zero (line.buf);
    std::fill (std::begin (damp), std::end (damp), 0.0f);
    std::fill (std::begin (modPhase), std::end (modPhase), 0.0f);
}

void Limiter::prepare (double sr)
{
    lookahead = std::max (8, (int) std::round (0.0015 * sr));
    // The attack's time constant is a fifth of the lookahead, so a one-pole move covers about 99%
    // of its way within it: 72 samples at 48 kHz, with a constant of 14.4. Attack is the share
    // moved per sample, release the share kept over a 120 ms constant.
    attack = (float) (1.0 - std::exp (-1.0 / (lookahead / 5.0)));
    release = (float) std::exp (-1.0 / (0.12 * sr));
    delayL.assign ((size_t) lookahead, 0.0f);
    delayR.assign ((size_t) lookahead, 0.0f);
    window.assign ((size_t) lookahead, 0.0f);
    suffixMax.assign ((size_t) lookahead + 1, 0.0f);
    writeIndex = 0;
    gain = 1.0f;
    resetPeaks();
}

void Limiter::clear()
{
    zero (delayL);
    zero (delayR);
    zero (window);
    writeIndex = 0;
    gain = 1.0f;
    resetPeaks();
}

void Limiter::resetPeaks()
{
    // Zero is the peak of an empty window, so this belongs with a zeroed window and a write index
    // of 0, as both callers leave them.
    zero (suffixMax);
    prefixMax = 0.0f;
}

} // namespace Dorrik
