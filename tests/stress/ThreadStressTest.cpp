#include "stress/StressHarness.h"

#include "stress/EditorDriver.h"

#include "support/AllocationCounter.h"
#include "randomise/Randomise.h"
#include "stress/LockCounter.h"
#include "support/DesktopLock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One processor shared at once by an audio thread (dense MIDI), a host thread
// (every parameter automated, program changes, state saves) and the message
// thread (what the editor and the randomiser do). Run under ThreadSanitizer in
// CI, where any report fails the run; here the output, the allocations and the
// locks of the audio thread are checked.

namespace
{
    // The message thread's part: what the editor and its user do, one step at a time.
    struct MessageThread
    {
        MessageThread (DorrikProcessor& p, DorrikEditor* e) : processor (p), editor (e) {}

        DorrikProcessor& processor;
        DorrikEditor* editor = nullptr;
        juce::Random random { 13 };
        ViewSnapshot view;
        bool bending = false;
        int heldKey = -1;
        long bends = 0, knobMoves = 0, keys = 0;

        void step (int n);
        void finish();
    };

    void MessageThread::step (int n)
    {
        // In turn, so that a slow build still gets to every kind of work.
        switch (n % 14)
        {
            case 0:
            {
                // A whole sound put on the processor, as the random menu and undo do.
                auto sound = Dorrik::Randomise::current (processor);
                for (auto& [id, value] : sound.params)
                    if (random.nextInt (3) == 0)
                        if (auto* p = processor.apvts.getParameter (id))
                            value = p->convertFrom0to1 (random.nextFloat());
                sound.matA = random.nextFloat() * 5.0f;
                sound.name = "Stress " + juce::String (n);
                ++processor.panicRequests;
                Dorrik::Randomise::apply (processor, sound);
                break;
            }
            case 1:
                processor.setMaterial (random.nextInt (3), random.nextFloat() * 5.0f);
                break;
            case 2:
            {
                // A host-side edit made on the message thread: one complete gesture.
                auto& parameters = processor.getParameters();
                auto* p = parameters[random.nextInt (parameters.size())];
                p->beginChangeGesture();
                p->setValueNotifyingHost (random.nextFloat());
                p->endChangeGesture();
                break;
            }
            case 3: case 4:
                // A stage drag: pressed on a curve, moved about, let go.
                if (editor == nullptr)
                    break;
                if (! bending)
                {
                    bending = Stress::startBend (*editor, random);
                    bends += bending ? 1 : 0;
                }
                else if (random.nextInt (4) == 0)
                {
                    Stress::endBend (*editor);
                    bending = false;
                }
                else
                {
                    Stress::moveBend (*editor, random);
                }
                break;
            case 5:
                // A widget moved: a knob dragged and let go.
                if (editor != nullptr)
                {
                    const auto knobs = Stress::knobsOf (*editor);
                    Stress::dragKnob (*knobs[random.nextInt (knobs.size())], (random.nextFloat() - 0.5f) * 120.0f, true);
                    ++knobMoves;
                }
                break;
            case 6:
                // An on-screen key pressed, or the one held let go.
                if (editor != nullptr)
                {
                    if (heldKey >= 0)
                    {
                        Stress::releaseKey (*editor, heldKey);
                        heldKey = -1;
                    }
                    else
                    {
                        heldKey = 48 + random.nextInt (25);
                        Stress::holdKey (*editor, heldKey);
                        ++keys;
                    }
                }
                break;
            case 7:
                ++processor.strikeRequests;
                break;
            case 8:
                if (random.nextInt (4) == 0)
                    ++processor.panicRequests;
                break;
            case 9:
                if (editor != nullptr && random.nextInt (8) == 0)
                    editor->setBoundsConstrained (editor->getBounds().withSize (600 + random.nextInt (1100), 400 + random.nextInt (900)));
                break;
            default:
            {
                // What the panel's and the stage's timers read, read once more.
                auto text = processor.getPatchName();
                float sum = processor.getMaterial (0) + processor.getMaterial (1) + processor.getMaterial (2);
                sum += processor.outputPeak.load() + processor.limiterGain.load() + (float) processor.getCurrentProgram();
                if (editor == nullptr)
                    processor.snapshots.read (view);
                for (auto* p : processor.getParameters())
                    sum += p->getValue();
                juce::ignoreUnused (text, sum);
                break;
            }
        }
    }

    void MessageThread::finish()
    {
        if (editor == nullptr)
            return;
        if (bending)
            Stress::endBend (*editor);
        if (heldKey >= 0)
            Stress::releaseKey (*editor, heldKey);
        bending = false;
        heldKey = -1;
    }

