#pragma once

// The controls of one LFO: shape, destination, rate or tempo division,
// amount, fade-in and sync.

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Knob.h"

#include <memory>

namespace Dorrik::UI
{

class LfoStrip : public juce::Component
{
public:
    // n is the LFO's number, 1 or 2.
    LfoStrip (juce::AudioProcessorValueTreeState& state, int n);

    // Shows the division box in place of the rate knob while synced.
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& state;
    juce::String prefix;
    juce::String title;
    juce::ComboBox shapeBox, destBox, divBox;
    Knob rateKnob, amountKnob, fadeKnob;
    juce::ToggleButton syncButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> shapeAttachment, destAttachment, divAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoStrip)
};

} // namespace Dorrik::UI
