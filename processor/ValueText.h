#pragma once

// Texts that parameters show for their values.

#include <juce_core/juce_core.h>

namespace Dorrik
{

juce::String hz (float value);
juce::String pct (float value);
juce::String secs (float value);

// Text of a 0..1 unit parameter in the unit the sound derives from it.
juce::String unitText (const juce::String& id, float value);

// Text of a decibel parameter.
juce::String dbText (float value);

} // namespace Dorrik
