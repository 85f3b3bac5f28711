#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

void fillNoise (float* x, int n, uint32_t& seed, float level)
{
    for (int i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        x[i] = level * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
}

void nsPerSample (benchmark::State& state)
{
    state.counters["ns/sample"] = benchmark::Counter (blockSize * 1.0e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The whole chain after the engine at 48 kHz: patch level, chorus, delay,
// reverb, volume, limiter, meters.
void BM_Chain (benchmark::State& state)
{
    DorrikProcessor p;
    p.prepareToPlay (48000.0, blockSize);
    p.chorusOn = state.range (0) != 0;
    p.delayOn = state.range (0) != 0;
    p.reverbOn = state.range (0) != 0;

    juce::AudioBuffer<float> buffer (2, blockSize);
    uint32_t seed = 7;
    for (auto _ : state)
    {
        state.PauseTiming();
        fillNoise (buffer.getWritePointer (0), blockSize, seed, 1.5f);
        fillNoise (buffer.getWritePointer (1), blockSize, seed, 1.5f);
        state.ResumeTiming();
        p.finishBlock (buffer, buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    nsPerSample (state);
}
BENCHMARK (BM_Chain)->Arg (1)->Arg (0)->ArgName ("effectsOn");

template <typename Process>
void runUnit (benchmark::State& state, Process&& process)
{
    std::vector<float> left (blockSize), right (blockSize);
    uint32_t seed = 3;
    fillNoise (left.data(), blockSize, seed, 0.5f);
    fillNoise (right.data(), blockSize, seed, 0.5f);
    for (auto _ : state)
    {
        process (left.data(), right.data());
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
        // keep the levels from running away or vanishing
        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = std::clamp (left[(size_t) i], -1.0f, 1.0f);
            right[(size_t) i] = std::clamp (right[(size_t) i], -1.0f, 1.0f);
        }
    }
    nsPerSample (state);
}

void BM_Chorus (benchmark::State& state)
{
    Dorrik::Chorus chorus;
    chorus.prepare (48000.0);
    runUnit (state, [&] (float* l, float* r) { chorus.process (l, r, blockSize, 0.35f, 0.5f, 0.8f, 0.4f); });
}
BENCHMARK (BM_Chorus);

void BM_Delay (benchmark::State& state)
{
    Dorrik::Delay delay;
    delay.prepare (48000.0);
    runUnit (state, [&] (float* l, float* r) { delay.process (l, r, blockSize, true, true, 0.6f, 0.75f, 120.0, 0.4f, 0.6f, 0.25f); });
}
BENCHMARK (BM_Delay);

void BM_Reverb (benchmark::State& state)
{
    Dorrik::Reverb reverb;
    reverb.prepare (48000.0);
    runUnit (state, [&] (float* l, float* r) { reverb.process (l, r, blockSize, 0.45f, 0.4f, 0.15f, 0.25f); });
}
BENCHMARK (BM_Reverb);

void BM_Limiter (benchmark::State& state)
{
    Dorrik::Limiter limiter;
    limiter.prepare (48000.0);
    std::vector<float> left (blockSize), right (blockSize);
    uint32_t seed = 5;
    for (auto _ : state)
    {
        state.PauseTiming();
        fillNoise (left.data(), blockSize, seed, 2.0f);
        fillNoise (right.data(), blockSize, seed, 2.0f);
        state.ResumeTiming();
        limiter.process (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    nsPerSample (state);
}
BENCHMARK (BM_Limiter);

// For comparison: the limiter's peak window scanned in full every sample.
void BM_LimiterFullScan (benchmark::State& state)
{
    const int lookahead = 72;
    std::vector<float> window (lookahead, 0.0f), dl (lookahead, 0.0f), dr (lookahead, 0.0f);
    std::vector<float> left (blockSize), right (blockSize);
    const float attack = 0.067088f, release = 0.9998264f;
    float gain = 1.0f;
    int w = 0;
    uint32_t seed = 5;
    for (auto _ : state)
    {
        state.PauseTiming();
        fillNoise (left.data(), blockSize, seed, 2.0f);
        fillNoise (right.data(), blockSize, seed, 2.0f);
        state.ResumeTiming();
        for (int i = 0; i < blockSize; ++i)
        {
            window[(size_t) w] = std::max (std::abs (left[(size_t) i]), std::abs (right[(size_t) i]));
            float m = 0.0f;
            for (float v : window)
                m = std::max (m, v);
            const float target = m > 0.891f ? 0.891f / m : 1.0f;
            gain = gain > target ? gain + (target - gain) * attack : target + (gain - target) * release;
            const float outL = dl[(size_t) w], outR = dr[(size_t) w];
            dl[(size_t) w] = left[(size_t) i];
            dr[(size_t) w] = right[(size_t) i];
            if (++w >= lookahead)
                w = 0;
            left[(size_t) i] = std::clamp (outL * gain, -1.0f, 1.0f);
            right[(size_t) i] = std::clamp (outR * gain, -1.0f, 1.0f);
        }
        benchmark::DoNotOptimize (left.data());
    }
    nsPerSample (state);
}
BENCHMARK (BM_LimiterFullScan);

// For comparison: the reverb's eight modulation sines, library sine against the fast one.
template <bool fast>
void BM_ModulationSines (benchmark::State& state)
{
    float phase[8] {}, out[8];
    const float rate[8] { 7.7e-6f, 8.7e-6f, 9.7e-6f, 1.07e-5f, 1.17e-5f, 1.27e-5f, 1.37e-5f, 1.47e-5f };
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            for (int k = 0; k < 8; ++k)
            {
                out[k] = fast ? Dorrik::sinCycles (phase[k] + 0.159154943f * (float) k)
                              : std::sin (6.28318531f * phase[k] + (float) k);
                phase[k] += rate[k];
                phase[k] = phase[k] >= 1.0f ? phase[k] - 1.0f : phase[k];
            }
            benchmark::DoNotOptimize (out);
        }
    }
    nsPerSample (state);
}
BENCHMARK (BM_ModulationSines<false>)->Name ("BM_ModulationSines/std::sin");
BENCHMARK (BM_ModulationSines<true>)->Name ("BM_ModulationSines/sinCycles");
} // namespace
