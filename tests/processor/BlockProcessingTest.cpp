/*
 * Renders short MIDI phrases through the processor and checks the samples that come out, mostly by
 * comparing two runs that ought to agree. One run is the reference and the other differs in a
 * single respect: a bad tempo, a NaN parameter, another block layout or one channel instead of
 * two. The helpers build the events, join successive renders into one and find the first sample
 * that differs. Several tests also require a peak above a small threshold, because two silent
 * renders would agree and prove nothing.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // A play head whose tempo the test can change between renders. While bpm is empty it still
    // returns a position, but one that carries no tempo.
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

    // Turns the three effects off, so that no delay or reverb tail can sound on after the voices
    // have stopped.
    void dryOutput (ProcessorFixture& f)
    {
        f.setParam ("reverbOn", 0.0f);
        f.setParam ("delayOn", 0.0f);
        f.setParam ("chorusOn", 0.0f);
    }

    // The third note comes 5 samples after the other two, and the velocities differ, so the notes
    // are neither simultaneous nor equal.
    std::vector<TestEvent> chord (int at)
    {
        return { ProcessorFixture::on (at, 48), ProcessorFixture::on (at, 55, 70), ProcessorFixture::on (at + 5, 64, 127) };
    }

    using Render = std::vector<std::vector<float>>;

    // The channel count is taken from the part, so successive parts must have the same number of
    // channels; a part with fewer would drop channels already gathered.
    void append (Render& whole, const Render& part)
    {
        whole.resize (part.size());
        for (size_t ch = 0; ch < part.size(); ++ch)
            whole[ch].insert (whole[ch].end(), part[ch].begin(), part[ch].end());
    }

    // The first sample at which two renders differ, or -1.
    long firstDifference (const Render& a, const Render& b)
    {
        // Channels are searched one after another, so the index belongs to the first channel that
        // differs and may not be the earliest across channels. Writing the test as
        // not-equal-by-negation makes no difference for numbers, and a NaN counts as a difference
        // even against another NaN. b must be at least as large as a.
        for (size_t ch = 0; ch < a.size(); ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
                if (! (a[ch][i] == b[ch][i]))
                    return (long) i;
        return -1;
    }

    bool allFinite (const Render& r)
    {
        for (const auto& channel : r)
            for (float s : channel)
                if (! std::isfinite (s))
                    return false;
        return true;
    }
} // namespace

// Goes in turn through no play head, a position without tempo, NaN, a good tempo and again no
// tempo. Only the 93 may move the value from its initial 120, and it must then stay.
TEST (Tempo, KeepsTheLastReportedTempo)
{
    ProcessorFixture f;
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 120.0);

    FixedPlayHead head;
    f->setPlayHead (&head);
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 120.0);

    head.bpm = std::numeric_limits<double>::quiet_NaN();
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 120.0);

    head.bpm = 93.0;
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 93.0);

    head.bpm = {};
    f.render (64);
    EXPECT_DOUBLE_EQ (f->settings.bpm, 93.0);
    // The head was declared after the fixture and is destroyed first, so the processor must let go
    // of the pointer here.
    f->setPlayHead (nullptr);
}

// One block of a host's bad tempo, with LFO 1 synced at its fastest division:
// a tempo no host can have leaves the sound exactly as the last good tempo
// does; any tempo taken, the extremes of the range among them, plays finite.
TEST (Tempo, ABadReportKeepsTheLastGoodTempo)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case { double bpm; bool taken; };
    const Case cases[] {
        { std::numeric_limits<double>::quiet_NaN(), false }, { inf, false }, { -inf, false }, { 1e308, false },
        { 0.0, false }, { -120.0, false }, { 140.0, true }, { 1.0, true }, { 5000.0, true },
    };
    constexpr int block = 512;

    for (const auto dest : { Dorrik::ModDest::cutoff, Dorrik::ModDest::volume, Dorrik::ModDest::physicsRate, Dorrik::ModDest::pitch })
    {
        // Plays two blocks at 93 BPM, one at the tempo under test and sixteen at 93 again. The
        // long last part shows whether the one block left lasting damage. A new note is struck
        // inside the middle block, so a note start meets the tested tempo too.
        auto play = [&] (double badBpm)
        {
            FixedPlayHead head;
            head.bpm = 93.0;
            ProcessorFixture f (48000.0, block);
            f->setPlayHead (&head);
            f.setParam ("lfo1Sync", 1.0f);
            f.setParam ("lfo1Div", 9.0f);
            f.setParam ("lfo1Dest", (float) dest);
            f.setParam ("lfo1Amt", 1.0f);

            Render out;
            append (out, f.render (2 * block, chord (0)));
            head.bpm = badBpm;
            append (out, f.render (block, { ProcessorFixture::on (100, 67) }));
            // Read before the head returns to 93, since the next render would overwrite it.
            const double during = f->settings.bpm;
            head.bpm = 93.0;
            append (out, f.render (16 * block));
            f->setPlayHead (nullptr);
            return std::make_pair (out, during);
        };

        const auto [expected, steady] = play (93.0);
        ASSERT_TRUE (allFinite (expected));
        for (const auto& c : cases)
        {
            const auto [out, during] = play (c.bpm);
            const auto what = "LFO 1 to " + juce::String (Dorrik::modDestNames[(int) dest]) + " at " + juce::String (c.bpm) + " BPM";
            EXPECT_DOUBLE_EQ (during, c.taken ? c.bpm : steady) << what;
            EXPECT_TRUE (allFinite (out)) << what;
            // A tempo that is taken, such as 140, may rightly change the synced LFO and so the
            // sound; only the refused ones must match the 93 BPM run sample for sample.
            if (! c.taken)
            {
                EXPECT_EQ (firstDifference (out, expected), -1) << what;
            }
        }
    }
}

// A host's setValue (NaN) leaves NaN in a parameter's raw value. For one block
// of it, on any parameter, with notes struck before, in and after that block
// and every effect on, the sound is exactly that of the last good value.
TEST (ParameterReading, ANaNBlockFromTheHostChangesNothing)
{
    constexpr int block = 512;
    const std::vector<TestEvent> before { ProcessorFixture::on (0, 48), ProcessorFixture::on (700, 55, 70) };
    const std::vector<TestEvent> during { ProcessorFixture::on (100, 60), ProcessorFixture::off (300, 48) };
    const std::vector<TestEvent> after { ProcessorFixture::on (200, 64, 127), ProcessorFixture::off (4000, 55) };

    auto play = [&] (const juce::String& nanId)
    {
        ProcessorFixture f (48000.0, block);
        for (const char* effect : { "chorusOn", "delayOn", "reverbOn" })
            f.setParam (effect, 1.0f);
        f.setParam ("lfo1Dest", (float) Dorrik::ModDest::cutoff);
        f.setParam ("lfo2Dest", (float) Dorrik::ModDest::physicsRate);
        f.setParam ("transpose", 1.0f);

        Render out;
        append (out, f.render (3 * block, before));
        auto* raw = nanId.isEmpty() ? nullptr : f->apvts.getRawParameterValue (nanId);
        const float good = raw != nullptr ? raw->load() : 0.0f;
        // Written straight to the raw atomic, past setParam, after the good value has been saved
        // for putting back one block later.
        if (raw != nullptr)
            raw->store (std::numeric_limits<float>::quiet_NaN());
        append (out, f.render (block, during));
        if (raw != nullptr)
            f.setParam (nanId, good);
        append (out, f.render (12 * block, after));
        return out;
    };

    const auto expected = play ({});
    ASSERT_TRUE (allFinite (expected));
    float peak = 0.0f;
    for (float s : expected[0])
        peak = std::max (peak, std::abs (s));
    // Without an audible reference, a parameter that breaks the sound could go unnoticed.
    ASSERT_GT (peak, 0.01f);

    // This processor only supplies the parameter ids; each play builds a fixture of its own, so no
    // NaN carries over to the next parameter.
    DorrikProcessor p;
    juce::StringArray changed;
    int parameters = 0;
    for (auto* param : p.getParameters())
    {
        const auto id = static_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        ++parameters;
        const auto out = play (id);
        // Failures are gathered rather than stopping at the first, so one run names every
        // parameter affected.
        if (const auto at = firstDifference (out, expected); at >= 0)
            changed.add (id + (allFinite (out) ? " changes the sound" : " gives non-finite output") + " from sample " + juce::String (at));
    }
    // Pins the number of parameters covered, so adding or removing one means updating this figure.
    EXPECT_EQ (parameters, 124);
    EXPECT_TRUE (changed.isEmpty()) << changed.joinIntoString ("\n");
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
    // 300 + 212 = 512, so after the short pair both processors are back on the same block
    // boundaries, and the note at the start of the second block falls on absolute sample 300.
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
    // The output lags the events by the reported latency, so a cut at sample 300 is heard at 300 +
    // latency. Up to there sound is expected, and from there exact zeros.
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
    // The second note, at sample 6000, lies far beyond the first 512 samples; finding it in the
    // second voice shows that late events in the long block were handled.
    EXPECT_EQ (mono->engine.voices[1].note, 67);
    // the meters cover the whole block, not its last slice
    EXPECT_FLOAT_EQ (mono->outputPeak.load(), peak);
}
