#pragma once

// A row of connected buttons, one per choice, bound to a choice parameter or
// driven by callbacks.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Dorrik::UI
{

class Segmented : public juce::Component
{
public:
    Segmented (juce::AudioProcessorValueTreeState& state, juce::StringArray items, juce::Colour accent);

    // Binds the row to a choice parameter; an ID the state does not define
    // leaves it unbound.
    void bind (const juce::String& paramId);

    // Takes current from getIndex when set, then lights button current only.
    void refresh();

    void resized() override;

    // Called after every click with the clicked index, bound or not.
    std::function<void (int)> onChange;

    juce::AudioProcessorValueTreeState& state;
    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    // When set, decides which button is lit.
    std::function<int()> getIndex;
    // What a click does when the row is not bound.
    std::function<void (int)> setIndex;
    int current = 0;
    juce::Colour accent;

private:
    void click (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Segmented)
};

} // namespace Dorrik::UI
