#include "stress/EditorDriver.h"
#include "stress/StressHarness.h"

#include "support/AllocationCounter.h"
#include "stress/LockCounter.h"
#include "support/DesktopLock.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <map>

// The editor opened and closed 200 times while audio runs on its own thread,
// every other time closed in the middle of a stage bend, a held on-screen key
// or a knob drag, and resized through its limits now and then. Leaks are
// AddressSanitizer's to find in that build; here the heap in use must not
// keep growing from one editor to the next.

namespace
{
    enum class Held { bend, key, knob };

    // Every note of every channel the keyboard state could hold.
    int notesOn (const juce::MidiKeyboardState& state)
    {
        int n = 0;
        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                n += state.isNoteOn (channel, note) ? 1 : 0;
        return n;
    }

    // What a host sees of gestures: each begun one must end.
    class GestureBalance : public juce::AudioProcessorListener
    {
    public:
        explicit GestureBalance (DorrikProcessor& p) : processor (p) { processor.addListener (this); }
        ~GestureBalance() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++open[index]; ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { --open[index]; }

        // The parameters whose gestures were begun and not ended.
        juce::StringArray unbalanced() const
        {
            juce::StringArray ids;
            for (const auto& [index, count] : open)
                if (count != 0)
                    if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
                        ids.add (p->paramID + " " + juce::String (count));
            return ids;
        }

        long begun = 0;

    private:
        DorrikProcessor& processor;
        std::map<int, int> open;
    };

    size_t heapInUse()
    {
       #if defined(__GLIBC__)
        return mallinfo2().uordblks;
       #else
        return 0;
       #endif
    }

    // Sizes beyond both limits, the limits themselves and odd ones between.
    void resizeThroughLimits (DorrikEditor& editor)
    {
        const juce::Rectangle<int> sizes[] { { 100, 80 }, { 742, 560 }, { 741, 559 }, { 1590, 1200 }, { 1591, 1201 },
                                             { 5000, 4000 }, { 1200, 700 }, { 800, 1100 }, { 1060, 800 } };
        for (const auto& size : sizes)
        {
            editor.setBoundsConstrained (editor.getBounds().withSize (size.getWidth(), size.getHeight()));
            EXPECT_GE (editor.getWidth(), 742);
            EXPECT_LE (editor.getWidth(), 1590);
            EXPECT_GE (editor.getHeight(), 560);
            EXPECT_LE (editor.getHeight(), 1200);
            EXPECT_EQ (editor.panel.getBounds(), juce::Rectangle<int> (0, 0, 1060, 800));
            Stress::deliverWaitingMessages();
        }
    }
} // namespace

TEST (EditorLifetime, OpenedAndClosedTwoHundredTimesWhileAudioRuns)
{
    const TestSupport::DesktopLock desktop;
    DorrikProcessor processor;
    Stress::prepare (processor, 256);
    GestureBalance gestures (processor);
    Stress::AudioThread audio (processor, 256, 21, Stress::AudioThread::Midi::none);
    audio.pace (true);
    audio.start();

    juce::Random random (22);
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    size_t heapAfterWarmUp = 0;
    const int cycles = 200, warmUp = 100;
    int bends = 0, keys = 0, knobs = 0;

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto editor = Stress::openEditor (processor);
        ASSERT_NE (editor, nullptr);
        ASSERT_EQ (processor.getActiveEditor(), editor.get());

        // Let its timers run and the window paint once.
        editor->panel.timerCallback();
        editor->panel.stage.timerCallback();
        Stress::deliverWaitingMessages();
        if (cycle % 20 == 0)
        {
            resizeThroughLimits (*editor);
            Stress::pumpMessages (50);
        }

        if (cycle % 2 == 1)
        {
            switch ((Held) ((cycle / 2) % 3))
            {
                case Held::bend:
                    ASSERT_TRUE (Stress::startBend (*editor, random)) << "cycle " << cycle;
                    EXPECT_TRUE (processor.bend.active.load());
                    ++bends;
                    break;
                case Held::key:
                {
                    const int note = 48 + random.nextInt (25);
                    Stress::holdKey (*editor, note);
                    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, note)) << "note " << note;
                    ++keys;
                    break;
                }
                case Held::knob:
                {
                    const auto all = Stress::knobsOf (*editor);
                    Stress::dragKnob (*all[random.nextInt (all.size())], -30.0f, false);
                    ++knobs;
                    break;
                }
            }
            // The audio thread hears it before the editor goes.
            audio.waitForBlocks (2);
        }

        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        // Every window the editor opened (menus, tooltips, its own) went with it.
        EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "cycle " << cycle;
        EXPECT_FALSE (processor.bend.active.load()) << "cycle " << cycle;
        EXPECT_EQ (notesOn (processor.keyboardState), 0) << "cycle " << cycle;
        // Whatever the closed editor left queued must find nothing.
        Stress::deliverWaitingMessages();

        if (cycle == warmUp - 1)
            heapAfterWarmUp = heapInUse();
    }

    // Long enough for every voice the keys started to be let go and the engine to hear it.
    audio.waitForBlocks (8);
    audio.stop();
    const size_t heapAtEnd = heapInUse();

    EXPECT_EQ (bends + keys + knobs, cycles / 2);
    EXPECT_FALSE (processor.bend.active.load());
    EXPECT_EQ (notesOn (processor.keyboardState), 0);
    // A gate left open with no release on its way is a stuck note.
    for (const auto& voice : processor.engine.voices)
        EXPECT_FALSE (voice.gate && voice.releaseAt < 0.0) << "a voice still holds note " << voice.note;
    EXPECT_GT (gestures.begun, 0);
    EXPECT_TRUE (gestures.unbalanced().isEmpty()) << "gestures left open: " << gestures.unbalanced().joinIntoString (", ").toStdString();

    EXPECT_EQ (audio.badSamples.load(), 0) << "first bad sample " << audio.firstBad.load();
    if (AllocationCounter::available())
    {
        EXPECT_EQ (audio.allocations.load(), 0);
    }
    if (LockCounter::available())
    {
        EXPECT_EQ (audio.locks.load(), 0);
    }

    // A leaked editor holds its images and hundreds of components: far more
    // than the framework's caches still settling could add.
    if (AllocationCounter::available())
    {
        const auto growth = (long) heapAtEnd - (long) heapAfterWarmUp;
        EXPECT_LT (growth, 1L << 20) << "heap in use grew by " << growth << " bytes over " << cycles - warmUp << " editors";
        std::printf ("heap in use: %zu bytes after %d editors, %zu after %d (growth %ld)\n", heapAfterWarmUp, warmUp,
                     heapAtEnd, cycles, growth);
    }
}
