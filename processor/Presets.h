#pragma once

// The factory presets, offered to the host as programs.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace Dorrik
{

struct PresetBody
{
    float material;  // material position 0..5 (materialNames)
    int topology;    // topologyChoices index
    int octave;
    float size;      // raw 0..1
    float x, y;
};

struct Preset
{
    const char* name;
    PresetBody a, b, c;
    // Plain parameter values set after the body fields, in this order.
    std::vector<std::pair<const char*, float>> overrides;
};

constexpr int numPresets = 20;

// Built on first use and never changed afterwards.
const std::vector<Preset>& presets();

// The preset's name, or an empty string outside 0..numPresets - 1.
juce::String presetName (int index);

// Patch level ("trim") of each preset, in dB.
extern const float presetTrims[numPresets];

} // namespace Dorrik
