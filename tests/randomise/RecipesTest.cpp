/*
 * Checks the recipes that draw a random sound by running them many times from fixed seeds and
 * inspecting the records they fill in. A test copies one cached default snapshot, hands the copy
 * to the recipes with a character and a juce::Random, then reads the parameter map and material
 * positions back. Some checks are hard limits on a single draw; others count outcomes over
 * thousands of draws and compare the fractions with expected weights. Several expectation tables
 * are positional: their rows run from Pad to Drone and are found with the character's value minus
 * one, so table and enumeration must change together.
 */
#include "GenerationHelpers.h"

#include <array>
#include <functional>
#include <set>

using namespace Dorrik::Randomise;
using GenerationTests::characterName;
using GenerationTests::expectFiniteAndInRange;

namespace
{
    // Same order as the rows of the tables below, which are indexed with c - 1. This relies on Pad
    // having the value 1 and Drone 6.
    const Character characters[] { Pad, Pluck, Bell, Bass, Percussion, Drone };

    // A function static, so the processor is built once, on first use, and then serves the tests
    // that need its snapshot or its parameter ranges.
    DorrikProcessor& sharedProcessor()
    {
        static DorrikProcessor processor;
        return processor;
    }

    // The snapshot is taken once and returned as const. Callers write "auto r = defaultSound()",
    // which makes a copy, so a recipe can change r without affecting later draws.
    const Result& defaultSound()
    {
        static const Result sound = current (sharedProcessor());
        return sound;
    }

    // How often each value of one choice comes out of a recipe, as fractions.
    std::vector<double> frequencies (int count, int draws, const char* id, Character c,
                                     void (*recipe) (Result&, Character, juce::Random&))
    {
        // The fixed seed makes a failure repeatable, and adding the character gives each one its
        // own sequence: 12 for Pad, 17 for Drone.
        juce::Random random (11 + (int) c);
        std::vector<double> result ((size_t) count);
        for (int i = 0; i < draws; ++i)
        {
            // Starting from a fresh copy keeps a value left by the previous draw from being
            // counted again.
            auto r = defaultSound();
            recipe (r, c, random);
            // The choice is stored as a float and used as an index. A missing ID makes at() throw
            // instead of quietly adding a zero entry.
            const auto index = (int) r.params.at (id);
            // A value outside 0 to count - 1 is not counted, but it still used up a draw, so the
            // fractions then add up to less than 1.
            if (index >= 0 && index < count)
                result[(size_t) index] += 1.0 / draws;
        }
        return result;
    }
} // namespace

TEST (RecipesTest, EveryRecipeWritesFiniteValuesInsideTheirRanges)
{
    auto& processor = sharedProcessor();
    // Characters outside Pad..Drone never reach a recipe from generate, but
    // the recipes stay safe with them.
    const Character all[] { Pad, Pluck, Bell, Bass, Percussion, Drone, Any, (Character) 7, (Character) -3 };
    // One generator runs through all nine characters, so adding a character or a draw shifts the
    // values that later rounds see.
    juce::Random random (5);
    for (auto c : all)
    {
        for (int i = 0; i < 500; ++i)
        {
            auto r = defaultSound();
            // Bodies 0 and 1 get their recipe here; body 2 is exercised in the test of materials,
            // shapes, sizes and octaves.
            bodyRecipe (r, 0, c, random);
            bodyRecipe (r, 1, c, random);
            interactionRecipe (r, c, random);
            surfaceCRecipe (r, c, random);
            noteStrikeRecipe (r, c, random);
            toneRecipe (r, c, random);
            effectsRecipe (r, c, random);
            envelopeRecipe (r, c, random);
            // Placement takes only the parameter map and no character. It runs last, on the values
            // the recipes have already written.
            placeBodies (r.params, random);
            placeSurfaceC (r.params, random);
            expectFiniteAndInRange (r, processor, std::string (characterName (c)) + " " + std::to_string ((int) c));
            // The map keeps the size of the snapshot. A recipe that wrote to a misspelt ID through
            // operator[] would add an entry and make this 123.
            EXPECT_EQ (r.params.size(), 122u);
            // EXPECT macros carry on after a failure, so the test stops here rather than repeat
            // the same message for thousands of rounds.
            if (HasFailure())
                return;
        }
    }
}

