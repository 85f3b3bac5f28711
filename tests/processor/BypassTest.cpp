#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Output = std::vector<std::vector<float>>;

    // Both edges of the bypass fade within this many samples (10 ms at 48 kHz).
    constexpr int fadeEnd = 480;

    float peakDb (const Output& out, int from = 0, int to = -1)
    {
        float peak = 0.0f;
        for (const auto& channel : out)
            for (size_t i = (size_t) from; i < (to < 0 ? channel.size() : (size_t) to); ++i)
                peak = std::max (peak, std::abs (channel[i]));
        return juce::Decibels::gainToDecibels (peak, -200.0f);
    }

    // The largest change from one sample to the next in [from, to).
    float largestStep (const Output& out, int from, int to)
    {
        float step = 0.0f;
        for (const auto& channel : out)
            for (int i = std::max (from, 1); i < to; ++i)
                step = std::max (step, std::abs (channel[(size_t) i] - channel[(size_t) i - 1]));
        return step;
    }

    // Renders `samples` samples with the events at their samples, through the
    // host's bypass over [bypassFrom, bypassTo); one output for the whole run.
    Output renderAround (ProcessorFixture& f, int samples, const std::vector<TestEvent>& events, int bypassFrom, int bypassTo)
    {
        const int edges[] { 0, bypassFrom, bypassTo, samples };
        Output whole ((size_t) f.numChannels);
        for (int part = 0; part < 3; ++part)
        {
            const int from = edges[part], to = edges[part + 1];
            std::vector<TestEvent> inside;
            for (const auto& e : events)
                if (e.sample >= from && e.sample < to)
                    inside.push_back ({ e.sample - from, e.message });
            const auto out = f.render (to - from, inside, part == 1);
            for (size_t ch = 0; ch < whole.size(); ++ch)
                whole[ch].insert (whole[ch].end(), out[ch].begin(), out[ch].end());
        }
        return whole;
    }
} // namespace

// While bypassed the output is silent (once faded out) and no note starts, but
// whatever lets a note go reaches the keys, the pedal and the voices: five
// seconds after the bypass ends, a key let go inside it is silent and a key
// still held sounds.
TEST (Bypass, NotesLetGoInsideABypassStayReleased)
{
    using F = ProcessorFixture;
    const int second = 48000;

    struct Case
    {
        const char* name;
        std::vector<TestEvent> before, inside;
        bool sounds;
        bool pedalAfter;
    };
    const Case cases[] {
        { "held through the bypass", { F::on (10, 60) }, {}, true, false },
        { "note-off inside", { F::on (10, 60) }, { F::off (300, 60) }, false, false },
        { "pedal-up inside", { F::cc (0, 64, 127), F::on (10, 60), F::off (2000, 60) }, { F::cc (300, 64, 0) }, false, false },
        { "pedal down and note-off inside: the pedal holds it", { F::on (10, 60) }, { F::cc (100, 64, 127), F::off (300, 60) }, true, true },
        { "all notes off inside", { F::on (10, 60), F::on (10, 64) }, { F::cc (300, 123, 0) }, false, false },
        { "all sound off inside", { F::on (10, 60), F::on (10, 64) }, { F::cc (300, 120, 0) }, false, false },
        { "a note-on inside starts nothing", {}, { F::on (300, 60) }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorFixture f;
        const auto played = f.render (second / 2, c.before);
        if (! c.before.empty())
        {
            EXPECT_GT (peakDb (played), -40.0f);
        }

        const auto bypassed = f.render (second / 2, c.inside, true);
        EXPECT_EQ (peakDb (bypassed, fadeEnd), -200.0f) << "bypassed output is silent";
        EXPECT_EQ (f->sustainDown, c.pedalAfter);

        const auto after = f.render (5 * second + second / 2);
        const float later = peakDb (after, 5 * second);
        if (c.sounds)
            EXPECT_GT (later, -40.0f);
        else
            EXPECT_LT (later, -90.0f);
    }
}

// A pedal-up lost inside a bypass would leave every later note hanging.
TEST (Bypass, APedalLiftedInsideABypassReleasesLaterNotes)
{
    using F = ProcessorFixture;
    ProcessorFixture f;
    f.render (4800, { F::cc (0, 64, 127) });
    f.render (4800, { F::cc (100, 64, 0) }, true);
    f.render (4800, { F::on (10, 67), F::off (2400, 67) });
    EXPECT_LT (peakDb (f.render (48000 * 5 + 4800), 48000 * 5), -90.0f);
}

// Bypassed, the sound goes on in time unheard: after a long bypass nothing
// sounds that would have ended without it (notes let go before or inside it,
// their release, the delay and reverb tails), and a note held through it
// still sounds. Compared with the same run without the bypass.
TEST (Bypass, AfterALongBypassOnlyWhatWouldStillSoundSounds)
{
    using F = ProcessorFixture;
    const int second = 48000;
    const int bypassFrom = second / 2, bypassTo = 9 * second + second / 2, end = bypassTo + second / 2;

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> params;
        std::vector<TestEvent> events;
        enum { silent, fading, sounding } after;
    };
    const Case cases[] {
        { "let go 0.5 s into the bypass", {}, { F::on (10, 60), F::off (second, 60) }, Case::silent },
        { "let go just before the bypass", {}, { F::on (10, 60), F::off (bypassFrom - 600, 60) }, Case::silent },
        { "pedal lifted inside", {}, { F::cc (0, 64, 127), F::on (10, 60), F::off (2000, 60), F::cc (second, 64, 0) }, Case::silent },
        { "delay tail", { { "delayOn", 1.0f }, { "delayFeedback", 0.7f }, { "delayMix", 0.6f }, { "reverbOn", 0.0f } },
          { F::on (10, 60), F::off (bypassFrom - 4000, 60) }, Case::silent },
        { "pull let go inside", { { "hammer", 3.0f } }, { F::on (10, 60), F::off (second, 60) }, Case::silent },
        { "a 12 s reverb tail, 45 dB down by then", { { "reverbSize", 1.0f }, { "reverbMix", 0.8f } },
          { F::on (10, 60), F::off (bypassFrom - 4000, 60) }, Case::fading },
        { "held through the bypass", {}, { F::on (10, 60) }, Case::sounding },
        { "held by the pedal through the bypass", {}, { F::cc (0, 64, 127), F::on (10, 60), F::off (2000, 60) }, Case::sounding },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Output outs[2];
        for (int bypassed = 0; bypassed < 2; ++bypassed)
        {
            ProcessorFixture f;
            for (const auto& [id, value] : c.params)
                f.setParam (id, value);
            outs[bypassed] = renderAround (f, end, c.events, bypassFrom, bypassed == 1 ? bypassTo : bypassFrom);
        }

        EXPECT_GT (peakDb (outs[1], 0, bypassFrom), -40.0f) << "the note sounds before the bypass";
        const float plain = std::max (peakDb (outs[0], bypassTo), -100.0f);
        const float unbypassed = peakDb (outs[1], bypassTo);
        EXPECT_LE (unbypassed, plain + 0.5f) << "nothing sounds that the plain run has let die";
        EXPECT_NEAR (std::max (peakDb (outs[1], bypassTo + fadeEnd), -100.0f), plain, 1.0f) << "the same as without the bypass";
        const float below = c.after == Case::silent ? -80.0f : c.after == Case::fading ? -40.0f : 0.0f;
        const float above = c.after == Case::sounding ? -40.0f : -200.0f;
        EXPECT_LT (unbypassed, below);
        EXPECT_GE (unbypassed, above);
    }
}

