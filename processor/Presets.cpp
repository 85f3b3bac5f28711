/*
 * Holds the factory sounds as one constant table and looks up their names. Each entry combines a
 * name, a setup for each of the three bodies and a list of parameter IDs with values, while the
 * level trims sit in a separate array that runs in the same order. An index is what links the two
 * and what presetName takes, so entries have to be added, moved or removed in both places at once.
 * The table is built on the first call of presets() and then shared by later callers, who can read
 * but not change it.
 */
#include "processor/Presets.h"
#include "processor/Params.h"

namespace Dorrik
{

namespace
{
    // Short names for the two shapes the table uses, as the plain integers its body entries hold.
    // They come from the enumeration and not from typed numbers, so the bodies follow if the order
    // of the shapes changes. The other choices in the table, such as "contact" or "cMotion", are
    // written as bare indices and have no such link: after a reordering of their lists they would
    // still compile and quietly select something else.
    constexpr int ringShape = (int) Topology::ring, stringShape = (int) Topology::string;
}

// One level per preset, in table order: Wrecking Ball is first with -4.0 and Comb Harp last with
// 11.0. The values lie within the -18 to 18 dB of the "trim" parameter and on its 0.1 dB steps, so
// they fit it without clamping or rounding. In amplitude, -4.0 dB is a factor of about 0.63 and
// 11.0 dB about 3.55, so a shift by one place would make some sounds far too loud. No preset names
// "trim" in its own list, which leaves this array as the single place for it. The -0.0 equals 0.
const float presetTrims[numPresets] { -4.0f, -2.4f, -5.2f, -3.9f, -4.1f, -1.1f, -0.1f, 0.1f, 2.6f, 0.8f,
                                      4.2f, 9.4f, 0.1f, -0.2f, 2.3f, -0.0f, 5.3f, 8.4f, 3.2f, 11.0f };

// Values are in parameter units, not normalised: choices are indices, switches 0 or 1, positions
// lie within -2.3 to 2.3. In Wrecking Ball, body A is material 1 (Steel) with size 0.6 at (-1.0,
// 0.1), and "cDiv" 2 means 1 beat. IDs are plain text that the compiler cannot check, so a renamed
// parameter must be renamed here too. Entries list only some parameters: "reverbOn" appears just
// once, to turn the reverb off, since the layout's default is on. Seven presets set "cLevel" to 0,
// name no "cContact" and leave C small at (-1.7, 1.5).
const std::vector<Preset>& presets()
{
    // Bodies: material, topology, octave, size, x, y. Paths stay at their default.
    static const std::vector<Preset> list {
        // 0
        { "Wrecking Ball",
          { 1, ringShape, 0, 0.6f, -1.0f, 0.1f },
          { 4, ringShape, 0, 0.3f, 1.25f, 0.1f },
          { 1, ringShape, -1, 0.05f, 0.27f, 0.1f },
          { { "cContact", 3 }, { "cCouple", 0.7f }, { "cMotion", 3 }, { "cDepth", 0.45f }, { "cSync", 1 },
            { "cDiv", 2 }, { "cLevel", 0.25f }, { "contact", 0 }, { "mix", 0.5f }, { "strike", 0.5f },
            { "motion", 0.6f }, { "cutoff", 0.7f }, { "res", 0.25f }, { "envAmt", 0.3f }, { "drive", 0.3f },
            { "hold", 0.3f }, { "release", 0.5f }, { "reverbMix", 0.25f }, { "reverbSize", 0.45f } } },
        // 1
        { "Rim Runner",
          { 0, ringShape, 0, 0.7f, -0.2f, 0.1f },
          { 2, ringShape, 1, 0.3f, 1.35f, -1.2f },
          { 1, ringShape, 0, 0.0f, -0.2f, 0.1f },
          { { "cContact", 3 }, { "cCouple", 0.45f }, { "cMotion", 1 }, { "cDepth", 0.63f }, { "cSpeed", 0.5f },
            { "cLevel", 0.15f }, { "contact", 0 }, { "mix", 0.3f }, { "strike", 0.3f }, { "attack", 0.2f },
            { "release", 0.6f }, { "hold", 0.5f }, { "chorusOn", 1 }, { "chorusMix", 0.35f }, { "reverbMix", 0.4f },
            { "reverbSize", 0.7f } } },
        // 2
        { "Slingshot",
          { 4, ringShape, 0, 0.68f, -0.1f, 0.3f },
          { 1, stringShape, 1, 0.5f, -0.1f, -0.85f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 2 }, { "couple", 0.7f }, { "range", 0.35f }, { "mix", 0.45f },
            { "hammer", 3 }, { "strikeTarget", 0 }, { "strikePos", 0 }, { "pullDepth", 0.7f }, { "pullTime", 0.4f },
            { "pullRing", 0.6f }, { "motion", 0.55f }, { "cutoff", 0.65f }, { "res", 0.3f }, { "envAmt", 0.2f },
            { "drive", 0.35f }, { "hold", 0.3f }, { "drift", 0.1f }, { "attack", 0.01f }, { "release", 0.45f },
            { "reverbMix", 0.25f }, { "reverbSize", 0.4f } } },
        // 3
        { "Stretched Water",
          { 3, ringShape, 0, 0.68f, -0.45f, 0.2f },
          { 0, ringShape, 1, 0.35f, 0.85f, -0.75f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 1 }, { "couple", 0.55f }, { "range", 0.45f }, { "mix", 0.4f },
            { "hammer", 3 }, { "strikeTarget", 0 }, { "strikePos", 0.15f }, { "pullDepth", 0.85f },
            { "pullTime", 0.55f }, { "pullRing", 0.7f }, { "motion", 0.45f }, { "cutoff", 0.72f }, { "res", 0.2f },
            { "drift", 0.2f }, { "hold", 0.35f }, { "reverbMix", 0.32f }, { "reverbSize", 0.55f } } },
        // 4
        { "Breathing Water",
          { 3, ringShape, 0, 0.68f, -0.45f, 0.2f },
          { 5, ringShape, 0, 0.4f, 0.85f, -0.75f },
          { 5, ringShape, 0, 0.12f, -1.16f, 0.91f },
          { { "cContact", 3 }, { "cCouple", 0.45f }, { "cMotion", 1 }, { "cSpeed", 0.3f }, { "cDepth", 0.35f },
            { "cLevel", 0.2f }, { "contact", 1 }, { "couple", 0.55f }, { "range", 0.45f }, { "sway", 0.7f },
            { "swayRate", 0.4f }, { "mix", 0.4f }, { "strike", 0.4f }, { "motion", 0.4f }, { "cutoff", 0.7f },
            { "res", 0.25f }, { "drift", 0.25f }, { "chorusOn", 1 }, { "chorusMix", 0.3f }, { "reverbMix", 0.3f },
            { "reverbSize", 0.55f } } },
        // 5
        { "Rattle Drum",
          { 4, ringShape, 0, 0.68f, -0.1f, 0.3f },
          { 1, stringShape, 1, 0.5f, -0.1f, -0.82f },
          { 1, ringShape, 0, 0.05f, -0.1f, 1.55f },
          { { "cContact", 3 }, { "cCouple", 0.55f }, { "cMotion", 3 }, { "cAngle", 0.5f }, { "cDepth", 0.25f },
            { "cSync", 1 }, { "cDiv", 1 }, { "cLevel", 0.1f }, { "contact", 2 }, { "couple", 0.7f },
            { "range", 0.35f }, { "mix", 0.45f }, { "strike", 0.8f }, { "strikeTarget", 0 }, { "motion", 0.5f },
            { "cutoff", 0.6f }, { "res", 0.3f }, { "envAmt", 0.4f }, { "envDecay", 0.3f }, { "drive", 0.35f },
            { "hold", 0.3f }, { "drift", 0.1f }, { "width", 0.3f }, { "attack", 0 }, { "release", 0.4f },
            { "reverbMix", 0.22f }, { "reverbSize", 0.35f } } },
        // 6
        { "Twin Bells",
          { 1, ringShape, 0, 0.68f, -0.4f, 0.15f },
          { 0, ringShape, 1, 0.3f, 0.95f, -0.85f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 1 }, { "couple", 0.45f }, { "range", 0.3f }, { "mix", 0.45f },
            { "strike", 1 }, { "motion", 0.7f }, { "cutoff", 0.85f }, { "res", 0.1f }, { "envAmt", 0.3f },
            { "envDecay", 0.5f }, { "drive", 0.1f }, { "hold", 0.25f }, { "drift", 0.1f }, { "attack", 0 },
            { "release", 0.6f }, { "delayOn", 1 }, { "delayDiv", 7 }, { "delayFeedback", 0.35f },
            { "delayMix", 0.18f }, { "reverbMix", 0.3f }, { "reverbSize", 0.6f } } },
        // 7
        { "Bowed Pair",
          { 0, ringShape, 0, 0.68f, -0.35f, 0.1f },
          { 2, ringShape, -1, 0.5f, 0.75f, 0.1f },
          { 2, ringShape, 0, 0.05f, -1.25f, 0.1f },
          { { "cContact", 3 }, { "cCouple", 0.35f }, { "cMotion", 2 }, { "cAngle", 0.5f }, { "cDepth", 0.5f },
            { "cSpeed", 0.25f }, { "cLevel", 0.15f }, { "contact", 1 }, { "couple", 0.3f }, { "range", 0.25f },
            { "mix", 0.5f }, { "strike", 0.15f }, { "motion", 0.8f }, { "cutoff", 0.75f }, { "res", 0.15f },
            { "envAmt", 0.1f }, { "drive", 0.1f }, { "hold", 0.5f }, { "width", 0.4f }, { "attack", 0.25f },
            { "release", 0.55f }, { "chorusOn", 1 }, { "chorusMix", 0.35f }, { "reverbMix", 0.4f },
            { "reverbSize", 0.7f } } },
        // 8
        { "Warped Glass",
          { 0, ringShape, 0, 0.68f, -0.4f, 0.15f },
          { 4, ringShape, -1, 0.35f, 1.1f, -0.7f },
          { 4, ringShape, 0, 0.08f, 1.1f, -0.7f },
          { { "cContact", 3 }, { "cCouple", 0.4f }, { "cMotion", 5 }, { "cDepth", 0.45f }, { "cSpeed", 0.35f },
            { "cLevel", 0.25f }, { "contact", 1 }, { "couple", 0.25f }, { "range", 0.45f }, { "warp", 0.7f },
            { "mix", 0.25f }, { "strike", 0.7f }, { "motion", 0.7f }, { "cutoff", 0.75f }, { "res", 0.2f },
            { "envAmt", 0.3f }, { "drive", 0.25f }, { "hold", 0.4f }, { "drift", 0.15f }, { "attack", 0.02f },
            { "release", 0.55f }, { "delayOn", 1 }, { "delayDiv", 8 }, { "delayFeedback", 0.3f },
            { "delayMix", 0.2f }, { "reverbMix", 0.3f }, { "reverbSize", 0.6f } } },
        // 9
        { "Wire & Membrane",
          { 1, stringShape, 0, 0.75f, -0.1f, -1.0f },
          { 5, ringShape, 0, 0.5f, -0.1f, 0.0f },
          { 1, ringShape, 0, 0.03f, -0.1f, -1.08f },
          { { "cContact", 3 }, { "cCouple", 0.5f }, { "cMotion", 2 }, { "cDepth", 0.55f }, { "cSpeed", 0.3f },
            { "cLevel", 0.1f }, { "contact", 2 }, { "couple", 0.65f }, { "range", 0.4f }, { "sway", 0.5f },
            { "swayRate", 0.3f }, { "mix", 0.5f }, { "strike", 0.3f }, { "strikeTarget", 0 }, { "motion", 0.6f },
            { "cutoff", 0.7f }, { "res", 0.25f }, { "envAmt", 0.2f }, { "drive", 0.3f }, { "hold", 0.4f },
            { "drift", 0.15f }, { "width", 0.4f }, { "attack", 0.1f }, { "release", 0.5f }, { "reverbMix", 0.3f },
            { "reverbSize", 0.55f } } },
        // 10
        { "Glass Harmonica",
          { 0, ringShape, 0, 0.6f, -0.5f, 0.0f },
          { 0, ringShape, 1, 0.45f, 0.9f, 0.0f },
          { 0, ringShape, 1, 0.03f, -0.5f, 0.0f },
          { { "cContact", 3 }, { "cCouple", 0.3f }, { "cMotion", 1 }, { "cDepth", 0.575f }, { "cSpeed", 0.3f },
            { "cLevel", 0.1f }, { "contact", 1 }, { "couple", 0.4f }, { "range", 0.3f }, { "mix", 0.5f },
            { "strike", 0 }, { "cutoff", 0.8f }, { "res", 0.1f }, { "hold", 0.6f }, { "attack", 0.35f },
            { "release", 0.6f }, { "chorusOn", 1 }, { "chorusMix", 0.4f }, { "reverbMix", 0.45f },
            { "reverbSize", 0.8f } } },
        // 11
        { "Kalimba Tines",
          { 1, stringShape, 0, 0.55f, -0.2f, -0.6f },
          { 1, stringShape, 1, 0.4f, -0.2f, 0.5f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 0 }, { "mix", 0.4f }, { "strike", 1 }, { "hammer", 1 },
            { "motion", 0.75f }, { "cutoff", 0.7f }, { "res", 0.2f }, { "envAmt", 0.5f }, { "envDecay", 0.25f },
            { "hold", 0.2f }, { "release", 0.4f }, { "delayOn", 1 }, { "delayDiv", 5 }, { "delayFeedback", 0.35f },
            { "delayMix", 0.22f }, { "reverbMix", 0.25f }, { "reverbSize", 0.45f } } },
        // 12
        { "Rubber Bounce Bass",
          { 4, ringShape, -1, 0.6f, -0.2f, 0.2f },
          { 5, ringShape, -1, 0.35f, 0.9f, -0.4f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 2 }, { "couple", 0.6f }, { "range", 0.35f }, { "mix", 0.35f },
            { "strike", 0.9f }, { "cutoff", 0.4f }, { "res", 0.45f }, { "envAmt", 0.55f }, { "envDecay", 0.3f },
            { "drive", 0.45f }, { "hold", 0.35f }, { "release", 0.3f }, { "reverbOn", 0 } } },
        // 13
        { "Drifting Silk Pad",
          { 2, ringShape, 0, 0.68f, -0.45f, 0.2f },
          { 3, ringShape, 1, 0.45f, 0.85f, -0.75f },
          { 3, ringShape, 0, 0.15f, 0.2f, -0.28f },
          { { "cContact", 3 }, { "cCouple", 0.35f }, { "cMotion", 4 }, { "cAngle", 0.8f }, { "cDepth", 0.5f },
            { "cSpeed", 0.25f }, { "cLevel", 0.25f }, { "contact", 1 }, { "couple", 0.5f }, { "range", 0.45f },
            { "sway", 0.6f }, { "swayRate", 0.25f }, { "mix", 0.45f }, { "strike", 0.2f }, { "attack", 0.45f },
            { "release", 0.7f }, { "drift", 0.35f }, { "width", 0.6f }, { "chorusOn", 1 }, { "chorusMix", 0.45f },
            { "delayOn", 1 }, { "delayDiv", 10 }, { "delayFeedback", 0.35f }, { "delayMix", 0.15f },
            { "reverbMix", 0.45f }, { "reverbSize", 0.8f } } },
        // 14
        { "Tidal Bloom",
          { 3, ringShape, 0, 0.68f, -0.45f, 0.2f },
          { 5, ringShape, 0, 0.4f, 0.85f, -0.75f },
          { 5, ringShape, 0, 0.12f, -1.16f, 0.91f },
          { { "cContact", 3 }, { "cCouple", 0.4f }, { "cMotion", 1 }, { "cSpeed", 0.25f }, { "cDepth", 0.35f },
            { "cLevel", 0.15f }, { "contact", 1 }, { "couple", 0.2f }, { "range", 0.45f }, { "mix", 0.4f },
            { "strike", 0.5f }, { "motion", 0.45f }, { "cutoff", 0.62f }, { "res", 0.25f }, { "envAmt", 0.35f },
            { "fAttack", 0.6f }, { "envDecay", 0.75f }, { "fSustain", 0.45f }, { "fRelease", 0.6f },
            { "attack", 0.05f }, { "ampDecay", 0.72f }, { "ampSustain", 0.55f }, { "release", 0.7f },
            { "drift", 0.25f }, { "modDest", 5 }, { "modAmt", 0.925f }, { "modAttack", 0.75f }, { "modDecay", 0.7f },
            { "modSustain", 0.6f }, { "modRelease", 0.6f }, { "lfo1Dest", 4 }, { "lfo1Shape", 0 },
            { "lfo1Rate", 0.25f }, { "lfo1Amt", 0.8f }, { "chorusOn", 1 }, { "chorusMix", 0.3f },
            { "reverbMix", 0.38f }, { "reverbSize", 0.7f } } },
        // 15
        { "Pulse Engine",
          { 0, ringShape, 0, 0.7f, -0.2f, 0.1f },
          { 2, ringShape, 1, 0.3f, 1.35f, -1.2f },
          { 1, ringShape, 0, 0.0f, -0.2f, 0.1f },
          { { "cContact", 3 }, { "cCouple", 0.45f }, { "cMotion", 1 }, { "cDepth", 0.63f }, { "cSpeed", 0.45f },
            { "cLevel", 0.15f }, { "contact", 0 }, { "mix", 0.35f }, { "strike", 0.3f }, { "hold", 0.5f },
            { "motion", 0.55f }, { "cutoff", 0.55f }, { "res", 0.35f }, { "envAmt", 0.1f }, { "attack", 0.1f },
            { "release", 0.55f }, { "lfo1Dest", 3 }, { "lfo1Shape", 4 }, { "lfo1Sync", 1 }, { "lfo1Div", 5 },
            { "lfo1Amt", 0.825f }, { "lfo2Dest", 7 }, { "lfo2Shape", 6 }, { "lfo2Rate", 0.3f }, { "lfo2Amt", 0.75f },
            { "modDest", 1 }, { "modAmt", 0.8f }, { "modAttack", 0.8f }, { "modDecay", 0.6f },
            { "modSustain", 0.8f }, { "modRelease", 0.6f }, { "delayOn", 1 }, { "delayDiv", 6 },
            { "delayFeedback", 0.35f }, { "delayMix", 0.18f }, { "reverbMix", 0.3f }, { "reverbSize", 0.6f } } },
        // 16
        { "Glass Swell",
          { 0, ringShape, 0, 0.6f, -0.5f, 0.0f },
          { 0, ringShape, 1, 0.45f, 0.9f, 0.0f },
          { 0, ringShape, 1, 0.03f, -0.5f, 0.0f },
          { { "cContact", 3 }, { "cCouple", 0.2f }, { "cMotion", 1 }, { "cDepth", 0.575f }, { "cSpeed", 0.3f },
            { "cLevel", 0.1f }, { "contact", 1 }, { "couple", 0.4f }, { "range", 0.3f }, { "mix", 0.5f },
            { "strike", 0.15f }, { "cutoff", 0.6f }, { "res", 0.15f }, { "envAmt", 0.4f }, { "fAttack", 0.78f },
            { "envDecay", 0.8f }, { "fSustain", 0.6f }, { "fRelease", 0.65f }, { "hold", 0.6f }, { "attack", 0.85f },
            { "ampDecay", 0.6f }, { "ampSustain", 0.9f }, { "release", 0.7f }, { "lfo1Dest", 2 }, { "lfo1Shape", 0 },
            { "lfo1Rate", 0.78f }, { "lfo1Amt", 0.56f }, { "lfo1Fade", 0.55f }, { "modDest", 6 }, { "modAmt", 0.9f },
            { "modAttack", 0.75f }, { "modDecay", 0.7f }, { "modSustain", 0.7f }, { "modRelease", 0.6f },
            { "chorusOn", 1 }, { "chorusMix", 0.4f }, { "reverbMix", 0.45f }, { "reverbSize", 0.8f } } },
        // 17
        { "Snapped Wire",
          { 1, stringShape, 0, 0.55f, -0.2f, -0.6f },
          { 1, stringShape, 1, 0.4f, -0.2f, 0.5f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 0 }, { "mix", 0.45f }, { "strike", 1 }, { "hammer", 1 },
            { "motion", 0.7f }, { "cutoff", 0.65f }, { "res", 0.35f }, { "envAmt", 0.55f }, { "envDecay", 0.3f },
            { "hold", 0.6f }, { "attack", 0 }, { "ampDecay", 0.62f }, { "ampSustain", 0.5f }, { "release", 0.4f },
            { "lfo1Dest", 10 }, { "lfo1Shape", 5 }, { "lfo1Sync", 1 }, { "lfo1Div", 6 }, { "lfo1Amt", 0.625f },
            { "delayOn", 1 }, { "delayDiv", 5 }, { "delayFeedback", 0.4f }, { "delayMix", 0.22f },
            { "reverbMix", 0.25f }, { "reverbSize", 0.45f } } },
        // 18
        { "Talking Rings",
          { 0, ringShape, 0, 0.68f, -0.35f, 0.1f },
          { 2, ringShape, -1, 0.5f, 0.75f, 0.1f },
          { 2, ringShape, 0, 0.05f, -1.25f, 0.1f },
          { { "cContact", 3 }, { "cCouple", 0.35f }, { "cMotion", 2 }, { "cAngle", 0.5f }, { "cDepth", 0.5f },
            { "cSpeed", 0.25f }, { "cLevel", 0.15f }, { "contact", 1 }, { "couple", 0.3f }, { "range", 0.25f },
            { "mix", 0.5f }, { "strike", 0.3f }, { "motion", 0.7f }, { "drive", 0.2f }, { "hold", 0.5f },
            { "filterType", 4 }, { "cutoff", 0.15f }, { "res", 0.55f }, { "envAmt", 0 }, { "attack", 0.4f },
            { "ampDecay", 0.6f }, { "ampSustain", 0.9f }, { "release", 0.6f }, { "lfo1Dest", 1 }, { "lfo1Shape", 6 },
            { "lfo1Rate", 0.4f }, { "lfo1Amt", 0.625f }, { "modDest", 1 }, { "modAmt", 0.8f }, { "modAttack", 0.8f },
            { "modDecay", 0.75f }, { "modSustain", 0.5f }, { "modRelease", 0.6f }, { "chorusOn", 1 },
            { "chorusMix", 0.3f }, { "reverbMix", 0.35f }, { "reverbSize", 0.65f } } },
        // 19
        { "Comb Harp",
          { 1, stringShape, 0, 0.55f, -0.2f, -0.6f },
          { 1, stringShape, 1, 0.4f, -0.2f, 0.5f },
          { 1, ringShape, 0, 0.1f, -1.7f, 1.5f },
          { { "cLevel", 0 }, { "contact", 0 }, { "mix", 0.4f }, { "strike", 1 }, { "hammer", 1 },
            { "motion", 0.75f }, { "hold", 0.35f }, { "filterType", 5 }, { "cutoff", 0.5f }, { "res", 0.75f },
            { "envAmt", 0.25f }, { "envDecay", 0.35f }, { "attack", 0 }, { "ampDecay", 0.65f },
            { "ampSustain", 0.6f }, { "release", 0.45f }, { "lfo2Dest", 1 }, { "lfo2Shape", 0 },
            { "lfo2Rate", 0.2f }, { "lfo2Amt", 0.56f }, { "delayOn", 1 }, { "delayDiv", 7 },
            { "delayFeedback", 0.3f }, { "delayMix", 0.18f }, { "reverbMix", 0.3f }, { "reverbSize", 0.55f } } },
    };
    // The list is a function-local static, so the reference stays valid until the program shuts
    // down, and pointers to entries do too, since the constant vector never reallocates. Building
    // it on first use also lets another file's static initialiser call this function, whatever
    // order the files are initialised in. Should two threads make the first call together, the
    // language has one wait while the other builds. That first call allocates memory, so it should
    // happen before any audio thread needs the list; later calls cost little more than a check.
    return list;
}

// Accepts any integer and answers with an empty string when no preset has that index, so a caller
// may pass a number from a host or a saved state without checking it first. With the present
// twenty entries, 0 gives "Wrecking Ball", 19 gives "Comb Harp", and both -1 and 20 give the empty
// string. An empty result therefore means "no such preset", which holds only as long as no entry
// has an empty name.
juce::String presetName (int index)
{
    // Bound as a reference because plain auto would copy the whole table, with its nested lists,
    // for a single name. The bounds test and the access below then use the same object.
    const auto& list = presets();
    // The limit comes from the table itself and not from numPresets, so the access stays within
    // the vector even if the two counts drift apart. The size is cast to int so that both sides of
    // the comparison are signed; compared as unsigned, a negative index would turn into a huge
    // number, and the test would then work only by that accident. The negative case is tested on
    // its own and has to stay, because -1 is less than any size.
    if (index < 0 || index >= (int) list.size())
        return {};
    // The index is known to be non-negative here, so the cast to size_t keeps its value. The
    // caller gets a juce::String of its own, which it may change or keep without touching the
    // table.
    return juce::String (list[(size_t) index].name);
}

} // namespace Dorrik
