#include "processor/PluginProcessor.h"
#include "processor/Presets.h"

namespace
{
    // Program and material writes are plain host-notified changes without a gesture;
    // a missing ID is skipped, an out-of-range value is limited by the normalisation.
    void setPlain (juce::AudioProcessorValueTreeState& apvts, const juce::String& id, float plain)
    {
        if (auto* param = apvts.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    void setMaterialParams (juce::AudioProcessorValueTreeState& apvts, const juce::String& prefix, float position)
    {
        const auto values = Dorrik::materialValues (position);
        for (int j = 0; j < Dorrik::materialParams.size(); ++j)
            setPlain (apvts, prefix + Dorrik::materialParams[j], values[(size_t) j]);
    }
} // namespace

int DorrikProcessor::getNumPrograms() { return (int) Dorrik::presets().size(); }

// Within our programs, also after a state from a version with more: the VST3
// wrapper would otherwise load its last program over the restored sound.
int DorrikProcessor::getCurrentProgram()
{
    return juce::jlimit (0, getNumPrograms() - 1, currentProgram.load());
}

const juce::String DorrikProcessor::getProgramName (int index) { return Dorrik::presetName (index); }

void DorrikProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram = index;
    const auto& preset = Dorrik::presets()[(size_t) index];

    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! Dorrik::isPlayerParameter (ranged->getParameterID()))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

    const Dorrik::PresetBody* bodies[3] { &preset.a, &preset.b, &preset.c };
    for (int b = 0; b < 3; ++b)
    {
        const juce::String prefix (Dorrik::bodyPrefixes[b]);
        const auto& body = *bodies[b];
        setMaterialParams (apvts, prefix, body.material);
        setPlain (apvts, prefix + "topology", (float) body.topology);
        setPlain (apvts, prefix + "octave", (float) body.octave);
        setPlain (apvts, prefix + "size", body.size);
        setPlain (apvts, prefix + "x", body.x);
        setPlain (apvts, prefix + "y", body.y);
    }

    for (const auto& [id, value] : preset.overrides)
        setPlain (apvts, id, value);

    setPlain (apvts, "trim", Dorrik::presetTrims[index]);

    {
        const juce::ScopedLock lock (statePropertiesLock);
        for (int b = 0; b < 3; ++b)
            stateProperties.set (Dorrik::materialKeys[b], (double) bodies[b]->material);
        stateProperties.set ("program", index);
        stateProperties.set ("patchName", juce::String());
    }

    // Once every value has been notified: a block from here on hands them to the host.
    noteProgramChange();

    // Last, so that the audio thread stills the bodies only once the whole sound is in place.
    ++patchChanges;
}

juce::String DorrikProcessor::getPatchName() const
{
    const auto name = getStateProperty ("patchName").toString();
    return name.isNotEmpty() ? name : Dorrik::presetName (currentProgram.load());
}

void DorrikProcessor::setPatchName (const juce::String& name)
{
    setStateProperty ("patchName", name);
}

float DorrikProcessor::getMaterial (int body) const
{
    if (body < 0 || body > 2)
        return 0.0f;
    // A restored state holds the position as text; var converts it.
    const auto position = getStateProperty (Dorrik::materialKeys[body]);
    return position.isVoid() ? Dorrik::materialDefaults[body] : (float) (double) position;
}

void DorrikProcessor::setMaterial (int body, float position)
{
    if (body < 0 || body > 2)
        return;
    setStateProperty (Dorrik::materialKeys[body], (double) position);
    setMaterialParams (apvts, Dorrik::bodyPrefixes[body], position);
}

juce::var DorrikProcessor::getStateProperty (const juce::Identifier& name) const
{
    const juce::ScopedLock lock (statePropertiesLock);
    if (const auto* value = stateProperties.getVarPointer (name))
        return *value;
    return {};
}

void DorrikProcessor::setStateProperty (const juce::Identifier& name, const juce::var& value)
{
    const juce::ScopedLock lock (statePropertiesLock);
    stateProperties.set (name, value);
}

void DorrikProcessor::removeStateProperty (const juce::Identifier& name)
{
    const juce::ScopedLock lock (statePropertiesLock);
    stateProperties.remove (name);
}
