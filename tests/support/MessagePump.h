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

// Delivers the messages already waiting. Bounded in count and time: while
// other threads keep posting (a host automating every parameter repaints the
// editor's knobs), the queue is never empty, and in a slow build (a
// sanitizer's) a thousand paints take minutes.
inline void deliverWaitingMessages()
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + 250.0;
    for (int i = 0; i < 10000 && juce::Time::getMillisecondCounterHiRes() < end && juce::dispatchNextMessageOnSystemQueue (true); ++i)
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
