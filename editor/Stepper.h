#pragma once

// A minus button, a value text and a plus button for an integer parameter.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace Dorrik::UI
{

class Stepper : public juce::Component
{
public:
    Stepper (juce::AudioProcessorValueTreeState& state, std::function<juce::String (int)> format);

    // Binds to an integer parameter; an ID the state does not define leaves
    // the stepper unbound, and its buttons do nothing.
    void bind (const juce::String& paramId);

    // Moves the parameter by delta, clamped to its range, as one gesture.
    void step (int delta);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& state;
    juce::TextButton minus;
    juce::TextButton plus;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    std::function<juce::String (int)> format;
    int value = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Stepper)
};

} // namespace Dorrik::UI
