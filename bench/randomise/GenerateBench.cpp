// Wall time of "New sound", crossbreed and vary: 20 seeds each, every seed on
// a freshly made processor from its default sound, as the user would wait for
// it. Reports the median, 95th percentile and maximum time per call and the
// mean number of attempts and auditions.

#include "randomise/Generation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace Dorrik::Randomise;

namespace
{
    constexpr int seeds = 20;

    using Operation = std::function<Result (DorrikProcessor&, const Result&, juce::Random&)>;

    void measure (benchmark::State& state, const Operation& operation)
    {
        std::vector<double> times;
        double attempts = 0.0, auditions = 0.0;
        int seed = 0;
        for (auto _ : state)
        {
            auto processor = std::make_unique<DorrikProcessor>();
            auto& lab = processor->getLab();
            const auto base = current (*processor);
            juce::Random random (++seed);
            // Every audition asks the lab for four panics, nothing else does.
            const auto panicsBefore = lab.panicRequests.load();

            const auto start = std::chrono::steady_clock::now();
            const auto result = operation (*processor, base, random);
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

            state.SetIterationTime (elapsed.count());
            times.push_back (elapsed.count());
            attempts += result.attempt;
            auditions += (lab.panicRequests.load() - panicsBefore) / 4.0;
            benchmark::DoNotOptimize (result);
        }

        std::sort (times.begin(), times.end());
        const auto n = times.size();
        state.counters["median_s"] = n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
        state.counters["p95_s"] = times[std::min (n - 1, (size_t) std::ceil (0.95 * (double) n) - 1)];
        state.counters["max_s"] = times.back();
        state.counters["attempts"] = attempts / (double) n;
        state.counters["auditions"] = auditions / (double) n;
    }

    void newSound (benchmark::State& state)
    {
        const auto character = (Character) state.range (0);
        measure (state, [character] (DorrikProcessor& p, const Result& base, juce::Random& random) {
            return generate (p, base, character, 255, random);
        });
    }

    void crossbreedPresets (benchmark::State& state)
    {
        measure (state, [] (DorrikProcessor& p, const Result&, juce::Random& random) { return crossbreed (p, random); });
    }

    void varySound (benchmark::State& state)
    {
        const auto amount = (float) state.range (0) / 100.0f;
        measure (state, [amount] (DorrikProcessor& p, const Result& base, juce::Random& random) {
            return vary (p, base, amount, random);
        });
    }
} // namespace

// 0 Any, 1 Pad, 2 Pluck, 3 Bell, 4 Bass, 5 Percussion, 6 Drone.
BENCHMARK (newSound)->DenseRange (0, 6)->Iterations (seeds)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (crossbreedPresets)->Iterations (seeds)->UseManualTime()->Unit (benchmark::kMillisecond);
// Subtle, Medium, Strong (amount × 100).
BENCHMARK (varySound)->Arg (30)->Arg (55)->Arg (90)->Iterations (seeds)->UseManualTime()->Unit (benchmark::kMillisecond);
