// The whole processor at 48 kHz in 512-sample blocks, per factory preset,
// with a held 12-note cluster re-struck every second.
//
// rtf: seconds of audio per CPU second on one thread.
// heapMB: heap held by one prepared processor (its engine, effects and
// parameter tree) and the scene's audio buffer. peakRssMB: the process's
// peak resident memory so far.

#include "FullChainScene.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

namespace
{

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
        FullChainScene scene (preset);
        const double heap = heapBytes() - heapBefore;

        for (auto _ : state)
        {
            scene.next();
            benchmark::DoNotOptimize (scene.buffer.getReadPointer (0));
        }

        state.SetLabel (scene.processor->getProgramName (preset).toStdString());
        state.counters["rtf"] = benchmark::Counter ((double) FullChainScene::block / FullChainScene::rate, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["heapMB"] = heap / (1024.0 * 1024.0);
        state.counters["peakRssMB"] = peakRssMB();
    }
} // namespace

BENCHMARK (FullChain)->DenseRange (0, 19)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
