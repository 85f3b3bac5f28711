#pragma once

// Offline rendering and measuring in the lab processor, shared by the
// randomiser's own source files; not part of its public header.

#include "processor/PluginProcessor.h"
#include "randomise/Randomise.h"

#include <functional>
#include <tuple>
#include <vector>

namespace Dorrik::Randomise
{

// Renders `seconds` of audio at 48 kHz in blocks of 512 with the given note
// events (time in seconds, note, note-on); events at or past the end are never
// sent. The audio lands in `out` when it is given.
void renderInto (DorrikProcessor& processor,
                 double seconds,
                 std::vector<std::tuple<double, int, bool>> events,
                 juce::AudioBuffer<float>* out);

// Gated loudness of a stereo buffer in dB, floored at -100; -100 for silence
// or less than one 50 ms block.
float gatedDb (const juce::AudioBuffer<float>& buffer);

// What an audition's two renders measure: the chord for finiteness, peak, DC
// and brightness, both for the loudness.
Measure measureRenders (const juce::AudioBuffer<float>& chord, const juce::AudioBuffer<float>& note);

// The loudness every new sound is levelled to, in dB.
constexpr float targetLoudnessDb = -18.0f;

// Sets result.params["trim"] so the sound lands on targetLoudnessDb,
// auditioning again through the limiter when the peak may have changed the
// loudness. Reads result.measure, the audition at trim 0; true when the target
// was reached.
bool levelThroughLimiter (DorrikProcessor& lab, Result& result);

// The same levelling with the re-audition (of the map, trim kept) supplied.
using Reaudition = std::function<Measure (const std::map<juce::String, float>&)>;
bool levelThroughLimiter (Result& result, const Reaudition& reaudition);

} // namespace Dorrik::Randomise
