#pragma once

// Typed values read back through the texts the parameters show.

#include <juce_audio_processors/juce_audio_processors.h>

namespace Dorrik
{

// The normalised value that a typed text asks of a parameter, found among the
// parameter's own texts: "120 Hz", "0.12 kHz", "2 ms", "1.5 s", "25%",
// "k 0.006", "A55 B45", "still", a choice's name, or a plain number, read in
// the unit the parameter shows now. Numbers may have an exponent ("6.5e-1 s")
// and a decimal comma ("0,5 s"). A number between two shown texts lands
// between them. Text that holds nothing readable, a malformed number
// ("1.000,5", "--5"), more numbers than the parameter shows ("0x10"), or a
// unit it never shows, gives the parameter's current value, so that it stays
// where it is. Reading takes time in proportion to the text's length.
float valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

// A framework parameter that reads typed text with valueForText.
template <typename Parameter>
class TypedParameter : public Parameter
{
public:
    using Parameter::Parameter;

    float getValueForText (const juce::String& text) const override { return valueForText (*this, text); }
};

} // namespace Dorrik
