/*
 * Constructs the processor and decides which output layouts it accepts. The constructor builds the
 * parameters, caches pointers to their raw values, binds the settings and only then loads program
 * 0, finally dropping the announcement that this load may have queued.
 */
#include "processor/PluginProcessor.h"

DorrikProcessor::DorrikProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Dorrik", Dorrik::createLayout())
{
    // Comes first because param() uses at() on this map, which throws for an ID that is not in it.
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            paramValues.emplace (ranged->getParameterID(), apvts.getRawParameterValue (ranged->getParameterID()));

    std::fill (std::begin (noteVoice), std::end (noteVoice), -1);
    engine.view = &snapshots;

    bindSettings();
    trimValue = param ("trim");
    volumeValue = param ("volume");
    transposeValue = param ("transpose");
    // Gives finiteOr a fallback before the first block.
    keptTrim = trimValue->load();
    keptVolume = volumeValue->load();
    keptTranspose = transposeValue->load();

    setCurrentProgram (0);
    // The first program is the new processor's own, not one a host holds or
    // has to hear of.
    programHeldByHost = false;
    programAnnouncement.cancelPendingUpdate();
}

DorrikProcessor::~DorrikProcessor() = default;

bool DorrikProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Without an output bus the set is empty, matches neither layout and is refused.
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}
