#include "processor/PluginProcessor.h"
#include "../support/TextRoundTrip.h"

#include <gtest/gtest.h>

namespace
{
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    juce::RangedAudioParameter& parameter (DorrikProcessor& p, const char* id)
    {
        auto* param = p.apvts.getParameter (id);
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }
} // namespace

// Every parameter at ten values: the value its text reads back as shows that
// same text.
TEST (ValueReading, EveryParameterReadsItsOwnTexts)
{
    DorrikProcessor p;
    const auto roundTrip = TestSupport::readOwnTextsBack (p.getParameters());
    EXPECT_EQ (roundTrip.texts, 1240);
    EXPECT_TRUE (roundTrip.misread.isEmpty()) << roundTrip.misread.joinIntoString ("\n");
}

// Typed texts in the units a parameter shows and in their other scales, plain
// numbers, and words; the value they give is checked by the text it shows.
TEST (ValueReading, TypedTextsGiveTheValuesTheyName)
{
    DorrikProcessor p;
    struct Case { const char* id; const char* typed; const char* shows; float from = 0.5f; };
    const Case cases[] {
        { "cutoff", "120 Hz", "120 Hz" },
        { "cutoff", "0.12 kHz", "120 Hz" },
        { "cutoff", "120hz", "120 Hz" },
        { "cutoff", "1.5 kHz", "1.5 kHz" },
        { "cutoff", "1234 Hz", "1.2 kHz" },
        { "cutoff", "50 Hz", "120 Hz" },          // beyond the range: at its end
        { "cutoff", "40 kHz", "18.0 kHz" },
        { "cutoff", "800", "800 Hz", 0.75f },     // plain, while it shows kHz: only Hz lies in range
        { "cutoff", "2", "2.0 kHz", 0.75f },      // plain, in the kHz it shows
        { "attack", "2 ms", "2 ms" },
        { "attack", "1.5 s", "1.50 s" },
        { "attack", "0.5 s", "500 ms" },
        { "attack", "300", "300 ms", 0.1f },
        { "attack", "1.2", "1.20 s", 1.0f },
        { "couple", "1%", "1%" },
        { "couple", "0%", "0%" },
        { "couple", "25", "25%" },
        { "reverbMix", "25%", "25%" },
        { "delayFeedback", "1%", "1%" },
        { "delayFeedback", "95%", "95%" },
        { "a_tension", "k 0.006", "k 0.006" },
        { "a_tension", "0.006", "k 0.006" },
        { "a_nonlinear", "\xc3\x97" "1.2", "\xc3\x97" "1.2" },
        { "a_nonlinear", "x1.2", "\xc3\x97" "1.2" },
        { "c_hardness", "3.2 masses", "3.2 masses" },
        { "c_hardness", "20", "12.0 masses" },
        { "b_sustain", "loss 0.0100", "loss 0.0100" },
        { "mix", "A55 B45", "A55 B45" },
        { "mix", "B30", "A70 B30" },
        { "mix", "A30", "A30 B70" },
        { "mix", "b only", "B only" },
        { "sway", "still", "still" },
        { "lfo1Fade", "0 ms", "off" },
        { "lfo1Fade", "2 s", "2.00 s" },
        { "pullAuto", "On key-up", "on key-up" },
        { "cAngle", "90", "90\xc2\xb0" },
        { "lfo1Amt", "-50%", "-50%" },
        { "lfo1Amt", "+25", "+25%" },
        { "lfo1Amt", "0", "0" },
        { "envAmt", "3 oct", "+3.0 oct" },
        { "drift", "4 ct", "\xc2\xb1" "4.0 ct" },
        { "trim", "3", "+3.0 dB" },
        { "volume", "-6 dB", "-6.0 dB" },
        { "a_x", "-0.45", "-0.4500000" },
        { "a_x", "1 u", "1.0000000" },
        { "a_octave", "+1", "1" },
        { "transpose", "-2", "-2" },
        { "filterType", "notch", "Notch" },
        { "lfo1Div", "1/8T", "1/8T" },
        { "cDiv", "2 bars", "2 bars" },
        { "chorusOn", "on", "On" },
        { "chorusOn", "1", "On" },
        { "hammer", "2", "Scrape" },              // a choice's plain value is its index
        // Exponents and decimal commas.
        { "a_tension", "1e-3", "k 0.004" },       // k 0.001: below the range
        { "a_tension", "4.2e-2", "k 0.042" },
        { "a_tension", "k 4.2E-2", "k 0.042" },
        { "attack", "6.5e-1 s", "650 ms" },
        { "attack", "0,5 s", "500 ms" },
        { "attack", ",5 s", "500 ms" },
        { "attack", "1,25", "1.25 s", 1.0f },
        { "cutoff", "1,5 kHz", "1.5 kHz" },
        { "cutoff", "1.5e3 Hz", "1.5 kHz" },
        { "cutoff", "15e+2", "1.5 kHz", 0.75f },
        { "cutoff", "0.0015e6 Hz", "1.5 kHz" },
        { "cutoff", "1e999", "18.0 kHz" },        // beyond a double: at the range's end
        { "cutoff", "1e-999 kHz", "120 Hz" },
        { "lfo1Amt", "-5e1%", "-50%" },
        { "lfo1Amt", "\xe2\x88\x92" "5e+1%", "-50%" },
        { "lfo1Amt", "+2,5e1", "+25%" },
        { "lfo1Amt", "-1e999", "-100%" },
        { "couple", "2.5e1", "25%" },
        { "mix", "A5,5e1 B45", "A55 B45" },
        { "hammer", "2e0", "Scrape" },
    };
    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        param.setValueNotifyingHost (c.from);
        EXPECT_EQ (param.getText (param.getValueForText (utf8 (c.typed)), 1024), utf8 (c.shows))
            << c.id << " typed \"" << c.typed << "\"";
    }
}

