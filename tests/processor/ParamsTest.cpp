/*
 * Pins down the parameter layout that the processor offers to a host: order, ids, names, kinds,
 * ranges and defaults. It also checks the material table and the shared choice lists. The layout
 * tests build a processor and look parameters up either by position or by id, then compare them
 * with literal tables. Changing the layout therefore means changing these tables in step, and an
 * inserted parameter moves every position after it.
 */
#include "processor/Params.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    juce::RangedAudioParameter* find (DorrikProcessor& p, const juce::String& id)
    {
        return p.apvts.getParameter (id);
    }

    float plainDefault (DorrikProcessor& p, const juce::String& id)
    {
        // The id must belong to the layout, since getParameter returns null for an unknown one.
        auto* param = find (p, id);
        // getDefaultValue is normalised to 0..1. Converting it back gives the plain units used in
        // the tables, such as -0.45 for a_x or the choice index 7 for delayDiv.
        return param->convertFrom0to1 (param->getDefaultValue());
    }
} // namespace

TEST (ParameterLayout, HasAllParametersInHostOrderWithDistinctIds)
{
    DorrikProcessor p;
    const auto& params = p.getParameters();
    // Asserted rather than expected, because the table below indexes into this list by position.
    ASSERT_EQ (params.size(), 124);

    std::set<juce::String> ids;
    // The set drops duplicates, so a size of 124 afterwards means that no two parameters share an
    // id.
    for (auto* param : params)
        ids.insert (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID());
    EXPECT_EQ (ids.size(), 124u);

    // Positions count from 1, hence the - 1 at the lookup. Each body takes 13 places: A has 1 to
    // 13, B 14 to 26 and C 27 to 39, so the shared parameters start at 40 with contact.
    struct Case { int position; const char* id; const char* name; };
    const Case cases[] {
        { 1, "a_tension", "A Tension" }, { 4, "a_spring", "A Springiness" }, { 9, "a_topology", "A Shape" },
        { 10, "a_path", "A Scan path" }, { 13, "a_y", "A Y" }, { 14, "b_tension", "B Tension" },
        { 27, "c_tension", "C Tension" }, { 39, "c_y", "C Y" }, { 40, "contact", "Contact" },
        { 47, "motion", "Physics rate" }, { 53, "cSync", "C tempo sync" }, { 59, "hammer", "Strike type" },
        { 78, "ampSustain", "Sustain" }, { 83, "envInvert", "Filter env invert" },
        { 84, "lfo1Shape", "LFO 1 shape" }, { 88, "lfo1Fade", "LFO 1 fade in" }, { 90, "lfo1Amt", "LFO 1 amount" },
        { 91, "lfo2Shape", "LFO 2 shape" }, { 94, "lfo2Div", "LFO 2 division" }, { 97, "lfo2Amt", "LFO 2 amount" },
        { 98, "modAttack", "Mod env attack" }, { 104, "transpose", "Octave" }, { 118, "reverbOn", "Reverb on" },
        { 123, "trim", "Patch level" }, { 124, "volume", "Volume" },
    };
    for (const auto& c : cases)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[c.position - 1]);
        EXPECT_EQ (param->getParameterID(), juce::String (c.id)) << "position " << c.position;
        EXPECT_EQ (param->getName (100), juce::String (c.name)) << c.id;
    }
}

TEST (ParameterLayout, KindsAreCountedAsSpecified)
{
    DorrikProcessor p;
    int units = 0, positions = 0, decibels = 0, choices = 0, switches = 0, integers = 0;
    for (auto* param : p.getParameters())
    {
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (param))
        {
            // A float is sorted by its range alone, and one that fits none of the three kinds
            // raises no counter. The six expected counts add up to 124, so such a parameter would
            // leave a total short.
            const auto& r = f->getNormalisableRange();
            if (r.start == 0.0f && r.end == 1.0f && r.interval == 0.0f) ++units;
            else if (r.start == -2.3f && r.end == 2.3f && r.interval == 0.0f) ++positions;
            else if (r.interval == 0.1f) ++decibels;
        }
        else if (dynamic_cast<juce::AudioParameterChoice*> (param)) ++choices;
        else if (dynamic_cast<juce::AudioParameterBool*> (param)) ++switches;
        else if (dynamic_cast<juce::AudioParameterInt*> (param)) ++integers;
    }
    EXPECT_EQ (units, 81);
    EXPECT_EQ (positions, 6);
    EXPECT_EQ (decibels, 2);
    EXPECT_EQ (choices, 21);
    EXPECT_EQ (switches, 10);
    EXPECT_EQ (integers, 4);
}

