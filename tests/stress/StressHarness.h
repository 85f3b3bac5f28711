#pragma once

// Threads that drive one processor the way a host does while the test's main
// thread, the message thread, does what the editor and the randomiser do.

#include "processor/PluginProcessor.h"
#include "support/MessagePump.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace Stress
{

// Seconds a stress run lasts: DORRIK_STRESS_SECONDS, else the given default.
double runSeconds (double fallback);

// Handles the messages waiting on the message thread (timers, async updates).
using TestSupport::deliverWaitingMessages;

// Dispatches messages on the calling (message) thread for the given milliseconds.
using TestSupport::pumpMessages;

// The audio thread: renders blocks until stopped, with random, dense MIDI or
// none (the on-screen keyboard's notes still come in), and keeps what it
// found. Allocations and locks are counted around processBlock only, where the
// counters are available.
class AudioThread
{
public:
    enum class Midi { none, dense };

    AudioThread (DorrikProcessor& processor, int blockSize, int seed, Midi midi = Midi::dense);
    ~AudioThread();

    void start();
    void stop();

    // Renders at the pace of a 48 kHz device instead of as fast as it can.
    void pace (bool realTime) { paced = realTime; }

    // Waits until at least n more blocks have been rendered (or the thread ended).
    void waitForBlocks (long n) const;

    std::atomic<long> blocks { 0 };
    std::atomic<long> allocations { 0 };
    std::atomic<long> locks { 0 };
    std::atomic<long> badSamples { 0 };
    std::atomic<float> firstBad { 0.0f };
    std::atomic<float> loudest { 0.0f };

private:
    void run();

    DorrikProcessor& processor;
    const int blockSize;
    const int seed;
    const Midi midiKind;
    std::atomic<bool> paced { false };
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// The host thread: automates every parameter until stopped and, when asked,
// also changes programs and saves and restores the state there.
class HostThread
{
public:
    struct Options
    {
        bool programChanges = false;
        bool stateSaves = false;
        // When given, a restore after a program change waits for this thread's
        // blocks to run in between, as they do in a host whose audio is running.
        const AudioThread* audio = nullptr;
    };

    HostThread (DorrikProcessor& processor, int seed, Options options);
    ~HostThread();

    void start();
    void stop();

    // The message thread's side of the pacing: it calls turnEnded() after each
    // turn of its loop (messages delivered, one step taken) and says when it is
    // away from its messages for a while (an audition in the lab).
    void turnEnded() { ++turns; }
    void awayFromMessages (bool away) { messageThreadAway = away; }

    std::atomic<long> rounds { 0 };
    std::atomic<long> programChanges { 0 };
    std::atomic<long> stateSaves { 0 };

private:
    void run();
    void waitForMessageThread();

    std::atomic<long> turns { 0 };
    std::atomic<bool> messageThreadAway { false };

    DorrikProcessor& processor;
    const int seed;
    const Options options;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

// Prepares a processor for stereo blocks of blockSize at 48 kHz.
void prepare (DorrikProcessor& processor, int blockSize);

} // namespace Stress
