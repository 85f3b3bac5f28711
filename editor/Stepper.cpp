/*
 * Shows a parameter's value between two buttons that step it. A click goes through step to the
 * attachment, and the new value returns through the attachment's callback, which stores it and
 * repaints; step never writes value itself.
 */
#include "editor/Stepper.h"
#include "editor/LookAndFeel.h"

namespace Dorrik::UI
{

Stepper::Stepper (juce::AudioProcessorValueTreeState& s, std::function<juce::String (int)> formatText)
    : state (s), format (std::move (formatText))
{
    minus.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x2212));
    plus.setButtonText ("+");
    minus.onClick = [this] { step (-1); };
    plus.onClick = [this] { step (1); };
    addAndMakeVisible (minus);
    addAndMakeVisible (plus);
}

void Stepper::bind (const juce::String& paramId)
{
    // The old attachment goes first, so an unknown ID leaves no link to the previous parameter.
    attachment.reset();
    parameter = state.getParameter (paramId);

    if (parameter == nullptr)
        return;

    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float v)
    {
        value = juce::roundToInt (v);
        repaint();
    }, nullptr);
    // Runs the callback at once, so value is right before the first change.
    attachment->sendInitialUpdate();
}

void Stepper::step (int delta)
{
    if (parameter == nullptr || attachment == nullptr)
        return;

    // In float, so that no delta can overflow the sum.
    auto v = (float) value + (float) delta;
    const auto& range = parameter->getNormalisableRange();
    // With a range of 1 to 8, a step up from 8 gives 9 and comes back to 8.
    v = v < range.start ? range.start : juce::jmin (range.end, v);

    // Sends nothing when v is already the parameter's value.
    attachment->setValueAsCompleteGesture (v);
}

void Stepper::resized()
{
    const auto h = getHeight();
    minus.setBounds (0, 0, h, h);
    plus.setBounds (getWidth() - h, 0, h, h);
}

void Stepper::paint (juce::Graphics& g)
{
    if (format == nullptr)
        return;

    const auto h = (float) getHeight();
    g.setColour (Colours::ink);
    g.setFont (font (13.0f, false));
    g.drawText (format (value), juce::Rectangle<float> (h, 0.0f, juce::jmax ((float) getWidth() - 2.0f * h, 0.0f), h),
                juce::Justification::centred, true);
}

} // namespace Dorrik::UI
