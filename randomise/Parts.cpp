/*
 * Maps parameter IDs to the parts of a sound and moves whole parts from one sound to another by
 * that mapping. The copying has no lists of its own: partOf decides what travels and isContinuous
 * what may be nudged, so a new parameter must be right in both. The factory snapshots and the
 * character table share the preset index, which lets callers pair them.
 */
#include "randomise/Generation.h"

#include "processor/Presets.h"

namespace Dorrik::Randomise
{

int partOf (const juce::String& id)
{
    // Tested ahead of the prefixes below, which would otherwise claim these for BodyA and BodyB.
    // The positions of A and B only make sense together, so they travel with the interaction.
    if (id == "a_x" || id == "a_y" || id == "b_x" || id == "b_y")
        return Interaction;
    if (id.startsWith ("a_"))
        return BodyA;
    if (id.startsWith ("b_"))
        return BodyB;
    if (id == "contact" || id == "couple" || id == "range" || id == "sway" || id == "swayRate" || id == "warp" || id == "mix")
        return Interaction;
    if (id.startsWith ("c_") || id == "cContact" || id == "cCouple" || id == "cRange" || id == "cMotion" || id == "cSpeed"
        || id == "cSync" || id == "cDiv" || id == "cDepth" || id == "cAngle" || id == "cRetrig" || id == "cLevel")
        return SurfaceC;
    if (id == "hammer" || id.startsWith ("strike") || id.startsWith ("pull"))
        return NoteStrike;
    if (id.startsWith ("chorus") || id.startsWith ("delay") || id.startsWith ("reverb"))
        return Effects;
    if (id == "trim")
        return 0;
    if (id == "attack" || id == "release" || id.startsWith ("amp") || id == "envAmt" || id == "envDecay" || id == "envInvert"
        || id == "fAttack" || id == "fSustain" || id == "fRelease" || id.startsWith ("lfo") || id.startsWith ("mod"))
        return EnvelopesAndLfos;
    // The catch-all: an ID that no test above recognises counts as Tone.
    return Tone;
}

// An ID absent from the list counts as continuous, so a new switch or choice left out would be
// nudged to in-between values by borrowPart.
bool isContinuous (const juce::String& id)
{
    static const juce::StringArray discrete {
        "a_topology", "a_path", "a_octave", "a_x", "a_y",
        "b_topology", "b_path", "b_octave", "b_x", "b_y",
        "c_topology", "c_path", "c_octave", "c_x", "c_y",
        "cContact", "cMotion", "cSync", "cDiv", "cRetrig",
        "contact", "hammer", "strikeTarget",
        "chorusOn", "delayOn", "delaySync", "delayDiv", "delayPing", "reverbOn",
        "trim", "filterType", "envInvert",
        "lfo1Shape", "lfo1Sync", "lfo1Div", "lfo1Dest",
        "lfo2Shape", "lfo2Sync", "lfo2Div", "lfo2Dest",
        "modDest"
    };
    return ! discrete.contains (id);
}

Character factoryCharacter (int index)
{
    // In preset order. A list shorter than numPresets still compiles and leaves zero values at the
    // end, so a new preset needs its entry here.
    static constexpr Character characters[numPresets] {
        Percussion, Drone, Percussion, Pluck, Pad,
        Percussion, Bell, Pad, Bell, Drone,
        Pad, Pluck, Bass, Pad, Pad,
        Drone, Pad, Pluck, Pad, Pluck
    };
    if (index < 0 || index >= numPresets)
        return Pad;
    return characters[index];
}

// Leaves the lab on the last preset, so callers must not expect its earlier state back.
std::vector<Result> factories (DorrikProcessor& lab)
{
    std::vector<Result> snapshots;
    snapshots.reserve ((size_t) numPresets);
    for (int i = 0; i < numPresets; ++i)
    {
        lab.setCurrentProgram (i);
        snapshots.push_back (current (lab));
    }
    return snapshots;
}

// The bit must be a single part: the comparison is for equality, so a combined mask would copy
// nothing. Values that only the target has stay as they are.
void copyPart (Result& into, const Result& from, int bit)
{
    for (const auto& [id, value] : from.params)
        if (partOf (id) == bit)
            into.params[id] = value;

    if (bit == BodyA)
        into.matA = from.matA;
    else if (bit == BodyB)
        into.matB = from.matB;
    else if (bit == SurfaceC)
        into.matC = from.matC;
}

void borrowPart (Result& attempt, const Result& preset, int bit, juce::Random& random)
{
    copyPart (attempt, preset, bit);
    // The map is walked in ID order, which fixes the value each draw goes to. A step of 0.05 on
    // 0.98 stops at 1.
    for (auto& [id, value] : attempt.params)
        if (partOf (id) == bit && isContinuous (id))
            value = juce::jlimit (0.0f, 1.0f, value + triangular (random) * 0.04f);
}

} // namespace Dorrik::Randomise
