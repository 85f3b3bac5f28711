#include "editor/KeyFocus.h"

namespace Dorrik::UI
{

namespace
{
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

KeyFocus::KeyFocus (juce::Component& ownerToWatch, juce::MidiKeyboardComponent& keyboardToServe)
    : owner (ownerToWatch), keyboard (keyboardToServe)
{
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
    // Only while one of our own windows has the system's focus: grabbing it
    // otherwise would pull the keys away from the host or another program.
    if (! owner.isShowing() || ! juce::Process::isForegroundProcess()
        || juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return true;
    return focused != &keyboard && dynamic_cast<juce::TextEditor*> (focused) == nullptr
        && focused->getTopLevelComponent() == owner.getTopLevelComponent();
}

bool KeyFocus::restore()
{
    if (! mayTakeKeys())
        return false;
    keyboard.grabKeyboardFocus();
    return keyboard.hasKeyboardFocus (false);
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
