#pragma once

// Test processes that put windows on the one X server of a test run take
// turns, so that none takes another's keyboard focus or queries a window that
// another has just destroyed.

#include <juce_core/juce_core.h>

namespace TestSupport
{

struct DesktopLock
{
    juce::InterProcessLock lock { "dorrik-editor-tests-desktop" };
    juce::InterProcessLock::ScopedLockType held { lock };
};

} // namespace TestSupport
