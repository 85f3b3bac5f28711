/*
 * Holds a second, literal copy of the 20 factory presets and checks that loading each one through
 * setCurrentProgram sets every parameter to the listed value. For each preset the test first
 * pushes all parameters away from their defaults, then loads, then builds the expected values from
 * the material rows, the body fields and the overrides. Parameters named in none of these must
 * return to their defaults, except transpose and volume, which must keep what they had. The stored
 * material, program and name state is checked as well.
 */
#include "processor/PluginProcessor.h"
#include "processor/Presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
    // One of the three sounding bodies of a preset. material is a row index into materialRows and
    // supplies seven parameters. The other fields are plain parameter values, with the topology
    // written as its display text. Together with the path, which is the same for all bodies, that
    // makes the 13 parameters of a body.
    struct Body { int material; const char* topology; int octave; float size, x, y; };
    // meaning: the text a choice or switch shows for the value, none for raw values.
    struct Override { const char* id; float value; const char* meaning = nullptr; };
    // overrides lists just the values that differ from the defaults or are worth pinning. A
    // parameter left out is not ignored: the load test then expects its default. A new preset
    // value must therefore be added here too, or the test reports it as a mismatch.
    struct Case { int index; const char* name; float trim; Body a, b, c; std::vector<Override> overrides; };

    // Material rows: tension, weight, sustain, spring, nonlinear, hidamp, hardness.
    const float materialRows[6][7] {
        { 0.95f, 0.05f, 0.80f, 0.30f, 0.10f, 0.05f, 1.00f }, // Glass
        { 0.85f, 0.20f, 0.90f, 0.10f, 0.20f, 0.10f, 0.80f }, // Steel
        { 0.65f, 0.30f, 0.95f, 0.05f, 0.30f, 0.35f, 0.15f }, // Silk
        { 0.50f, 0.40f, 0.85f, 0.00f, 0.50f, 0.25f, 0.50f }, // Water
        { 0.35f, 0.50f, 0.50f, 0.20f, 0.60f, 0.60f, 0.30f }, // Rubber
        { 0.20f, 0.70f, 0.70f, 0.45f, 0.70f, 0.50f, 0.20f }, // Jelly
    };
    // Runs parallel to the columns of materialRows: entry j names the parameter that column j sets
    // once a_, b_ or c_ is put in front. Reordering one without the other would compare values
    // with the wrong parameters.
    const char* const materialColumns[7] { "tension", "weight", "sustain", "spring", "nonlinear", "hidamp", "hardness" };

    // Several presets use the same three bodies and differ only in trim and overrides: 1 and 15, 4
    // and 14, 7 and 18, 10 and 16, and the group 11, 17 and 19. A change to a shared set of bodies
    // has to be repeated in each of its entries. Body C is listed in full even where cLevel is 0,
    // because its parameters are set and compared like the others.
    const std::vector<Case> cases {
        { 0, "Wrecking Ball", -4.0f,
          { 1, "Ring", 0, 0.6f, -1.0f, 0.1f },
          { 4, "Ring", 0, 0.3f, 1.25f, 0.1f },
          { 1, "Ring", -1, 0.05f, 0.27f, 0.1f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.7f }, { "cMotion", 3, "Bounce" }, { "cDepth", 0.45f },
            { "cSync", 1, "on" }, { "cDiv", 2, "1/4" }, { "cLevel", 0.25f }, { "contact", 0, "Off" },
            { "mix", 0.5f }, { "strike", 0.5f }, { "motion", 0.6f }, { "cutoff", 0.7f }, { "res", 0.25f },
            { "envAmt", 0.3f }, { "drive", 0.3f }, { "hold", 0.3f }, { "release", 0.5f }, { "reverbMix", 0.25f },
            { "reverbSize", 0.45f } } },
        { 1, "Rim Runner", -2.4f,
          { 0, "Ring", 0, 0.7f, -0.2f, 0.1f },
          { 2, "Ring", 1, 0.3f, 1.35f, -1.2f },
          { 1, "Ring", 0, 0.0f, -0.2f, 0.1f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.45f }, { "cMotion", 1, "Orbit" }, { "cDepth", 0.63f },
            { "cSpeed", 0.5f }, { "cLevel", 0.15f }, { "contact", 0, "Off" }, { "mix", 0.3f }, { "strike", 0.3f },
            { "attack", 0.2f }, { "release", 0.6f }, { "hold", 0.5f }, { "chorusOn", 1, "on" },
            { "chorusMix", 0.35f }, { "reverbMix", 0.4f }, { "reverbSize", 0.7f } } },
        { 2, "Slingshot", -5.2f,
          { 4, "Ring", 0, 0.68f, -0.1f, 0.3f },
          { 1, "String", 1, 0.5f, -0.1f, -0.85f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 2, "Collide" }, { "couple", 0.7f }, { "range", 0.35f }, { "mix", 0.45f },
            { "hammer", 3, "Pull" }, { "strikeTarget", 0, "A" }, { "strikePos", 0 }, { "pullDepth", 0.7f },
            { "pullTime", 0.4f }, { "pullRing", 0.6f }, { "motion", 0.55f }, { "cutoff", 0.65f }, { "res", 0.3f },
            { "envAmt", 0.2f }, { "drive", 0.35f }, { "hold", 0.3f }, { "drift", 0.1f }, { "attack", 0.01f },
            { "release", 0.45f }, { "reverbMix", 0.25f }, { "reverbSize", 0.4f } } },
        { 3, "Stretched Water", -3.9f,
          { 3, "Ring", 0, 0.68f, -0.45f, 0.2f },
          { 0, "Ring", 1, 0.35f, 0.85f, -0.75f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 1, "Bond" }, { "couple", 0.55f }, { "range", 0.45f }, { "mix", 0.4f },
            { "hammer", 3, "Pull" }, { "strikeTarget", 0, "A" }, { "strikePos", 0.15f }, { "pullDepth", 0.85f },
            { "pullTime", 0.55f }, { "pullRing", 0.7f }, { "motion", 0.45f }, { "cutoff", 0.72f }, { "res", 0.2f },
            { "drift", 0.2f }, { "hold", 0.35f }, { "reverbMix", 0.32f }, { "reverbSize", 0.55f } } },
        { 4, "Breathing Water", -4.1f,
          { 3, "Ring", 0, 0.68f, -0.45f, 0.2f },
          { 5, "Ring", 0, 0.4f, 0.85f, -0.75f },
          { 5, "Ring", 0, 0.12f, -1.16f, 0.91f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.45f }, { "cMotion", 1, "Orbit" }, { "cSpeed", 0.3f },
            { "cDepth", 0.35f }, { "cLevel", 0.2f }, { "contact", 1, "Bond" }, { "couple", 0.55f },
            { "range", 0.45f }, { "sway", 0.7f }, { "swayRate", 0.4f }, { "mix", 0.4f }, { "strike", 0.4f },
            { "motion", 0.4f }, { "cutoff", 0.7f }, { "res", 0.25f }, { "drift", 0.25f }, { "chorusOn", 1, "on" },
            { "chorusMix", 0.3f }, { "reverbMix", 0.3f }, { "reverbSize", 0.55f } } },
        { 5, "Rattle Drum", -1.1f,
          { 4, "Ring", 0, 0.68f, -0.1f, 0.3f },
          { 1, "String", 1, 0.5f, -0.1f, -0.82f },
          { 1, "Ring", 0, 0.05f, -0.1f, 1.55f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.55f }, { "cMotion", 3, "Bounce" }, { "cAngle", 0.5f },
            { "cDepth", 0.25f }, { "cSync", 1, "on" }, { "cDiv", 1, "1/8" }, { "cLevel", 0.1f },
            { "contact", 2, "Collide" }, { "couple", 0.7f }, { "range", 0.35f }, { "mix", 0.45f },
            { "strike", 0.8f }, { "strikeTarget", 0, "A" }, { "motion", 0.5f }, { "cutoff", 0.6f }, { "res", 0.3f },
            { "envAmt", 0.4f }, { "envDecay", 0.3f }, { "drive", 0.35f }, { "hold", 0.3f }, { "drift", 0.1f },
            { "width", 0.3f }, { "attack", 0 }, { "release", 0.4f }, { "reverbMix", 0.22f }, { "reverbSize", 0.35f } } },
        { 6, "Twin Bells", -0.1f,
          { 1, "Ring", 0, 0.68f, -0.4f, 0.15f },
          { 0, "Ring", 1, 0.3f, 0.95f, -0.85f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 1, "Bond" }, { "couple", 0.45f }, { "range", 0.3f }, { "mix", 0.45f },
            { "strike", 1 }, { "motion", 0.7f }, { "cutoff", 0.85f }, { "res", 0.1f }, { "envAmt", 0.3f },
            { "envDecay", 0.5f }, { "drive", 0.1f }, { "hold", 0.25f }, { "drift", 0.1f }, { "attack", 0 },
            { "release", 0.6f }, { "delayOn", 1, "on" }, { "delayDiv", 7, "1/8D" }, { "delayFeedback", 0.35f },
            { "delayMix", 0.18f }, { "reverbMix", 0.3f }, { "reverbSize", 0.6f } } },
        { 7, "Bowed Pair", 0.1f,
          { 0, "Ring", 0, 0.68f, -0.35f, 0.1f },
          { 2, "Ring", -1, 0.5f, 0.75f, 0.1f },
          { 2, "Ring", 0, 0.05f, -1.25f, 0.1f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.35f }, { "cMotion", 2, "Sweep" }, { "cAngle", 0.5f },
            { "cDepth", 0.5f }, { "cSpeed", 0.25f }, { "cLevel", 0.15f }, { "contact", 1, "Bond" },
            { "couple", 0.3f }, { "range", 0.25f }, { "mix", 0.5f }, { "strike", 0.15f }, { "motion", 0.8f },
            { "cutoff", 0.75f }, { "res", 0.15f }, { "envAmt", 0.1f }, { "drive", 0.1f }, { "hold", 0.5f },
            { "width", 0.4f }, { "attack", 0.25f }, { "release", 0.55f }, { "chorusOn", 1, "on" },
            { "chorusMix", 0.35f }, { "reverbMix", 0.4f }, { "reverbSize", 0.7f } } },
        { 8, "Warped Glass", 2.6f,
          { 0, "Ring", 0, 0.68f, -0.4f, 0.15f },
          { 4, "Ring", -1, 0.35f, 1.1f, -0.7f },
          { 4, "Ring", 0, 0.08f, 1.1f, -0.7f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.4f }, { "cMotion", 5, "Wander" }, { "cDepth", 0.45f },
            { "cSpeed", 0.35f }, { "cLevel", 0.25f }, { "contact", 1, "Bond" }, { "couple", 0.25f },
            { "range", 0.45f }, { "warp", 0.7f }, { "mix", 0.25f }, { "strike", 0.7f }, { "motion", 0.7f },
            { "cutoff", 0.75f }, { "res", 0.2f }, { "envAmt", 0.3f }, { "drive", 0.25f }, { "hold", 0.4f },
            { "drift", 0.15f }, { "attack", 0.02f }, { "release", 0.55f }, { "delayOn", 1, "on" },
            { "delayDiv", 8, "1/4" }, { "delayFeedback", 0.3f }, { "delayMix", 0.2f }, { "reverbMix", 0.3f },
            { "reverbSize", 0.6f } } },
        { 9, "Wire & Membrane", 0.8f,
          { 1, "String", 0, 0.75f, -0.1f, -1.0f },
          { 5, "Ring", 0, 0.5f, -0.1f, 0.0f },
          { 1, "Ring", 0, 0.03f, -0.1f, -1.08f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.5f }, { "cMotion", 2, "Sweep" }, { "cDepth", 0.55f },
            { "cSpeed", 0.3f }, { "cLevel", 0.1f }, { "contact", 2, "Collide" }, { "couple", 0.65f },
            { "range", 0.4f }, { "sway", 0.5f }, { "swayRate", 0.3f }, { "mix", 0.5f }, { "strike", 0.3f },
            { "strikeTarget", 0, "A" }, { "motion", 0.6f }, { "cutoff", 0.7f }, { "res", 0.25f }, { "envAmt", 0.2f },
            { "drive", 0.3f }, { "hold", 0.4f }, { "drift", 0.15f }, { "width", 0.4f }, { "attack", 0.1f },
            { "release", 0.5f }, { "reverbMix", 0.3f }, { "reverbSize", 0.55f } } },
        { 10, "Glass Harmonica", 4.2f,
          { 0, "Ring", 0, 0.6f, -0.5f, 0.0f },
          { 0, "Ring", 1, 0.45f, 0.9f, 0.0f },
          { 0, "Ring", 1, 0.03f, -0.5f, 0.0f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.3f }, { "cMotion", 1, "Orbit" }, { "cDepth", 0.575f },
            { "cSpeed", 0.3f }, { "cLevel", 0.1f }, { "contact", 1, "Bond" }, { "couple", 0.4f }, { "range", 0.3f },
            { "mix", 0.5f }, { "strike", 0 }, { "cutoff", 0.8f }, { "res", 0.1f }, { "hold", 0.6f },
            { "attack", 0.35f }, { "release", 0.6f }, { "chorusOn", 1, "on" }, { "chorusMix", 0.4f },
            { "reverbMix", 0.45f }, { "reverbSize", 0.8f } } },
        { 11, "Kalimba Tines", 9.4f,
          { 1, "String", 0, 0.55f, -0.2f, -0.6f },
          { 1, "String", 1, 0.4f, -0.2f, 0.5f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 0, "Off" }, { "mix", 0.4f }, { "strike", 1 }, { "hammer", 1, "Pluck" },
            { "motion", 0.75f }, { "cutoff", 0.7f }, { "res", 0.2f }, { "envAmt", 0.5f }, { "envDecay", 0.25f },
            { "hold", 0.2f }, { "release", 0.4f }, { "delayOn", 1, "on" }, { "delayDiv", 5, "1/8" },
            { "delayFeedback", 0.35f }, { "delayMix", 0.22f }, { "reverbMix", 0.25f }, { "reverbSize", 0.45f } } },
        { 12, "Rubber Bounce Bass", 0.1f,
          { 4, "Ring", -1, 0.6f, -0.2f, 0.2f },
          { 5, "Ring", -1, 0.35f, 0.9f, -0.4f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 2, "Collide" }, { "couple", 0.6f }, { "range", 0.35f }, { "mix", 0.35f },
            { "strike", 0.9f }, { "cutoff", 0.4f }, { "res", 0.45f }, { "envAmt", 0.55f }, { "envDecay", 0.3f },
            { "drive", 0.45f }, { "hold", 0.35f }, { "release", 0.3f }, { "reverbOn", 0, "off" } } },
        { 13, "Drifting Silk Pad", -0.2f,
          { 2, "Ring", 0, 0.68f, -0.45f, 0.2f },
          { 3, "Ring", 1, 0.45f, 0.85f, -0.75f },
          { 3, "Ring", 0, 0.15f, 0.2f, -0.28f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.35f }, { "cMotion", 4, "Figure 8" }, { "cAngle", 0.8f },
            { "cDepth", 0.5f }, { "cSpeed", 0.25f }, { "cLevel", 0.25f }, { "contact", 1, "Bond" },
            { "couple", 0.5f }, { "range", 0.45f }, { "sway", 0.6f }, { "swayRate", 0.25f }, { "mix", 0.45f },
            { "strike", 0.2f }, { "attack", 0.45f }, { "release", 0.7f }, { "drift", 0.35f }, { "width", 0.6f },
            { "chorusOn", 1, "on" }, { "chorusMix", 0.45f }, { "delayOn", 1, "on" }, { "delayDiv", 10, "1/4D" },
            { "delayFeedback", 0.35f }, { "delayMix", 0.15f }, { "reverbMix", 0.45f }, { "reverbSize", 0.8f } } },
        { 14, "Tidal Bloom", 2.3f,
          { 3, "Ring", 0, 0.68f, -0.45f, 0.2f },
          { 5, "Ring", 0, 0.4f, 0.85f, -0.75f },
          { 5, "Ring", 0, 0.12f, -1.16f, 0.91f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.4f }, { "cMotion", 1, "Orbit" }, { "cSpeed", 0.25f },
            { "cDepth", 0.35f }, { "cLevel", 0.15f }, { "contact", 1, "Bond" }, { "couple", 0.2f },
            { "range", 0.45f }, { "mix", 0.4f }, { "strike", 0.5f }, { "motion", 0.45f }, { "cutoff", 0.62f },
            { "res", 0.25f }, { "envAmt", 0.35f }, { "fAttack", 0.6f }, { "envDecay", 0.75f }, { "fSustain", 0.45f },
            { "fRelease", 0.6f }, { "attack", 0.05f }, { "ampDecay", 0.72f }, { "ampSustain", 0.55f },
            { "release", 0.7f }, { "drift", 0.25f }, { "modDest", 5, "Coupling" }, { "modAmt", 0.925f },
            { "modAttack", 0.75f }, { "modDecay", 0.7f }, { "modSustain", 0.6f }, { "modRelease", 0.6f },
            { "lfo1Dest", 4, "Mix A/B" }, { "lfo1Shape", 0, "Sine" }, { "lfo1Rate", 0.25f }, { "lfo1Amt", 0.8f },
            { "chorusOn", 1, "on" }, { "chorusMix", 0.3f }, { "reverbMix", 0.38f }, { "reverbSize", 0.7f } } },
        { 15, "Pulse Engine", -0.0f,
          { 0, "Ring", 0, 0.7f, -0.2f, 0.1f },
          { 2, "Ring", 1, 0.3f, 1.35f, -1.2f },
          { 1, "Ring", 0, 0.0f, -0.2f, 0.1f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.45f }, { "cMotion", 1, "Orbit" }, { "cDepth", 0.63f },
            { "cSpeed", 0.45f }, { "cLevel", 0.15f }, { "contact", 0, "Off" }, { "mix", 0.35f }, { "strike", 0.3f },
            { "hold", 0.5f }, { "motion", 0.55f }, { "cutoff", 0.55f }, { "res", 0.35f }, { "envAmt", 0.1f },
            { "attack", 0.1f }, { "release", 0.55f }, { "lfo1Dest", 3, "Volume" }, { "lfo1Shape", 4, "Square" },
            { "lfo1Sync", 1, "on" }, { "lfo1Div", 5, "1/8" }, { "lfo1Amt", 0.825f }, { "lfo2Dest", 7, "C speed" },
            { "lfo2Shape", 6, "Drift" }, { "lfo2Rate", 0.3f }, { "lfo2Amt", 0.75f }, { "modDest", 1, "Cutoff" },
            { "modAmt", 0.8f }, { "modAttack", 0.8f }, { "modDecay", 0.6f }, { "modSustain", 0.8f },
            { "modRelease", 0.6f }, { "delayOn", 1, "on" }, { "delayDiv", 6, "1/4T" }, { "delayFeedback", 0.35f },
            { "delayMix", 0.18f }, { "reverbMix", 0.3f }, { "reverbSize", 0.6f } } },
        { 16, "Glass Swell", 5.3f,
          { 0, "Ring", 0, 0.6f, -0.5f, 0.0f },
          { 0, "Ring", 1, 0.45f, 0.9f, 0.0f },
          { 0, "Ring", 1, 0.03f, -0.5f, 0.0f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.2f }, { "cMotion", 1, "Orbit" }, { "cDepth", 0.575f },
            { "cSpeed", 0.3f }, { "cLevel", 0.1f }, { "contact", 1, "Bond" }, { "couple", 0.4f }, { "range", 0.3f },
            { "mix", 0.5f }, { "strike", 0.15f }, { "cutoff", 0.6f }, { "res", 0.15f }, { "envAmt", 0.4f },
            { "fAttack", 0.78f }, { "envDecay", 0.8f }, { "fSustain", 0.6f }, { "fRelease", 0.65f },
            { "hold", 0.6f }, { "attack", 0.85f }, { "ampDecay", 0.6f }, { "ampSustain", 0.9f }, { "release", 0.7f },
            { "lfo1Dest", 2, "Pitch" }, { "lfo1Shape", 0, "Sine" }, { "lfo1Rate", 0.78f }, { "lfo1Amt", 0.56f },
            { "lfo1Fade", 0.55f }, { "modDest", 6, "C strength" }, { "modAmt", 0.9f }, { "modAttack", 0.75f },
            { "modDecay", 0.7f }, { "modSustain", 0.7f }, { "modRelease", 0.6f }, { "chorusOn", 1, "on" },
            { "chorusMix", 0.4f }, { "reverbMix", 0.45f }, { "reverbSize", 0.8f } } },
        { 17, "Snapped Wire", 8.4f,
          { 1, "String", 0, 0.55f, -0.2f, -0.6f },
          { 1, "String", 1, 0.4f, -0.2f, 0.5f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 0, "Off" }, { "mix", 0.45f }, { "strike", 1 }, { "hammer", 1, "Pluck" },
            { "motion", 0.7f }, { "cutoff", 0.65f }, { "res", 0.35f }, { "envAmt", 0.55f }, { "envDecay", 0.3f },
            { "hold", 0.6f }, { "attack", 0 }, { "ampDecay", 0.62f }, { "ampSustain", 0.5f }, { "release", 0.4f },
            { "lfo1Dest", 10, "Physics rate" }, { "lfo1Shape", 5, "S&H" }, { "lfo1Sync", 1, "on" },
            { "lfo1Div", 6, "1/16" }, { "lfo1Amt", 0.625f }, { "delayOn", 1, "on" }, { "delayDiv", 5, "1/8" },
            { "delayFeedback", 0.4f }, { "delayMix", 0.22f }, { "reverbMix", 0.25f }, { "reverbSize", 0.45f } } },
        { 18, "Talking Rings", 3.2f,
          { 0, "Ring", 0, 0.68f, -0.35f, 0.1f },
          { 2, "Ring", -1, 0.5f, 0.75f, 0.1f },
          { 2, "Ring", 0, 0.05f, -1.25f, 0.1f },
          { { "cContact", 3, "Press" }, { "cCouple", 0.35f }, { "cMotion", 2, "Sweep" }, { "cAngle", 0.5f },
            { "cDepth", 0.5f }, { "cSpeed", 0.25f }, { "cLevel", 0.15f }, { "contact", 1, "Bond" },
            { "couple", 0.3f }, { "range", 0.25f }, { "mix", 0.5f }, { "strike", 0.3f }, { "motion", 0.7f },
            { "drive", 0.2f }, { "hold", 0.5f }, { "filterType", 4, "Vowel" }, { "cutoff", 0.15f }, { "res", 0.55f },
            { "envAmt", 0 }, { "attack", 0.4f }, { "ampDecay", 0.6f }, { "ampSustain", 0.9f }, { "release", 0.6f },
            { "lfo1Dest", 1, "Cutoff" }, { "lfo1Shape", 6, "Drift" }, { "lfo1Rate", 0.4f }, { "lfo1Amt", 0.625f },
            { "modDest", 1, "Cutoff" }, { "modAmt", 0.8f }, { "modAttack", 0.8f }, { "modDecay", 0.75f },
            { "modSustain", 0.5f }, { "modRelease", 0.6f }, { "chorusOn", 1, "on" }, { "chorusMix", 0.3f },
            { "reverbMix", 0.35f }, { "reverbSize", 0.65f } } },
        { 19, "Comb Harp", 11.0f,
          { 1, "String", 0, 0.55f, -0.2f, -0.6f },
          { 1, "String", 1, 0.4f, -0.2f, 0.5f },
          { 1, "Ring", 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 0, "Off" }, { "mix", 0.4f }, { "strike", 1 }, { "hammer", 1, "Pluck" },
            { "motion", 0.75f }, { "hold", 0.35f }, { "filterType", 5, "Comb" }, { "cutoff", 0.5f },
            { "res", 0.75f }, { "envAmt", 0.25f }, { "envDecay", 0.35f }, { "attack", 0 }, { "ampDecay", 0.65f },
            { "ampSustain", 0.6f }, { "release", 0.45f }, { "lfo2Dest", 1, "Cutoff" }, { "lfo2Shape", 0, "Sine" },
            { "lfo2Rate", 0.2f }, { "lfo2Amt", 0.56f }, { "delayOn", 1, "on" }, { "delayDiv", 7, "1/8D" },
            { "delayFeedback", 0.3f }, { "delayMix", 0.18f }, { "reverbMix", 0.3f }, { "reverbSize", 0.55f } } },
    };

    // Reads the value in plain units, such as decibels or a choice index, not the normalised 0..1
    // value. This is the same scale as the tables above. The id must exist in the layout.
    float plain (DorrikProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }

    // Moves every parameter away from its default, so that a load must reset it.
    void scramble (DorrikProcessor& p)
    {
        // Works on normalised values: a default below 0.5 goes to the top of the range, any other
        // to the bottom, so each parameter moves by at least half its range. reverbOn goes from 1
        // to 0 and delayOn from 0 to 1. A load that forgets to reset a parameter then misses by
        // far more than the tolerance.
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }
} // namespace

