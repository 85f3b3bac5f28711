/*
 * Turns knob positions and raw parameter values into display data. The text functions depend on
 * their argument alone, while the shape functions read the current parameters through raw() on
 * each call and convert them with Curves.
 */
#include "editor/Panel.h"

#include "engine/Curves.h"

#include <cmath>

// The texts and shapes the panel hands to its widgets: stepper texts, the
// cutoff knob's vowel and comb texts and the three envelope pictures.

namespace Dorrik::UI
{

namespace
{
    float unitValue (float x)
    {
        // The not-a-number test comes first because jlimit lets NaN through, and vowelText casts
        // the result to an index.
        return std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    }
} // namespace

juce::String Panel::transposeText (int v)
{
    // Middle C counts as octave 3, so v = 0 reads C2-C4 and v = 1 reads C3-C5.
    return juce::MidiMessage::getMidiNoteName (48 + 12 * v, true, true, 3) + "-"
         + juce::MidiMessage::getMidiNoteName (72 + 12 * v, true, true, 3);
}

juce::String Panel::octaveText (int v)
{
    return v > 0 ? "+" + juce::String (v) : juce::String (v);
}

juce::String Panel::vowelText (float x)
{
    static const char* const names[5] { "A", "E", "I", "O", "U" };
    const float b = 4.0f * unitValue (x);
    // The cap keeps names[c + 1] inside the table: x = 1 gives c = 3, f = 1 and so U. For x = 0.3,
    // b is 1.2 and the text is E>I 20%.
    const int c = juce::jmin ((int) b, 3);
    const float f = b - (float) c;
    if (f < 0.08f)
        return names[c];
    if (f > 0.92f)
        return names[c + 1];
    return juce::String (names[c]) + ">" + names[c + 1] + " " + juce::String (juce::roundToInt (f * 100.0f)) + "%";
}

juce::String Panel::tuneText (float x)
{
    // Exponential: 0 gives 40 Hz, 0.5 gives 400 Hz, 1 gives 4.0 kHz.
    const float hz = std::pow (100.0f, unitValue (x)) * 40.0f;
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

EnvGraph::Shape Panel::ampShape() const
{
    return { Curves::attackTime (raw ("attack")) * 1.1f,
             Curves::ampDecayTime (raw ("ampDecay")),
             raw ("ampSustain"),
             Curves::releaseTime (raw ("release")),
             1.0f };
}

EnvGraph::Shape Panel::filterShape() const
{
    const float fAttack = raw ("fAttack");
    // An envAmt of 0 still leaves 0.25, so the picture does not go flat.
    const float amount = 0.75f * raw ("envAmt") + 0.25f;
    return { Curves::filterAttackTime (fAttack),
             Curves::filterDecayTime (raw ("envDecay")) * 3.0f,
             raw ("fSustain"),
             Curves::releaseTime (raw ("fRelease")),
             raw ("envInvert") > 0.5f ? -amount : amount };
}

EnvGraph::Shape Panel::modShape() const
{
    return { Curves::modAttackTime (raw ("modAttack")),
             Curves::modDecayTime (raw ("modDecay")),
             raw ("modSustain"),
             Curves::modDecayTime (raw ("modRelease")),
             1.0f };
}

} // namespace Dorrik::UI
