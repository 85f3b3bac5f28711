/*
 * Builds the full parameter set, with IDs, names, ranges, defaults and value texts, and defines
 * the lists and tables that give choice indices and material positions their meaning. createLayout
 * adds parameters through one small helper per kind; its loop over the three bodies takes seven
 * defaults each from materialValues, which blends rows of a private table. A choice parameter
 * stores only an index, so the order of a name list, its beat table and the numeric defaults must
 * change together. The lists are filled during static initialisation, and createLayout reads them,
 * so it must not run before that is over.
 */
#include "processor/Params.h"
#include "processor/ValueReading.h"
#include "processor/ValueText.h"

#include <cmath>

namespace Dorrik
{

// Indexed by body, 0 to 2. A prefix and an entry of bodyParamNames join into a full ID, so "b_"
// and "tension" give "b_tension".
const char* const bodyPrefixes[3] { "a_", "b_", "c_" };
const juce::Identifier materialKeys[3] { "matA", "matB", "matC" };

bool isPlayerParameter (const juce::String& id)
{
    // Exact IDs only. A body's own "a_octave" and the patch level "trim" give false and so count
    // as part of the sound, although "transpose" is displayed as "Octave" and "trim" is a level in
    // dB just as "volume" is.
    return id == "transpose" || id == "volume";
}

namespace
{
    // The array's length is deduced from its type, so a list takes in each name without a count to
    // maintain. A plain pointer would not compile here.
    template <size_t numNames>
    juce::StringArray listOf (const char* const (&names)[numNames])
    {
        return juce::StringArray (names, (int) numNames);
    }
}

// List positions are the values that parameters and presets refer to, so inserting a name anywhere
// but at the end changes what existing indices select.
const juce::StringArray topologyChoices = listOf (topologyNames);
const juce::StringArray pathChoices = listOf (pathNames);
const juce::StringArray contactChoices = listOf (contactNames);
const juce::StringArray cContactChoices = listOf (cContactNames);
const juce::StringArray cMotionChoices = listOf (cMotionNames);
const juce::StringArray cDivChoices = listOf (cDivNames);
const juce::StringArray targetChoices = listOf (targetNames);
const juce::StringArray hammerChoices = listOf (hammerNames);
const juce::StringArray delayDivChoices = listOf (delayDivNames);
const juce::StringArray filterTypeChoices = listOf (filterTypeNames);
const juce::StringArray lfoShapeChoices = listOf (lfoShapeNames);
const juce::StringArray lfoDivChoices = listOf (lfoDivNames);
const juce::StringArray modDestChoices = listOf (modDestNames);

// Follows the order in which createLayout adds a body's thirteen parameters; the first seven are
// the material ones.
const juce::StringArray bodyParamNames { "tension", "weight", "sustain", "spring", "nonlinear", "hidamp", "hardness",
                                         "size", "topology", "path", "octave", "x", "y" };
// The order here is the column order of materialTable: createLayout pairs entry j with column j,
// so moving one alone would give a parameter another one's default.
const juce::StringArray materialParams { "tension", "weight", "sustain", "spring", "nonlinear", "hidamp", "hardness" };
// Row order of materialTable, which makes a whole-number material position an index into this
// list: 3 is Water.
const juce::StringArray materialNames { "Glass", "Steel", "Silk", "Water", "Rubber", "Jelly" };

// Indexed by the choice's position. The array size comes from the name list, so one value too many
// fails to compile, but one too few compiles and leaves a division of 0 beats at the end.
const float cDivBeats[std::size (cDivNames)] { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f };
// Runs from long to short, then come the triplets: 2/3 of a beat fits three times into two beats.
// The order is not sorted, so a search for the nearest length cannot assume that it is.
const float lfoDivBeats[std::size (lfoDivNames)] { 16.0f, 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 2.0f / 3.0f, 1.0f / 3.0f, 1.0f / 6.0f };
const float delayDivBeats[std::size (delayDivNames)] { 0.125f, 1.0f / 6.0f, 0.25f, 1.0f / 3.0f, 0.375f, 0.5f, 2.0f / 3.0f,
                                0.75f, 1.0f, 4.0f / 3.0f, 1.5f, 2.0f, 4.0f };

namespace
{
    // One row per material, one column per entry of materialParams, all within the 0 to 1 range
    // that addUnit gives these parameters. Blending two rows therefore stays in range too.
    const float materialTable[numMaterials][7] {
        { 0.95f, 0.05f, 0.80f, 0.30f, 0.10f, 0.05f, 1.00f }, // Glass
        { 0.85f, 0.20f, 0.90f, 0.10f, 0.20f, 0.10f, 0.80f }, // Steel
        { 0.65f, 0.30f, 0.95f, 0.05f, 0.30f, 0.35f, 0.15f }, // Silk
        { 0.50f, 0.40f, 0.85f, 0.00f, 0.50f, 0.25f, 0.50f }, // Water
        { 0.35f, 0.50f, 0.50f, 0.20f, 0.60f, 0.60f, 0.30f }, // Rubber
        { 0.20f, 0.70f, 0.70f, 0.45f, 0.70f, 0.50f, 0.20f }, // Jelly
    };

    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

