#include "editor/KeyFocus.h"

#include "editor/WindowSystemKeys.h"

namespace Dorrik::UI
{

namespace
{
    const juce::String noteKeys ("awsedftgyhujkolp;");
    constexpr int baseOctave = 4; // "a" plays note 48
    constexpr int channel = 1;

    void leaveFocusUnder (juce::Component& parent, const juce::Component& keyboard)
    {
        for (auto* child : parent.getChildren())
        {
            if (child != &keyboard && dynamic_cast<juce::TextEditor*> (child) == nullptr)
            {
                child->setWantsKeyboardFocus (false);
                child->setMouseClickGrabsKeyboardFocus (false);
            }
            leaveFocusUnder (*child, keyboard);
        }
    }
} // namespace

KeyFocus::KeyFocus (juce::Component& ownerToWatch, juce::MidiKeyboardComponent& keyboardToServe, juce::MidiKeyboardState& keyboardState)
    : owner (ownerToWatch), keyboard (keyboardToServe), state (keyboardState)
{
    // The keys as the keyboard maps them, from its base octave up.
    keyboard.clearKeyMappings();
    keyboard.setKeyPressBaseOctave (baseOctave);
    for (int i = 0; i < (int) noteKeys.length(); ++i)
        keyboard.setKeyPressForNote ({ (int) noteKeys[i], 0, 0 }, i);
}

KeyFocus::~KeyFocus()
{
    if (window != nullptr)
        window->removeKeyListener (this);
}

void KeyFocus::leaveFocusToKeyboard()
{
    leaveFocusUnder (owner, keyboard);
}

void KeyFocus::watchWindow()
{
    auto* top = owner.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    if (window != nullptr)
        window->removeKeyListener (this);
    window = top;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool KeyFocus::mayTakeKeys() const
{
    if (! owner.isShowing() || juce::Component::getNumCurrentlyModalComponents() > 0
        || ! juce::Process::isForegroundProcess())
        return false;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr
        && (focused == &keyboard || dynamic_cast<juce::TextEditor*> (focused) != nullptr
            || focused->getTopLevelComponent() != owner.getTopLevelComponent()))
        return false;

    // Only while our own window has the system's focus, as the system says it
    // now: the framework hears of a change late, and grabbing the focus on its
    // word would pull the keys back from the host or another program. (With
    // the focus on whichever window is under the pointer, the framework hears
    // when that is ours.)
    const auto system = WindowSystemKeys::focusSeenFrom (owner);
    return system == WindowSystemKeys::Focus::ours || system == WindowSystemKeys::Focus::pointer;
}

void KeyFocus::focusChanged()
{
    const bool hasFocus = keyboard.hasKeyboardFocus (false);
    if (keyboardHadFocus && ! hasFocus)
        silenceHeldKeys();
    keyboardHadFocus = hasFocus;
}

bool KeyFocus::restore()
{
    // Also catches a loss the owner did not hear of (the keys moving to a
    // text field inside it).
    focusChanged();
    if (! owner.isShowing())
        return false;
    WindowSystemKeys::reportHeldKeysOnce();

    // The keys go to whatever is open, releases too: nothing may stay held.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        letGo();
        return false;
    }
    catchUp();
    if (blocked)
    {
        blocked = false;
        dialogClosed();
    }
    takeBackFocus();

    if (! mayTakeKeys())
        return false;
    keyboard.grabKeyboardFocus();
    keyboardHadFocus = keyboard.hasKeyboardFocus (false);
    return keyboardHadFocus;
}

void KeyFocus::letGo()
{
    blocked = true;
    silenceHeldKeys();
}

void KeyFocus::silenceHeldKeys()
{
    // A key let go while held leaves the keyboard's map until its release:
    // neither its auto-repeat nor the keyboard taking the keys back can
    // strike it again.
    for (int i = 0; i < (int) noteKeys.length(); ++i)
    {
        if (! silenced[i] && juce::KeyPress::isKeyCurrentlyDown ((int) noteKeys[i]))
        {
            silenced.setBit (i);
            keyboard.removeKeyPressForNote (i);
            state.noteOff (channel, 12 * baseOctave + i, 0.0f);
        }
    }
}

// Keys let go and released since come back to the map; the keyboard, which
// still counts them as down, hears of their release, so that their next press
// plays.
void KeyFocus::catchUp()
{
    if (silenced.isZero())
        return;

    bool released = false;
    for (int i = 0; i < (int) noteKeys.length(); ++i)
    {
        if (silenced[i] && ! juce::KeyPress::isKeyCurrentlyDown ((int) noteKeys[i]))
        {
            silenced.clearBit (i);
            keyboard.setKeyPressForNote ({ (int) noteKeys[i], 0, 0 }, i);
            released = true;
        }
    }
    if (released)
        keyboard.keyStateChanged (false);
}

void KeyFocus::dialogClosed()
{
    takeBackUntil = juce::Time::getMillisecondCounter() + 3000;
}

// Without a window manager a closed dialog leaves the system's focus on no
// window, and nothing else would give it back.
void KeyFocus::takeBackFocus()
{
    if (takeBackUntil == 0)
        return;
    if ((juce::int32) (juce::Time::getMillisecondCounter() - takeBackUntil) > 0)
    {
        takeBackUntil = 0;
        return;
    }

    switch (WindowSystemKeys::focusSeenFrom (owner))
    {
        case WindowSystemKeys::Focus::ours: takeBackUntil = 0; break;
        case WindowSystemKeys::Focus::pointer:
        case WindowSystemKeys::Focus::nobody:
            if (auto* peer = owner.getPeer())
                peer->grabFocus();
            break;
        case WindowSystemKeys::Focus::elsewhere: break;
    }
}

// Keys that reach the window while the focus is elsewhere (the window itself
// gets it when the system hands it the focus) are the keyboard's from now on.
bool KeyFocus::keyStateChanged (bool isKeyDown, juce::Component*)
{
    return restore() && keyboard.keyStateChanged (isKeyDown);
}

bool KeyFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return restore() && (keyboard.keyPressed (key) || owner.keyPressed (key));
}

} // namespace Dorrik::UI
