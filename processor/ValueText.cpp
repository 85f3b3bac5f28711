/*
 * Turns a parameter's value into the short text shown for it. For a 0..1 value, unitText drops any
 * body prefix from the ID, looks for an exact name in a table of formulas, then tries a few name
 * patterns, and falls back to a plain percentage. The formulas give a physical quantity, which hz,
 * pct, secs or a fixed number of decimals then turns into text. Decibel values skip all this and
 * go through dbText. Nothing here keeps state, so a text depends only on the arguments.
 */
#include "processor/ValueText.h"
#include "processor/Params.h"
#include "engine/Curves.h"

#include <algorithm>
#include <iterator>

#include <cmath>

namespace Dorrik
{

namespace
{
    // Exactly n digits after the point.
    juce::String fixed (float value, int decimals) { return juce::String (value, decimals); }

    // The multiplication, degree and plus-minus signs take two bytes each in UTF-8. They need this
    // explicit decoding because juce::String expects a plain char pointer to hold ASCII.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // The bases and formulas are those the engine and the effects use, in single
    // precision, so the text shows the quantity the sound really gets.
    juce::String signedPercent (float x)
    {
        // Maps 0..1 to -100..100 with 0.5 as the centre, so 0.75 gives 50 and shows "+50%".
        // Rounding comes before the zero test, so 0.501 shows "0" and not "+0%".
        const int n = juce::roundToInt ((2.0f * x - 1.0f) * 100.0f);
        if (n == 0)
            return "0";
        return (n > 0 ? "+" : "") + juce::String (n) + "%";
    }

    juce::String mixText (float x)
    {
        // Both ends are strict: 0.015 shows "A only", while 0.02 itself already shows "A98 B2".
        if (x < 0.02f)
            return "A only";
        if (x > 0.98f)
            return "B only";
        return "A" + juce::String (juce::roundToInt ((1.0f - x) * 100.0f)) + " B"
             + juce::String (juce::roundToInt (x * 100.0f));
    }

    // One table entry. The function is a plain pointer, so an entry's lambda can't capture
    // anything.
    struct Rule
    {
        // Stored without the body prefix and compared whole, case included.
        const char* name;
        juce::String (*text) (float x);
    };

