// Engine rendering cost: 12 held voices at 48 kHz in blocks of 512, for each
// filter type, at the default physics rate (600 Hz) and the highest (3000 Hz).
// Counters: CPU time per output sample (perSample) and the real-time factor
// (xRealTime: seconds of audio per CPU second).

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int seconds = 10;

    // The processor renders with denormals flushed to zero; so does the bench.
    struct FlushDenormals
    {
#if defined(__SSE__) || defined(_M_X64)
        unsigned saved = _mm_getcsr();
        FlushDenormals() { _mm_setcsr (saved | 0x8040); }
        ~FlushDenormals() { _mm_setcsr (saved); }
#endif
    };

    // Default settings but for the filter type and the physics rate; worstCase
    // also turns the warp on and raises Surface C, so every read is taken.
    std::unique_ptr<Dorrik::Engine> heldChord (int filterType, double physicsHz, bool worstCase)
    {
        auto e = std::make_unique<Dorrik::Engine>();
        e->prepare (sampleRate);
        e->panic();
        Dorrik::Settings settings;
        settings.filterType = filterType;
        settings.motion = (float) (std::log (physicsHz / 120.0) / std::log (25.0));
        if (worstCase)
        {
            settings.warp = 0.3f;
            settings.cLevel = 0.5f;
        }
        e->apply (settings);
        e->a.excite (0.12f, 0.6f, 0, e->rng);
        e->b.excite (0.3f, 0.6f, 0, e->rng);

        for (int i = 0; i < Dorrik::Engine::numVoices; ++i)
        {
            auto& v = e->voices[i];
            v.active = true;
            v.gate = true;
            v.note = 48 + 2 * i;
            v.velocity = 0.8f;
            v.inc = (float) (440.0 * std::pow (2.0, (v.note - 69) / 12.0) / sampleRate);
            v.incA = v.incB = v.incC = v.inc;
            v.scanA = e->rng.next();
            v.scanB = e->rng.next();
            v.scanC = e->rng.next();
            v.fAttacking = true;
            e->voiceCoeffs (v);
            v.combDelay = v.combDelayTarget;
        }
        return e;
    }

    void renderSeconds (Dorrik::Engine& e, std::vector<float>& left, std::vector<float>& right)
    {
        const int blocks = (int) (seconds * sampleRate) / blockSize;
        for (int b = 0; b < blocks; ++b)
        {
            e.render (left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        benchmark::ClobberMemory();
    }

    void setCounters (benchmark::State& state)
    {
        const double samples = (double) ((int) (seconds * sampleRate) / blockSize * blockSize);
        state.counters["perSample"] = benchmark::Counter (samples,
                                                          benchmark::Counter::kIsIterationInvariantRate
                                                              | benchmark::Counter::kInvert);
        state.counters["xRealTime"] = benchmark::Counter (samples / sampleRate,
                                                          benchmark::Counter::kIsIterationInvariantRate);
    }

    const char* const typeNames[] = { "LP", "BP", "HP", "Notch", "Vowel", "Comb" };

    // The whole engine: physics steps and voices.
    void BM_Render (benchmark::State& state)
    {
        const int type = (int) state.range (0);
        const double physicsHz = (double) state.range (1);
        state.SetLabel (typeNames[type]);
        FlushDenormals flush;
        std::vector<float> left (blockSize), right (blockSize);
        for (auto _ : state)
        {
            state.PauseTiming();
            auto e = heldChord (type, physicsHz, false);
            state.ResumeTiming();
            renderSeconds (*e, left, right);
        }
        setCounters (state);
    }

    // The voice loop alone, warp on and Surface C read: no step falls due,
    // the shapes stay as struck.
    void BM_VoiceLoop (benchmark::State& state)
    {
        const int type = (int) state.range (0);
        state.SetLabel (typeNames[type]);
        FlushDenormals flush;
        std::vector<float> left (blockSize), right (blockSize);
        for (auto _ : state)
        {
            state.PauseTiming();
            auto e = heldChord (type, 600.0, true);
            std::vector<float> warm (blockSize);
            e->render (warm.data(), warm.data(), 200);   // a few steps: shapes and coefficients set
            e->stepCounter = 0.0f;
            e->samplesPerStep = 1.0e9f;
            state.ResumeTiming();
            renderSeconds (*e, left, right);
        }
        setCounters (state);
    }
} // namespace

BENCHMARK (BM_Render)
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5 }, { 600, 3000 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK (BM_VoiceLoop)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);
