#pragma once

// Keeps the computer keys with the on-screen keyboard. Controls that take no
// typed text never take the keyboard focus, keys that land anywhere else in
// the window are played as if the keyboard had them, and the keyboard takes
// the focus back whenever the window has it and nothing modal is open. A held
// key is one note until its release; whatever opens over the panel lets go of
// the keys held then.

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Dorrik::UI
{

class KeyFocus : private juce::KeyListener
{
public:
    // Keys the keyboard does not play go on to the owner's keyPressed; state
    // is the keyboard's own.
    KeyFocus (juce::Component& owner, juce::MidiKeyboardComponent& keyboard, juce::MidiKeyboardState& state);
    ~KeyFocus() override;

    // Stops every component under the owner, but the keyboard and text
    // editors, from taking the focus. Call once all of them are there.
    void leaveFocusToKeyboard();

    // Follows the owner into its current window; call when its parents change.
    void watchWindow();

    // Whether the keyboard may take the keys now: the window system's focus
    // is in the owner's window (or a window that holds it) and the framework
    // has heard so, nothing modal (a menu, a list, an alert, a dialog) is
    // open, and the focus is nowhere or on something in the owner's window
    // that takes no typed text.
    bool mayTakeKeys() const;

    // Hands the keyboard the focus when it may take it; whether it took it.
    // While something modal is open it lets go of the keys instead, and once
    // that closes it gives the window back the system's focus if no window
    // has it.
    bool restore();

    // Ends the notes of the computer keys held now, for whatever opens over
    // the owner: those keys strike nothing more until they are released and
    // pressed again (as when the keyboard loses the focus).
    void letGo();

    // A dialog of another window or program has closed: for a few seconds the
    // window takes the system's focus back if it goes to no window.
    void dialogClosed();

    // The owner's focus has changed: when the keyboard has lost the keys,
    // the keys held then strike nothing more until they are released.
    void focusChanged();

private:
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool isKeyDown, juce::Component*) override;

    juce::Component& owner;
    juce::MidiKeyboardComponent& keyboard;
    juce::MidiKeyboardState& state;
    juce::Component::SafePointer<juce::Component> window;
    juce::BigInteger silenced; // keys let go while held, by index in the map
    bool blocked = false;
    bool keyboardHadFocus = false;
    juce::uint32 takeBackUntil = 0;

    void takeBackFocus();
    void silenceHeldKeys();
    void catchUp();

    JUCE_DECLARE_NON_COPYABLE (KeyFocus)
};

} // namespace Dorrik::UI
