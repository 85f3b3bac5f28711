/*
 * Checks how a sound is auditioned: rendering timed notes into blocks, measuring the output, and
 * setting the trim from the measured loudness. An audition applies a parameter map to a lab
 * processor, renders a chord and a single note, each after silent pre-rolls, and measures them as
 * they come. Levelling then picks a trim and auditions again if the peak would come near the
 * limiter. Most tests use a lab that records its blocks and outputs a chosen signal, so that
 * expected figures can be worked out by hand; the LabFixture tests run the real synthesis. Times
 * are at 48 kHz in blocks of up to 512 samples.
 */
#include "randomise/Audition.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Dorrik::Randomise;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A lab that records what it is asked to render instead of rendering: every
// block's length, whether it arrived cleared, the MIDI in it and the panic
// count it saw. `fill` writes its output; by default block b's sample i of
// channel c is b * 1000 + i, negated on channel 1.
struct RecordingLab : DorrikProcessor
{
    struct Event
    {
        // status is the whole first byte, so comparing it checks the channel as well: 0x90 is a
        // note-on and 0x80 a note-off, both on channel 1.
        int position, status, note, velocity;
        bool operator== (const Event& o) const
        {
            return position == o.position && status == o.status && note == o.note && velocity == o.velocity;
        }
    };

    struct Block
    {
        int length = 0;
        int channels = 0;
        // Starts true and is cleared by the first sample found that is not zero.
        bool cleared = true;
        int panics = 0;
        // The plain value in decibels that applied while the block was processed.
        float trim = 0.0f;
        std::vector<Event> events;
    };

    // Prepares itself, because renderInto is called on it directly, without an audition around it.
    RecordingLab()
    {
        setPlayConfigDetails (0, 2, 48000.0, 512);
        prepareToPlay (48000.0, 512);
    }

    using DorrikProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // The input is inspected before any output is written, since both share one buffer.
        Block block;
        block.length = buffer.getNumSamples();
        block.channels = buffer.getNumChannels();
        block.panics = panicRequests.load();
        block.trim = apvts.getRawParameterValue ("trim")->load();
        for (int ch = 0; ch < block.channels; ++ch)
            for (int i = 0; i < block.length; ++i)
                block.cleared = block.cleared && buffer.getSample (ch, i) == 0.0f;
        for (const auto m : midi)
            block.events.push_back ({ m.samplePosition, m.data[0], m.data[1], m.data[2] });

        // Taken before the push, so it is the index of this very block and agrees with its place
        // in `blocks`.
        const int index = (int) blocks.size();
        blocks.push_back (std::move (block));
        if (fill)
            fill (buffer, index);
        else
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // A block has at most 512 samples, so steps of 1000 give each sample of a render
                // its own value, and a block copied to the wrong place shows.
                buffer.setSample (0, i, (float) (index * 1000 + i));
                buffer.setSample (1, i, -(float) (index * 1000 + i));
            }
    }

    // Blocks that carry at least one event, by index.
    std::map<int, std::vector<Event>> eventBlocks() const
    {
        std::map<int, std::vector<Event>> found;
        for (size_t b = 0; b < blocks.size(); ++b)
            if (! blocks[b].events.empty())
                found[(int) b] = blocks[b].events;
        return found;
    }

    // Grows over all renders of this lab. The index given to `fill` is taken from its size, so
    // emptying it starts the count again at 0.
    std::vector<Block> blocks;
    std::function<void (juce::AudioBuffer<float>&, int)> fill;
};

using Events = std::vector<std::tuple<double, int, bool>>;

// Builds a two-channel buffer by calling `value` for each channel and sample.
juce::AudioBuffer<float> stereo (int samples, std::function<float (int channel, int i)> value)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, value (ch, i));
    return buffer;
}

float sine (float amplitude, double hz, int i)
{
    return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / 48000.0);
}
} // namespace

// ---------------------------------------------------------------- renderInto

TEST (RenderIntoTest, PreRollIsFiveBlocksEndingShort)
{
    RecordingLab lab;
    renderInto (lab, 0.05, {}, nullptr);

    ASSERT_EQ (lab.blocks.size(), 5u);
    // 0.05 s is 2400 samples: four blocks of 512 make 2048, and 352 are left.
    const int lengths[] { 512, 512, 512, 512, 352 };
    for (size_t b = 0; b < 5; ++b)
    {
        EXPECT_EQ (lab.blocks[b].length, lengths[b]);
        EXPECT_EQ (lab.blocks[b].channels, 2);
        EXPECT_TRUE (lab.blocks[b].cleared);
        EXPECT_TRUE (lab.blocks[b].events.empty());
    }
}

