#pragma once

// The choices of each choice parameter, for every layer (no framework here):
// their values as an enum, their names as the host shows them, and the counts
// that size the tables read by them.

#include <cstddef>

namespace Dorrik
{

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

// The value a choice parameter holds for choice c, and how many choices there are.
template <typename Choice>
constexpr int indexOf (Choice c) noexcept
{
    return (int) c;
}

template <typename Choice>
constexpr int countOf() noexcept
{
    return (int) Choice::count;
}

} // namespace Dorrik