TEST (FactoryPresets, ListNamesAndTrims)
{
    const auto& list = Dorrik::presets();
    // An assertion, so that the checks below do not run on a list of another length.
    ASSERT_EQ (list.size(), 20u);
    // Both calls must return the same object. The list is built once and a reference to it stays
    // usable, instead of pointing at a fresh copy for each call.
    EXPECT_EQ (&list, &Dorrik::presets());

    struct NameCase { int index; const char* name; };
    // The last two rows lie just outside the valid indices 0 to 19. The name lookup must answer
    // them with an empty string.
    const NameCase names[] { { 0, "Wrecking Ball" }, { 9, "Wire & Membrane" }, { 19, "Comb Harp" }, { 20, "" }, { -1, "" } };
    for (const auto& c : names)
        EXPECT_EQ (Dorrik::presetName (c.index), juce::String (c.name)) << c.index;

    for (const auto& c : cases)
    {
        EXPECT_EQ (Dorrik::presetName (c.index), juce::String (c.name));
        // Trims are kept in an array beside the preset list and reached with the same index, so a
        // preset moved in one must move in the other. This comparison is what notices when they
        // drift apart.
        EXPECT_FLOAT_EQ (Dorrik::presetTrims[c.index], c.trim) << c.name;
    }
    // Preset 15 has a trim of -0.0f. The comparison above treats -0 and 0 as equal, so the sign
    // needs this check of its own.
    EXPECT_TRUE (std::signbit (Dorrik::presetTrims[15]));
}

