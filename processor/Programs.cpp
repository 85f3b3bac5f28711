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

const juce::String DorrikProcessor::getProgramName (int index) { return Dorrik::presetName (index); }

void DorrikProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    noteProgramFromHostThread();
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

    for (int b = 0; b < 3; ++b)
        apvts.state.setProperty (Dorrik::materialKeys[b], (double) bodies[b]->material, nullptr);
    apvts.state.setProperty ("program", index, nullptr);
    apvts.state.setProperty ("patchName", juce::String(), nullptr);

    // Last, so that the audio thread stills the bodies only once the whole sound is in place.
    ++patchChanges;
}

juce::String DorrikProcessor::getPatchName() const
{
    const auto name = apvts.state.getProperty ("patchName").toString();
    return name.isNotEmpty() ? name : Dorrik::presetName (currentProgram);
}

void DorrikProcessor::setPatchName (const juce::String& name)
{
    apvts.state.setProperty ("patchName", name, nullptr);
}

float DorrikProcessor::getMaterial (int body) const
{
    if (body < 0 || body > 2)
        return 0.0f;
    // A restored state holds the position as text; var converts it.
    return (float) (double) apvts.state.getProperty (Dorrik::materialKeys[body], (double) Dorrik::materialDefaults[body]);
}

void DorrikProcessor::setMaterial (int body, float position)
{
    if (body < 0 || body > 2)
        return;
    apvts.state.setProperty (Dorrik::materialKeys[body], (double) position, nullptr);
    setMaterialParams (apvts, Dorrik::bodyPrefixes[body], position);
}
