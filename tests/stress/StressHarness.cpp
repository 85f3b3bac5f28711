#include "StressHarness.h"

#include "support/AllocationCounter.h"
#include "stress/LockCounter.h"

#include <chrono>
#include <cmath>

namespace Stress
{

double runSeconds (double fallback)
{
    if (const char* text = std::getenv ("DORRIK_STRESS_SECONDS"))
        if (const double s = std::atof (text); s > 0.0)
            return s;
    return fallback;
}

void prepare (DorrikProcessor& processor, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setPlayConfigDetails (0, 2, 48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
}

//==============================================================================
AudioThread::AudioThread (DorrikProcessor& p, int size, int s, Midi m)
    : processor (p), blockSize (size), seed (s), midiKind (m)
{
}

AudioThread::~AudioThread() { stop(); }

void AudioThread::start()
{
    stopping = false;
    thread = std::thread ([this] { run(); });
}

void AudioThread::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void AudioThread::waitForBlocks (long n) const
{
    const long target = blocks.load() + n;
    while (blocks.load() < target && ! stopping.load())
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

void AudioThread::run()
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    // The keyboard state's lock is the one the audio thread may take: learn
    // it from a merge of the (empty) on-screen keyboard, made here.
    {
        juce::MidiBuffer scratch;
        LockCounter::learn();
        processor.keyboardState.processNextMidiBuffer (scratch, 0, blockSize, true);
        LockCounter::stop();
    }

    const auto started = std::chrono::steady_clock::now();
    while (! stopping.load())
    {
        midi.clear();
        const int events = midiKind == Midi::dense ? 4 + random.nextInt (16) : 0;
        for (int e = 0; e < events; ++e)
        {
            const int at = random.nextInt (blockSize);
            const int channel = 1 + random.nextInt (16);
            const int note = 24 + random.nextInt (84);
            switch (random.nextInt (12))
            {
                case 0: case 1: case 2: case 3:
                    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))), at);
                    break;
                case 4: case 5: case 6:
                    midi.addEvent (juce::MidiMessage::noteOff (channel, note), at);
                    break;
                case 7: case 8:
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.nextInt (128)), at);
                    break;
                case 9:
                    midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0), at);
                    break;
                case 10:
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), at);
                    break;
                default:
                    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), at);
                    break;
            }
        }

        AllocationCounter::start();
        LockCounter::start();
        processor.processBlock (buffer, midi);
        locks += LockCounter::stop();
        allocations += AllocationCounter::stop();

        float peak = loudest.load();
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* samples = buffer.getReadPointer (ch);
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = samples[i];
                if (! std::isfinite (s) || s < -1.0f || s > 1.0f)
                {
                    if (badSamples++ == 0)
                        firstBad = s;
                }
                else
                {
                    peak = std::max (peak, std::abs (s));
                }
            }
        }
        loudest = peak;
        ++blocks;

        if (paced.load())
            std::this_thread::sleep_until (started + std::chrono::microseconds ((long long) (blocks.load() * blockSize * 1.0e6 / 48000.0)));
        // Leave the other threads some room on a machine with few cores.
        else if (blocks.load() % 8 == 0)
            std::this_thread::yield();
    }
}

//==============================================================================
HostThread::HostThread (DorrikProcessor& p, int s, Options o)
    : processor (p), seed (s), options (o)
{
}

HostThread::~HostThread() { stop(); }

void HostThread::start()
{
    stopping = false;
    thread = std::thread ([this] { run(); });
}

void HostThread::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void HostThread::run()
{
    juce::Random random (seed);
    juce::MemoryBlock state;
    bool programSinceRestore = false;
    const auto& parameters = processor.getParameters();

    while (! stopping.load())
    {
        // Every parameter, each to a random value, ends of the range included.
        for (auto* parameter : parameters)
        {
            const int pick = random.nextInt (6);
            const float value = pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat();
            parameter->setValueNotifyingHost (value);
        }

        if (options.programChanges && random.nextInt (4) == 0)
        {
            processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
            ++programChanges;
            programSinceRestore = true;
        }

        if (options.stateSaves && random.nextInt (8) == 0)
        {
            if (state.getSize() > 0 && random.nextBool())
            {
                // Two, so that one began after the program was in place.
                if (programSinceRestore && options.audio != nullptr)
                    options.audio->waitForBlocks (2);
                programSinceRestore = false;
                processor.setStateInformation (state.getData(), (int) state.getSize());
            }
            else
            {
                processor.getStateInformation (state);
            }
            ++stateSaves;
        }

        ++rounds;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        waitForMessageThread();
    }
}

// Each round's changes post messages to the message thread (the editor's
// attachments, the program's announcement). A host sends automation a block at
// a time; sent faster than the message thread takes it in, as in a slow
// sanitizer build, the message thread would do nothing else: the framework's
// queue handler goes on until the queue is empty, and a round posted while it
// paints keeps it going. So a round waits for the message thread's next turn;
// while that thread is away auditioning, a round a second goes on.
void HostThread::waitForMessageThread()
{
    const long seen = turns.load();
    const auto away = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    while (turns.load() == seen && ! stopping.load())
    {
        if (messageThreadAway.load() && std::chrono::steady_clock::now() >= away)
            return;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

} // namespace Stress
