#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// Long typed texts, as a host may pass on whatever was pasted into its value field.
enum class Filler { letters, digits, numbers };

juce::String longText (Filler filler, int bytes)
{
    const char* unit = filler == Filler::letters ? "x" : filler == Filler::digits ? "1" : "1 ";
    return juce::String::repeatedString (unit, bytes / (int) std::strlen (unit));
}

// One reading of a typed text on the cutoff, a continuous parameter shown in Hz and kHz.
void BM_ValueForLongText (benchmark::State& state)
{
    DorrikProcessor p;
    auto* cutoff = p.apvts.getParameter ("cutoff");
    const auto text = longText ((Filler) state.range (0), (int) state.range (1));
    for (auto _ : state)
        benchmark::DoNotOptimize (cutoff->getValueForText (text));
    state.SetBytesProcessed (state.iterations() * state.range (1));
}
BENCHMARK (BM_ValueForLongText)
    ->ArgNames ({ "filler", "bytes" })
    ->ArgsProduct ({ { (int) Filler::letters, (int) Filler::digits, (int) Filler::numbers }, { 1 << 14, 1 << 20 } })
    ->Unit (benchmark::kMillisecond);

// A value text of everyday length, for comparison.
void BM_ValueForShortText (benchmark::State& state)
{
    DorrikProcessor p;
    auto* cutoff = p.apvts.getParameter ("cutoff");
    const juce::String text ("1.5 kHz");
    for (auto _ : state)
        benchmark::DoNotOptimize (cutoff->getValueForText (text));
}
BENCHMARK (BM_ValueForShortText)->Unit (benchmark::kMicrosecond);
} // namespace
