/*
 * Renders each factory preset through the complete processor and checks that the result is finite,
 * audible and below full scale. renderPreset plays a held chord and returns four seconds of stereo
 * audio, and gatedDb turns that into a loudness figure that ignores the quiet parts. The test
 * prints both levels for each preset and records them as test properties, so they can be compared
 * between runs.
 */
#include "processor/PluginProcessor.h"
#include "processor/Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // 192000 samples are exactly 375 blocks of 512. The render loop copies whole blocks, so the
    // length must stay a multiple of the block size.
    constexpr int length = 4 * 48000;
    constexpr int noteOn = 2400, noteOff = 146400;  // 0.05 s and 3.05 s
    const int chord[] { 48, 55, 60, 64 };

    // Renders one factory preset through the whole processor: a chord held for 3 s, then released.
    juce::AudioBuffer<float> renderPreset (int index)
    {
        // A new processor for each preset keeps voices and effect tails of the previous one out of
        // the measurement.
        DorrikProcessor p;
        p.setCurrentProgram (index);
        p.setPlayConfigDetails (0, 2, rate, blockSize);
        p.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> out (2, length);
        juce::AudioBuffer<float> block (2, blockSize);
        for (int start = 0; start < length; start += blockSize)
        {
            // Built anew for each block, so a note event is not sent again in the next one.
            juce::MidiBuffer midi;
            for (int note : chord)
            {
                // The half-open range puts each event in exactly one block. Sample 2400 falls in
                // the block starting at 2048, at offset 352.
                if (noteOn >= start && noteOn < start + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), noteOn - start);
                if (noteOff >= start && noteOff < start + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) 0), noteOff - start);
            }
            block.clear();
            p.processBlock (block, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, blockSize);
        }
        return out;
    }

    // Mean square of the 50 ms blocks within 30 dB of the loudest, in dB.
    float gatedDb (const juce::AudioBuffer<float>& buffer)
    {
        constexpr int size = 2400;
        std::vector<double> energies;
        for (int start = 0; start + size <= buffer.getNumSamples(); start += size)
        {
            double sum = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = start; i < start + size; ++i)
                    sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
            energies.push_back (sum / (2.0 * size));
        }
        double loudest = 0.0;
        for (double e : energies)
            loudest = std::max (loudest, e);
        double kept = 0.0;
        int count = 0;
        // A factor of 0.001 in energy is 30 dB. Energies of 1, 0.01 and 0.0005 keep the first two,
        // whose mean of 0.505 is about -3 dB. The strict comparison keeps nothing from a silent
        // buffer, which then returns -100.
        for (double e : energies)
            if (e > 0.001 * loudest)
            {
                kept += e;
                ++count;
            }
        return count == 0 ? -100.0f : (float) (10.0 * std::log10 (kept / count + 1e-20));
    }
} // namespace

TEST (PresetRender, EveryPresetSoundsFiniteAndBelowFullScale)
{
    std::printf ("%-20s %9s %9s\n", "preset", "peak dB", "loud dB");
    for (int index = 0; index < Dorrik::numPresets; ++index)
    {
        const auto name = Dorrik::presetName (index);
        const auto out = renderPreset (index);

        bool finite = true;
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const float x = out.getSample (ch, i);
                // Tracked separately because std::max keeps the old peak when x is NaN, so the
                // peak alone would hide it.
                finite = finite && std::isfinite (x);
                peak = std::max (peak, std::abs (x));
            }
        ASSERT_TRUE (finite) << name;

        const float peakDb = peak > 0.0f ? 20.0f * std::log10 (peak) : -100.0f;
        const float loudDb = gatedDb (out);
        std::printf ("%-20s %9.2f %9.2f\n", name.toRawUTF8(), peakDb, loudDb);
        RecordProperty ((name + " peak dB").toStdString(), juce::String (peakDb, 2).toStdString());
        RecordProperty ((name + " loudness dB").toStdString(), juce::String (loudDb, 2).toStdString());

        EXPECT_LT (peak, 1.0f) << name;
        // The lower limits catch a silent or nearly silent preset: -40 dB is a peak of 0.01.
        EXPECT_GT (peakDb, -40.0f) << name;
        EXPECT_GT (loudDb, -50.0f) << name;
    }
}
