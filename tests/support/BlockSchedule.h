#pragma once

// Renders a processor in blocks of the sizes a host might choose, with MIDI
// events at fixed absolute samples, so that renders cut differently compare.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{

struct TimedMessage
{
    int sample;   // position in the whole render
    juce::MidiMessage message;
};

// The blocks a host cuts a render into: the size of block number b, and the
// largest it asks for, which the processor is prepared for.
struct BlockSchedule
{
    std::string name;
    std::function<int (int b)> sizeOf;
    int largest;
};

inline BlockSchedule fixedBlocks (int size)
{
    return { std::to_string (size), [size] (int) { return size; }, size };
}

// Sizes drawn from 1..largest with a seed, enough to cover `length` samples.
inline BlockSchedule varyingBlocks (int seed, int largest, int length)
{
    auto sizes = std::make_shared<std::vector<int>>();
    juce::Random random (seed);
    for (int covered = 0; covered < length; covered += sizes->back())
        sizes->push_back (1 + random.nextInt (largest));
    return { "varying", [sizes] (int b) { return (*sizes)[(size_t) b]; }, largest };
}

// `length` stereo frames of `processor`, prepared for the schedule's largest
// block, interleaved left and right.
inline std::vector<float> renderInBlocks (juce::AudioProcessor& processor, int length, const BlockSchedule& blocks,
                                          const std::vector<TimedMessage>& events)
{
    std::vector<float> out ((size_t) length * 2);
    juce::AudioBuffer<float> buffer (2, blocks.largest);
    juce::MidiBuffer midi;
    for (int start = 0, b = 0; start < length; ++b)
    {
        const int n = std::min (blocks.sizeOf (b), length - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        midi.clear();
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);
        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            out[2 * (size_t) (start + i)] = buffer.getSample (0, i);
            out[2 * (size_t) (start + i) + 1] = buffer.getSample (1, i);
        }
        start += n;
    }
    return out;
}

} // namespace TestSupport