TEST (FactoryPresets, LoadingGivesExactlyTheListedValues)
{
    // With fewer rows than presets, the loop below would pass without looking at the ones left
    // out.
    ASSERT_EQ (cases.size(), 20u);
    // One processor serves all 20 loads, so each preset is also loaded on top of the state left by
    // the one before it.
    DorrikProcessor p;

    for (const auto& c : cases)
    {
        // Adds the preset name to every failure message in this pass, since the messages below
        // name just the parameter.
        SCOPED_TRACE (c.name);
        scramble (p);
        // Taken after the scramble and before the load. These two belong to the player rather than
        // to the patch, so a load must leave them at their scrambled values.
        const float transpose = plain (p, "transpose"), volume = plain (p, "volume");
        // The default volume is 0 dB. If the scramble left it there, a load that wrongly reset the
        // volume would go unnoticed.
        ASSERT_NE (volume, 0.0f);
        // Read after the scramble, so any change counted while scrambling does not enter the
        // difference checked at the end.
        const int changes = p.patchChanges.load();

        // The values are read back directly after this call, so the load has to finish before it
        // returns.
        p.setCurrentProgram (c.index);

        // Collects the plain values the load must produce, keyed by parameter id. texts holds the
        // display text for some of the same ids. Entries leave expected as they are checked, which
        // makes it possible to spot leftovers.
        std::map<juce::String, float> expected;
        std::map<juce::String, juce::String> texts;
        const Body* bodies[3] { &c.a, &c.b, &c.c };
        const char* prefixes[3] { "a_", "b_", "c_" };
        for (int b = 0; b < 3; ++b)
        {
            const juce::String prefix (prefixes[b]);
            // For body A of preset 0, material 1 is the Steel row, so a_tension is expected at
            // 0.85 and a_hardness at 0.80.
            for (int j = 0; j < 7; ++j)
                expected[prefix + materialColumns[j]] = materialRows[bodies[b]->material][j];
            // The topology choice has Ring at index 0, and the only other text in the table,
            // String, is taken as 1. Another text would also become 1 here, but the text
            // comparison further down would then fail.
            expected[prefix + "topology"] = juce::String (bodies[b]->topology) == "Ring" ? 0.0f : 1.0f;
            texts[prefix + "topology"] = bodies[b]->topology;
            // No preset sets a scan path of its own, so all three bodies are expected at index 0,
            // shown as Linear.
            expected[prefix + "path"] = 0.0f;
            texts[prefix + "path"] = "Linear";
            expected[prefix + "octave"] = (float) bodies[b]->octave;
            expected[prefix + "size"] = bodies[b]->size;
            expected[prefix + "x"] = bodies[b]->x;
            expected[prefix + "y"] = bodies[b]->y;
        }
        for (const auto& o : c.overrides)
        {
            // An id may appear just once across the body fields and the overrides. A repeat would
            // silently replace the earlier value in the map, so the table would claim something
            // that is never checked.
            ASSERT_EQ (expected.count (o.id), 0u) << o.id << " is listed twice";
            expected[o.id] = o.value;
            // Raw values such as mix have no text to compare and are checked by number alone.
            if (o.meaning != nullptr)
                texts[o.id] = o.meaning;
        }
        expected["trim"] = c.trim;
        // Entered as expected values like any other, so the loop below needs no exception for the
        // two parameters a load must keep.
        expected["transpose"] = transpose;
        expected["volume"] = volume;

        // Walks over the processor's parameters rather than over the map, so parameters that no
        // preset mentions are checked too.
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            const auto id = ranged->getParameterID();
            const auto it = expected.find (id);
            // Falls back to the default for an unlisted parameter. Preset 0 does not list
            // reverbOn, so the load has to switch it on again after the scramble turned it off.
            // The value is copied here because the erase below makes the iterator invalid.
            const float want = it != expected.end() ? it->second : ranged->convertFrom0to1 (ranged->getDefaultValue());
            // The small tolerance covers the rounding of a value that is normalised to 0..1 and
            // converted back.
            EXPECT_NEAR (plain (p, id), want, 1e-5f) << id;
            // Erasing an id that is not in the map does nothing, so defaults need no special case.
            expected.erase (id);

            const auto text = texts.find (id);
            if (text != texts.end())
            {
                // The number alone would still match if entries of a choice list changed places,
                // while the preset would sound different. Comparing the shown text ties index 3 of
                // cContact to Press. Case is ignored, so "on" also matches "On".
                EXPECT_TRUE (ranged->getCurrentValueAsText().equalsIgnoreCase (text->second))
                    << id << " shows " << ranged->getCurrentValueAsText() << ", not " << text->second;
            }
        }
        // What is left names no parameter of the processor, for example a misspelt id in an
        // override. The loop above cannot find it, because it only visits parameters that exist.
        for (const auto& [id, value] : expected)
            ADD_FAILURE() << "no parameter " << id;

        // The material index is stored as state besides the seven values it produces, and a load
        // must update both. The cast to double accepts the property whether it is held as an
        // integer or as a floating-point number.
        EXPECT_DOUBLE_EQ ((double) p.getStateProperty ("matA"), (double) c.a.material);
        EXPECT_DOUBLE_EQ ((double) p.getStateProperty ("matB"), (double) c.b.material);
        EXPECT_DOUBLE_EQ ((double) p.getStateProperty ("matC"), (double) c.c.material);
        EXPECT_EQ ((int) p.getStateProperty ("program"), c.index);
        // A factory preset leaves the stored patch name empty, and the name reported below must
        // then come from the preset list through the program index. A name left over from an
        // earlier patch would show up here.
        EXPECT_TRUE (p.getStateProperty ("patchName").toString().isEmpty());
        EXPECT_EQ (p.getCurrentProgram(), c.index);
        EXPECT_EQ (p.getPatchName(), juce::String (c.name));
        // One load counts as one patch change, however many parameters it moves. Counting per
        // parameter, or not at all, would fail.
        EXPECT_EQ (p.patchChanges.load(), changes + 1);
    }
}

TEST (FactoryPresets, SurfaceCOfSizeZeroHasTheSmallestRadius)
{
    DorrikProcessor p;
    // The two presets whose body C has size 0. They share all three bodies, so both must give the
    // same value and text.
    for (int index : { 1, 15 })
    {
        p.setCurrentProgram (index);
        // Compared exactly, since 0 is the end of the range and should come back without rounding.
        EXPECT_EQ (plain (p, "c_size"), 0.0f);
        // Size 0 still stands for a real surface: the text shows a radius of 0.35 u, not zero. A
        // change to how size maps to radius, or to the wording of the text, fails here.
        EXPECT_EQ (p.apvts.getParameter ("c_size")->getCurrentValueAsText(), juce::String ("r 0.35 u"));
    }
}