    // Every parameter reads typed values through its own texts.
    using TypedFloat = TypedParameter<juce::AudioParameterFloat>;
    using TypedChoice = TypedParameter<juce::AudioParameterChoice>;
    using TypedBool = TypedParameter<juce::AudioParameterBool>;
    using TypedInt = TypedParameter<juce::AudioParameterInt>;

    void addUnit (Layout& layout, const juce::String& id, const juce::String& name, float defaultValue)
    {
        // The lambda holds its own copy of the ID, because the parameter keeps calling it long
        // after this function's arguments are gone. unitText needs the ID since the same 0 to 1
        // value reads differently from one parameter to another.
        auto text = [id] (float v, int) { return unitText (id, v); };
        layout.add (std::make_unique<TypedFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (0.0f, 1.0f), defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
    }

    // defaultIndex counts from 0 and has to lie inside the list; nothing here checks it.
    void addChoice (Layout& layout, const juce::String& id, const juce::String& name,
                    const juce::StringArray& choices, int defaultIndex)
    {
        layout.add (std::make_unique<TypedChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex));
    }

    // The limits apply to x and y alike, so body positions form a square around the origin. The
    // range has no step, and the label is the unit shown after the number.
    void addPos (Layout& layout, const juce::String& id, const juce::String& name, float defaultValue)
    {
        layout.add (std::make_unique<TypedFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (-2.3f, 2.3f), defaultValue,
            juce::AudioParameterFloatAttributes().withLabel ("u")));
    }

    // Values snap to steps of 0.1 dB, counted from min. The text depends on the value alone, so
    // unlike addUnit the lambda captures nothing.
    void addDb (Layout& layout, const juce::String& id, const juce::String& name, float min, float max, float defaultValue)
    {
        auto text = [] (float v, int) { return dbText (v); };
        layout.add (std::make_unique<TypedFloat> (
            juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (min, max, 0.1f), defaultValue,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (text)));
    }

    void addSwitch (Layout& layout, const juce::String& id, const juce::String& name, bool defaultValue)
    {
        layout.add (std::make_unique<TypedBool> (juce::ParameterID { id, 1 }, name, defaultValue));
    }

    // The default is fixed at 0, so min and max must enclose 0, as -2..2 and -3..3 do.
    void addInt (Layout& layout, const juce::String& id, const juce::String& name, int min, int max)
    {
        layout.add (std::make_unique<TypedInt> (juce::ParameterID { id, 1 }, name, min, max, 0));
    }
} // namespace

// Splits the position into a row and a fraction, then moves each column that far towards the next
// row. Position 2.5 lies halfway between Silk and Water, so tension becomes 0.65 + (0.50 - 0.65) *
// 0.5 = 0.575.
std::array<float, 7> materialValues (float position)
{
    // Must come before the clamp: comparisons with NaN are false, so jlimit would let it through,
    // and converting NaN to int is undefined.
    if (std::isnan (position))
        position = 0.0f;

    position = juce::jlimit (0.0f, 5.0f, position);
    // The row stops at 4 because the blend also reads row k + 1. Position 5 thus gives k = 4 and f
    // = 1, which lands on Jelly without reading past the table.
    const int k = juce::jmin (4, (int) position);
    const float f = position - (float) k;

    std::array<float, 7> values {};
    for (int j = 0; j < 7; ++j)
        values[(size_t) j] = materialTable[k][j] + (materialTable[k + 1][j] - materialTable[k][j]) * f;
    return values;
}