// Compares drawn fractions with the weights per character. With 6000 draws the standard deviation
// of a fraction near 0.5 is about 0.0065, so the tolerance of 0.025 is almost four of them.
TEST (RecipesTest, ChoiceWeightsFollowTheCharacter)
{
    struct Case
    {
        const char* id;
        // The tested recipes share this signature, so a plain function pointer is enough to select
        // one.
        void (*recipe) (Result&, Character, juce::Random&);
        // The length of an inner vector is the number of values the choice can take, and
        // frequencies gets it as its count. A weight of 0 means the value must not occur.
        std::array<std::vector<double>, 6> weights; // Pad..Drone
    };
    const Case cases[] {
        { "contact", interactionRecipe, { { { 0.15, 0.7, 0.15 }, { 0.4, 0.4, 0.2 }, { 0.25, 0.75, 0 }, { 0, 0.5, 0.5 }, { 0, 0.2, 0.8 }, { 0, 0.6, 0.4 } } } },
        { "cContact", surfaceCRecipe, { { { 0.1, 0.15, 0.2, 0.55 }, { 0.45, 0.1, 0.15, 0.3 }, { 0.4, 0.2, 0.1, 0.3 }, { 0.3, 0.1, 0.2, 0.4 }, { 0.1, 0, 0.35, 0.55 }, { 0, 0.2, 0.2, 0.6 } } } },
        { "hammer", noteStrikeRecipe, { { { 0.6, 0, 0.2, 0.2 }, { 0.45, 0.55, 0, 0 }, { 0.9, 0.1, 0, 0 }, { 0.7, 0, 0, 0.3 }, { 0.35, 0, 0.3, 0.35 }, { 0.7, 0, 0.3, 0 } } } },
    };
    constexpr int draws = 6000;
    for (const auto& k : cases)
    {
        for (auto c : characters)
        {
            // Bell has the value 3 and so reads row 2: for "contact" that is 0.25, 0.75 and 0.
            const auto& expected = k.weights[(size_t) c - 1];
            const auto found = frequencies ((int) expected.size(), draws, k.id, c, k.recipe);
            for (size_t i = 0; i < expected.size(); ++i)
            {
                // Zero weights are compared exactly. One stray draw in 6000 adds only about
                // 0.00017, which the tolerance below would let through.
                if (expected[i] == 0.0)
                {
                    EXPECT_EQ (found[i], 0.0) << k.id << " " << characterName (c) << " never " << i;
                }
                else
                {
                    EXPECT_NEAR (found[i], expected[i], 0.025) << k.id << " " << characterName (c) << " " << i;
                }
            }
        }
    }
}

// Runs five recipes on one record and checks limits that must hold in a single draw, not just on
// average.
TEST (RecipesTest, CharacterRangesOfTheInteractionStrikeToneAndSurfaceC)
{
    juce::Random random (8);
    for (auto c : characters)
    {
        // Pluck is in neither group, so its cMotion, cSync and cRetrig are left unchecked here.
        const auto rhythmicAlways = c == Bass || c == Percussion;
        const auto neverRhythmic = c == Pad || c == Bell || c == Drone;
        for (int i = 0; i < 1500; ++i)
        {
            auto r = defaultSound();
            interactionRecipe (r, c, random);
            surfaceCRecipe (r, c, random);
            noteStrikeRecipe (r, c, random);
            toneRecipe (r, c, random);
            effectsRecipe (r, c, random);
            const auto& p = r.params;
            // These amounts are either exactly off or inside a half-open range. For sway, 0 and
            // 0.3 pass, while 0.1 and 0.8 fail.
            const auto zeroOrIn = [] (float v, float lo, float hi) { return v == 0.0f || (v >= lo && v < hi); };
            EXPECT_TRUE (zeroOrIn (p.at ("sway"), 0.3f, 0.8f));
            EXPECT_TRUE (zeroOrIn (p.at ("warp"), 0.2f, 0.7f));
            EXPECT_TRUE (zeroOrIn (p.at ("pullAuto"), 0.2f, 0.5f));
            EXPECT_TRUE (zeroOrIn (p.at ("cLevel"), 0.1f, 0.35f));
            // Looking up floats in a set is exact here because small whole numbers have an exact
            // float representation.
            EXPECT_TRUE (std::set<float> ({ 1, 2, 3, 4 }).count (p.at ("cDiv")));
            EXPECT_TRUE (std::set<float> ({ 3, 5, 7, 8, 10 }).count (p.at ("delayDiv")));

            const auto motion = (int) p.at ("cMotion");
            if (rhythmicAlways)
            {
                EXPECT_TRUE (motion == 1 || motion == 2 || motion == 3) << characterName (c);
            }
            if (neverRhythmic)
            {
                EXPECT_NE (motion, 3) << characterName (c);
                EXPECT_EQ (p.at ("cSync"), 0.0f);
                EXPECT_EQ (p.at ("cRetrig"), 0.0f);
                EXPECT_LT (p.at ("cSpeed"), 0.45f);
            }
            if (c == Bass)
            {
                EXPECT_EQ (p.at ("filterType"), 0.0f);
                EXPECT_GE (p.at ("drive"), 0.3f);
                EXPECT_GE (p.at ("res"), 0.25f);
            }
            // Pad passes through both branches unchecked; the remaining four characters need a
            // strike of at least 0.7.
            if (c == Drone)
            {
                EXPECT_LT (p.at ("strike"), 0.25f);
            }
            else if (c != Pad)
            {
                EXPECT_GE (p.at ("strike"), 0.7f) << characterName (c);
            }
            if (HasFailure())
                return;
        }
    }
}

