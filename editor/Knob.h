#pragma once

// A rotary dial with its name and value text under it, bound to one parameter.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Dorrik::UI
{

// The dial itself. Arrow keys step it inside one change gesture, as a drag,
// a double-click and the mouse wheel already do.
class Dial : public juce::Slider
{
public:
    bool keyPressed (const juce::KeyPress&) override;
};

class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& label, juce::Colour accent);

    // Binds the dial to a parameter; may be called again to rebind. An ID the
    // state does not define leaves the dial unbound.
    void bind (const juce::String& paramId);

    // Recomputes valueText from the bound parameter and repaints.
    void updateText();

    void setCompact (bool shouldBeCompact);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& state;
    Dial slider;
    juce::String label;
    juce::String valueText;
    juce::String paramId;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool compact = false;
    // Value text from the parameter's normalised value; the parameter's own text when empty.
    std::function<juce::String (float)> formatter;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace Dorrik::UI
