#pragma once

// Texts that parameters show for their values.

#include <juce_core/juce_core.h>

namespace Dorrik
{

// "1.2 kHz", "440 Hz" or "2.50 Hz".
juce::String hz (float value);
// A 0..1 value as a whole percentage.
juce::String pct (float value);
// "250 ms" below a second, else "1.50 s".
juce::String secs (float value);

// Text of a 0..1 unit parameter in the unit the sound derives from it, chosen by
// the parameter's ID; the body prefixes "a_", "b_" and "c_" share one rule.
juce::String unitText (const juce::String& id, float value);

// Text of a decibel parameter, signed when positive.
juce::String dbText (float value);

} // namespace Dorrik
