/*
 * Checks two ways of making a new sound from existing ones, crossbreeding two presets and varying
 * one sound by an amount, against rules that hold for each seed tried. The crossbreed test finds
 * the parents from the child's name, then works out from the parameter values which parent
 * supplied each part, and uses that to predict materials, positions and level. The vary tests
 * compare each parameter with the base sound, with limits that depend on the kind of parameter.
 * Seeds are fixed, so a failure repeats, and the repeatability tests use two processors to show
 * that nothing carried over in a processor affects the result.
 */
#include "GenerationHelpers.h"

#include "processor/Presets.h"

#include <cmath>

using namespace Dorrik::Randomise;
using GenerationTests::expectFiniteAndInRange;

namespace
{
    // Left out when parts are matched to a parent, because a crossbred child can have its bodies
    // placed anew and would then equal neither parent here.
    const juce::StringArray placementIds { "a_x", "a_y", "b_x", "b_y", "a_size", "b_size", "c_x", "c_y", "cAngle", "cDepth" };

    int presetIndex (const juce::String& name)
    {
        for (int i = 0; i < Dorrik::numPresets; ++i)
            if (Dorrik::presetName (i) == name)
                return i;
        // No preset has this name; callers must test for -1 before using the result as an index.
        return -1;
    }

    // Whether every parameter of the part, placements aside, equals the parent's.
    bool partMatches (const Result& child, const Result& parent, int bit)
    {
        // Values are compared exactly, so a part has to be copied and not recomputed. A bit that
        // owns no compared parameter matches every parent.
        for (const auto& [id, value] : parent.params)
            if (partOf (id) == bit && ! placementIds.contains (id) && child.params.at (id) != value)
                return false;
        return true;
    }

    // Exact equality is intended, since equal seeds must give equal bits; a NaN in either result
    // would make them differ.
    bool sameResult (const Result& a, const Result& b)
    {
        return a.params == b.params && a.matA == b.matA && a.matB == b.matB && a.matC == b.matC && a.name == b.name
            && a.accepted == b.accepted && a.attempt == b.attempt && a.measure.loudDb == b.measure.loudDb
            && a.measure.brightHz == b.measure.brightHz;
    }
} // namespace

TEST (CrossbreedTest, TheSameSeedGivesTheSameChildOnFreshProcessors)
{
    DorrikProcessor first, second;
    juce::Random a (3), b (3);
    EXPECT_TRUE (sameResult (crossbreed (first, a), crossbreed (second, b)));
}

