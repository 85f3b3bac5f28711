/*
 * Builds a row of joined buttons and keeps one of them lit. With a parameter bound, a click sets
 * the parameter and its callback lights the button; otherwise the click goes to setIndex and the
 * row lights itself. Both ways end in refresh, where getIndex, when set, has the last word.
 */
#include "editor/Segmented.h"
#include "editor/LookAndFeel.h"

namespace Dorrik::UI
{

Segmented::Segmented (juce::AudioProcessorValueTreeState& s, juce::StringArray items, juce::Colour accentColour)
    : state (s), accent (accentColour)
{
    const auto n = items.size();

    for (int i = 0; i < n; ++i)
    {
        auto* button = new juce::TextButton (items[i]);
        setAccentProperty (*button, accent);
        button->setConnectedEdges ((i > 0 ? juce::Button::ConnectedOnLeft : 0)
                                   | (i < n - 1 ? juce::Button::ConnectedOnRight : 0));
        button->onClick = [this, i] { click (i); };
        addAndMakeVisible (button);
        buttons.add (button);
    }
}

void Segmented::bind (const juce::String& paramId)
{
    // Dropped first, so that an unknown ID leaves no tie to the earlier parameter.
    attachment.reset();

    auto* parameter = state.getParameter (paramId);

    if (parameter == nullptr)
        return;

    attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value)
    {
        current = juce::roundToInt (value);
        refresh();
    }, nullptr);
    attachment->sendInitialUpdate();
}

void Segmented::refresh()
{
    if (getIndex != nullptr)
        current = getIndex();

    for (int k = 0; k < buttons.size(); ++k)
        buttons[k]->setToggleState (k == current, juce::dontSendNotification);
}

void Segmented::click (int index)
{
    if (attachment != nullptr)
    {
        // The lit button follows when the parameter's callback arrives.
        attachment->setValueAsCompleteGesture ((float) index);
    }
    else if (setIndex != nullptr)
    {
        // Runs before refresh, so that getIndex sees the new choice.
        setIndex (index);
        current = index;
        refresh();
    }

    if (onChange != nullptr)
        onChange (index);
}

void Segmented::resized()
{
    const auto textFont = font (12.5f, false);
    juce::Array<float> natural;
    float total = 0.0f;

    for (auto* button : buttons)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (textFont, button->getButtonText(), 0.0f, 0.0f);
        const auto width = glyphs.getBoundingBox (0, -1, true).getWidth() + 18.0f;
        natural.add (width);
        total += width;
    }

    // Texts needing 40 and 60 pixels in a width of 200 get a scale of 2, so 80 and 120. The floor
    // of 1 avoids a division by zero when there are no buttons.
    const auto scale = (float) getWidth() / juce::jmax (total, 1.0f);
    float x = 0.0f;

    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto scaled = natural[i] * scale;
        // Both edges are rounded from the running position, so neighbours meet without gaps: three
        // equal buttons in 100 pixels take 33, 34 and 33.
        const auto left = juce::roundToInt (x);
        buttons[i]->setBounds (left, 0, juce::roundToInt (x + scaled) - left, getHeight());
        x += scaled;
    }
}

} // namespace Dorrik::UI