    // What the randomiser does in the lab: a whole sound auditioned offline.
    void labAudition (DorrikProcessor& processor)
    {
        const auto sound = Dorrik::Randomise::current (processor);
        const auto measure = Dorrik::Randomise::audition (processor.getLab(), sound.params, false);
        EXPECT_TRUE (std::isfinite (measure.loudDb) && std::isfinite (measure.peakDb));
    }
} // namespace

namespace
{
    struct Run
    {
        // Where program changes and state saves and restores are made.
        bool hostThreadOwnsProgramsAndState = false;
        bool withEditor = true;
    };

    void runStress (const Run& run)
    {
        const double seconds = Stress::runSeconds (3.0);

        DorrikProcessor processor;
        Stress::prepare (processor, 256);

        Stress::AudioThread audio (processor, 256, 11);
        Stress::HostThread host (processor, 12, { run.hostThreadOwnsProgramsAndState, run.hostThreadOwnsProgramsAndState, &audio });
        audio.start();
        host.start();

        std::unique_ptr<DorrikEditor> editor;
        if (run.withEditor)
        {
            editor = Stress::openEditor (processor);
            EXPECT_NE (editor, nullptr);
        }
        MessageThread message { processor, editor.get() };
        auto& random = message.random;
        juce::MemoryBlock state;
        long steps = 0, auditions = 0, programChanges = 0;
        auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        double nextAudition = 0.0;
        // Past its time, the run goes on (within bounds) until every kind of
        // work has come up at least once: a slow build (a sanitizer's) makes
        // few steps, some of them seconds long.
        const auto hardEnd = juce::Time::getMillisecondCounterHiRes() + 60.0 * seconds * 1000.0;
        auto covered = [&]
        {
            return programChanges + host.programChanges.load() > 0 && (editor == nullptr || (message.bends > 0 && message.knobMoves > 0 && message.keys > 0));
        };
        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now >= hardEnd || (now >= end && covered()))
                break;

            Stress::deliverWaitingMessages();
            message.step ((int) steps);

            if (! run.hostThreadOwnsProgramsAndState && steps % 8 == 0)
            {
                // The standalone program and the preset box do these here.
                switch ((steps / 8) % 3)
                {
                    case 0: processor.setCurrentProgram (random.nextInt (processor.getNumPrograms())); ++programChanges; break;
                    case 1: processor.getStateInformation (state); break;
                    default: if (state.getSize() > 0) processor.setStateInformation (state.getData(), (int) state.getSize()); break;
                }
            }

            // An audition renders 12 s of audio in the lab. The run's time
            // counts from the end of the first; later ones leave the message
            // thread's other work most of its time.
            if (const auto now = juce::Time::getMillisecondCounterHiRes(); now >= nextAudition)
            {
                host.awayFromMessages (true);
                labAudition (processor);
                host.awayFromMessages (false);
                ++auditions;
                const auto done = juce::Time::getMillisecondCounterHiRes();
                nextAudition = done + 2000.0 + 4.0 * (done - now);
                if (auditions == 1)
                    end = done + seconds * 1000.0;
            }
            ++steps;
            host.turnEnded();
            juce::Thread::sleep (random.nextInt (2));
        }

        message.finish();
        Stress::deliverWaitingMessages();
        editor.reset();
        host.stop();
        audio.stop();
        Stress::deliverWaitingMessages();
        EXPECT_FALSE (processor.bend.active.load());

        programChanges += host.programChanges.load();
        EXPECT_GT (audio.blocks.load(), 0);
        EXPECT_GT (host.rounds.load(), 0);
        EXPECT_GT (programChanges, 0);
        EXPECT_GT (auditions, 0);
        EXPECT_EQ (audio.badSamples.load(), 0) << "first bad sample " << audio.firstBad.load();
        EXPECT_GT (audio.loudest.load(), 1.0e-3f) << "the run should make sound";
        if (AllocationCounter::available())
        {
            EXPECT_EQ (audio.allocations.load(), 0) << "over " << audio.blocks.load() << " blocks";
        }
        if (LockCounter::available())
        {
            EXPECT_EQ (audio.locks.load(), 0) << "over " << audio.blocks.load() << " blocks";
        }

        if (run.withEditor)
        {
            EXPECT_GT (message.bends, 0);
            EXPECT_GT (message.knobMoves, 0);
            EXPECT_GT (message.keys, 0);
        }

        std::printf ("blocks %ld, host rounds %ld, program changes %ld, message steps %ld, auditions %ld, "
                     "bends %ld, knob moves %ld, keys %ld\n",
                     audio.blocks.load(), host.rounds.load(), programChanges, steps, auditions,
                     message.bends, message.knobMoves, message.keys);
    }
} // namespace