TEST (CrossbreedTest, EveryPartComesWholeFromOneOfTwoDifferentParents)
{
    DorrikProcessor processor;
    const auto parents = factories (processor);
    int placed = 0, unplaced = 0;
    for (juce::int64 seed : { 10, 11, 12, 13, 14, 15, 16, 17 })
    {
        juce::Random random (seed);
        const auto child = crossbreed (processor, random);
        const auto where = "seed " + std::to_string (seed) + " " + child.name.toStdString();
        expectFiniteAndInRange (child, processor, where);

        // The child is named "first x second", so the text on each side of the first " x " must be
        // a complete preset name. The order matters below, where the first parent sets the level
        // and the brightness limit.
        const auto first = presetIndex (child.name.upToFirstOccurrenceOf (" x ", false, false));
        const auto second = presetIndex (child.name.fromFirstOccurrenceOf (" x ", false, false));
        // ASSERT leaves the test here, before a -1 could be cast to size_t and index far outside
        // the parents.
        ASSERT_GE (first, 0) << where;
        ASSERT_GE (second, 0) << where;
        EXPECT_NE (first, second) << where;
        const auto& a = parents[(size_t) first];
        const auto& b = parents[(size_t) second];

        // Which parent each part came from; 0 where both parents agree.
        std::map<int, int> origin;
        // Walks the eight single-bit parts, 1, 2, 4 and so on up to 128.
        for (int bit = 1; bit <= 128; bit <<= 1)
        {
            const auto fromA = partMatches (child, a, bit), fromB = partMatches (child, b, bit);
            EXPECT_TRUE (fromA || fromB) << where << " part " << bit;
            // 1 stands for the first parent and 2 for the second. A part that matches neither has
            // already failed above and is stored as 2.
            origin[bit] = fromA && fromB ? 0 : (fromA ? 1 : 2);
        }
        const auto material = [] (const Result& r, int bit) { return bit == BodyA ? r.matA : bit == BodyB ? r.matB : r.matC; };
        // Where both parents agree on the parameters, their materials may still differ, so the
        // origin says nothing about the material and the check is skipped.
        for (int bit : { (int) BodyA, (int) BodyB, (int) SurfaceC })
            if (origin[bit] != 0)
            {
                EXPECT_EQ (material (child, bit), material (origin[bit] == 1 ? a : b, bit)) << where << " material " << bit;
            }

        // Unless one parent's body met the other's interaction, nothing moved.
        const auto resolved = origin[BodyA] != 0 && origin[BodyB] != 0 && origin[Interaction] != 0;
        // One body from the second parent is enough. With body A from the first, and body B and
        // the interaction from the second, both flags are true and the positions must be the
        // second parent's.
        const auto bodyTaken = origin[BodyA] == 2 || origin[BodyB] == 2;
        const auto interactionTaken = origin[Interaction] == 2;
        if (resolved && bodyTaken == interactionTaken)
        {
            const auto& positions = interactionTaken ? b : a;
            for (const auto* id : { "a_x", "a_y", "b_x", "b_y" })
                EXPECT_EQ (child.params.at (id), positions.params.at (id)) << where << " " << id;
            // A size follows its own body, not the interaction that decides the positions.
            EXPECT_EQ (child.params.at ("a_size"), (origin[BodyA] == 2 ? b : a).params.at ("a_size")) << where;
            const auto& c = origin[SurfaceC] == 2 ? b : a;
            // Parents that agree on the surface's other parameters can still differ in c_x, which
            // matching ignores, so an unknown origin gives nothing to compare with.
            if (origin[SurfaceC] != 0)
            {
                EXPECT_EQ (child.params.at ("c_x"), c.params.at ("c_x")) << where;
            }
        }

        if (resolved && bodyTaken != interactionTaken)
        {
            ++placed;
            const auto& positions = interactionTaken ? b : a;
            EXPECT_TRUE (child.params.at ("a_x") != positions.params.at ("a_x") || child.params.at ("b_x") != positions.params.at ("b_x"))
                << where << ": the bodies are placed anew";
        }
        else if (resolved)
        {
            ++unplaced;
        }

        if (child.accepted)
        {
            EXPECT_LT (child.measure.brightHz, maximumBrightness (factoryCharacter (first))) << where;
        }
        else
        {
            EXPECT_EQ (child.params.at ("trim"), a.params.at ("trim")) << where << ": the first parent's level";
        }
        // A result that was not accepted is allowed only from attempt 16; an accepted one may come
        // from any attempt.
        EXPECT_TRUE (child.accepted || child.attempt == 16) << where;
    }
    // The placement checks above sit behind conditions, so without these counts the test could
    // pass with neither branch ever run.
    EXPECT_GT (placed, 0) << "the seeds cover a child whose bodies are placed anew";
    EXPECT_GT (unplaced, 0) << "and one whose are not";
}

TEST (VaryTest, TheSameSeedGivesTheSameSoundOnFreshProcessors)
{
    DorrikProcessor first, second;
    juce::Random a (9), b (9);
    EXPECT_TRUE (sameResult (vary (first, current (first), 0.55f, a), vary (second, current (second), 0.55f, b)));
}

