// The whole processor at 48 kHz in 512-sample blocks, per factory preset,
// with a held 12-note cluster re-struck every second.
//
// rtf: seconds of audio per CPU second on one thread.
// heapMB: heap held by one prepared processor (its engine, effects and
// parameter tree). peakRssMB: the process's peak resident memory so far.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    double heapBytes()
    {
        return (double) mallinfo2().uordblks;
    }

    double peakRssMB()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_maxrss / 1024.0;
    }

    void FullChain (benchmark::State& state)
    {
        const int preset = (int) state.range (0);
        const double heapBefore = heapBytes();
        auto processor = std::make_unique<DorrikProcessor>();
        processor->setPlayConfigDetails (0, 2, rate, block);
        processor->setCurrentProgram (preset);
        processor->prepareToPlay (rate, block);
        const double heap = heapBytes() - heapBefore;

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer strike, none;
        for (int k = 0; k < 12; ++k)
            strike.addEvent (juce::MidiMessage::noteOn (1, 48 + k, (juce::uint8) 100), 0);

        const int blocksPerSecond = (int) (rate / block);
        int blockIndex = 0;
        for (auto _ : state)
        {
            auto& midi = blockIndex % blocksPerSecond == 0 ? strike : none;
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            ++blockIndex;
        }

        state.SetLabel (processor->getProgramName (preset).toStdString());
        state.counters["rtf"] = benchmark::Counter ((double) block / rate, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["heapMB"] = heap / (1024.0 * 1024.0);
        state.counters["peakRssMB"] = peakRssMB();
    }
} // namespace

BENCHMARK (FullChain)->DenseRange (0, 19)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
