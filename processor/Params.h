#pragma once

// The parameter layout and the lists and tables that several parts share.

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <iterator>

namespace Dorrik
{

// The choices of each choice parameter: its values as an enum, its names as the
// host shows them, and the list the layout and the editor use, made from them.
enum class Topology { ring, string, count };
inline constexpr const char* topologyNames[] { "Ring", "String" };

enum class ScanPath { linear, leap, bounce, scatter, count };
inline constexpr const char* pathNames[] { "Linear", "Leap", "Bounce", "Scatter" };

enum class Contact { off, bond, collide, count };
inline constexpr const char* contactNames[] { "Off", "Bond", "Collide" };

enum class CContact { off, bond, collide, press, count };
inline constexpr const char* cContactNames[] { "Off", "Bond", "Collide", "Press" };

enum class CMotion { still, orbit, sweep, bounce, figure8, wander, count };
inline constexpr const char* cMotionNames[] { "Still", "Orbit", "Sweep", "Bounce", "Figure 8", "Wander" };

enum class StrikeTarget { a, b, both, count };
inline constexpr const char* targetNames[] { "A", "B", "Both" };

enum class Hammer { hammer, pluck, scrape, pull, count };
inline constexpr const char* hammerNames[] { "Hammer", "Pluck", "Scrape", "Pull" };

enum class FilterType { lowPass, bandPass, highPass, notch, vowel, comb, count };
inline constexpr const char* filterTypeNames[] { "LP", "BP", "HP", "Notch", "Vowel", "Comb" };

enum class LfoShape { sine, triangle, sawDown, sawUp, square, sampleAndHold, drift, count };
inline constexpr const char* lfoShapeNames[] { "Sine", "Triangle", "Saw down", "Saw up", "Square", "S&H", "Drift" };

enum class ModDest { off, cutoff, pitch, volume, mix, coupling, cStrength, cSpeed, cLevel, warp, physicsRate, count };
inline constexpr const char* modDestNames[] { "Off", "Cutoff", "Pitch", "Volume", "Mix A/B", "Coupling",
                                              "C strength", "C speed", "C level", "Warp", "Physics rate" };

// Divisions are read through their beat tables below, one length per name.
inline constexpr const char* cDivNames[] { "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars", "8 bars" };
inline constexpr const char* lfoDivNames[] { "4 bars", "2 bars", "1 bar", "1/2", "1/4", "1/8", "1/16", "1/4T", "1/8T", "1/16T" };
inline constexpr const char* delayDivNames[] { "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/4T",
                                               "1/8D", "1/4", "1/2T", "1/4D", "1/2", "1/1" };

template <typename Choice, size_t numNames>
constexpr bool namesEveryChoice (const char* const (&)[numNames])
{
    return numNames == (size_t) Choice::count;
}

static_assert (namesEveryChoice<Topology> (topologyNames));
static_assert (namesEveryChoice<ScanPath> (pathNames));
static_assert (namesEveryChoice<Contact> (contactNames));
static_assert (namesEveryChoice<CContact> (cContactNames));
static_assert (namesEveryChoice<CMotion> (cMotionNames));
static_assert (namesEveryChoice<StrikeTarget> (targetNames));
static_assert (namesEveryChoice<Hammer> (hammerNames));
static_assert (namesEveryChoice<FilterType> (filterTypeNames));
static_assert (namesEveryChoice<LfoShape> (lfoShapeNames));
static_assert (namesEveryChoice<ModDest> (modDestNames));

extern const juce::StringArray topologyChoices;
extern const juce::StringArray pathChoices;
extern const juce::StringArray contactChoices;
extern const juce::StringArray cContactChoices;
extern const juce::StringArray cMotionChoices;
extern const juce::StringArray cDivChoices;
extern const juce::StringArray targetChoices;
extern const juce::StringArray hammerChoices;
extern const juce::StringArray delayDivChoices;
extern const juce::StringArray filterTypeChoices;
extern const juce::StringArray lfoShapeChoices;
extern const juce::StringArray lfoDivChoices;
extern const juce::StringArray modDestChoices;

extern const juce::StringArray bodyParamNames;
extern const juce::StringArray materialParams;
extern const juce::StringArray materialNames;

// Length in beats of each division choice.
extern const float cDivBeats[std::size (cDivNames)];
extern const float lfoDivBeats[std::size (lfoDivNames)];
extern const float delayDivBeats[std::size (delayDivNames)];

constexpr int numParameters = 124;
constexpr int numMaterials = 6;

// The ID prefixes of bodies A, B and Surface C.
extern const char* const bodyPrefixes[3];

// The state properties that hold the material positions, and their defaults.
extern const juce::Identifier materialKeys[3];
constexpr float materialDefaults[3] { 3.0f, 3.0f, 1.0f };

// A material position from a file or a whole-sound record: one that is not a
// number gives the body its default, any other ends within 0..5 before
// anything reads a table with it.
float limitedMaterial (float position, int body);

// "transpose" and "volume" belong to the player, not to the sound: programs,
// snapshots and patches leave them alone.
bool isPlayerParameter (const juce::String& id);

// The seven material parameter values (materialParams order) at a material
// position 0..5; positions between two materials blend them linearly.
// A position that is not a number reads as 0 (Glass).
std::array<float, 7> materialValues (float position);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace Dorrik