TEST (VaryTest, EachAmountMovesByItsFigures)
{
    // The limits scale with the amount: the step is 0.9 times it, the deviation 0.3 times and the
    // position move 1.05 times. For 0.3 that gives 0.27, 0.09 and 0.315.
    struct Case
    {
        const char* name;
        float amount;
        float largestStep, deviation, largestMove;
    };
    const Case cases[] { { "Subtle", 0.3f, 0.27f, 0.09f, 0.315f }, { "Medium", 0.55f, 0.495f, 0.165f, 0.5775f },
                         { "Strong", 0.9f, 0.81f, 0.27f, 0.945f } };

    DorrikProcessor processor;
    const auto base = current (processor);
    juce::int64 seed = 50;
    for (const auto& k : cases)
    {
        double squares = 0.0;
        int count = 0;
        for (int run = 0; run < 2; ++run)
        {
            // The seed is raised before use, so the three cases take 51 and 52, 53 and 54, then 55
            // and 56.
            juce::Random random (++seed);
            const auto v = vary (processor, base, k.amount, random);
            expectFiniteAndInRange (v, processor, k.name);
            EXPECT_EQ (v.name, base.name);
            EXPECT_EQ (v.matA, base.matA);
            EXPECT_EQ (v.matB, base.matB);
            EXPECT_EQ (v.matC, base.matC);
            EXPECT_TRUE (v.accepted || v.attempt == 16);
            for (const auto& [id, value] : base.params)
            {
                const auto moved = v.params.at (id) - value;
                // Only these four positions have the wider move and the limit of 2.2; a_x and a_y
                // fall through to the checks below.
                if (id == "b_x" || id == "b_y" || id == "c_x" || id == "c_y")
                {
                    EXPECT_LT (std::abs (moved), k.largestMove) << k.name << " " << id;
                    EXPECT_LE (std::abs (v.params.at (id)), 2.2f) << id;
                }
                else if (id == "trim")
                {
                    // An accepted result may have a new level, so trim is compared only when the
                    // result was not accepted.
                    if (! v.accepted)
                    {
                        EXPECT_EQ (v.params.at (id), value);
                    }
                }
                else if (! isContinuous (id))
                {
                    EXPECT_EQ (v.params.at (id), value) << k.name << " " << id;
                }
                else
                {
                    EXPECT_LT (std::abs (moved), k.largestStep) << k.name << " " << id;
                    // A value that ends at 0 or 1 may have been cut short by the range, which
                    // would pull the measured deviation down.
                    if (v.params.at (id) > 0.0f && v.params.at (id) < 1.0f)
                    {
                        squares += (double) moved * moved;
                        ++count;
                    }
                }
            }
        }
        // Root mean square of the moves from both runs, within 12 percent: for Subtle, 0.09 give
        // or take 0.0108.
        EXPECT_NEAR (std::sqrt (squares / count), k.deviation, k.deviation * 0.12) << k.name;
    }
}

TEST (VaryTest, AmountZeroOnlyLimitsThePositionsAndBadInputStaysFinite)
{
    DorrikProcessor processor;
    auto base = current (processor);
    // Both positions start just outside the limit of 2.2, so even an amount of zero has to bring
    // them back to it.
    base.params["b_x"] = 2.3f;
    base.params["c_y"] = -2.25f;
    juce::Random random (70);
    const auto v = vary (processor, base, 0.0f, random);
    for (const auto& [id, value] : base.params)
    {
        if (id == "b_x")
        {
            EXPECT_EQ (v.params.at (id), 2.2f);
        }
        else if (id == "c_y")
        {
            EXPECT_EQ (v.params.at (id), -2.2f);
        }
        else if (id != "trim")
        {
            EXPECT_EQ (v.params.at (id), value) << id;
        }
    }

    // Keeps the out-of-range positions of base and adds NaN, infinity, a missing parameter and a
    // NaN material, so one call meets them all.
    auto broken = base;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    broken.params["cutoff"] = nan;
    broken.params["b_y"] = nan;
    broken.params["a_x"] = std::numeric_limits<float>::infinity();
    broken.params.erase ("c_x");
    broken.matB = nan;
    // The generator carries on from the call above, so adding or removing a draw there changes
    // what these calls see.
    for (float amount : { 0.9f, nan, std::numeric_limits<float>::infinity() })
        expectFiniteAndInRange (vary (processor, broken, amount, random), processor, "amount " + std::to_string (amount));
}
