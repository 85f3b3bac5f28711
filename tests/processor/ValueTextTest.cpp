/*
 * Checks the texts shown for sound settings against tables of literal strings. The first three
 * tests call free formatting functions and need no processor; the last asks a real
 * DorrikProcessor's parameters for their texts, which covers the link between a parameter and its
 * formatter. Many rows sit on either side of a place where the wording, the unit or the number of
 * decimals changes. Moving such a threshold or changing the rounding therefore fails a row, and
 * the message gives the value that failed.
 */
#include "processor/PluginProcessor.h"
#include "processor/ValueText.h"

#include <gtest/gtest.h>

namespace
{
    // The expected strings hold the times, plus-minus and degree signs as escaped UTF-8 bytes.
    // juce::String takes a plain char pointer as ASCII, so the bytes are decoded here before
    // comparing.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
}

// The branch is picked from the value itself and rounding comes after. So 999.6 stays in the
// whole-hertz branch and prints as 1000 Hz, 9.996 stays in the two-decimal branch and prints as
// 10.00 Hz, and 0.9996 s prints as 1000 ms.
TEST (ValueText, FormatHelpers)
{
    // A function pointer has no readable name in a failure message, so `what` carries it.
    struct Case { juce::String (*format) (float); const char* what; float value; const char* expected; };
    // 12.345f is stored slightly above 12.345, which is why two decimals give 12.35.
    const Case cases[] {
        { Dorrik::hz, "hz", 1000.0f, "1.0 kHz" },
        { Dorrik::hz, "hz", 18000.0f, "18.0 kHz" },
        { Dorrik::hz, "hz", 999.6f, "1000 Hz" },    // the integer branch, not kHz
        { Dorrik::hz, "hz", 440.0f, "440 Hz" },
        { Dorrik::hz, "hz", 10.0f, "10 Hz" },
        { Dorrik::hz, "hz", 9.996f, "10.00 Hz" },
        { Dorrik::hz, "hz", 0.5f, "0.50 Hz" },
        { Dorrik::pct, "pct", 0.0f, "0%" },
        { Dorrik::pct, "pct", 0.125f, "12%" },      // halves go to the even neighbour
        { Dorrik::pct, "pct", 0.135f, "14%" },
        { Dorrik::pct, "pct", 1.0f, "100%" },
        { Dorrik::pct, "pct", -0.3f, "-30%" },
        { Dorrik::secs, "secs", 0.9996f, "1000 ms" },
        { Dorrik::secs, "secs", 0.25f, "250 ms" },
        { Dorrik::secs, "secs", 1.0f, "1.00 s" },
        { Dorrik::secs, "secs", 12.345f, "12.35 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.value), juce::String (c.expected)) << c.what << " " << c.value;
}

// The id decides the curve, the unit and any word used near an end; the value is a position from 0
// to 1. The cutoff rows fit 120 * 150^v: 0.5 gives 1470 Hz, shown as 1.5 kHz, and 0.75 gives 5143
// Hz, shown as 5.1 kHz. lfo1Amt is centred on 0.5, so 0.75 is +50% and 0.25 is -50%.
TEST (ValueText, UnitTextFollowsTheRuleOfTheId)
{
    struct Case { const char* id; float value; const char* expected; };
    // Close pairs pin where a word gives way to a number: sway is still at 0.004 and 1% at 0.006,
    // and mix leaves "A only" between 0.01 and 0.02. Some scales run downwards: c_hardness falls
    // from 12.0 masses at 0 to 1.0 at 1.
    const Case cases[] {
        { "a_tension", 0.0f, "k 0.004" },
        { "a_tension", 0.5f, "k 0.042" },
        { "b_tension", 1.0f, "k 0.450" },
        { "a_weight", 1.0f, "m 8.00" },
        { "c_weight", 0.5f, "m 2.83" },
        { "a_sustain", 0.0f, "loss 0.0600" },
        { "b_sustain", 0.85f, "loss 0.0006" },
        { "c_spring", 1.0f, "c 0.150" },
        { "a_nonlinear", 0.5f, "\xc3\x97" "2.5" },
        { "a_hidamp", 1.0f, "0.200" },
        { "c_hardness", 0.0f, "12.0 masses" },
        { "c_hardness", 1.0f, "1.0 masses" },
        { "b_size", 0.68f, "r 1.00 u" },
        { "c_size", 0.0f, "r 0.35 u" },
        { "motion", 0.5f, "600 Hz" },
        { "motion", 1.0f, "3.0 kHz" },
        { "couple", 0.125f, "12%" },
        { "range", 1.0f, "0.60 u" },
        { "sway", 0.004f, "still" },
        { "sway", 0.006f, "1%" },
        { "swayRate", 0.0f, "0.03 Hz" },
        { "swayRate", 1.0f, "2.00 Hz" },
        { "warp", 0.004f, "off" },
        { "warp", 0.7f, "70%" },
        { "mix", 0.45f, "A55 B45" },
        { "mix", 0.01f, "A only" },
        { "mix", 0.02f, "A98 B2" },
        { "mix", 0.98f, "A2 B98" },
        { "mix", 0.99f, "B only" },
        { "cCouple", 0.5f, "50%" },
        { "cRange", 0.0f, "0.05 u" },
        { "cSpeed", 0.0f, "0.02 Hz" },
        { "cSpeed", 1.0f, "12 Hz" },
        { "cDepth", 1.0f, "1.60 u" },
        { "cAngle", 0.5f, "90\xc2\xb0" },
        { "cLevel", 0.0f, "silent" },
        { "cLevel", 0.3f, "30%" },
        { "strike", 0.0f, "off" },
        { "strike", 0.6f, "60%" },
        { "strikePos", 0.12f, "mass 15" },
        { "pullDepth", 1.0f, "2.60 u" },
        { "pullTime", 0.35f, "64 ms" },
        { "pullTime", 1.0f, "2.00 s" },
        { "pullAuto", 0.009f, "on key-up" },
        { "pullAuto", 0.01f, "31 ms" },
        { "pullAuto", 1.0f, "2.00 s" },
        { "pullRing", 0.55f, "1.1 s" },
        { "cutoff", 0.0f, "120 Hz" },
        { "cutoff", 0.5f, "1.5 kHz" },
        { "cutoff", 0.75f, "5.1 kHz" },
        { "cutoff", 1.0f, "18.0 kHz" },
        { "res", 0.2f, "20%" },
        { "envAmt", 0.25f, "+1.5 oct" },
        { "envAmt", 0.0f, "+0.0 oct" },
        { "envDecay", 0.4f, "257 ms" },
        { "envDecay", 1.0f, "3.00 s" },
        { "drive", 0.2f, "20%" },
        { "hold", 0.5f, "50%" },
        { "drift", 1.0f, "\xc2\xb1" "25.0 ct" },
        { "width", 0.35f, "35%" },
        { "attack", 0.0f, "2 ms" },
        { "attack", 1.0f, "2.00 s" },
        { "release", 0.5f, "316 ms" },
        { "release", 1.0f, "5.00 s" },
        { "chorusRate", 0.35f, "0.25 Hz" },
        { "chorusDepth", 0.5f, "50%" },
        { "delayTime", 0.6f, "240 ms" },
        { "delayFeedback", 1.0f, "95%" },
        { "delayTone", 0.6f, "4.8 kHz" },
        { "delayTone", 1.0f, "16.0 kHz" },
        { "reverbSize", 0.45f, "1.6 s" },
        { "reverbSize", 1.0f, "12.0 s" },
        { "reverbDamp", 0.4f, "40%" },
        { "ampDecay", 0.5f, "224 ms" },
        { "ampDecay", 1.0f, "10.00 s" },
        { "ampSustain", 1.0f, "100%" },
        { "fSustain", 0.45f, "45%" },
        { "modSustain", 0.8f, "80%" },
        { "fAttack", 0.004f, "0 ms" },
        { "fAttack", 0.005f, "1 ms" },
        { "fAttack", 1.0f, "5.00 s" },
        { "fRelease", 0.0f, "20 ms" },
        { "fRelease", 0.4f, "182 ms" },
        { "modAttack", 0.0f, "5 ms" },
        { "modDecay", 0.5f, "447 ms" },
        { "modDecay", 1.0f, "10.00 s" },
        { "modRelease", 0.0f, "20 ms" },
        { "modAmt", 1.0f, "+100%" },
        { "modAmt", 0.5f, "0" },
        { "lfo1Amt", 0.75f, "+50%" },
        { "lfo1Amt", 0.25f, "-50%" },
        { "lfo2Amt", 0.0f, "-100%" },
        { "lfo1Rate", 0.45f, "0.45 Hz" },
        { "lfo2Rate", 1.0f, "20 Hz" },
        { "lfo2Rate", 0.0f, "0.02 Hz" },
        { "lfo1Fade", 0.009f, "off" },
        { "lfo2Fade", 0.01f, "53 ms" },
        { "lfo1Fade", 1.0f, "10.00 s" },
        { "reverbPredelay", 0.15f, "15 ms" },
        { "chorusSpread", 0.8f, "80%" },
        { "chorusMix", 0.4f, "40%" },
        { "delayMix", 0.25f, "25%" },
        { "reverbMix", 0.255f, "26%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Dorrik::unitText (c.id, c.value), utf8 (c.expected)) << c.id << " at " << c.value;
}

// dbText takes decibels as they are, not a position from 0 to 1. Values above zero get a plus,
// zero has no sign, and one decimal is kept: 0.26 becomes +0.3 dB.
TEST (ValueText, DecibelText)
{
    struct Case { float value; const char* expected; };
    const Case cases[] {
        { 0.0f, "0.0 dB" }, { 3.0f, "+3.0 dB" }, { 18.0f, "+18.0 dB" }, { 0.26f, "+0.3 dB" },
        { -6.0f, "-6.0 dB" }, { -48.0f, "-48.0 dB" }, { -100.0f, "-100.0 dB" }, { -120.5f, "-120.5 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Dorrik::dbText (c.value), juce::String (c.expected)) << c.value;
}

// Each text is requested with a maximum length of 4, and longer ones must still come back uncut,
// such as "r 1.00 u" with its 8 characters.
TEST (ValueText, ParametersShowTheirTextsWhole)
{
    DorrikProcessor p;
    struct Case { const char* id; float plainValue; const char* expected; };
    // Values are in the parameter's own range: decibels for trim and volume, the index of the
    // choice for cContact.
    const Case cases[] {
        { "b_size", 0.68f, "r 1.00 u" },
        { "ampSustain", 1.0f, "100%" },
        { "lfo2Fade", 0.0f, "off" },
        { "trim", 0.0f, "0.0 dB" },
        { "trim", 3.0f, "+3.0 dB" },
        { "volume", -48.0f, "-48.0 dB" },
        { "cContact", 3.0f, "Press" },
    };
    for (const auto& c : cases)
    {
        auto* param = p.apvts.getParameter (c.id);
        // getText expects a value from 0 to 1, so the plain value is converted first.
        EXPECT_EQ (param->getText (param->convertTo0to1 (c.plainValue), 4), juce::String (c.expected)) << c.id;
    }
}