// The sample is the time multiplied by 48000; dividing by 512 gives the block and the remainder
// the position. For 3.05 s that is 146400, which is block 285 (from 145920) at position 480.
TEST (RenderIntoTest, EventsLandAtTheirSample)
{
    struct Case
    {
        const char* what;
        double time;
        int note;
        bool on;
        // Counted from the start of the render.
        int block;  // -1: never sent
        RecordingLab::Event event;
    };
    // 5.9999 s is sample 287995.2, cut to 287995: block 562 starts at 287744, which leaves 251.
    // Note 200 loses its top bit and becomes 72. A time below zero moves to sample 0, while 6.0 s
    // is sample 288000, one past the last.
    const Case cases[] {
        { "0.05 s: fifth block, position 352", 0.05, 60, true, 4, { 352, 0x90, 60, 100 } },
        { "time 0: first block, position 0", 0.0, 61, true, 0, { 0, 0x90, 61, 100 } },
        { "note-off at 3.05 s, velocity 0", 3.05, 60, false, 285, { 480, 0x80, 60, 0 } },
        { "last sample of the render", 5.9999, 62, true, 562, { 251, 0x90, 62, 100 } },
        { "note number masked to seven bits", 0.0, 200, true, 0, { 0, 0x90, 72, 100 } },
        { "before the start: first block, position 0", -1.0, 63, true, 0, { 0, 0x90, 63, 100 } },
        { "at the end: never sent", 6.0, 64, true, -1, {} },
        { "past the end: never sent", 7.5, 65, true, -1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingLab lab;
        renderInto (lab, 6.0, { { c.time, c.note, c.on } }, nullptr);
        // 288000 samples are 562 full blocks and a last one of 256.
        EXPECT_EQ (lab.blocks.size(), 563u);

        const auto found = lab.eventBlocks();
        if (c.block < 0)
            EXPECT_TRUE (found.empty());
        else
        {
            ASSERT_EQ (found.size(), 1u);
            EXPECT_EQ (found.begin()->first, c.block);
            ASSERT_EQ (found.begin()->second.size(), 1u);
            EXPECT_EQ (found.begin()->second[0], c.event);
        }
    }
}

TEST (RenderIntoTest, EqualTimesKeepTheirGivenOrder)
{
    // The chord as the audition gives it: ons and offs interleaved.
    RecordingLab lab;
    // Notes sharing a time share a block and a position, so only their order in the buffer tells
    // them apart.
    renderInto (lab, 6.0,
                { { 0.05, 48, true }, { 3.05, 48, false }, { 0.05, 55, true }, { 3.05, 55, false },
                  { 0.05, 60, true }, { 3.05, 60, false }, { 0.05, 64, true }, { 3.05, 64, false } },
                nullptr);

    const std::map<int, std::vector<RecordingLab::Event>> expected {
        { 4, { { 352, 0x90, 48, 100 }, { 352, 0x90, 55, 100 }, { 352, 0x90, 60, 100 }, { 352, 0x90, 64, 100 } } },
        { 285, { { 480, 0x80, 48, 0 }, { 480, 0x80, 55, 0 }, { 480, 0x80, 60, 0 }, { 480, 0x80, 64, 0 } } },
    };
    EXPECT_EQ (lab.eventBlocks(), expected);

    // Given late-first, the same times still go out in the given order.
    RecordingLab reversed;
    // The list is not sorted by time. 0.1 s is sample 4800, block 9 at 192; 0.5 s is sample 24000,
    // block 46 at 448. Note 70 goes off before 64 because it is listed first, whatever its pitch.
    renderInto (reversed, 1.0, { { 0.5, 70, false }, { 0.1, 64, true }, { 0.5, 64, false }, { 0.1, 70, true } }, nullptr);
    const std::map<int, std::vector<RecordingLab::Event>> expectedReversed {
        { 9, { { 192, 0x90, 64, 100 }, { 192, 0x90, 70, 100 } } },
        { 46, { { 448, 0x80, 70, 0 }, { 448, 0x80, 64, 0 } } },
    };
    EXPECT_EQ (reversed.eventBlocks(), expectedReversed);

    // Many equal times among others: the order survives any sort size.
    Events many;
    // A sort that is not stable can still keep the order of a handful of items, so 80 events are
    // used. The note-offs run down in pitch and the note-ons run up, so sorting by pitch would
    // break one of the two.
    for (int k = 0; k < 40; ++k)
    {
        many.emplace_back (0.2, 90 - k, false);
        many.emplace_back (0.1, 20 + k, true);
    }
    RecordingLab crowd;
    renderInto (crowd, 0.5, many, nullptr);
    const auto found = crowd.eventBlocks();
    ASSERT_EQ (found.size(), 2u);
    ASSERT_EQ (found.at (9).size(), 40u);
    ASSERT_EQ (found.at (18).size(), 40u);  // 0.2 s: sample 9600, block 18 at 384
    for (int k = 0; k < 40; ++k)
    {
        EXPECT_EQ (found.at (9)[(size_t) k], (RecordingLab::Event { 192, 0x90, 20 + k, 100 }));
        EXPECT_EQ (found.at (18)[(size_t) k], (RecordingLab::Event { 384, 0x80, 90 - k, 0 }));
    }
}

TEST (RenderIntoTest, OutputHoldsEveryBlockAtItsPlace)
{
    RecordingLab lab;
    juce::AudioBuffer<float> out (1, 10);
    // The buffer starts with the wrong shape, and renderInto has to give it two channels and the
    // length of the render. A fraction of a sample is dropped, not rounded up.
    renderInto (lab, 0.0100001, {}, &out);  // 480.0048 samples: 480

    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), 480);
    ASSERT_EQ (lab.blocks.size(), 1u);

    renderInto (lab, 0.05, {}, &out);
    ASSERT_EQ (out.getNumSamples(), 2400);
    for (int i = 0; i < 2400; ++i)
    {
        // The first render used up block 0, so this one starts at block 1.
        const int block = 1 + i / 512, at = i % 512;
        ASSERT_EQ (out.getSample (0, i), (float) (block * 1000 + at)) << i;
        ASSERT_EQ (out.getSample (1, i), -(float) (block * 1000 + at)) << i;
    }
}

