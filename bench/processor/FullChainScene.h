#pragma once

// The full-chain scene: a prepared processor at 48 kHz in 512-sample blocks
// with a factory preset loaded, and a 12-note cluster (MIDI 48-59, velocity
// 100) struck at the start of every second.

#include "processor/PluginProcessor.h"

#include <memory>

struct FullChainScene
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;
    static constexpr int blocksPerSecond = (int) (rate / block);

    std::unique_ptr<DorrikProcessor> processor = std::make_unique<DorrikProcessor>();
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer strike, none;
    int blockIndex = 0;

    explicit FullChainScene (int preset)
    {
        processor->setPlayConfigDetails (0, 2, rate, block);
        processor->setCurrentProgram (preset);
        processor->prepareToPlay (rate, block);
        for (int k = 0; k < 12; ++k)
            strike.addEvent (juce::MidiMessage::noteOn (1, 48 + k, (juce::uint8) 100), 0);
    }

    // Renders the next block into buffer.
    void next()
    {
        processor->processBlock (buffer, blockIndex % blocksPerSecond == 0 ? strike : none);
        ++blockIndex;
    }
};
