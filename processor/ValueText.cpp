#include "processor/ValueText.h"

namespace Dorrik
{

juce::String hz (float value) { return juce::String (value, 1) + " Hz"; }
juce::String pct (float value) { return juce::String (juce::roundToInt (value * 100.0f)) + "%"; }
juce::String secs (float value) { return juce::String (value, 2) + " s"; }

juce::String unitText (const juce::String&, float value)
{
    return juce::String (value, 2);
}

juce::String dbText (float value)
{
    return juce::String (value, 1) + " dB";
}

} // namespace Dorrik