// A length of zero or less processes no block, drops even an event at time 0, and empties the
// output buffer, so old samples cannot pass for a render.
TEST (RenderIntoTest, NothingToRender)
{
    RecordingLab lab;
    juce::AudioBuffer<float> out (2, 100);
    renderInto (lab, 0.0, { { 0.0, 60, true } }, &out);
    renderInto (lab, -1.0, {}, &out);
    EXPECT_TRUE (lab.blocks.empty());
    EXPECT_EQ (out.getNumSamples(), 0);
}

TEST (RenderIntoTest, AllocatesNothingPerBlock)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "no allocation counter in this build";

    DorrikProcessor live;
    // The real lab is needed here: RecordingLab allocates for each block it records.
    auto& lab = live.getLab();
    auto count = [&] (double seconds)
    {
        // The buffer has its final length and the events exist before counting starts, so that
        // their own allocations stay out of the figure.
        juce::AudioBuffer<float> out (2, (int) (seconds * 48000.0));
        const Events events { { 0.05, 60, true }, { 0.06, 64, true }, { 0.07, 60, false } };
        AllocationCounter::start();
        renderInto (lab, seconds, events, &out);
        renderInto (lab, seconds, events, nullptr);
        return AllocationCounter::stop();
    };

    // 0.1 s takes 10 blocks and 6 s takes 563. Equal counts mean that the allocations belong to
    // the call and not to its blocks. All three events lie within 0.1 s, so both lengths send the
    // same notes.
    const long shortRender = count (0.1);
    EXPECT_EQ (count (6.0), shortRender);
    EXPECT_LT (shortRender, 20);
}

// ---------------------------------------------------------------- gatedDb

TEST (GatedDbTest, Figures)
{
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> buffer;
        float expected;
        // Zero asks for exact equality, used where the floor of -100 is expected.
        float tolerance;
    };
    // Loudness is measured in blocks of 2400 samples, 50 ms, as the mean square over both
    // channels; a shorter rest does not count. One channel at 1 and the other at 0 average to 0.5,
    // which is -3.01 dB. A block far below the others is left out of the mean: 40 dB down is
    // dropped, so the result stays at 0 dB, while 20 dB down is kept and lowers it.
    const Case cases[] {
        { "2399 samples: less than a block", stereo (2399, [] (int, int) { return 1.0f; }), -100.0f, 0.0f },
        { "4799 samples: one block, the rest ignored",
          stereo (4799, [] (int, int i) { return i < 2400 ? 0.5f : 1.0f; }), -6.0206f, 0.001f },
        { "silence", stereo (48000, [] (int, int) { return 0.0f; }), -100.0f, 0.0f },
        { "near silence: the floor", stereo (48000, [] (int, int) { return 1e-10f; }), -100.0f, 0.0f },  // 10 log10 (1e-20) = -200
        { "just above the floor", stereo (48000, [] (int, int) { return 2e-5f; }), -93.979f, 0.001f },
        { "full-scale sine", stereo (48000, [] (int, int i) { return sine (1.0f, 1000.0, i); }), -3.0103f, 0.01f },
        { "one channel at full scale", stereo (2400, [] (int ch, int) { return ch == 0 ? 1.0f : 0.0f; }), -3.0103f, 0.001f },
        { "a block 40 dB down is gated out",
          stereo (4800, [] (int, int i) { return i < 2400 ? 1.0f : 0.01f; }), 0.0f, 0.001f },
        { "a block 20 dB down is kept",
          stereo (4800, [] (int, int i) { return i < 2400 ? 1.0f : 0.1f; }), -2.9671f, 0.001f },  // 10 log10 ((1 + 0.01) / 2)
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.tolerance == 0.0f)
            EXPECT_EQ (gatedDb (c.buffer), c.expected);
        else
            EXPECT_NEAR (gatedDb (c.buffer), c.expected, c.tolerance);
    }
}