// Both edges of the bypass fade: the largest step from one sample to the next
// around either edge is no larger than the sound's own at that time (the same
// run without the bypass), also when the bypass ends before its fade has.
TEST (Bypass, BothEdgesFade)
{
    using F = ProcessorFixture;
    struct Case
    {
        const char* name;
        double rate;
        int block, channels;
        int bypassFrom, bypassTo;
    };
    const Case cases[] {
        { "half a second", 48000.0, 512, 2, 24064, 48128 },
        { "one short block", 48000.0, 64, 2, 24000, 24064 },
        { "mono at 44.1 kHz", 44100.0, 256, 1, 22016, 44032 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int end = c.bypassTo + 9600;
        const std::vector<TestEvent> events { F::on (10, 48), F::on (10, 60), F::on (10, 67) };
        Output outs[2];
        for (int bypassed = 0; bypassed < 2; ++bypassed)
        {
            ProcessorFixture f (c.rate, c.block, c.channels);
            outs[bypassed] = renderAround (f, end, events, c.bypassFrom, bypassed == 1 ? c.bypassTo : c.bypassFrom);
        }

        for (const int edge : { c.bypassFrom, c.bypassTo })
        {
            const int from = edge - 480, to = edge + 960;
            EXPECT_GT (peakDb (outs[0], from, to), -26.0f) << "the sound at " << edge;
            EXPECT_LE (largestStep (outs[1], from, to), largestStep (outs[0], from, to)) << "edge at " << edge;
        }
        if (c.bypassTo - c.bypassFrom > fadeEnd)
        {
            EXPECT_EQ (peakDb (outs[1], c.bypassFrom + fadeEnd, c.bypassTo), -200.0f) << "silent once faded out";
        }
    }
}

// Bypassed, the meters show what goes out: the peak falls as after silence and
// the limiter, whatever it does to the unheard sound, shows no reduction.
TEST (Bypass, MetersShowTheSilence)
{
    using F = ProcessorFixture;
    ProcessorFixture f;
    f.setParam ("volume", 6.0f);
    const std::vector<TestEvent> chord { F::on (10, 48, 127), F::on (10, 55, 127), F::on (10, 60, 127), F::on (10, 64, 127) };
    f.render (24000, chord);
    ASSERT_LT (f->limiterGain.load(), 1.0f) << "the chord drives the limiter";
    const float loud = f->outputPeak.load();

    f.render (24064, {}, true);
    EXPECT_EQ (f->limiterGain.load(), 1.0f);
    EXPECT_LT (f->outputPeak.load(), loud * 0.01f);
}

// A strike asked for while bypassed starts nothing, then or after, as a
// note-on inside the bypass starts nothing: a note held through the bypass
// sounds after it as it does without the strike. Not bypassed, it would.
TEST (Bypass, AStrikeAskedForInsideStartsNothing)
{
    using F = ProcessorFixture;
    auto run = [] (bool strike, bool bypassed)
    {
        ProcessorFixture f;
        f.render (24000, { F::on (10, 60) });
        if (strike)
            ++f->strikeRequests;
        f.render (4800, {}, bypassed);
        return f.render (24000);
    };

    auto difference = [] (const Output& x, const Output& y)
    {
        float largest = 0.0f;
        for (size_t ch = 0; ch < x.size(); ++ch)
            for (size_t i = fadeEnd; i < x[ch].size(); ++i)
                largest = std::max (largest, std::abs (x[ch][i] - y[ch][i]));
        return largest;
    };

    EXPECT_EQ (difference (run (true, true), run (false, true)), 0.0f);
    EXPECT_GT (difference (run (true, false), run (false, false)), 0.01f) << "a strike while playing is heard";
}
