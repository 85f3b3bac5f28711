#include "support/AllocationCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Eight events at random places: notes on and off, the pedal, all notes
    // off and all sound off.
    void denseMidi (juce::MidiBuffer& midi, juce::Random& random)
    {
        midi.clear();
        for (int e = 0; e < 8; ++e)
        {
            const int at = random.nextInt (256);
            const int note = 36 + random.nextInt (48);
            switch (random.nextInt (6))
            {
                case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (1 + random.nextInt (16), note, (juce::uint8) random.nextInt (128)), at); break;
                case 2: case 3: midi.addEvent (juce::MidiMessage::noteOff (1, note), at); break;
                case 4: midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, random.nextInt (128)), at); break;
                default: midi.addEvent (juce::MidiMessage::controllerEvent (1, random.nextBool() ? 120 : 123, 0), at); break;
            }
        }
    }
} // namespace

// processBlock must not touch the heap: dense MIDI, the pedal, every strike
// type and all three requests, after prepareToPlay.
TEST (RealtimeSafety, ProcessBlockAllocatesNothing)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    for (int channels : { 2, 1 })
    {
        ProcessorFixture f (48000.0, 256, channels);
        juce::AudioBuffer<float> buffer (channels, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        juce::Random random (7);

        long allocations = 0;
        for (int block = 0; block < 400; ++block)
        {
            f.setParam ("hammer", (float) ((block / 25) % 4));
            f.setParam ("strikeTarget", (float) ((block / 7) % 3));
            f.setParam ("filterType", (float) ((block / 40) % 6));
            f.setParam ("cContact", (float) ((block / 50) % 4));
            f.setParam ("transpose", (float) ((block / 60) % 3 - 1));

            denseMidi (midi, random);
            if (block % 9 == 0) ++f->strikeRequests;
            if (block % 31 == 0) ++f->patchChanges;
            if (block % 47 == 0) ++f->panicRequests;
            f->bend.active = (block % 20) < 10;
            f->bend.point = block % 128;
            f->bend.amount = 1.5f;

            AllocationCounter::start();
            f->processBlock (buffer, midi);
            allocations += AllocationCounter::stop();
        }
        EXPECT_EQ (allocations, 0) << channels << " channel(s)";
    }
}

// Bypassed blocks, which still let notes go, touch the heap no more than
// playing ones; the host switches the bypass on and off between them.
TEST (RealtimeSafety, BypassedBlocksAllocateNothing)
{
    if (! AllocationCounter::available())
        GTEST_SKIP() << "allocation counting is not available in this build";

    ProcessorFixture f (48000.0, 256, 2);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (11);

    long allocations = 0;
    for (int block = 0; block < 400; ++block)
    {
        denseMidi (midi, random);
        if (block % 47 == 0) ++f->panicRequests;
        const bool bypassed = (block / 10) % 2 == 1;

        AllocationCounter::start();
        if (bypassed)
            f->processBlockBypassed (buffer, midi);
        else
            f->processBlock (buffer, midi);
        allocations += AllocationCounter::stop();
    }
    EXPECT_EQ (allocations, 0);
}

// A program chosen on a host thread leaves its values with the VST3 wrapper
// until the next block; when a restore follows, the first block after it tells
// the host every restored value once, without touching the heap, bypassed or
// not. After a program chosen on the message thread nothing is held, and no
// block announces anything; nor after a block run between the program and the
// restore, which has handed the program's values on.
TEST (RealtimeSafety, ARestoreAfterAHostThreadsProgramIsAnnouncedOnce)
{
    struct Heard : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> changes;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (changes.size() < changes.capacity())
                changes.emplace_back (index, value);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    struct Case { const char* name; bool programOnHostThread; bool bypassed; bool blockBetween; int expected; };
    const Case cases[] {
        { "host thread, processing", true, false, false, Dorrik::numParameters },
        { "host thread, bypassed", true, true, false, Dorrik::numParameters },
        { "message thread: nothing held", false, false, false, 0 },
        { "host thread, a block between", true, false, true, 0 },
        { "host thread, a bypassed block between", true, true, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorFixture f (48000.0, 256, 2);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto block = [&]
        {
            buffer.clear();
            if (c.bypassed)
                f->processBlockBypassed (buffer, midi);
            else
                f->processBlock (buffer, midi);
        };

        f->setCurrentProgram (5);
        juce::MemoryBlock saved;
        f->getStateInformation (saved);
        block();

        if (c.programOnHostThread)
            std::thread ([&] { f->setCurrentProgram (2); }).join();
        else
            f->setCurrentProgram (2);
        if (c.blockBetween)
            block();

        Heard heard;
        heard.changes.reserve (1000);
        f->addListener (&heard);
        f->setStateInformation (saved.getData(), (int) saved.getSize());
        heard.changes.clear();

        const bool counting = AllocationCounter::available();
        if (counting)
            AllocationCounter::start();
        block();
        const long allocations = counting ? AllocationCounter::stop() : 0;
        const auto announced = heard.changes;
        heard.changes.clear();
        block();
        f->removeListener (&heard);

        EXPECT_EQ (allocations, 0);
        const auto& params = f->getParameters();
        ASSERT_EQ ((int) announced.size(), c.expected);
        for (const auto& [index, value] : announced)
            EXPECT_EQ (value, params[index]->getValue()) << params[index]->getName (100);
        EXPECT_TRUE (heard.changes.empty()) << "announced again in the second block";
    }
}

TEST (RealtimeSafety, CounterNoticesAnAllocation)
{
    if (! AllocationCounter::available())
        GTEST_SKIP();
    // Through a volatile pointer so that the compiler cannot elide the pair.
    static std::vector<int>* volatile sink = nullptr;
    AllocationCounter::start();
    sink = new std::vector<int> (100);
    const long n = AllocationCounter::stop();
    delete sink;
    EXPECT_GE (n, 2);
}