TEST (GatedDbTest, ANonFiniteBlockGivesAFiniteFigure)
{
    auto withNan = stereo (4800, [] (int, int i) { return i < 2400 ? 0.5f : 0.0f; });
    // Sample 3000 lies in the second block, so the result must be that of the first block alone:
    // 0.5 squared is 0.25, or -6.02 dB.
    withNan.setSample (1, 3000, notANumber);
    EXPECT_NEAR (gatedDb (withNan), -6.0206f, 0.001f);

    // Here the broken block is the first one. The figure is left open and just has to be finite.
    auto withInf = stereo (4800, [] (int, int) { return 0.5f; });
    withInf.setSample (0, 10, infinity);
    EXPECT_TRUE (std::isfinite (gatedDb (withInf)));
}

// ---------------------------------------------------------------- measures

TEST (MeasureTest, FiguresOfKnownRenders)
{
    // A 1 kHz sine at half scale on both channels.
    const auto sineRender = stereo (288000, [] (int, int i) { return sine (0.5f, 1000.0, i); });
    const auto m = measureRenders (sineRender, sineRender);
    EXPECT_TRUE (m.ok);
    EXPECT_NEAR (m.peakDb, -6.0206f, 0.001f);
    EXPECT_NEAR (m.dc, 0.0f, 1e-5f);
    // The difference between neighbouring samples of a sine is 2 sin (pi f / 48000) times the size
    // of the sine. Scaled by 48000 / (2 pi), that gives about 999.3 for 1000 Hz, slightly under
    // the true frequency.
    EXPECT_NEAR (m.brightHz, 48000.0 / juce::MathConstants<double>::pi * std::sin (juce::MathConstants<double>::pi * 1000.0 / 48000.0), 0.5);
    // The same render serves as chord and note, so the mean of the two loudnesses is the loudness
    // of one: 10 log10 (0.125).
    EXPECT_NEAR (m.loudDb, -9.0309f, 0.01f);

    // Constant levels: DC and peak, no brightness.
    const auto flat = stereo (288000, [] (int ch, int) { return ch == 0 ? 0.25f : -0.75f; });
    const auto silent = stereo (288000, [] (int, int) { return 0.0f; });
    // The DC figure is the mean over both channels, (0.25 - 0.75) / 2. The peak ignores the sign:
    // 0.75 is -2.5 dB.
    const auto d = measureRenders (flat, silent);
    EXPECT_TRUE (d.ok);
    EXPECT_FLOAT_EQ (d.dc, -0.25f);
    EXPECT_NEAR (d.peakDb, -2.4988f, 0.001f);
    EXPECT_EQ (d.brightHz, 0.0f);
    EXPECT_NEAR (d.loudDb, (-5.0515f + -100.0f) * 0.5f, 0.001f);  // mean of 10 log10 (0.3125) and silence
}

// An amplitude of 1e-10 would be a peak of -200 dB; both figures stop at -100 instead.
TEST (MeasureTest, NearSilenceMeasuresTheFloor)
{
    const auto faint = stereo (288000, [] (int, int i) { return sine (1e-10f, 440.0, i); });
    const auto m = measureRenders (faint, faint);
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.loudDb, -100.0f);
    EXPECT_EQ (m.peakDb, -100.0f);
}

