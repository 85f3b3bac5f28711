/*
 * Adds a stereo reverb to a signal in place. process turns the controls into per-line lengths,
 * gains and rates once per block, then hands them to an AVX2 routine or a four-lane one. Both work
 * in short chunks: they read all eight delay lines first, then run each sample through the
 * pre-delay, damping and mixing matrix and write the result back into the lines. Buffers, write
 * positions, damping states and modulation phases carry over from block to block, so either
 * routine can continue where the other stopped. The buffers start empty and the line lengths at
 * zero, so they must be set up before process runs.
 */
#pragma once

#include "processor/EffectsMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Dorrik
{

// A ring buffer; pos is the index written next and stays within 0..buf.size() - 1.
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
    // In samples, at full room size; process shortens them for smaller rooms.
    float lineLength[8] {};
    // The last output of each line's lowpass, kept so that the filter runs on smoothly across
    // blocks.
    float damp[8] {};
    // In cycles, from 0 up to but not including 1.
    float modPhase[8] {};

    void prepare (double sr);
    void clear();

    void process (float* left, float* right, int n, float roomSize, float damping, float predelay, float mix) noexcept
    {
        // In Hz. Each line has its own rate, so the eight swings drift against one another instead
        // of moving together.
        static constexpr double rates[8] { 0.37, 0.4181, 0.4662, 0.5143, 0.5624, 0.6105, 0.6586, 0.7067 };

        Block b;
        // Decay time in seconds, growing exponentially with the room: 0.3 at roomSize 0, about 1.9
        // at 0.5 and 12 at 1.
        const double decay = std::pow (40.0, (double) roomSize) * 0.3;
        const float scale = 0.45f * roomSize + 0.55f;
        double loss = 0.0;
        for (int k = 0; k < 8; ++k)
        {
            b.len[k] = lineLength[k] * scale;
            // Gain per pass that brings a line down by 60 dB over the decay time. With a length of
            // 1200 samples at 48 kHz and a decay of 0.3 s, a sound makes 14400 / 1200 = 12 passes,
            // each at 10^-0.25 = 0.56, which multiply to 0.001.
            b.g[k] = (float) std::pow (10.0, -3.0 * (double) b.len[k] / (decay * sampleRate));
            // Sums the share of energy each line loses per pass; the wet level below is derived
            // from it.
            loss += 1.0 - (double) b.g[k] * (double) b.g[k];
            b.rate[k] = (float) (rates[k] / sampleRate);
        }
        // Long decays let energy build up in the lines, so the wet level follows the root of the
        // mean loss and falls as the gains near 1. The sine and cosine form an equal-power
        // crossfade: mix 0 is fully dry, and at 0.5 both factors are 0.71.
        b.wet = (float) (1.6 * std::sqrt (0.125 * loss)) * std::sin (mix * 1.57079633f);
        b.dry = std::cos (mix * 1.57079633f);
        // Step of a one-pole lowpass whose cutoff falls from 16 kHz at damping 0 to 1800 Hz at 1.
        // At 48 kHz the step goes from about 0.88 to 0.21.
        b.dampMove = 1.0f - (float) std::exp (-6.283185307179586 * 16000.0 * std::pow (0.1125, (double) damping) / sampleRate);
        // A predelay of 1 means 100 ms. The minimum is 1 sample because the write index has
        // already moved on when the read happens, so 1 behind it is the sample just stored.
        b.pd = std::max (1.0f, (float) (0.1 * (double) predelay * sampleRate));

        // A line is never read less than len - 14 samples behind its write
        // position, nor closer than 53 samples ahead of it, so a chunk shorter
        // than that can read all its samples before it writes any: the reads
        // then overlap instead of waiting on one another.
        b.chunk = chunk;
        // A line of 40 samples limits the chunk to 24; from 48 samples up the full 32 remains.
        for (int k = 0; k < 8; ++k)
            b.chunk = std::min (b.chunk, (int) b.len[k] - 16);
        // A step of 0 would keep the chunk loops from ever advancing.
        b.chunk = std::max (1, b.chunk);

#if DORRIK_FLOAT8
        // Checked at run time, since processEight is compiled for AVX2 and must not run on a
        // processor without it.
        if (hasAvx2())
        {
            processEight (left, right, n, b);
            return;
        }
#endif
        processFour (left, right, n, b);
    }

private:
    // Upper limit of a chunk and the size of the stack arrays below, so b.chunk must not exceed
    // it.
    static constexpr int chunk = 32;
    // One over the square root of 8. It makes the Walsh-Hadamard matrix preserve energy, so the
    // loop loses level only through the line gains and the damping.
    static constexpr float norm = 0.353553385f;
    // Signs with which the input enters each line.
    static constexpr float feed[8] { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f };

    // The per-line offset of k radians, in cycles.
    static constexpr float modOffset[8] { 0.0f, 0.159154943f, 0.318309886f, 0.477464829f,
                                          0.636619772f, 0.795774715f, 0.954929659f, 1.1140846f };

    // What one block's settings make of the lines.
    struct Block
    {
        alignas (32) float len[8];
        alignas (32) float g[8];
        alignas (32) float rate[8];
        float wet, dry, dampMove, pd;
        int chunk;
    };

    // The eight lines as two groups of four lanes, lines 0-3 and 4-7, or as
    // one group of eight where AVX2 runs them. Each lane does the arithmetic
    // of one line alone, in the same order, so the two give the same bits.
    void processFour (float* left, float* right, int n, const Block& b) noexcept
    {
        const float* const len = b.len;
        const float* const g = b.g;
        const float* const rate = b.rate;
        const float wet = b.wet, dry = b.dry, dampMove = b.dampMove, pd = b.pd;
        const int longest = b.chunk;

        float* pre = preBuf.data();
        const int preSize = (int) preBuf.size();
        int write = preWrite;

        float* buf[8];
        alignas (16) int size[8];
        alignas (16) int last[8];
        alignas (16) int pos[8];
        for (int k = 0; k < 8; ++k)
        {
            buf[k] = lines[k].buf.data();
            size[k] = (int) lines[k].buf.size();
            // Highest valid index; a position that steps past it returns to 0.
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

        // The last chunk may be shorter: 70 samples with a step of 32 run as 32, 32 and 6.
        for (int done = 0; done < n; done += longest)
        {
            const int m = std::min (longest, n - done);

            // Each line's delay swings by 6 samples on its own slow sine.
            Float4 readLo[chunk], readHi[chunk];
            // The reads run ahead on a copy of the write positions. posLo and posHi advance only
            // in the second loop, as the samples are written, and both have moved m steps by the
            // end of the chunk.
            Int4 atLo = posLo, atHi = posHi;
            for (int j = 0; j < m; ++j)
            {
                // The fixed 8 outweighs the swing of 6, so the delay stays between len + 2 and len
                // + 14 samples.
                const Float4 delayLo = lenLo + Float4 (6.0f) * sinCycles (phaseLo + offsetLo) + Float4 (8.0f);
                const Float4 delayHi = lenHi + Float4 (6.0f) * sinCycles (phaseHi + offsetHi) + Float4 (8.0f);
                const Float4 nextLo = phaseLo + rateLo, nextHi = phaseHi + rateHi;
                // One subtraction is enough to wrap, as a phase moves by far less than a cycle per
                // sample.
                phaseLo = select (nextLo >= one, nextLo - one, nextLo);
                phaseHi = select (nextHi >= one, nextHi - one, nextHi);

                ReadPoints<Float4> at[2];
                // Just after the write position wraps, the difference is negative: index 5 with a
                // delay of 900 gives -895. The line's length and last index are passed along with
                // it.
                readPoints (toFloat (atLo) - delayLo, lengthLo, lastLo, at[0]);
                readPoints (toFloat (atHi) - delayHi, lengthHi, lastHi, at[1]);
                readLo[j] = interpolatedReads (buf, at[0]) * gLo;
                readHi[j] = interpolatedReads (buf + 4, at[1]) * gHi;

                atLo = zeroWhere (atLo + int4 (1) > lastLo, atLo + int4 (1));
                atHi = zeroWhere (atHi + int4 (1) > lastHi, atHi + int4 (1));
            }

            for (int j = 0; j < m; ++j)
            {
                const int i = done + j;
                // Both inputs are kept first, because the outputs overwrite them at the end of
                // this pass.
                const float inL = left[i];
                const float inR = right[i];

                pre[write] = (inL + inR) * 0.5f;
                if (++write >= preSize)
                    write = 0;
                // The index has already advanced and may have wrapped to 0, so this position can
                // be negative too.
                const float x = interpolatedRead (pre, preSize, (float) write - pd);

                // Damping sits inside the loop, so highs lose more on every pass and fade sooner
                // than lows.
                stateLo = stateLo + (readLo[j] - stateLo) * move;
                stateHi = stateHi + (readHi[j] - stateHi) * move;

                // Fast Walsh-Hadamard transform: H y in natural order.
                const Float4 zLo = halfSums (pairSums (stateLo));
                const Float4 zHi = halfSums (pairSums (stateHi));
                alignas (16) float w[8];
                ((zLo + zHi) * gain + feedLo * Float4 (x)).store (w);
                ((zLo - zHi) * gain + feedHi * Float4 (x)).store (w + 4);
                // The lanes write to eight separate buffers, so the positions go back to plain
                // integers for the stores.
                posLo.store (pos);
                posHi.store (pos + 4);
                for (int k = 0; k < 8; ++k)
                    buf[k][(unsigned) pos[k]] = w[k];
                posLo = zeroWhere (posLo + int4 (1) > lastLo, posLo + int4 (1));
                posHi = zeroWhere (posHi + int4 (1) > lastHi, posHi + int4 (1));

                // The outputs are tapped from the damped lines before mixing.
                alignas (16) float y[8];
                stateLo.store (y);
                stateHi.store (y + 4);
                // The left and right sign patterns are orthogonal: four of the eight products are
                // positive and four negative. This keeps the two channels of the tail from
                // sounding alike.
                const float outL = (y[0] + y[1] - y[2] + y[3] - y[4] + y[5] + y[6] - y[7]) * norm * wet;
                const float outR = (y[0] - y[1] + y[2] + y[3] + y[4] - y[5] + y[6] - y[7]) * norm * wet;
                left[i] = inL * dry + outL;
                right[i] = inR * dry + outR;
            }
        }

        // The working copies go back to the members, so the next block continues without a jump.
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

#if DORRIK_FLOAT8
    void processEight (float* left, float* right, int n, const Block& b) noexcept;
#endif
};

#if DORRIK_FLOAT8
 #pragma GCC push_options
 #pragma GCC target ("avx2")
inline void Reverb::processEight (float* left, float* right, int n, const Block& b) noexcept
{
    using wide::Float8;
    using wide::Int8;

    float* pre = preBuf.data();
    const int preSize = (int) preBuf.size();
    int write = preWrite;

    float* buf[8];
    alignas (32) int size[8];
    alignas (32) int last[8];
    alignas (32) int pos[8];
    for (int k = 0; k < 8; ++k)
    {
        buf[k] = lines[k].buf.data();
        size[k] = (int) lines[k].buf.size();
        last[k] = size[k] - 1;
        pos[k] = lines[k].pos;
    }
    const Int8 lastAll = wide::loadInts (last);
    const Float8 length = toFloat (wide::loadInts (size));
    Int8 posAll = wide::loadInts (pos);
    const Float8 len = Float8::load (b.len), g = Float8::load (b.g), rate = Float8::load (b.rate);
    const Float8 offset = Float8::load (modOffset), feedAll = Float8::load (feed);
    Float8 phase = Float8::load (modPhase);
    Float8 state = Float8::load (damp);
    const Float8 move = b.dampMove, gain = norm, one = 1.0f;
    const float wet = b.wet, dry = b.dry, pd = b.pd;
    const Float8 preLength = (float) preSize;
    const Int8 preLast = wide::int8 (preSize - 1);

    for (int done = 0; done < n; done += b.chunk)
    {
        // b.chunk is already 1 to 32 and at least one sample remains, so the clamp changes
        // nothing; it spells out the bounds the arrays rely on.
        const int m = std::clamp (std::min (b.chunk, n - done), 1, (int) chunk);

        alignas (32) float reads[chunk][8];
        Int8 at = posAll;
        for (int j = 0; j < m; ++j)
        {
            const Float8 delay = len + Float8 (6.0f) * wide::sinCycles (phase + offset) + Float8 (8.0f);
            const Float8 next = phase + rate;
            phase = select (next >= one, next - one, next);

            wide::ReadPoints<Float8> points;
            readPoints (toFloat (at) - delay, length, lastAll, points);
            (interpolatedReads (buf, points) * g).store (reads[j]);
            at = zeroWhere (at + wide::int8 (1) > lastAll, at + wide::int8 (1));
        }

        // The pre-delay's writes for the chunk, then its reads in lanes. A
        // read lies at least one sample behind its own write; a later write
        // of the chunk it can meet only at an interpolation weight of 0.
        alignas (32) int written[chunk + 8] {};
        for (int j = 0; j < m; ++j)
        {
            pre[write] = (left[done + j] + right[done + j]) * 0.5f;
            if (++write >= preSize)
                write = 0;
            // The index after the write, as in processFour, so that a distance of pd means the
            // same in both. Entries past m stay 0 and fill the unused lanes of the last group.
            written[j] = write;
        }
        alignas (32) float x[chunk + 8];
        // Runs in whole groups of eight; with m = 6 the last two results are computed but not
        // used.
        for (int j = 0; j < m; j += 8)
        {
            wide::ReadPoints<Float8> points;
            readPoints (toFloat (wide::loadInts (written + j)) - Float8 (pd), preLength, preLast, points);
            const float* const pres[8] { pre, pre, pre, pre, pre, pre, pre, pre };
            interpolatedReads (pres, points).store (x + j);
        }

        alignas (32) float y[chunk + 8][8];
        for (int j = 0; j < m; ++j)
        {
            // This part must go sample by sample, since each state depends on the one before.
            state = state + (Float8::load (reads[j]) - state) * move;
            state.store (y[j]);

            // Fast Walsh-Hadamard transform: H y in natural order.
            alignas (32) float w[8];
            (crossSums (halfSums (pairSums (state))) * gain + feedAll * Float8 (x[j])).store (w);
            posAll.store (pos);
            for (int k = 0; k < 8; ++k)
                buf[k][(unsigned) pos[k]] = w[k];
            posAll = zeroWhere (posAll + wide::int8 (1) > lastAll, posAll + wide::int8 (1));
        }

        // The outputs, eight samples at a time, each sum in its own order.
        for (int j = m; j < ((m + 7) & ~7); ++j)
            Float8 (0.0f).store (y[j]);
        for (int j = 0; j < m; j += 8)
        {
            // After the transpose z[k] holds line k over eight successive samples, so the sums
            // below run across time.
            Float8 z[8];
            transposeRows (y + j, z);
            const Float8 outL = (z[0] + z[1] - z[2] + z[3] - z[4] + z[5] + z[6] - z[7]) * gain * Float8 (wet);
            const Float8 outR = (z[0] - z[1] + z[2] + z[3] + z[4] - z[5] + z[6] - z[7]) * gain * Float8 (wet);
            float* const l = left + done + j;
            float* const r = right + done + j;
            if (j + 8 <= m)
            {
                (Float8::load (l) * Float8 (dry) + outL).store (l);
                (Float8::load (r) * Float8 (dry) + outR).store (r);
            }
            else
            {
                // Storing all eight lanes would touch samples past the chunk, so a partial group
                // goes through these arrays. With m = 30 the group at j = 24 writes only 6
                // samples.
                alignas (32) float ol[8], orr[8];
                outL.store (ol);
                outR.store (orr);
                for (int k = 0; k < m - j; ++k)
                {
                    l[k] = l[k] * dry + ol[k];
                    r[k] = r[k] * dry + orr[k];
                }
            }
        }
    }

    // The same members as processFour leaves behind, in the same form.
    preWrite = write;
    posAll.store (pos);
    phase.store (modPhase);
    state.store (damp);
    for (int k = 0; k < 8; ++k)
        lines[k].pos = pos[k];
}
 #pragma GCC pop_options
#endif

} // namespace Dorrik
