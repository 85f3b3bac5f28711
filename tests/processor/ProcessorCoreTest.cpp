/*
 * Checks the processor without rendering audio: what a newly built one reports, which bus layouts
 * it accepts and how readSettings turns stored parameter values into settings. Tests build their
 * own DorrikProcessor, so no state passes between them. The settings test writes raw values, calls
 * readSettings and then looks at the results.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorCore, FreshProcessorReportsItself)
{
    DorrikProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Dorrik"));
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 8.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Construction already counts as one patch change, so a test of later changes has to compare
    // with a count it read beforehand, not with zero.
    EXPECT_EQ (p.patchChanges.load(), 1);
    EXPECT_EQ (p.strikeRequests.load(), 0);
    EXPECT_EQ (p.panicRequests.load(), 0);
    EXPECT_FLOAT_EQ (p.limiterGain.load(), 1.0f);
    EXPECT_EQ (p.engine.view, &p.snapshots);
    EXPECT_EQ (p.paramValues.size(), 124u);
    for (int n : p.noteVoice)
        EXPECT_EQ (n, -1);
}

TEST (ProcessorCore, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* what; std::vector<Set> inputs; std::vector<Set> outputs; bool accepted; };
    // Stereo and mono outputs pass with or without an input bus, even a 5.1 one; the refused rows
    // are refused for their output.
    const Case cases[] {
        { "stereo", {}, { Set::stereo() }, true },
        { "mono", {}, { Set::mono() }, true },
        { "no output", {}, {}, false },
        { "5.1", {}, { Set::create5point1() }, false },
        { "stereo with a stereo input", { Set::stereo() }, { Set::stereo() }, true },
        { "mono with a 5.1 input", { Set::create5point1() }, { Set::mono() }, true },
    };
    DorrikProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (c.inputs.data(), (int) c.inputs.size());
        layout.outputBuses.addArray (c.outputs.data(), (int) c.outputs.size());
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

TEST (ReadSettings, ConversionsAndBeatTables)
{
    DorrikProcessor p;
    // Writes into the stored raw value, past the parameter's own range and snapping, which is how
    // cDiv can hold 7.9 or -1 below.
    auto set = [&] (const char* id, float plain) { *p.paramValues.at (id) = plain; };

    set ("cDiv", 7.0f);
    set ("lfo2Div", 9.0f);
    set ("delayDiv", 12.0f);
    // A switch reads as on just above the midpoint: exactly 0.5 is still off, 0.51 is on.
    set ("cSync", 0.5f);
    set ("cRetrig", 0.51f);
    set ("hammer", 3.0f);
    set ("a_octave", -2.0f);
    set ("cutoff", 0.3f);
    // The tempo is not a parameter, so readSettings must leave the value set here alone.
    p.settings.bpm = 97.0;
    p.readSettings();
    EXPECT_FLOAT_EQ (p.settings.cDivBeats, 32.0f);
    EXPECT_FLOAT_EQ (p.settings.lfo[1].divBeats, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ (p.delayDivBeats, 4.0f);
    EXPECT_FALSE (p.settings.cSync);
    EXPECT_TRUE (p.settings.cRetrig);
    EXPECT_EQ (p.settings.hammer, 3);
    EXPECT_EQ (p.settings.bodies[0].octave, -2);
    EXPECT_FLOAT_EQ (p.settings.cutoff, 0.3f);
    EXPECT_DOUBLE_EQ (p.settings.bpm, 97.0);

    // raw values beyond a table clamp to its ends
    set ("cDiv", 7.9f);
    p.readSettings();
    EXPECT_FLOAT_EQ (p.settings.cDivBeats, 32.0f);
    set ("cDiv", -1.0f);
    p.readSettings();
    EXPECT_FLOAT_EQ (p.settings.cDivBeats, 0.25f);
}