TEST (MeasureTest, SilenceAndNonFiniteChords)
{
    const auto silent = stereo (288000, [] (int, int) { return 0.0f; });
    // 440 Hz makes 22 whole cycles in a 50 ms block, so each block has the same loudness.
    const auto loud = stereo (288000, [] (int, int i) { return sine (0.5f, 440.0, i); });

    struct Case
    {
        const char* what;
        int channel, sample;
        float value;
        bool ok;
    };
    // The bad values sit at the first and last sample and in both channels, so a check that skips
    // an end or a side is caught.
    const Case cases[] {
        { "silence", 0, 0, 0.0f, true },
        { "NaN in the first sample", 0, 0, notANumber, false },
        { "NaN in the last sample of the right channel", 1, 287999, notANumber, false },
        { "infinity", 0, 1000, infinity, false },
        { "minus infinity", 1, 5, -infinity, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto chord = silent;
        chord.setSample (c.channel, c.sample, c.value);
        // The note is loud on purpose: if a broken chord still let it into the loudness, the
        // result would be far from -100.
        const auto m = measureRenders (chord, loud);
        EXPECT_EQ (m.ok, c.ok);
        // A broken chord measures nothing, not even the note's loudness;
        // a silent one measures only what is there.
        EXPECT_NEAR (m.loudDb, c.ok ? (-9.0309f - 100.0f) * 0.5f : -100.0f, 0.01f);  // half-scale sine: 10 log10 (0.125)
        EXPECT_EQ (m.peakDb, -100.0f);
        EXPECT_EQ (m.dc, 0.0f);
        EXPECT_EQ (m.brightHz, 0.0f);
    }

    // The note render is not checked: it enters the loudness only.
    auto brokenNote = loud;
    brokenNote.setSample (0, 100, notANumber);
    const auto m = measureRenders (loud, brokenNote);
    EXPECT_TRUE (m.ok);
    EXPECT_TRUE (std::isfinite (m.loudDb));
}

// ---------------------------------------------------------------- audition

TEST (AuditionTest, RendersPreRollsChordAndNoteInOrder)
{
    RecordingLab lab;
    // The panic counts below are compared with this starting point, so they do not depend on what
    // the constructor did.
    const int panicsBefore = lab.panicRequests.load();
    // The last id belongs to no parameter and must be passed over without harm to the others.
    std::map<juce::String, float> params { { "trim", 6.0f }, { "cutoff", 0.1f }, { "noSuchParameter", 1.0f } };
    const auto copy = params;

    lab.fill = [] (juce::AudioBuffer<float>& b, int) { b.clear(); };
    const auto m = audition (lab, params, false);

    // The trim is heard at 0 dB, but the caller's map must keep its 6 dB.
    EXPECT_EQ (params, copy);
    ASSERT_EQ (lab.blocks.size(), 5u + 5u + 563u + 5u + 5u + 563u);

    // Block ranges of the six renders and the panic count each one sees.
    struct Stage
    {
        // `panics` is how many panic requests were raised before the stage's blocks, and
        // `lastLength` is the size of its final, shorter block.
        int first, count, panics, lastLength;
    };
    // The order is two pre-rolls and the chord, then two pre-rolls and the note. Each pre-roll
    // comes after a new panic, but the chord and the note do not: they see the same count as the
    // pre-roll just before them. So the second pre-roll separates the last panic from the first
    // note.
    const Stage stages[] {
        { 0, 5, 1, 352 }, { 5, 5, 2, 352 }, { 10, 563, 2, 256 },
        { 573, 5, 3, 352 }, { 578, 5, 4, 352 }, { 583, 563, 4, 256 },
    };
    for (const auto& s : stages)
        for (int b = s.first; b < s.first + s.count; ++b)
        {
            SCOPED_TRACE (b);
            EXPECT_EQ (lab.blocks[(size_t) b].panics - panicsBefore, s.panics);
            EXPECT_EQ (lab.blocks[(size_t) b].length, b == s.first + s.count - 1 ? s.lastLength : 512);
            EXPECT_EQ (lab.blocks[(size_t) b].trim, 0.0f);  // keepTrim false: heard at 0 dB
        }

    using E = RecordingLab::Event;
    // Each render has its own clock. The chord starts at block 10 and the note at block 583, and
    // within each the notes begin at 0.05 s and end at 3.05 s.
    const std::map<int, std::vector<E>> expected {
        { 10 + 4, { { 352, 0x90, 48, 100 }, { 352, 0x90, 55, 100 }, { 352, 0x90, 60, 100 }, { 352, 0x90, 64, 100 } } },
        { 10 + 285, { { 480, 0x80, 48, 0 }, { 480, 0x80, 55, 0 }, { 480, 0x80, 60, 0 }, { 480, 0x80, 64, 0 } } },
        { 583 + 4, { { 352, 0x90, 60, 100 } } },
        { 583 + 285, { { 480, 0x80, 60, 0 } } },
    };
    EXPECT_EQ (lab.eventBlocks(), expected);

    // The map holds plain values, so the parameter's 0 to 1 position is converted back before
    // comparing.
    auto* cutoff = lab.apvts.getParameter ("cutoff");
    EXPECT_FLOAT_EQ (cutoff->convertFrom0to1 (cutoff->getValue()), 0.1f);

    // Silence measures as silence.
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.loudDb, -100.0f);
    EXPECT_EQ (m.peakDb, -100.0f);
    EXPECT_EQ (m.dc, 0.0f);
    EXPECT_EQ (m.brightHz, 0.0f);
}

