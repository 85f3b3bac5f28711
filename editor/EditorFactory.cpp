#include "processor/PluginProcessor.h"

juce::AudioProcessorEditor* DorrikProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
