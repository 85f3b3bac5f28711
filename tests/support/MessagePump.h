#pragma once

// The framework's message pump, driven by tests that run no dispatch loop of
// their own.

#include <juce_events/juce_events.h>

namespace juce
{
// The framework's own step of its dispatch loop (defined in its messaging code):
// handles one pending message; false when none was pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace TestSupport
{

// Delivers the messages already waiting. Bounded, so that a timer that keeps
// posting cannot hold the test here.
inline void deliverWaitingMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Delivers the messages that are waiting for about the given time.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

// Dispatches messages until the condition holds or the time is up; a loaded
// machine may take a while to deliver events from the X server.
template <typename Condition>
bool pumpUntil (Condition&& condition, int milliseconds = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
    }
    return true;
}

} // namespace TestSupport