// With keepTrim the map's trim is applied, held to the parameter's range, so 40 becomes 18.
// Without it the lab plays at 0 dB whatever the map says.
TEST (AuditionTest, KeepTrimHearsTheMapsTrim)
{
    struct Case
    {
        bool keepTrim;
        std::map<juce::String, float> params;
        float heard;
    };
    const Case cases[] {
        { true, { { "trim", 6.0f } }, 6.0f },
        { false, { { "trim", 6.0f } }, 0.0f },
        { false, {}, 0.0f },
        { true, { { "trim", 40.0f } }, 18.0f },
        { false, { { "trim", notANumber } }, 0.0f },  // not heard, so not a broken sound
    };
    for (const auto& c : cases)
    {
        RecordingLab lab;
        lab.fill = [] (juce::AudioBuffer<float>& b, int) { b.clear(); };
        // The lab starts at -3 dB, so hearing 0 dB in the case with an empty map shows that the
        // audition set it and did not just find it there.
        lab.apvts.getParameter ("trim")->setValueNotifyingHost (lab.apvts.getParameter ("trim")->convertTo0to1 (-3.0f));
        const auto m = audition (lab, c.params, c.keepTrim);
        EXPECT_TRUE (m.ok);
        ASSERT_FALSE (lab.blocks.empty());
        // Looks at the very first block: the trim has to be in place before the first pre-roll.
        EXPECT_EQ (lab.blocks.front().trim, c.heard);
    }
}

TEST (AuditionTest, NonFiniteChordIsNotOk)
{
    // Blows up in the middle of the chord; the note and the next audition are fine.
    RecordingLab lab;
    // The lab's fill captures this by reference, so switching it off later changes what the same
    // lab outputs.
    bool blowUp = true;
    lab.fill = [&] (juce::AudioBuffer<float>& b, int index)
    {
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, 0.5f), b.setSample (1, i, 0.5f);
        // Blocks 10 to 572 carry the chord, so 300 is inside it, and one bad sample in one channel
        // is enough.
        if (blowUp && index == 300)
            b.setSample (1, 17, notANumber);
    };

    const auto broken = audition (lab, {}, false);
    EXPECT_FALSE (broken.ok);
    EXPECT_EQ (broken.loudDb, -100.0f);
    EXPECT_EQ (broken.peakDb, -100.0f);
    EXPECT_EQ (broken.dc, 0.0f);
    EXPECT_EQ (broken.brightHz, 0.0f);

    blowUp = false;
    // Restarts the block index, so the second audition runs through the same numbers as the first,
    // block 300 included.
    lab.blocks.clear();
    const auto fine = audition (lab, {}, false);
    EXPECT_TRUE (fine.ok);
    // A constant 0.5 in both channels: its square is 0.25, or -6.02 dB, in the chord and the note
    // alike, and its mean is 0.5.
    EXPECT_NEAR (fine.loudDb, -6.0206f, 0.001f);
    EXPECT_NEAR (fine.dc, 0.5f, 1e-6f);
}

// An audition measures block by block without keeping the render, and must agree to the last bit
// with measuring whole buffers. The loudness blocks of 2400 samples do not line up with render
// blocks of 512, so sums have to carry over from one render block to the next.
TEST (AuditionTest, MeasuresAsItRendersWhatTheBuffersWouldGive)
{
    // Some signal that is different in every block and channel.
    auto signal = [] (int block, int channel, int i)
    {
        // Time runs on across blocks, while the level and the offset change with the block and
        // channel, so a block lost, repeated or swapped alters the figures.
        const double t = block * 512 + i;
        return (float) (0.3 * std::sin (t * (0.01 + 0.002 * channel)) * (1.0 + 0.5 * std::sin (block * 0.37))
                        + 0.01 * (block % 7) - 0.02 * channel);
    };
    RecordingLab lab;
    lab.fill = [&] (juce::AudioBuffer<float>& b, int index)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, signal (index, ch, i));
    };
    const auto heard = audition (lab, {}, false);

    // The same two renders kept whole: the chord in blocks 10..572, the note in 583..1145.
    juce::AudioBuffer<float> chord (2, 288000), note (2, 288000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 288000; ++i)
        {
            // Rebuilds the block index and the position that the lab's fill was given for this
            // sample.
            chord.setSample (ch, i, signal (10 + i / 512, ch, i % 512));
            note.setSample (ch, i, signal (583 + i / 512, ch, i % 512));
        }
    const auto kept = measureRenders (chord, note);

    EXPECT_TRUE (heard.ok);
    EXPECT_EQ (heard.loudDb, kept.loudDb);
    EXPECT_EQ (heard.peakDb, kept.peakDb);
    EXPECT_EQ (heard.dc, kept.dc);
    EXPECT_EQ (heard.brightHz, kept.brightHz);
    EXPECT_EQ (kept.loudDb, (gatedDb (chord) + gatedDb (note)) * 0.5f);
}

namespace
{
// Gives each test a live processor and the lab it owns. The members are initialised in the order
// they are declared, which matters here: the lab comes from `live`, and preset0 is read from the
// lab before any audition has changed it.
struct LabFixture : ::testing::Test
{
    DorrikProcessor live;
    DorrikProcessor& lab = live.getLab();
    std::map<juce::String, float> preset0 = current (lab).params;
};
} // namespace

