#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    float peakDb (const std::vector<std::vector<float>>& out, int from = 0)
    {
        float peak = 0.0f;
        for (const auto& channel : out)
            for (size_t i = (size_t) from; i < channel.size(); ++i)
                peak = std::max (peak, std::abs (channel[i]));
        return juce::Decibels::gainToDecibels (peak, -200.0f);
    }
} // namespace

// While bypassed the output is silent and no note starts, but whatever lets a
// note go reaches the keys, the pedal and the voices: five seconds after the
// bypass ends, a key let go inside it is silent and a key still held sounds.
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
        EXPECT_EQ (peakDb (bypassed), -200.0f) << "bypassed output is silent";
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