// Keeps the number of random draws constant, so that whatever draws from the same generator after
// effectsRecipe gets the same values whether an effect is on or off.
TEST (RecipesTest, EffectsDrawTheSameNumberWhateverTheSwitches)
{
    // Eighteen draws, also when the delay or the reverb comes out off.
    std::set<float> delaySeen;
    for (int seed = 0; seed < 200; ++seed)
    {
        // Both generators start from the same seed and stay in step as long as they are advanced
        // equally often.
        juce::Random random (seed), reference (seed);
        auto r = defaultSound();
        effectsRecipe (r, Bass, random);
        delaySeen.insert (r.params.at ("delayOn"));
        // Skips the draws the recipe should have made. If it had made 17, the reference would be
        // one step ahead and the next integers would differ.
        for (int i = 0; i < 18; ++i)
            reference.nextInt();
        ASSERT_EQ (random.nextInt(), reference.nextInt()) << seed;
    }
    // Both switch positions must have turned up within the 200 seeds, otherwise the constant count
    // would be shown for one of them only.
    EXPECT_EQ (delaySeen.size(), 2u);
}

// Draws bodies 0 and 2, whose parameters carry the prefixes a_ and c_, and checks limits in the
// loop and fractions after it.
TEST (RecipesTest, BodyRecipeMaterialsShapesSizesAndOctaves)
{
    struct Range { float lo, hi; };
    // Half-open ranges of the material position of body A, by c - 1. Bass, with the value 4, reads
    // 2.5 to 5.
    const Range materials[] { { 1.8f, 5 }, { 0, 2.5f }, { 0, 1.6f }, { 2.5f, 5 }, { 0, 5 }, { 1.5f, 5 } };
    // Expected share of draws in which a_topology is 1, in the same row order.
    const double stringChance[] { 0.2, 0.6, 0.2, 0.15, 0.35, 0.2 };
    juce::Random random (21);
    constexpr int n = 5000;
    for (auto c : characters)
    {
        int stringsA = 0, ringsC = 0, lowA = 0;
        for (int i = 0; i < n; ++i)
        {
            auto r = defaultSound();
            bodyRecipe (r, 0, c, random);
            bodyRecipe (r, 2, c, random);
            const auto& p = r.params;
            const auto& range = materials[c - 1];
            EXPECT_GE (r.matA, range.lo);
            EXPECT_LT (r.matA, range.hi);
            EXPECT_GE (r.matC, 0.0f);
            EXPECT_LT (r.matC, 5.0f);

            // The material parameters follow the stored position; nonlinearity
            // and high damping may be nudged.
            const auto values = Dorrik::materialValues (r.matA);
            // materialParams and the values share one index, so the fixed indices 4 and 5 below
            // must stay the places of "nonlinear" and "hidamp".
            for (int k = 0; k < 7; ++k)
            {
                const auto id = "a_" + Dorrik::materialParams[k];
                if (Dorrik::materialParams[k] == "nonlinear")
                {
                    // The nudge runs from -0.2 to +0.25 and is clamped to 0..1. A table value of
                    // 0.9 therefore allows 0.7 to 1.0.
                    EXPECT_TRUE (p.at (id) >= std::max (0.0f, values[4] - 0.2f) && p.at (id) <= std::min (1.0f, values[4] + 0.25f));
                }
                else if (Dorrik::materialParams[k] == "hidamp")
                {
                    // The same with -0.15 to +0.2: a table value of 0.1 allows 0 to 0.3.
                    EXPECT_TRUE (p.at (id) >= std::max (0.0f, values[5] - 0.15f) && p.at (id) <= std::min (1.0f, values[5] + 0.2f));
                }
                else
                {
                    EXPECT_EQ (p.at (id), values[(size_t) k]) << id;
                }
            }

            EXPECT_GE (p.at ("a_size"), 0.5f);
            EXPECT_LT (p.at ("a_size"), 0.8f);
            EXPECT_LT (p.at ("c_size"), 0.25f);
            stringsA += p.at ("a_topology") == 1.0f ? 1 : 0;
            ringsC += p.at ("c_topology") == 0.0f ? 1 : 0;
            lowA += p.at ("a_octave") == -1.0f ? 1 : 0;
            if (c != Bass)
            {
                EXPECT_EQ (p.at ("a_octave"), 0.0f);
            }
            if (HasFailure())
                return;
        }
        EXPECT_NEAR (stringsA / (double) n, stringChance[c - 1], 0.025) << characterName (c);
        // The shape of body C is expected to ignore the character: the same 0.8 holds for all six.
        EXPECT_NEAR (ringsC / (double) n, 0.8, 0.025) << characterName (c);
        if (c == Bass)
        {
            EXPECT_NEAR (lowA / (double) n, 0.7, 0.025);
        }
    }
}

