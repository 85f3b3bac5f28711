#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
    struct FixedPlayHead : juce::AudioPlayHead
    {
        juce::Optional<double> bpm;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            if (bpm)
                info.setBpm (*bpm);
            return info;
        }
    };

    void dryOutput (ProcessorFixture& f)
    {
        f.setParam ("reverbOn", 0.0f);
        f.setParam ("delayOn", 0.0f);
        f.setParam ("chorusOn", 0.0f);
    }

    std::vector<TestEvent> chord (int at)
    {
        return { ProcessorFixture::on (at, 48), ProcessorFixture::on (at, 55, 70), ProcessorFixture::on (at + 5, 64, 127) };
    }
} // namespace

TEST (Tempo, KeepsTheLastReportedTempo)
{
    ProcessorFixture f;
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 120.0);

    FixedPlayHead head;
    f->setPlayHead (&head);
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 120.0);

    head.bpm = 93.0;
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 93.0);

    head.bpm = {};
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 93.0);
    f->setPlayHead (nullptr);
}

TEST (BlockProcessing, SameMidiGivesBitIdenticalOutput)
{
    ProcessorFixture first, second;
    auto events = chord (100);
    events.push_back (ProcessorFixture::off (20000, 55));
    const auto a = first.render (48000, events);
    const auto b = second.render (48000, events);
    ASSERT_EQ (a, b);

    float peak = 0.0f;
    for (float s : a[0])
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.001f);
}

TEST (BlockProcessing, EventsAreSampleAccurate)
{
    // A note at sample k of a block sounds exactly as a note at the start of
    // a block that begins at k.
    ProcessorFixture whole (48000.0, 512), split (48000.0, 512);
    const auto expected = whole.render (8192, { ProcessorFixture::on (300, 60) });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> left;
    auto run = [&] (int n, bool withNote)
    {
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        split->processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    };
    run (300, false);
    run (212, true);
    while ((int) left.size() < 8192)
        run (512, false);

    for (size_t i = 0; i < 8192; ++i)
        ASSERT_EQ (left[i], expected[0][i]) << "sample " << i;
}

TEST (BlockProcessing, AllSoundOffMidBlockSilencesTheEngineFromThatSample)
{
    ProcessorFixture f;
    dryOutput (f);
    f.render (4096, chord (0));
    const int latency = f->getLatencySamples();
    const auto out = f.render (2048, { ProcessorFixture::cc (300, 120, 0) });

    float before = 0.0f;
    for (int i = 0; i < 300 + latency; ++i)
        before = std::max (before, std::abs (out[0][(size_t) i]));
    EXPECT_GT (before, 0.0f);
    for (int i = 300 + latency; i < 2048; ++i)
        ASSERT_EQ (out[0][(size_t) i], 0.0f) << "sample " << i;
}

TEST (BlockProcessing, MonoOutputIsTheAverageOfTheTwoChannels)
{
    ProcessorFixture stereo (48000.0, 512, 2), mono (48000.0, 512, 1);
    const auto events = chord (0);
    const auto s = stereo.render (24000, events);
    const auto m = mono.render (24000, events);
    for (size_t i = 0; i < 24000; ++i)
        ASSERT_NEAR (m[0][i], 0.5f * (s[0][i] + s[1][i]), 1e-6f) << "sample " << i;
}

TEST (BlockProcessing, MonoBlocksLongerThanPreparedRenderWhole)
{
    // A host that sends more than it prepared for: the mono path renders the
    // right channel through scratch in slices and keeps every sample.
    ProcessorFixture mono (48000.0, 512, 1), reference (48000.0, 512, 1);
    juce::AudioBuffer<float> big (1, 10000);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 6000);
    mono->processBlock (big, midi);

    const auto expected = reference.render (10000, { ProcessorFixture::on (0, 60), ProcessorFixture::on (6000, 67) });
    float peak = 0.0f;
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_NEAR (big.getSample (0, i), expected[0][(size_t) i], 1e-6f) << "sample " << i;
        peak = std::max (peak, std::abs (big.getSample (0, i)));
    }
    EXPECT_GT (peak, 0.001f);
    EXPECT_EQ (mono->engine.voices[1].note, 67);
    // the meters cover the whole block, not its last slice
    EXPECT_FLOAT_EQ (mono->outputPeak.load(), peak);
}
