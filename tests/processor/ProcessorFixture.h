/*
 * Builds a DorrikProcessor, prepares it for a given rate, block size and channel count, and plays
 * timed MIDI through it as a host would. The constructor does all the preparation, so a test can
 * set parameters and call render at once. Successive render calls continue with the same
 * processor, so voices and other state carry over from one call to the next.
 */
#pragma once

// A prepared processor that renders blocks with given MIDI.

#include "processor/PluginProcessor.h"
#include "../support/BlockSchedule.h"

#include <memory>
#include <vector>

using TestEvent = TestSupport::TimedMessage;

class ProcessorFixture
{
public:
    // channels must be 1 or 2: any other count would select the stereo set while render sized its
    // buffers for that count.
    explicit ProcessorFixture (double sampleRate = 48000.0, int blockSize = 512, int channels = 2)
        : rate (sampleRate), block (blockSize), numChannels (channels)
    {
        processor = std::make_unique<DorrikProcessor>();
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        // The layout, rate and block size are settled before prepareToPlay, which has to see their
        // final values.
        processor->setBusesLayout (layout);
        processor->setPlayConfigDetails (0, channels, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    DorrikProcessor& operator*() { return *processor; }
    DorrikProcessor* operator->() { return processor.get(); }

    void setParam (const juce::String& id, float plain)
    {
        auto* p = processor->apvts.getParameter (id);
        // The host-facing setter takes 0..1, so the plain value is converted through the
        // parameter's own range first. The id must exist, as an unknown one yields a null pointer
        // here.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Renders `samples` samples in blocks; events are placed at their sample.
    // Returns the interleaved-by-channel output: out[ch][i]. Bypassed, the
    // blocks go through processBlockBypassed, as a host's bypass sends them.
    std::vector<std::vector<float>> render (int samples, const std::vector<TestEvent>& events = {}, bool bypassed = false)
    {
        std::vector<std::vector<float>> out ((size_t) numChannels, std::vector<float> ((size_t) samples));
        juce::AudioBuffer<float> buffer (numChannels, block);
        juce::MidiBuffer midi;
        for (int start = 0; start < samples; start += block)
        {
            // The last block may be shorter, never longer than the prepared size. With blocks of
            // 512, 1000 samples become 512 and 488, and an event at sample 600 lands in the second
            // block at offset 88. Event times count from the start of this call, not from the
            // processor's first sample.
            const int n = std::min (block, samples - start);
            // The final true keeps the memory already allocated when the last block shrinks.
            buffer.setSize (numChannels, n, false, false, true);
            midi.clear();
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.message, e.sample - start);
            if (bypassed)
                processor->processBlockBypassed (buffer, midi);
            else
                processor->processBlock (buffer, midi);
            for (int ch = 0; ch < numChannels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, out[(size_t) ch].begin() + start);
        }
        rendered += samples;
        return out;
    }

    // The cast selects the overload taking a 0..127 byte rather than the one taking a 0..1 float.
    // Velocity 0 counts as a note off by MIDI convention.
    static TestEvent on (int sample, int note, int velocity = 100) { return { sample, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; }
    static TestEvent off (int sample, int note) { return { sample, juce::MidiMessage::noteOff (1, note) }; }
    static TestEvent cc (int sample, int controller, int value) { return { sample, juce::MidiMessage::controllerEvent (1, controller, value) }; }

    double rate;
    int block;
    int numChannels;
    long rendered = 0;
    std::unique_ptr<DorrikProcessor> processor;
};