TEST (RecipesTest, OctavesOfBodyBByCharacter)
{
    struct Case
    {
        Character c;
        double down, up;
    };
    // The fractions for down and up need not add up to 1. Pad leaves half of its draws at neither
    // -1 nor +1, and the value 9, outside the named characters, must never move the octave.
    const Case cases[] { { Pad, 0.25, 0.25 }, { Drone, 0.25, 0.25 }, { Any, 0.25, 0.25 }, { Pluck, 0, 0.4 },
                         { Percussion, 0, 0.4 }, { Bell, 0, 0.7 }, { Bass, 0.5, 0 }, { (Character) 9, 0, 0 } };
    juce::Random random (4);
    constexpr int n = 5000;
    for (const auto& k : cases)
    {
        int down = 0, up = 0;
        for (int i = 0; i < n; ++i)
        {
            auto r = defaultSound();
            bodyRecipe (r, 1, k.c, random);
            down += r.params.at ("b_octave") == -1.0f ? 1 : 0;
            up += r.params.at ("b_octave") == 1.0f ? 1 : 0;
        }
        EXPECT_NEAR (down / (double) n, k.down, 0.025) << (int) k.c;
        EXPECT_NEAR (up / (double) n, k.up, 0.025) << (int) k.c;
    }
}

// The archetype is not in the record, so its frequency is inferred from attack and sustain. The
// thresholds are chosen so that a counter picks up one archetype.
TEST (RecipesTest, EnvelopesArchetypesByCharacter)
{
    // Only archetype 2 swells from an attack of 0.6 or more; only 5 combines a
    // slow attack with no sustain; archetype 0 has no sustain 40 % of the time.
    struct Case
    {
        Character c;
        double swell, slowNoSustain, struckNoSustain;
    };
    // The last column multiplies the share of archetype 0 by its 40 % without sustain: for Bell
    // 0.4 * 0.6 = 0.24 of all draws.
    const Case cases[] { { Pad, 0.35, 0.1, 0.4 * 0.05 }, { Pluck, 0, 0, 0.4 * 0.7 }, { Bell, 0, 0.05, 0.4 * 0.6 },
                         { Bass, 0, 0, 0.4 * 0.45 }, { Percussion, 0, 0, 0.4 * 0.85 }, { Drone, 0.3, 0, 0 } };
    juce::Random random (31);
    constexpr int n = 8000;
    for (const auto& k : cases)
    {
        int swell = 0, slow = 0, struck = 0;
        for (int i = 0; i < n; ++i)
        {
            auto r = defaultSound();
            envelopeRecipe (r, k.c, random);
            const auto attack = r.params.at ("attack"), sustain = r.params.at ("ampSustain");
            swell += attack >= 0.6f ? 1 : 0;
            // The upper limit of 0.6 keeps this counter apart from the swells counted above.
            slow += attack >= 0.3f && attack < 0.6f && sustain == 0.0f ? 1 : 0;
            struck += attack < 0.1f && sustain == 0.0f ? 1 : 0;
            if (k.c == Pad || k.c == Drone)
            {
                EXPECT_GE (r.params.at ("release"), 0.55f);
                EXPECT_LT (r.params.at ("release"), 0.8f);
            }
            if (k.c == Bass)
            {
                EXPECT_EQ (r.params.at ("envInvert"), 0.0f);
                EXPECT_GE (r.params.at ("envDecay"), 0.25f);
                EXPECT_LT (r.params.at ("envDecay"), 0.45f);
            }
        }
        EXPECT_NEAR (swell / (double) n, k.swell, 0.02) << characterName (k.c);
        EXPECT_NEAR (slow / (double) n, k.slowNoSustain, 0.02) << characterName (k.c);
        EXPECT_NEAR (struck / (double) n, k.struckNoSustain, 0.02) << characterName (k.c);
    }
}

