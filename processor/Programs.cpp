#include "processor/PluginProcessor.h"
#include "processor/Presets.h"

namespace
{
    const juce::Identifier materialIds[3] { "matA", "matB", "matC" };
    const char* const prefixes[3] { "a_", "b_", "c_" };
    const float materialFallbacks[3] { 3.0f, 3.0f, 1.0f };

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

    currentProgram = index;
    const auto& preset = Dorrik::presets()[(size_t) index];

    // The octave transpose and the volume belong to the player, not to the sound.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() != "transpose" && ranged->getParameterID() != "volume")
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

    const Dorrik::PresetBody* bodies[3] { &preset.a, &preset.b, &preset.c };
    for (int b = 0; b < 3; ++b)
    {
        const juce::String prefix (prefixes[b]);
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
        apvts.state.setProperty (materialIds[b], (double) bodies[b]->material, nullptr);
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
    return (float) (double) apvts.state.getProperty (materialIds[body], (double) materialFallbacks[body]);
}

void DorrikProcessor::setMaterial (int body, float position)
{
    if (body < 0 || body > 2)
        return;
    apvts.state.setProperty (materialIds[body], (double) position, nullptr);
    setMaterialParams (apvts, prefixes[body], position);
}