TEST (ParameterLayout, DefaultsOfBodiesAndGlobals)
{
    struct Case { const char* id; float value; };
    // Choices are compared by index and switches as 0 or 1. Reordering a choice list changes what
    // a default means without failing here: delayDiv 7 stands for "1/8D" only while that entry
    // keeps its place.
    const Case cases[] {
        // Water for A and B, Steel for C
        { "a_tension", 0.50f }, { "a_weight", 0.40f }, { "a_sustain", 0.85f }, { "a_hardness", 0.50f },
        { "b_hidamp", 0.25f }, { "b_nonlinear", 0.50f }, { "c_tension", 0.85f }, { "c_weight", 0.20f },
        { "c_sustain", 0.90f }, { "c_spring", 0.10f }, { "c_hardness", 0.80f },
        { "a_size", 0.68f }, { "b_size", 0.40f }, { "c_size", 0.10f },
        { "a_x", -0.45f }, { "a_y", 0.20f }, { "b_x", 0.85f }, { "b_y", -0.75f }, { "c_x", -1.45f }, { "c_y", 0.95f },
        { "lfo1Dest", 1.0f }, { "lfo2Dest", 2.0f }, { "lfo1Rate", 0.45f }, { "lfo2Rate", 0.60f },
        { "lfo1Div", 4.0f }, { "cDiv", 4.0f }, { "delayDiv", 7.0f }, { "modDest", 4.0f }, { "contact", 1.0f },
        { "cMotion", 1.0f }, { "strikeTarget", 2.0f }, { "ampSustain", 1.0f }, { "trim", 0.0f }, { "volume", 0.0f },
        { "delaySync", 1.0f }, { "delayPing", 1.0f }, { "reverbOn", 1.0f },
        { "cSync", 0.0f }, { "cRetrig", 0.0f }, { "envInvert", 0.0f }, { "lfo1Sync", 0.0f }, { "lfo2Sync", 0.0f },
        { "chorusOn", 0.0f }, { "delayOn", 0.0f },
    };
    DorrikProcessor p;
    for (const auto& c : cases)
        EXPECT_NEAR (plainDefault (p, c.id), c.value, 1e-6f) << c.id;
}

TEST (ParameterLayout, StepsAndLabels)
{
    DorrikProcessor p;
    auto* trim = dynamic_cast<juce::AudioParameterFloat*> (find (p, "trim"));
    EXPECT_FLOAT_EQ (trim->getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (trim->getNormalisableRange().start, -18.0f);
    auto* volume = dynamic_cast<juce::AudioParameterFloat*> (find (p, "volume"));
    EXPECT_FLOAT_EQ (volume->getNormalisableRange().start, -48.0f);
    EXPECT_FLOAT_EQ (volume->getNormalisableRange().end, 6.0f);
    EXPECT_EQ (find (p, "a_x")->getLabel(), juce::String ("u"));
    // An interval of 0 means a continuous range, unlike the 0.1 steps of trim.
    EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat*> (find (p, "cutoff"))->getNormalisableRange().interval, 0.0f);

    auto* octave = dynamic_cast<juce::AudioParameterInt*> (find (p, "a_octave"));
    // Both ends are included, so the octave can take five values, -2 to 2.
    EXPECT_EQ (octave->getRange().getStart(), -2);
    EXPECT_EQ (octave->getRange().getEnd(), 2);
    auto* transpose = dynamic_cast<juce::AudioParameterInt*> (find (p, "transpose"));
    EXPECT_EQ (transpose->getRange().getStart(), -3);
    EXPECT_EQ (transpose->getRange().getEnd(), 3);
}

TEST (Materials, RowsBlendsAndClamps)
{
    struct Case { float position; std::array<float, 7> expected; };
    // Whole positions pick a row and fractions blend two neighbours. At 2.5 the tension lies
    // halfway between Silk's 0.65 and Water's 0.50, which is 0.575. Positions outside 0 to 5 take
    // the nearest end row, infinities included. NaN has no nearest end and must give the first
    // row, Glass.
    const Case cases[] {
        { 3.0f, { 0.50f, 0.40f, 0.85f, 0.00f, 0.50f, 0.25f, 0.50f } },  // Water
        { 2.5f, { 0.575f, 0.35f, 0.90f, 0.025f, 0.40f, 0.30f, 0.325f } },
        { 5.0f, { 0.20f, 0.70f, 0.70f, 0.45f, 0.70f, 0.50f, 0.20f } },  // Jelly
        { 9.0f, { 0.20f, 0.70f, 0.70f, 0.45f, 0.70f, 0.50f, 0.20f } },
        { -1.0f, { 0.95f, 0.05f, 0.80f, 0.30f, 0.10f, 0.05f, 1.00f } }, // Glass
        { std::numeric_limits<float>::quiet_NaN(), { 0.95f, 0.05f, 0.80f, 0.30f, 0.10f, 0.05f, 1.00f } },
        { std::numeric_limits<float>::infinity(), { 0.20f, 0.70f, 0.70f, 0.45f, 0.70f, 0.50f, 0.20f } },
        { -std::numeric_limits<float>::infinity(), { 0.95f, 0.05f, 0.80f, 0.30f, 0.10f, 0.05f, 1.00f } },
    };
    for (const auto& c : cases)
    {
        const auto v = Dorrik::materialValues (c.position);
        for (size_t j = 0; j < 7; ++j)
            EXPECT_NEAR (v[j], c.expected[j], 1e-6f) << "position " << c.position << " column " << j;
    }
}

TEST (SharedLists, SizesAndBeatTables)
{
    // Spot checks on entries at known indices: adding or moving an entry ahead of one of them
    // shows up here. With 13 delay divisions, index 12 is the last, so its beat value also shows
    // that the table reaches as far as the list.
    EXPECT_EQ (Dorrik::lfoDivChoices[0], juce::String ("4 bars"));
    EXPECT_EQ (Dorrik::cDivChoices[0], juce::String ("1/16"));
    EXPECT_EQ (Dorrik::modDestChoices.size(), 11);
    EXPECT_EQ (Dorrik::delayDivChoices.size(), 13);
    EXPECT_EQ (Dorrik::bodyParamNames.size(), 13);
    EXPECT_EQ (Dorrik::materialNames[5], juce::String ("Jelly"));
    EXPECT_FLOAT_EQ (Dorrik::cDivBeats[7], 32.0f);
    EXPECT_FLOAT_EQ (Dorrik::lfoDivBeats[9], 1.0f / 6.0f);
    EXPECT_FLOAT_EQ (Dorrik::delayDivBeats[12], 4.0f);
}