// Checks which LFO and modulation envelope parameters envelopeRecipe writes, and how its choice of
// destination depends on the surface settings already in the record.
TEST (RecipesTest, LfosAndModulationEnvelope)
{
    // Sentinels show which parameters an inactive LFO leaves alone.
    auto start = defaultSound();
    // "Amt" is left out of the sentinels, because an inactive LFO is expected to read 0.5 there.
    for (const auto* lfo : { "lfo1", "lfo2" })
        for (const auto* suffix : { "Dest", "Shape", "Sync", "Div", "Rate", "Fade" })
            start.params[juce::String (lfo) + suffix] = -1.0f;
    for (const auto* id : { "modDest", "modAttack", "modDecay", "modSustain", "modRelease" })
        start.params[id] = -1.0f;

    struct Flags
    {
        float contact, cContact, cMotion, cLevel;
        bool cDestinations;
    };
    // With the first set, destinations 5 to 8 must never be chosen; with the second, each of them
    // must turn up.
    const Flags flagCases[] { { 0, 0, 0, 0.05f, false }, { 1, 3, 2, 0.3f, true } };
    juce::Random random (77);
    for (const auto& flags : flagCases)
    {
        std::set<int> destinations;
        for (auto c : characters)
        {
            for (int i = 0; i < 3000; ++i)
            {
                auto r = start;
                // These must be in the record before envelopeRecipe runs, since the destinations
                // it may choose depend on them.
                r.params["contact"] = flags.contact;
                r.params["cContact"] = flags.cContact;
                r.params["cMotion"] = flags.cMotion;
                r.params["cLevel"] = flags.cLevel;
                envelopeRecipe (r, c, random);
                const auto& p = r.params;

                int active[2] {};
                for (int n = 1; n <= 2; ++n)
                {
                    const auto lfo = "lfo" + juce::String (n);
                    const auto dest = (int) p.at (lfo + "Dest");
                    const auto amount = p.at (lfo + "Amt");
                    // The sentinel is still there, so the recipe left this LFO inactive. Its other
                    // parameters must be untouched too.
                    if (dest == -1)
                    {
                        EXPECT_EQ (amount, 0.5f);
                        for (const auto* suffix : { "Shape", "Sync", "Div", "Rate", "Fade" })
                            EXPECT_EQ (p.at (lfo + suffix), -1.0f);
                        continue;
                    }
                    active[n - 1] = dest;
                    destinations.insert (dest);
                    EXPECT_GE (p.at (lfo + "Div"), 2.0f);
                    EXPECT_LE (p.at (lfo + "Div"), 5.0f);
                    if (dest == 2)
                    {
                        EXPECT_GE (amount, 0.53f);
                        EXPECT_LT (amount, 0.575f);
                    }
                    if (dest == 3)
                    {
                        EXPECT_GE (amount, 0.625f);
                        EXPECT_LT (amount, 0.85f);
                    }
                }
                // An inactive LFO leaves its entry at 0, so the comparison is made only when both
                // are running.
                if (active[0] > 0 && active[1] > 0)
                {
                    EXPECT_NE (active[0], active[1]) << "LFO 2 takes another destination than LFO 1";
                }

                const auto modDest = (int) p.at ("modDest");
                if (modDest == -1)
                {
                    EXPECT_EQ (p.at ("modAmt"), 0.5f);
                    EXPECT_EQ (p.at ("modAttack"), -1.0f);
                }
                else
                {
                    destinations.insert (modDest);
                    EXPECT_NE (modDest, 3) << "the modulation envelope never takes Volume";
                    if (modDest == 2)
                    {
                        // An amount of 0.5 means no modulation, and either side of it is a
                        // direction. Depths of 0.1 to 0.3 are amounts of 0.55 to 0.65 or 0.35 to
                        // 0.45; the 1e-6 absorbs float rounding.
                        const auto depth = std::abs (p.at ("modAmt") - 0.5f) * 2.0f;
                        EXPECT_GE (depth, 0.1f - 1e-6f);
                        EXPECT_LT (depth, 0.3f + 1e-6f);
                    }
                }
                if (HasFailure())
                    return;
            }
        }
        // The set gathers destinations from both LFOs and the modulation envelope over 18000
        // rounds, which makes it practical to demand that each one appears.
        for (int d = 5; d <= 8; ++d)
            EXPECT_EQ (destinations.count (d), flags.cDestinations ? 1u : 0u) << d;
        EXPECT_EQ (destinations.count (0), 0u);
    }
}
