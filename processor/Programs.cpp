#include "processor/PluginProcessor.h"

// Placeholder until the factory presets land: one program, the defaults.

int DorrikProcessor::getNumPrograms() { return 1; }

const juce::String DorrikProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }

void DorrikProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;
    currentProgram = index;
    apvts.state.setProperty ("program", index, nullptr);
    apvts.state.setProperty ("patchName", juce::String(), nullptr);
    ++patchChanges;
}

juce::String DorrikProcessor::getPatchName() const
{
    return apvts.state.getProperty ("patchName").toString();
}

void DorrikProcessor::setPatchName (const juce::String& name)
{
    apvts.state.setProperty ("patchName", name, nullptr);
}

float DorrikProcessor::getMaterial (int body) const
{
    static const juce::Identifier ids[3] { "matA", "matB", "matC" };
    const int b = juce::jlimit (0, 2, body);
    return (float) apvts.state.getProperty (ids[b], b == 2 ? 1.0 : 3.0);
}

void DorrikProcessor::setMaterial (int body, float position)
{
    static const juce::Identifier ids[3] { "matA", "matB", "matC" };
    apvts.state.setProperty (ids[juce::jlimit (0, 2, body)], (double) position, nullptr);
}