TEST_F (LabFixture, BrokenParameterLeavesTheLabUsable)
{
    // A setting that is not a number would otherwise poison the lab for good.
    for (const auto* id : { "hold", "ampDecay", "cutoff" })
    {
        SCOPED_TRACE (id);
        // Starts from the full preset each time, so a single parameter is broken.
        auto broken = preset0;
        broken[id] = notANumber;
        const auto m = audition (lab, broken, false);
        EXPECT_FALSE (m.ok);
        EXPECT_EQ (m.loudDb, -100.0f);

        // The same lab is used again at once with good settings. It has to be audible, not just
        // finite, because a lab stuck at silence would also report ok.
        const auto after = audition (lab, preset0, false);
        EXPECT_TRUE (after.ok);
        EXPECT_GT (after.loudDb, -40.0f);
        EXPECT_GT (after.peakDb, -40.0f);
    }
}

TEST_F (LabFixture, SameLabEveryCallAndTheLiveSoundUntouched)
{
    EXPECT_EQ (&live.getLab(), &lab);
    EXPECT_NE (&lab, &live);

    // A twin of the live processor renders the same without any audition.
    DorrikProcessor twin;
    // Both are prepared alike, and from here on both get the same calls to `play`.
    for (auto* p : { &live, &twin })
    {
        p->setPlayConfigDetails (0, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
    }
    auto play = [] (DorrikProcessor& p)
    {
        juce::AudioBuffer<float> out;
        renderInto (p, 1.0, { { 0.0, 60, true }, { 0.5, 60, false } }, &out);
        return out;
    };
    // Compares sample by sample with no tolerance, so the smallest influence of the lab on the
    // live sound shows.
    auto same = [] (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < x.getNumSamples(); ++i)
                if (x.getSample (ch, i) != y.getSample (ch, i))
                    return false;
        return x.getNumSamples() == y.getNumSamples();
    };

    // Establishes that the two agree before the audition; otherwise a difference afterwards could
    // not be put down to it.
    ASSERT_TRUE (same (play (live), play (twin)));

    juce::MemoryBlock stateBefore;
    live.getStateInformation (stateBefore);
    // The request counters are kept apart from the saved state, and the panics an audition raises
    // must land on the lab's counters, not on these.
    const int panics = live.panicRequests.load(), changes = live.patchChanges.load(), strikes = live.strikeRequests.load();

    auto loud = preset0;
    // Differs from the preset in tone and level, so settings leaking into the live processor would
    // change its state or its sound.
    loud["cutoff"] = 0.9f;
    loud["trim"] = 12.0f;
    const auto m = audition (lab, loud, true);
    EXPECT_TRUE (m.ok);
    EXPECT_GT (m.loudDb, -60.0f);

    juce::MemoryBlock stateAfter;
    live.getStateInformation (stateAfter);
    EXPECT_EQ (stateBefore, stateAfter);
    EXPECT_EQ (live.panicRequests.load(), panics);
    EXPECT_EQ (live.patchChanges.load(), changes);
    EXPECT_EQ (live.strikeRequests.load(), strikes);
    // Each processor plays for the second time here, so notes still ringing and random draws have
    // the same history in both.
    EXPECT_TRUE (same (play (live), play (twin)));
    EXPECT_EQ (&live.getLab(), &lab);
}

// Runs levelling with real re-auditions, where the exact trim cannot be worked out by hand. The
// checks are therefore on its bounds, its step of 0.1 dB, and what it must leave alone.
TEST_F (LabFixture, LevellingThroughTheRealLab)
{
    Result result;
    result.params = preset0;
    result.measure = audition (lab, preset0, false);
    ASSERT_TRUE (result.measure.ok);

    // Claimed quiet enough that the level pushes the peak into the limiter.
    result.measure.loudDb = -30.0f;
    const auto measure = result.measure;
    levelThroughLimiter (lab, result);

    // The loudness of -30 is 12 dB below the target of -18, hence a first trim of 12.
    const float trim = result.params.at ("trim");
    EXPECT_GE (trim, -18.0f);
    EXPECT_LE (trim, 12.0f);  // started at 12 and the limiter only takes loudness away
    EXPECT_NEAR (trim * 10.0f, std::round (trim * 10.0f), 1e-3f);
    EXPECT_EQ (result.measure.loudDb, measure.loudDb);
    EXPECT_EQ (result.measure.peakDb, measure.peakDb);
    EXPECT_EQ (result.params.size(), preset0.size());
}

// ---------------------------------------------------------------- levelling