    // Formulas of the form a * pow (b / a, x) run from a at 0 to b at 1 in equal ratios: "tension"
    // goes from 0.004 to 0.45 and shows "k 0.042" at 0.5. Where a word such as "still" or "off"
    // replaces the number, its threshold is tested on the raw x, before any formula.
    const Rule rules[] {
        { "tension", [] (float x) { return "k " + fixed (0.004f * std::pow (0.45f / 0.004f, x), 3); } },
        { "weight", [] (float x) { return "m " + fixed (std::pow (2.0f, 3.0f * x), 2); } },
        { "sustain", [] (float x) { return "loss " + fixed (0.06f * std::pow (1.0f / 240.0f, x), 4); } },
        { "spring", [] (float x) { return "c " + fixed (0.15f * x * x, 3); } },
        { "nonlinear", [] (float x) { return utf8 ("\xc3\x97") + fixed (6.0f * x * x + 1.0f, 1); } },
        { "hidamp", [] (float x) { return fixed (0.2f * x * x, 3); } },
        { "hardness", [] (float x) { return fixed ((1.0f - x) * 11.0f + 1.0f, 1) + " masses"; } },
        { "size", [] (float x) { return "r " + fixed (Curves::bodyRadius (x), 2) + " u"; } },
        { "motion", [] (float x) { return hz (120.0f * std::pow (25.0f, x)); } },
        { "couple", [] (float x) { return pct (x); } },
        { "range", [] (float x) { return fixed (Curves::pairRange (x), 2) + " u"; } },
        { "sway", [] (float x) { return x < 0.005f ? juce::String ("still") : pct (x); } },
        { "swayRate", [] (float x) { return hz (0.03f * std::pow (2.0f / 0.03f, x)); } },
        { "warp", [] (float x) { return x < 0.005f ? juce::String ("off") : pct (x); } },
        { "mix", mixText },
        { "cCouple", [] (float x) { return pct (x); } },
        { "cRange", [] (float x) { return fixed (Curves::pairRange (x), 2) + " u"; } },
        { "cSpeed", [] (float x) { return hz (0.02f * std::pow (600.0f, x)); } },
        { "cDepth", [] (float x) { return fixed (1.6f * x, 2) + " u"; } },
        { "cAngle", [] (float x) { return juce::String (juce::roundToInt (x * 180.0f)) + utf8 ("\xc2\xb0"); } },
        { "cLevel", [] (float x) { return x <= 0.0f ? juce::String ("silent") : pct (x); } },
        { "strike", [] (float x) { return x <= 0.0f ? juce::String ("off") : pct (x); } },
        { "strikePos", [] (float x) { return "mass " + juce::String (juce::roundToInt (x * 128.0f)); } },
        { "pullDepth", [] (float x) { return fixed (2.3f * x + 0.3f, 2) + " u"; } },
        { "pullTime", [] (float x) { return secs (0.01f * std::pow (200.0f, x)); } },
        { "pullAuto", [] (float x) { return x < 0.01f ? juce::String ("on key-up") : secs (0.03f * std::pow (2.0f / 0.03f, x)); } },
        { "pullRing", [] (float x) { return fixed (0.1f * std::pow (80.0f, x), 1) + " s"; } },
        { "cutoff", [] (float x) { return hz (120.0f * std::pow (150.0f, x)); } },
        { "res", [] (float x) { return pct (x); } },
        { "envAmt", [] (float x) { return "+" + fixed (6.0f * x, 1) + " oct"; } },
        { "envDecay", [] (float x) { return secs (Curves::filterDecayTime (x)); } },
        { "drive", [] (float x) { return pct (x); } },
        { "hold", [] (float x) { return pct (x); } },
        { "drift", [] (float x) { return utf8 ("\xc2\xb1") + fixed (25.0f * x * x, 1) + " ct"; } },
        { "width", [] (float x) { return pct (x); } },
        { "attack", [] (float x) { return secs (Curves::attackTime (x)); } },
        { "release", [] (float x) { return secs (Curves::releaseTime (x)); } },
        { "chorusRate", [] (float x) { return hz (0.05f * std::pow (100.0f, x)); } },
        { "chorusDepth", [] (float x) { return pct (x); } },
        { "delayTime", [] (float x) { return secs (0.01f * std::pow (200.0f, x)); } },
        { "delayFeedback", [] (float x) { return pct (0.95f * x); } },
        { "delayTone", [] (float x) { return hz (800.0f * std::pow (20.0f, x)); } },
        { "reverbSize", [] (float x) { return fixed (0.3f * std::pow (40.0f, x), 1) + " s"; } },
        { "reverbDamp", [] (float x) { return pct (x); } },
        { "ampDecay", [] (float x) { return secs (Curves::ampDecayTime (x)); } },
        { "ampSustain", [] (float x) { return pct (x); } },
        { "fSustain", [] (float x) { return pct (x); } },
        { "modSustain", [] (float x) { return pct (x); } },
        { "fAttack", [] (float x) { return x < 0.005f ? juce::String ("0 ms") : secs (Curves::filterAttackTime (x)); } },
        { "fRelease", [] (float x) { return secs (Curves::releaseTime (x)); } },
        { "modAttack", [] (float x) { return secs (Curves::modAttackTime (x)); } },
        { "modDecay", [] (float x) { return secs (Curves::modDecayTime (x)); } },
        { "modRelease", [] (float x) { return secs (Curves::modDecayTime (x)); } },
    };
} // namespace

// The range is picked from the unrounded value, so 999.7 shows "1000 Hz" rather than "1.0 kHz".
juce::String hz (float value)
{
    if (value >= 1000.0f)
        return fixed (value / 1000.0f, 1) + " kHz";
    if (value >= 10.0f)
        return juce::String (juce::roundToInt (value)) + " Hz";
    // Slow rates need the decimals: "swayRate" starts at 0.03 Hz, which would round to "0 Hz".
    return fixed (value, 2) + " Hz";
}

// Doesn't clamp, so the caller's scaling shows through: "delayFeedback" passes 0.95 * x and tops
// out at "95%".
juce::String pct (float value) { return juce::String (juce::roundToInt (value * 100.0f)) + "%"; }

juce::String secs (float value)
{
    if (value < 1.0f)
        return juce::String (juce::roundToInt (value * 1000.0f)) + " ms";
    return fixed (value, 2) + " s";
}

juce::String unitText (const juce::String& id, float value)
{
    const bool bodyParam = std::any_of (std::begin (bodyPrefixes), std::end (bodyPrefixes),
                                        [&id] (const char* prefix) { return id.startsWith (prefix); });
    // Cuts exactly two characters, so each entry of bodyPrefixes must be that long. "a_tension"
    // becomes "tension"; with a longer prefix the remainder would match no table name.
    const auto name = bodyParam ? id.substring (2) : id;

    // Exact names must be tried before the patterns: "envAmt" also ends in "Amt", and at 0.5 it
    // would show "0" instead of "+3.0 oct".
    for (const auto& rule : rules)
        if (name == rule.name)
            return rule.text (value);

    // Patterns after the exact names: "modAmt" and the LFO amounts, rates and fades.
    if (name.endsWith ("Amt"))
        return signedPercent (value);
    // Runs from 0.02 Hz to 20 Hz; 0.5 shows "0.63 Hz".
    if (name.startsWith ("lfo") && name.endsWith ("Rate"))
        return hz (0.02f * std::pow (1000.0f, value));
    // Below 0.01 the text is "off"; from there it starts at about 53 ms and reaches "10.00 s" at
    // 1.
    if (name.startsWith ("lfo") && name.endsWith ("Fade"))
        return value < 0.01f ? juce::String ("off") : secs (0.05f * std::pow (200.0f, value));
    if (name == "reverbPredelay")
        return juce::String (juce::roundToInt (value * 100.0f)) + " ms";
    // An ID that no rule or pattern knows still gets a readable text.
    return pct (value);
}

// Takes the value in decibels as it stands, not as 0..1. A negative number brings its own minus
// sign, so only the plus is added: 3 shows "+3.0 dB", 0 shows "0.0 dB".
juce::String dbText (float value)
{
    return (value > 0.0f ? "+" : "") + fixed (value, 1) + " dB";
}

} // namespace Dorrik
