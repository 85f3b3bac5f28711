// `processor_bench --digest`: renders the full-chain scene of every factory
// preset (10 s) and prints a digest of each output's bits and its peak, so
// that a speed change can be shown to leave the sound as it was: run it
// before and after, and compare.

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

int printRenderDigests()
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int seconds = 10;
    const int blocksPerSecond = (int) (rate / block);

    for (int preset = 0; preset < 20; ++preset)
    {
        auto processor = std::make_unique<DorrikProcessor>();
        processor->setPlayConfigDetails (0, 2, rate, block);
        processor->setCurrentProgram (preset);
        processor->prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer strike, none;
        for (int k = 0; k < 12; ++k)
            strike.addEvent (juce::MidiMessage::noteOn (1, 48 + k, (juce::uint8) 100), 0);

        std::uint64_t digest = 1469598103934665603ull;   // FNV-1a over the samples' bits
        float peak = 0.0f;
        for (int b = 0; b < seconds * blocksPerSecond; ++b)
        {
            processor->processBlock (buffer, b % blocksPerSecond == 0 ? strike : none);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    const float x = buffer.getSample (ch, i);
                    std::uint32_t bits;
                    std::memcpy (&bits, &x, sizeof bits);
                    digest = (digest ^ bits) * 1099511628211ull;
                    peak = std::max (peak, std::abs (x));
                }
        }
        std::printf ("%2d %-20s %016llx peak %.6f\n", preset, processor->getProgramName (preset).toRawUTF8(),
                     (unsigned long long) digest, (double) peak);
    }
    return 0;
}