TEST (LevelThroughLimiterTest, Figures)
{
    struct Case
    {
        const char* what;
        float loudDb, peakDb;
        std::vector<Measure> answers;  // what each re-audition hears
        // The return value: whether the last loudness heard, or the computed one if nothing was
        // rendered again, is close enough to the target.
        bool reached;
        float trim;
        // The trims given to the re-auditions in order; empty when none should take place.
        std::vector<float> trimsHeard;
    };
    auto at = [] (float loudDb)
    {
        Measure m;
        m.loudDb = loudDb;
        m.peakDb = -1.0f;
        return m;
    };
    // What an audition returns when the render was not finite. Levelling has to stop there and
    // keep the trim it had just tried.
    Measure blownUp;
    blownUp.ok = false;

    // The first trim is -18 minus the loudness, rounded to 0.1 and held within -18 to 18: -23.46
    // gives 5.5. A peak of -20 raised by that is far from the limiter and needs no re-audition.
    // Otherwise each miss of 1 dB or more is added to the trim: hearing -19.5 at trim 2.0 leads to
    // 3.5. After the third re-audition the trim no longer moves; 1.5 dB off still counts as
    // reached, 2.5 dB does not.
    const Case cases[] {
        { "level well below the peak limit", -23.46f, -20.0f, {}, true, 5.5f, {} },
        { "level up to the limit", -60.0f, -100.0f, {}, true, 18.0f, {} },
        { "level down to the limit", 10.0f, -1.0f, {}, true, -18.0f, {} },
        { "peak at -4 dB re-auditions", -20.0f, -6.0f, { at (-18.0f) }, true, 2.0f, { 2.0f } },
        { "first re-audition within 1 dB", -20.0f, -3.0f, { at (-18.5f) }, true, 2.0f, { 2.0f } },
        { "misses by 1.5 dB, then within", -20.0f, -3.0f, { at (-19.5f), at (-18.3f) }, true, 3.5f, { 2.0f, 3.5f } },
        { "misses by -1.5 dB, then within", -20.0f, -3.0f, { at (-16.5f), at (-18.9f) }, true, 0.5f, { 2.0f, 0.5f } },
        { "a miss of exactly 1 dB moves the trim", -20.0f, -3.0f, { at (-19.0f), at (-18.0f) }, true, 3.0f, { 2.0f, 3.0f } },
        { "third still 1.5 dB off: reached", -20.0f, -3.0f, { at (-19.5f), at (-19.5f), at (-19.5f) }, true, 5.0f, { 2.0f, 3.5f, 5.0f } },
        { "third 2.5 dB off: not reached", -20.0f, -3.0f, { at (-19.5f), at (-19.5f), at (-20.5f) }, false, 5.0f, { 2.0f, 3.5f, 5.0f } },
        { "trim held at 18 while re-auditioning", -34.0f, -19.0f, { at (-21.0f), at (-21.0f), at (-21.0f) }, false, 18.0f, { 16.0f, 18.0f, 18.0f } },
        { "blow-up on the first re-audition", -20.0f, -3.0f, { blownUp }, false, 2.0f, { 2.0f } },
        { "blow-up on the second re-audition", -20.0f, -3.0f, { at (-19.5f), blownUp }, false, 3.5f, { 2.0f, 3.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Result result;
        // There is no trim in the map, so levelling has to add one; the final size of 2 confirms
        // that it added nothing else.
        result.params = { { "cutoff", 0.3f } };
        result.measure.loudDb = c.loudDb;
        result.measure.peakDb = c.peakDb;
        result.measure.brightHz = 1234.0f;

        std::vector<float> heard;
        // This overload takes the audition as a function, so the answers can be scripted without
        // rendering.
        const bool reached = levelThroughLimiter (result, [&] (const std::map<juce::String, float>& params)
                                                  {
                                                      EXPECT_EQ (params.at ("cutoff"), 0.3f);
                                                      heard.push_back (params.at ("trim"));
                                                      // The trim was recorded first, so the count minus
                                                      // one is the index of this answer. A call beyond the
                                                      // script gets a very quiet answer instead of reading
                                                      // past the end, and the comparison of sizes below
                                                      // reports it.
                                                      return heard.size() <= c.answers.size() ? c.answers[heard.size() - 1] : at (-100.0f);
                                                  });

        EXPECT_EQ (reached, c.reached);
        EXPECT_FLOAT_EQ (result.params.at ("trim"), c.trim);
        // Stops here if the counts differ, because the loop below indexes both lists with the
        // length of one.
        ASSERT_EQ (heard.size(), c.trimsHeard.size());
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_FLOAT_EQ (heard[i], c.trimsHeard[i]);
        // The audition at trim 0 stays the sound's measure.
        EXPECT_EQ (result.measure.loudDb, c.loudDb);
        EXPECT_EQ (result.measure.peakDb, c.peakDb);
        EXPECT_EQ (result.measure.brightHz, 1234.0f);
        EXPECT_EQ (result.params.size(), 2u);
    }
}
