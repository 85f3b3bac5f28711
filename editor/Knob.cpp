/*
 * Shows one parameter as a dial with its label and value drawn beneath it. bind() ties the slider
 * to a parameter through an attachment; slider changes then reach updateText(), which fetches the
 * value text and repaints. Arrow key steps are wrapped in a drag notification, so that each
 * reaches the parameter between a gesture's begin and end.
 */
#include "editor/Knob.h"
#include "editor/LookAndFeel.h"

namespace Dorrik::UI
{

namespace
{
    // Only the amounts that push a destination up or down are drawn from the
    // middle; "envAmt" runs from zero.
    bool isBipolar (const juce::String& paramId)
    {
        return paramId == "lfo1Amt" || paramId == "lfo2Amt" || paramId == "modAmt";
    }
}

bool Dial::keyPressed (const juce::KeyPress& key)
{
    int direction = 0;

    if (! key.getModifiers().isAnyModifierKeyDown())
    {
        if (key == juce::KeyPress::rightKey || key == juce::KeyPress::upKey)
            direction = 1;
        else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey)
            direction = -1;
    }

    if (direction == 0)
        return juce::Slider::keyPressed (key);

    // At the end of the travel a key would change nothing; send no empty gesture.
    if (direction > 0 ? getValue() >= getMaximum() : getValue() <= getMinimum())
        return true;

    // The gesture must be open before the base class changes the value; it closes when this scope
    // ends, after the change.
    ScopedDragNotification gesture (*this);
    return juce::Slider::keyPressed (key);
}

Knob::Knob (juce::AudioProcessorValueTreeState& s, const juce::String& labelText, juce::Colour accent)
    : state (s), label (labelText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Angles run clockwise from twelve o'clock: 225 to 495 degrees, a 270 degree sweep with the
    // gap at the bottom. The final true stops drags at either end.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setMouseDragSensitivity (220);
    slider.setPopupDisplayEnabled (false, false, nullptr);
    slider.onValueChange = [this] { updateText(); };
    setAccentProperty (slider, accent);
    addAndMakeVisible (slider);
}

void Knob::bind (const juce::String& id)
{
    // The old attachment goes first, so that the slider never serves two parameters and setting up
    // the new one cannot write to the old.
    attachment.reset();
    paramId = id;
    slider.getProperties().set ("bipolar", isBipolar (id));

    if (auto* parameter = state.getParameter (id))
    {
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, slider);
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        slider.setTooltip (parameter->getName (64));
    }

    updateText();
}

void Knob::updateText()
{
    if (auto* parameter = state.getParameter (paramId))
        valueText = formatter != nullptr ? formatter (parameter->getValue()) : parameter->getCurrentValueAsText();

    repaint();
}

void Knob::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    resized();
    repaint();
}

void Knob::resized()
{
    // The text lines keep 30 pixels, or 26 when compact: a compact knob 66 high has 40 left, which
    // is also its cap, so the dial is 40 unless the width is less.
    const auto side = juce::jmax (0, juce::jmin (getHeight() + (compact ? 4 : 0) - 30, getWidth(), compact ? 40 : 54));
    slider.setBounds ((getWidth() - side) / 2, 0, side, side);
}

void Knob::paint (juce::Graphics& g)
{
    const auto bottom = slider.getBottom();

    g.setColour (Colours::ink);
    g.setFont (font (compact ? 11.0f : 12.0f, false));
    g.drawFittedText (label, 0, bottom + 1, getWidth(), compact ? 13 : 15, juce::Justification::centred, 1, 0.8f);

    g.setColour (Colours::muted);
    g.setFont (font (compact ? 10.0f : 10.5f, false));
    g.drawFittedText (valueText, 0, bottom + (compact ? 13 : 15), getWidth(), 13, juce::Justification::centred, 1, 0.8f);
}

} // namespace Dorrik::UI