// Text that names nothing the parameter shows leaves it where it is.
TEST (ValueReading, UnreadableTextKeepsTheValue)
{
    DorrikProcessor p;
    struct Case { const char* id; const char* typed; };
    const Case cases[] {
        { "cutoff", "" }, { "cutoff", "fast" }, { "cutoff", "2 s" }, { "reverbMix", "12 Hz" },
        { "attack", "25%" }, { "a_tension", "k" }, { "trim", "loud" }, { "trim", "3 Hz" },
        { "a_x", "left" }, { "a_octave", "up" }, { "transpose", "" }, { "filterType", "Sharp" },
        { "filterType", "9" }, { "cDiv", "3" }, { "chorusOn", "maybe" }, { "mix", "half" },
        // Numbers not read: hexadecimal, a point and a comma together, an
        // exponent without digits, signs apart or doubled, more numbers than
        // the parameter shows.
        { "a_tension", "0x10" }, { "cutoff", "0x10" }, { "mix", "0x10" }, { "hammer", "0x1" },
        { "cutoff", "1,000.5 Hz" }, { "cutoff", "1.000,5 Hz" }, { "cutoff", "1.2.3" }, { "attack", "1,5,3 s" },
        { "cutoff", "1e3.5" }, { "attack", "1e" }, { "attack", "2 e" }, { "attack", "1e- s" }, { "attack", "1e--3" },
        { "lfo1Amt", "- 5" }, { "lfo1Amt", "--5" }, { "lfo1Amt", "+-5" }, { "transpose", "--2" },
        { "cutoff", "1e -3" }, { "cutoff", "1 2" }, { "mix", "55 45" },
    };
    for (const auto& c : cases)
    {
        auto& param = parameter (p, c.id);
        for (const float value : { 0.0f, 0.37f, 1.0f })
        {
            param.setValueNotifyingHost (value);
            EXPECT_EQ (param.getValueForText (c.typed), param.getValue()) << c.id << " typed \"" << c.typed << "\" at " << value;
        }
    }
}

// Numbers with more digits than a double holds are read by their leading
// digits and their extent; a long text without numbers keeps the value.
TEST (ValueReading, LongTextsReadByTheirLeadingDigits)
{
    DorrikProcessor p;
    auto& cutoff = parameter (p, "cutoff");
    const auto zeros = juce::String::repeatedString ("0", 400);
    struct Case { juce::String typed; juce::String shows; };
    const Case cases[] {
        { "1500." + zeros + "1 Hz", "1.5 kHz" },
        { "15" + zeros + "e-398 Hz", "1.5 kHz" },
        { "0." + zeros + "15e404 Hz", "1.5 kHz" },
        { "1" + zeros, "18.0 kHz" },
        { "0." + zeros + "1 kHz", "120 Hz" },
        { "1e" + zeros + "99999999999999999999", "18.0 kHz" },
        { "1e-" + zeros + "99999999999999999999", "120 Hz" },
    };
    for (const auto& c : cases)
    {
        cutoff.setValueNotifyingHost (0.5f);
        EXPECT_EQ (cutoff.getText (cutoff.getValueForText (c.typed), 1024), c.shows) << c.typed.substring (0, 40);
    }

    cutoff.setValueNotifyingHost (0.37f);
    EXPECT_EQ (cutoff.getValueForText (juce::String::repeatedString ("x", 1 << 20)), cutoff.getValue());
}
