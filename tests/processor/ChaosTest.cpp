/*
 * Runs ten pairings of sample rate and channel count, and in each one feeds a fresh processor a
 * long series of random blocks. A round first moves parameters and fills the MIDI buffer, may then
 * post a request, change program or save or restore state, sets the bend fields, and finally calls
 * processBlock with allocations counted around that call alone. The samples and the published
 * meter values are checked afterwards. One seeded generator per pairing supplies the random
 * choices, so adding or reordering a single draw changes everything that follows it.
 */
#include "support/AllocationCounter.h"
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Drives processors the way hosts and users do at their worst: every
// parameter automated every block, dense MIDI on any channel, requests,
// program changes and state restores between blocks, odd block sizes (some
// beyond the prepared size), several rates and both layouts. Deterministic;
// DORRIK_SOAK_BLOCKS=<n> runs n blocks per configuration instead.

namespace
{
    int blocksPerConfiguration()
    {
        // Text that is not a number reads as 0 and is raised to 1, so a mistyped value gives one
        // block per configuration, not the default 3000.
        if (const char* soak = std::getenv ("DORRIK_SOAK_BLOCKS"))
            return std::max (1, std::atoi (soak));
        return 3000;
    }

    float randomPlain (juce::RangedAudioParameter& p, juce::Random& random)
    {
        const auto& range = p.getNormalisableRange();
        // Draws 0 and 1 pick the exact ends of the range and 2 to 4 a point inside it, so two
        // moves in five land on a limit.
        switch (random.nextInt (5))
        {
            case 0: return range.start;
            case 1: return range.end;
            default: return range.convertFrom0to1 (random.nextFloat());
        }
    }

    void automateEverything (DorrikProcessor& p, juce::Random& random)
    {
        for (auto* param : p.getParameters())
        {
            // The cast is unchecked: it relies on the processor registering nothing but ranged
            // parameters.
            auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
            // keep some blocks steady so notes can ring
            if (random.nextInt (4) != 0)
                continue;
            // randomPlain answers in plain units while the host call takes a 0 to 1 value, hence
            // the conversion.
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (randomPlain (*ranged, random)));
        }
    }

    void fillMidi (juce::MidiBuffer& midi, int n, juce::Random& random)
    {
        midi.clear();
        // With n at 0 the lower bounds below still give nextInt a positive argument, and events
        // land at position 0 of an empty block.
        const int events = random.nextInt (12);
        for (int e = 0; e < events; ++e)
        {
            // positions at and beyond the block's edges as well as inside
            const int at = random.nextInt (4) == 0 ? (random.nextBool() ? 0 : juce::jmax (0, n - 1)) : random.nextInt (juce::jmax (1, n));
            const int channel = 1 + random.nextInt (16);
            // Favouring one key makes repeated strikes and releases of the same note far more
            // likely than 128 even choices would.
            const int note = random.nextInt (4) == 0 ? 60 : random.nextInt (128);
            switch (random.nextInt (10))
            {
                case 0: case 1: case 2: midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (127))), at); break;
                // In MIDI a note-on with velocity 0 means note-off, so this is a second way to
                // release a key.
                case 3: midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 0), at); break;
                case 4: case 5: midi.addEvent (juce::MidiMessage::noteOff (channel, note), at); break;
                // Controller 64 is the sustain pedal; 120 and 123 below are all sound off and all
                // notes off.
                case 6: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, random.nextInt (128)), at); break;
                case 7: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), at); break;
                case 8: midi.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), at); break;
                default: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), at); break;
            }
        }
    }
} // namespace

TEST (Chaos, OutputStaysFiniteBoundedAndAllocationFree)
{
    const double rates[] { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blockSizes[] { 0, 1, 2, 17, 512, 4096, 8192 };
    const int prepared = 512;
    const int blocks = blocksPerConfiguration();

    int configuration = 0;
    for (double rate : rates)
    {
        for (int channels : { 2, 1 })
        {
            // Seeds run from 1000 to 1009, so a failure repeats with the same block number.
            juce::Random random (1000 + configuration++);
            ProcessorFixture f (rate, prepared, channels);
            // Allocated once at the largest block size, so that the setSize calls in the loop only
            // shrink or regrow within this memory.
            juce::AudioBuffer<float> buffer (channels, 8192);
            juce::MidiBuffer midi;
            midi.ensureSize (8192);
            juce::MemoryBlock state;
            long allocations = 0;
            int audibleBlocks = 0;

            for (int block = 0; block < blocks; ++block)
            {
                const int n = blockSizes[random.nextInt (7)];
                automateEverything (*f, random);
                fillMidi (midi, n, random);

                // Seven of the forty draws do something, so most blocks pass without a request and
                // notes get time to sound.
                switch (random.nextInt (40))
                {
                    case 0: ++f->panicRequests; break;
                    case 1: ++f->patchChanges; break;
                    case 2: case 3: ++f->strikeRequests; break;
                    // Yields -1 to 20, which includes an index below the first program.
                    case 4: f->setCurrentProgram (random.nextInt (22) - 1); break;
                    case 5: f->getStateInformation (state); break;
                    // Nothing is restored until an earlier round has saved a state. The restored
                    // one may be many blocks old.
                    case 6: if (state.getSize() > 0) f->setStateInformation (state.getData(), (int) state.getSize()); break;
                    default: break;
                }
                f->bend.active = random.nextInt (3) == 0;
                f->bend.body = random.nextInt (3);
                f->bend.point = random.nextInt (128);
                // Spans -2.6 to 2.6.
                f->bend.amount = (random.nextFloat() * 2.0f - 1.0f) * 2.6f;

                buffer.setSize (channels, n, false, false, true);
                // Counting starts after the MIDI, program and state work above, which may allocate
                // freely.
                AllocationCounter::start();
                f->processBlock (buffer, midi);
                allocations += AllocationCounter::stop();

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                    {
                        const float s = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (s) && s >= -1.0f && s <= 1.0f)
                            << "rate " << rate << " channels " << channels << " block " << block << " sample " << i << " = " << s;
                    }
                audibleBlocks += n > 0 && buffer.getMagnitude (0, 0, n) > 1.0e-4f ? 1 : 0;
                ASSERT_TRUE (std::isfinite (f->outputPeak.load())) << "block " << block;
                ASSERT_TRUE (std::isfinite (f->limiterGain.load())) << "block " << block;
            }
            EXPECT_EQ (allocations, 0) << "rate " << rate << " channels " << channels;
            // With 3000 blocks more than 300 must be audible. Without this a processor that fell
            // silent would pass the other checks.
            EXPECT_GT (audibleBlocks, blocks / 10) << "the run should mostly make sound";
        }
    }
}
