#pragma once

// Keeps the computer keys with the on-screen keyboard. Controls that take no
// typed text never take the keyboard focus, keys that land anywhere else in
// the window are played as if the keyboard had them, and the keyboard takes
// the focus back whenever the window has it and nothing modal is open.

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Dorrik::UI
{

class KeyFocus : private juce::KeyListener
{
public:
    // Keys the keyboard does not play go on to the owner's keyPressed.
    KeyFocus (juce::Component& owner, juce::MidiKeyboardComponent& keyboard);
    ~KeyFocus() override;

    // Stops every component under the owner, but the keyboard and text
    // editors, from taking the focus. Call once all of them are there.
    void leaveFocusToKeyboard();

    // Follows the owner into its current window; call when its parents change.
    void watchWindow();

    // Whether the keyboard may take the keys now: one of this program's
    // windows has the system's focus, nothing modal (a menu, a list, an alert,
    // a dialog) is open, and the focus is nowhere or on something in the
    // owner's window that takes no typed text.
    bool mayTakeKeys() const;

    // Hands the keyboard the focus when it may take it; whether it took it.
    bool restore();

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    juce::Component& owner;
    juce::MidiKeyboardComponent& keyboard;
    juce::Component::SafePointer<juce::Component> window;

    JUCE_DECLARE_NON_COPYABLE (KeyFocus)
};

} // namespace Dorrik::UI