// Infinities are not NaN and end at 0 or 5. body must be 0 to 2, as it indexes the defaults
// unchecked.
float limitedMaterial (float position, int body)
{
    return std::isnan (position) ? materialDefaults[body] : juce::jlimit (0.0f, 5.0f, position);
}

// The order of the calls is the order in which the processor's parameter list holds them. The
// bodies give 3 * 13 = 39 and the rest 85, which makes the 124 of numParameters; adding one here
// means raising that constant.
juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    Layout layout;

    const char* displayPrefixes[3] { "A ", "B ", "C " };
    const char* materialDisplay[7] { "Tension", "Weight", "Sustain", "Springiness", "Nonlinear", "High damp", "Hardness" };
    // Default size and position of A, B and C, in the units of addUnit and addPos.
    const float sizes[3] { 0.68f, 0.40f, 0.10f };
    const float xs[3] { -0.45f, 0.85f, -1.45f };
    const float ys[3] { 0.20f, -0.75f, 0.95f };

    for (int b = 0; b < 3; ++b)
    {
        const juce::String p (bodyPrefixes[b]), d (displayPrefixes[b]);
        // Derives the seven defaults from the body's default position, so a fresh processor's
        // values agree with its material. A and B start at 3 (Water) and C at 1 (Steel), giving
        // tensions of 0.50, 0.50 and 0.85.
        const auto material = materialValues (materialDefaults[b]);

        for (int j = 0; j < 7; ++j)
            addUnit (layout, p + materialParams[j], d + materialDisplay[j], material[(size_t) j]);

        addUnit (layout, p + "size", d + "Size", sizes[b]);
        addChoice (layout, p + "topology", d + "Shape", topologyChoices, (int) Topology::ring);
        addChoice (layout, p + "path", d + "Scan path", pathChoices, (int) ScanPath::linear);
        addInt (layout, p + "octave", d + "Octave", -2, 2);
        addPos (layout, p + "x", d + "X", xs[b]);
        addPos (layout, p + "y", d + "Y", ys[b]);
    }

    addChoice (layout, "contact", "Contact", contactChoices, (int) Contact::bond);
    addUnit (layout, "couple", "Coupling", 0.50f);
    addUnit (layout, "range", "Range", 0.45f);
    addUnit (layout, "sway", "Sway", 0.0f);
    addUnit (layout, "swayRate", "Sway rate", 0.40f);
    addUnit (layout, "warp", "Warp B>A", 0.0f);
    addUnit (layout, "mix", "Mix A/B", 0.45f);
    addUnit (layout, "motion", "Physics rate", 0.50f);
    addChoice (layout, "cContact", "C contact", cContactChoices, (int) CContact::off);
    addUnit (layout, "cCouple", "C strength", 0.50f);
    addUnit (layout, "cRange", "C range", 0.40f);
    addChoice (layout, "cMotion", "C motion", cMotionChoices, (int) CMotion::orbit);
    addUnit (layout, "cSpeed", "C speed", 0.35f);
    addSwitch (layout, "cSync", "C tempo sync", false);
    // Index 4 in cDivBeats is 4 beats.
    addChoice (layout, "cDiv", "C cycle", cDivChoices, 4);
    addUnit (layout, "cDepth", "C path size", 0.40f);
    addUnit (layout, "cAngle", "C angle", 0.0f);
    addSwitch (layout, "cRetrig", "C retrigger", false);
    addUnit (layout, "cLevel", "C level", 0.30f);
    addChoice (layout, "hammer", "Strike type", hammerChoices, (int) Hammer::hammer);
    addChoice (layout, "strikeTarget", "Strike target", targetChoices, (int) StrikeTarget::both);
    addUnit (layout, "strike", "Strike level", 0.60f);
    addUnit (layout, "strikePos", "Strike position", 0.12f);
    addUnit (layout, "pullDepth", "Pull depth", 0.60f);
    addUnit (layout, "pullTime", "Pull time", 0.35f);
    addUnit (layout, "pullAuto", "Auto release", 0.0f);
    addUnit (layout, "pullRing", "Ring after", 0.55f);
    addUnit (layout, "cutoff", "Cutoff", 0.75f);
    addUnit (layout, "res", "Resonance", 0.20f);
    addUnit (layout, "envAmt", "Env amount", 0.25f);
    addUnit (layout, "envDecay", "Env decay", 0.40f);
    addUnit (layout, "drive", "Drive", 0.20f);
    addUnit (layout, "hold", "Level hold", 0.50f);
    addUnit (layout, "drift", "Drift", 0.20f);
    addUnit (layout, "width", "Width", 0.35f);
    addUnit (layout, "attack", "Attack", 0.05f);
    addUnit (layout, "release", "Release", 0.50f);
    addUnit (layout, "ampDecay", "Decay", 0.50f);
    addUnit (layout, "ampSustain", "Sustain", 1.0f);
    addUnit (layout, "fAttack", "Filter attack", 0.0f);
    addUnit (layout, "fSustain", "Filter sustain", 0.0f);
    addUnit (layout, "fRelease", "Filter release", 0.40f);
    addChoice (layout, "filterType", "Filter type", filterTypeChoices, (int) FilterType::lowPass);
    addSwitch (layout, "envInvert", "Filter env invert", false);

    // Both LFOs get the same seven parameters under "lfo1" and "lfo2"; they differ only in default
    // rate and destination, so that switching on the second does not double the first.
    for (int n = 1; n <= 2; ++n)
    {
        const juce::String id = "lfo" + juce::String (n), name = "LFO " + juce::String (n) + " ";
        addChoice (layout, id + "Shape", name + "shape", lfoShapeChoices, (int) LfoShape::sine);
        addUnit (layout, id + "Rate", name + "rate", n == 1 ? 0.45f : 0.60f);
        addSwitch (layout, id + "Sync", name + "sync", false);
        // Index 4 in lfoDivBeats is 1 beat.
        addChoice (layout, id + "Div", name + "division", lfoDivChoices, 4);
        addUnit (layout, id + "Fade", name + "fade in", 0.0f);
        addChoice (layout, id + "Dest", name + "destination", modDestChoices, (int) (n == 1 ? ModDest::cutoff : ModDest::pitch));
        addUnit (layout, id + "Amt", name + "amount", 0.50f);
    }

    addUnit (layout, "modAttack", "Mod env attack", 0.50f);
    addUnit (layout, "modDecay", "Mod env decay", 0.50f);
    addUnit (layout, "modSustain", "Mod env sustain", 1.0f);
    addUnit (layout, "modRelease", "Mod env release", 0.50f);
    addChoice (layout, "modDest", "Mod env destination", modDestChoices, (int) ModDest::mix);
    addUnit (layout, "modAmt", "Mod env amount", 0.50f);
    addInt (layout, "transpose", "Octave", -3, 3);
    addSwitch (layout, "chorusOn", "Chorus on", false);
    addUnit (layout, "chorusRate", "Chorus rate", 0.35f);
    addUnit (layout, "chorusDepth", "Chorus depth", 0.50f);
    addUnit (layout, "chorusSpread", "Chorus spread", 0.80f);
    addUnit (layout, "chorusMix", "Chorus mix", 0.40f);
    addSwitch (layout, "delayOn", "Delay on", false);
    addSwitch (layout, "delaySync", "Delay sync", true);
    addUnit (layout, "delayTime", "Delay time", 0.60f);
    // Index 7 in delayDivBeats is 0.75 beats, the value the processor's delayDivBeats member also
    // starts with.
    addChoice (layout, "delayDiv", "Delay division", delayDivChoices, 7);
    addUnit (layout, "delayFeedback", "Delay feedback", 0.40f);
    addUnit (layout, "delayTone", "Delay tone", 0.60f);
    addSwitch (layout, "delayPing", "Delay ping-pong", true);
    addUnit (layout, "delayMix", "Delay mix", 0.25f);
    addSwitch (layout, "reverbOn", "Reverb on", true);
    addUnit (layout, "reverbSize", "Reverb decay", 0.45f);
    addUnit (layout, "reverbDamp", "Reverb damping", 0.40f);
    addUnit (layout, "reverbPredelay", "Reverb predelay", 0.15f);
    addUnit (layout, "reverbMix", "Reverb mix", 0.25f);
    // Level that belongs to the patch, with equal room for cut and boost; the player's volume
    // below it reaches much further down than up.
    addDb (layout, "trim", "Patch level", -18.0f, 18.0f, 0.0f);
    addDb (layout, "volume", "Volume", -48.0f, 6.0f, 0.0f);

    return layout;
}

} // namespace Dorrik
