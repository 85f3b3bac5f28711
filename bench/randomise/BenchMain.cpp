/*
 * Runs the registered benchmarks with JUCE initialised or, when --digest is the sole argument,
 * prints the audition digests and returns that function's result instead.
 */
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <cstring>

int printAuditionDigests();

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc == 2 && std::strcmp (argv[1], "--digest") == 0)
        return printAuditionDigests();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
