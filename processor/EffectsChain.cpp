#include "processor/PluginProcessor.h"

// Placeholder until the effects chain lands.

void DorrikProcessor::prepareEffects() {}

void DorrikProcessor::clearEffects() {}

void DorrikProcessor::finishBlock (juce::AudioBuffer<float>& buffer, float*, float*, int)
{
    juce::ignoreUnused (buffer);
}
