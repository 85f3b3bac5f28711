#include "editor/Panel.h"

// The computer keys: octave, strike and panic, and the arrows for the slider
// under the pointer (the notes are the on-screen keyboard's).

namespace Dorrik::UI
{

void Panel::parentHierarchyChanged()
{
    keyFocus.watchWindow();
}

void Panel::focusOfChildComponentChanged (FocusChangeType)
{
    keyFocus.focusChanged();
}

juce::Slider* Panel::sliderUnderMouse()
{
    auto* under = getComponentAt (getMouseXYRelative());
    if (under == nullptr)
        return nullptr;
    auto* slider = dynamic_cast<juce::Slider*> (under);
    if (slider == nullptr)
        slider = under->findParentComponentOfClass<juce::Slider>();
    return slider != nullptr && slider->isEnabled() ? slider : nullptr;
}

bool Panel::keyPressed (const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();
    if (character == 'X' || character == 'x' || character == 'Z' || character == 'z')
    {
        if (auto* transpose = state.getParameter ("transpose"))
        {
            const float step = (character == 'X' || character == 'x') ? 1.0f : -1.0f;
            const float plain = juce::jlimit (-3.0f, 3.0f, transpose->convertFrom0to1 (transpose->getValue()) + step);
            transpose->setValueNotifyingHost (transpose->convertTo0to1 (plain));
        }
        return true;
    }

    const auto modifiers = key.getModifiers();
    if (! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown()))
    {
        // The keys stay with the keyboard, so the arrows step the dial or
        // slider under the mouse pointer instead of a focused one.
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey
            || code == juce::KeyPress::rightKey)
        {
            if (auto* slider = sliderUnderMouse())
            {
                const juce::ScopedValueSetter<juce::Slider*> stepping (keySteppedSlider, slider);
                return slider->keyPressed (key);
            }
            return false;
        }

        if (code == juce::KeyPress::spaceKey)
        {
            ++processor.strikeRequests;
            return true;
        }
        if (code == juce::KeyPress::escapeKey)
        {
            ++processor.panicRequests;
            return true;
        }
    }
    return false;
}

} // namespace Dorrik::UI
