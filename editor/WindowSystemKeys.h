#pragma once

// What the window system itself says about the keyboard, on the framework's
// own connection to it: where its keyboard focus is, and held keys reported
// as one press until their release.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace Dorrik::UI::WindowSystemKeys
{

// Asks the window system not to report a held key's auto-repeat as releases
// and new presses. Once per process; later calls do nothing.
void reportHeldKeysOnce();

// Whether the window system reports a held key as presses alone until its
// release; nothing when it cannot be asked.
std::optional<bool> heldKeysReportedOnce();

enum class Focus
{
    ours,      // in the component's window, or in a window that holds it
    pointer,   // on whichever window is under the pointer
    nobody,    // on no window, or on the screen's root window
    elsewhere  // another window has it
};

// Where the window system's keyboard focus is now, seen from the component's
// window (elsewhere when the component is on no window).
Focus focusSeenFrom (const juce::Component&);

} // namespace Dorrik::UI::WindowSystemKeys
