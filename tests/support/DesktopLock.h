#pragma once

// Test processes that put windows on the one X server of a test run take
// turns, so that none takes another's keyboard focus or queries a window that
// another has just destroyed. The lock is the display's own: runs on other X
// servers (another checkout's suite, a test with a server of its own) do not
// wait for it.

#include <juce_core/juce_core.h>

namespace TestSupport
{

inline juce::String desktopLockName()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", "none");
    return "dorrik-desktop-" + juce::String::toHexString (display.hashCode64());
}

struct DesktopLock
{
    juce::InterProcessLock lock { desktopLockName() };
    juce::InterProcessLock::ScopedLockType held { lock };
};

} // namespace TestSupport