// The host automates every parameter from its own thread; programs change and
// the state is saved and restored on the message thread, as in the standalone
// program and from the preset box.
TEST (ThreadStress, AudioHostAndMessageThreadsShareOneProcessor)
{
    const TestSupport::DesktopLock desktop;
    runStress ({ false, true });
}

// Program changes and state saves and restores from the host's thread while the
// message thread reads and writes the sound's name and materials and the
// framework's timer writes the parameter tree.
TEST (ThreadStress, ProgramsAndStateFromAHostThread)
{
    const TestSupport::DesktopLock desktop;
    runStress ({ true, true });
}

// The lock counter itself: a lock it was not taught is counted, the learnt one is not.
TEST (ThreadStress, LockCounterTellsTheLearntLockFromOthers)
{
    if (! LockCounter::available())
        GTEST_SKIP() << "lock counting is not available in this build";

    juce::CriticalSection learnt, other;
    LockCounter::learn();
    { const juce::ScopedLock l (learnt); }
    LockCounter::stop();

    LockCounter::start();
    { const juce::ScopedLock l (learnt); }
    EXPECT_EQ (LockCounter::stop(), 0);

    LockCounter::start();
    { const juce::ScopedLock l (other); }
    { std::mutex m; std::lock_guard<std::mutex> g (m); }
    EXPECT_EQ (LockCounter::stop(), 2);
}

namespace
{
    struct Counts
    {
        long locks = 0, allocations = 0;
    };

    // On an audio thread of its own: runs `before`, then counts the locks (but
    // the processor's keyboard state's) and the allocations of `blocks` calls
    // of `block`.
    template <typename Before, typename Block>
    Counts countOnAudioThread (DorrikProcessor& processor, int blocks, Before&& before, Block&& block)
    {
        Counts counts;
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            LockCounter::learn();
            processor.keyboardState.processNextMidiBuffer (midi, 0, 256, true);
            LockCounter::stop();

            before (buffer, midi);
            for (int i = 0; i < blocks; ++i)
            {
                AllocationCounter::start();
                LockCounter::start();
                block (i, buffer, midi);
                counts.locks += LockCounter::stop();
                counts.allocations += AllocationCounter::stop();
            }
        });
        audio.join();
        Stress::deliverWaitingMessages();
        return counts;
    }
} // namespace

// The block after a state restore, on the audio thread, with the parameter
// listeners an open editor brings (an attachment per control): it takes no
// lock but the keyboard state's and allocates nothing.
TEST (ThreadStress, FirstBlockAfterARestoreTakesNoLockAndAllocatesNothing)
{
    if (! LockCounter::available() && ! AllocationCounter::available())
        GTEST_SKIP() << "neither counter is available in this build";

    DorrikProcessor processor;
    Stress::prepare (processor, 256);

    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            attachments.push_back (std::make_unique<juce::ParameterAttachment> (*ranged, [] (float) {}));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    auto nothing = [] (juce::AudioBuffer<float>&, juce::MidiBuffer&) {};
    auto block = [&] (int, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) { processor.processBlock (buffer, midi); };
    const auto counts = countOnAudioThread (processor, 4, nothing, block);

    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.allocations, 0);
}

// Bypassed blocks on the audio thread still let notes go (note-offs, the pedal,
// all notes off, all sound off) and take no lock but the keyboard state's and
// allocate nothing doing it.
TEST (ThreadStress, BypassedBlocksLetNotesGoWithoutALockOrAllocation)
{
    if (! LockCounter::available() && ! AllocationCounter::available())
        GTEST_SKIP() << "neither counter is available in this build";

    DorrikProcessor processor;
    Stress::prepare (processor, 256);

    const juce::MidiMessage letGo[] { juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOff (1, 50),
                                      juce::MidiMessage::controllerEvent (1, 64, 0), juce::MidiMessage::noteOff (1, 52),
                                      juce::MidiMessage::controllerEvent (1, 123, 0), juce::MidiMessage::controllerEvent (1, 120, 0) };
    auto play = [&] (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        for (int note = 48; note < 60; ++note)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), note);
        processor.processBlock (buffer, midi);
    };
    auto bypassed = [&] (int i, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        midi.clear();
        midi.addEvent (letGo[i], 17);
        midi.addEvent (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 90), 40);
        processor.processBlockBypassed (buffer, midi);
    };
    const auto counts = countOnAudioThread (processor, (int) std::size (letGo), play, bypassed);

    EXPECT_EQ (counts.locks, 0);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_FALSE (processor.sustainDown);
    for (const auto& voice : processor.engine.voices)
        EXPECT_FALSE (voice.active && voice.gate) << "a voice still held";
}
