#include "processor/PluginProcessor.h"

// Placeholder host state: the parameter tree as binary XML.

void DorrikProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void DorrikProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

DorrikProcessor& DorrikProcessor::getLab()
{
    if (lab == nullptr)
    {
        lab = std::make_unique<DorrikProcessor>();
        lab->setPlayConfigDetails (0, 2, 48000.0, 512);
        lab->prepareToPlay (48000.0, 512);
    }
    return *lab;
}
