/*
 * Times the audio effects on 512-sample stereo blocks of noise, first chained through the
 * processor's finishBlock, then one unit at a time through runUnit. Each timed pass copies new
 * noise over the buffers before processing, because the work is done in place and would otherwise
 * feed on its own output. The copies are therefore part of the reported cost. The effect objects
 * live outside the timed loop, so their state carries on from block to block. Two further loops, a
 * limiter with a full window scan and a pair of sine loops, give figures to compare against.
 */
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// Noise blocks made up front, so that the timed loop only copies them in.
struct Noise
{
    // Even, because left and right take alternate blocks: left keeps getting the even ones and
    // right the odd ones, and a pair comes round again after 32 passes.
    static constexpr int blocks = 64;
    std::vector<float> data;

    explicit Noise (float level, uint32_t seed = 7) : data ((size_t) (blocks * blockSize))
    {
        for (auto& x : data)
        {
            // A linear congruential step that relies on unsigned wrap-around, so a given seed
            // yields the same noise in each run.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly. Divided by 2^23 and less 1 they span -1 up to
            // just under 1, then scale by level.
            x = level * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
    }

    const float* block (int64_t index) const { return data.data() + (index % blocks) * blockSize; }
};

void nsPerSample (benchmark::State& state)
{
    // The rate is 512e-9 times iterations over time, and inverting it gives nanoseconds per stereo
    // sample: a pass of 5.12 us reads as 10.
    state.counters["ns/sample"] = benchmark::Counter (blockSize * 1.0e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole chain after the engine at 48 kHz: patch level, chorus, delay,
// reverb, volume, limiter, meters.
void BM_Chain (benchmark::State& state)
{
    DorrikProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    // One argument switches all three effects together, so the gap between the two runs is what
    // turning them on adds.
    p.chorusOn = state.range (0) != 0;
    p.delayOn = state.range (0) != 0;
    p.reverbOn = state.range (0) != 0;

    juce::AudioBuffer<float> buffer (2, blockSize);
    const Noise noise (1.5f);
    int64_t block = 0;
    for (auto _ : state)
    {
        std::copy_n (noise.block (block++), blockSize, buffer.getWritePointer (0));
        std::copy_n (noise.block (block++), blockSize, buffer.getWritePointer (1));
        p.finishBlock (buffer, buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    nsPerSample (state);
}
BENCHMARK (BM_Chain)->Arg (1)->Arg (0)->ArgName ("effectsOn");

template <typename Process>
void runUnit (benchmark::State& state, float level, Process&& process)
{
    std::vector<float> left (blockSize), right (blockSize);
    const Noise noise (level);
    int64_t block = 0;
    for (auto _ : state)
    {
        std::copy_n (noise.block (block++), blockSize, left.data());
        std::copy_n (noise.block (block++), blockSize, right.data());
        process (left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
    nsPerSample (state);
}

void BM_Chorus (benchmark::State& state)
{
    Dorrik::Chorus chorus;
    chorus.prepare (48000.0);
    runUnit (state, 0.5f, [&] (float* l, float* r) { chorus.process (l, r, blockSize, 0.35f, 0.5f, 0.8f, 0.4f); });
}
BENCHMARK (BM_Chorus);

void BM_Delay (benchmark::State& state)
{
    Dorrik::Delay delay;
    delay.prepare (48000.0);
    runUnit (state, 0.5f, [&] (float* l, float* r) { delay.process (l, r, blockSize, true, true, 0.6f, 0.75f, 120.0, 0.4f, 0.6f, 0.25f); });
}
BENCHMARK (BM_Delay);

void BM_Reverb (benchmark::State& state)
{
    Dorrik::Reverb reverb;
    reverb.prepare (48000.0);
    runUnit (state, 0.5f, [&] (float* l, float* r) { reverb.process (l, r, blockSize, 0.45f, 0.4f, 0.15f, 0.25f); });
}
BENCHMARK (BM_Reverb);

void BM_Limiter (benchmark::State& state)
{
    Dorrik::Limiter limiter;
    limiter.prepare (48000.0);
    // Same level and default seed as the full-scan version below, so both limiters work on
    // identical input.
    runUnit (state, 2.0f, [&] (float* l, float* r) { limiter.process (l, r, blockSize); });
}
BENCHMARK (BM_Limiter);

// For comparison: the limiter's peak window scanned in full every sample.
void BM_LimiterFullScan (benchmark::State& state)
{
    const int lookahead = 72;
    std::vector<float> window (lookahead, 0.0f), dl (lookahead, 0.0f), dr (lookahead, 0.0f);
    // Attack is the share of the gap closed per sample: after 72 samples about 0.7 % is left.
    // Release is the share kept, a time constant near 5760 samples, or 120 ms at 48 kHz.
    const float attack = 0.067088f, release = 0.9998264f;
    float gain = 1.0f;
    int w = 0;
    runUnit (state, 2.0f, [&] (float* left, float* right)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            window[(size_t) w] = std::max (std::abs (left[i]), std::abs (right[i]));
            float m = 0.0f;
            for (float v : window)
                m = std::max (m, v);
            // A window peak of 2.0 gives a target of about 0.446; peaks up to 0.891 leave the gain
            // heading for 1.
            const float target = m > 0.891f ? 0.891f / m : 1.0f;
            gain = gain > target ? gain + (target - gain) * attack : target + (gain - target) * release;
            // Read before the slot is overwritten, which makes the delay exactly 72 samples, so
            // the gain starts falling before the peak comes out.
            const float outL = dl[(size_t) w], outR = dr[(size_t) w];
            dl[(size_t) w] = left[i];
            dr[(size_t) w] = right[i];
            if (++w >= lookahead)
                w = 0;
            left[i] = std::clamp (outL * gain, -1.0f, 1.0f);
            right[i] = std::clamp (outR * gain, -1.0f, 1.0f);
        }
    });
}
BENCHMARK (BM_LimiterFullScan);

// For comparison: the reverb's eight modulation sines per sample, library sine
// against the fast sine taken over a block.
void BM_ModulationSinesLibrary (benchmark::State& state)
{
    float phase[8] {};
    std::vector<float> out (8 * blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int k = 0; k < 8; ++k)
            {
                out[(size_t) (k * blockSize + i)] = std::sin (6.28318531f * phase[k] + (float) k);
                phase[k] += 1.0e-5f * (float) (k + 1);
                phase[k] = phase[k] >= 1.0f ? phase[k] - 1.0f : phase[k];
            }
        benchmark::DoNotOptimize (out.data());
    }
    nsPerSample (state);
}
BENCHMARK (BM_ModulationSinesLibrary);

void BM_ModulationSinesFast (benchmark::State& state)
{
    float phase[8] {};
    std::vector<float> x (8 * blockSize), out (8 * blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
            for (int k = 0; k < 8; ++k)
            {
                // The factor is 1/(2 pi), turning the library version's offset of k radians into
                // cycles. The argument can pass 2, as k = 7 adds about 1.11 to a phase below 1.
                x[(size_t) (k * blockSize + i)] = phase[k] + 0.159154943f * (float) k;
                phase[k] += 1.0e-5f * (float) (k + 1);
                phase[k] = phase[k] >= 1.0f ? phase[k] - 1.0f : phase[k];
            }
        // A separate pass, since these elements don't depend on one another while the phases above
        // build up from sample to sample.
        for (size_t j = 0; j < out.size(); ++j)
            out[j] = Dorrik::sinCycles (x[j]);
        benchmark::DoNotOptimize (out.data());
    }
    nsPerSample (state);
}
BENCHMARK (BM_ModulationSinesFast);
} // namespace
