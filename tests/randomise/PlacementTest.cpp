/*
 * These tests check the geometry that placeBodies and placeSurfaceC write into a parameter map.
 * They recompute radii and boxes with their own small formulas, place many random shapes, and
 * confirm that the bodies fit the field with the right gap and that C stands just outside one of
 * them. The functions report neither the scale they used nor the body they chose, so the tests
 * work both back from the resulting numbers. The last test instead looks for a seed that forces
 * one known choice.
 */
#include "GenerationHelpers.h"

#include <cmath>

using namespace Dorrik::Randomise;

namespace
{
    // Runs from 0.35 at size 0 to 1.3 at size 1. It has to agree with the radius the placement
    // uses, because the bounds in this file are derived from it.
    float radius (float size) { return 0.95f * size + 0.35f; }

    // Holds what placeBodies is given, without any positions, so a later at("a_x") throws if
    // placing did not write one. A topology below 0.5 is a ring, otherwise a string. Contact 0
    // keeps the bodies apart, 1 lets them overlap a little and 2 leaves a narrow gap.
    ParamMap pair (float topologyA, float topologyB, float sizeA, float sizeB, float contact, float range)
    {
        return { { "a_topology", topologyA }, { "b_topology", topologyB }, { "a_size", sizeA },
                 { "b_size", sizeB }, { "contact", contact }, { "range", range } };
    }

    // The y axis points up in these tests, yet top holds the smaller y and bottom the larger.
    struct Box { float left, top, right, bottom; };
    Box boxOf (const ParamMap& p, const char* prefix)
    {
        const juce::String pre (prefix);
        const auto r = radius (p.at (pre + "size"));
        // A ring is as high as it is wide, whereas a string extends by its radius to the sides but
        // by a fixed 0.5 up and down.
        const auto half = p.at (pre + "topology") < 0.5f ? r : 0.5f;
        const auto x = p.at (pre + "x"), y = p.at (pre + "y");
        return { x - r, y - half, x + r, y + half };
    }
} // namespace

TEST (PlacementTest, TwoSmallRingsInCollisionSitAGapApart)
{
    juce::Random random (1);
    for (int i = 0; i < 500; ++i)
    {
        auto p = pair (0, 0, 0, 0, 2, 0.5f);
        placeBodies (p, random);
        const auto distance = std::hypot (p.at ("b_x") - p.at ("a_x"), p.at ("b_y") - p.at ("a_y"));
        // Two radii of 0.35 make 0.7, and the collision gap adds from 0.03 up to 0.12, so the
        // centres lie 0.73 to 0.82 apart. Such a pair is at most 1.52 across and fits without
        // shrinking, which is why both sizes must stay at exactly 0.
        EXPECT_GE (distance, 0.7f + 0.03f - 1e-5f);
        EXPECT_LT (distance, 0.7f + 0.12f + 1e-5f);
        EXPECT_EQ (p.at ("a_size"), 0.0f);
        EXPECT_EQ (p.at ("b_size"), 0.0f);
        // The pair's box is centred on (0, 0.05).
        EXPECT_NEAR ((p.at ("a_x") + p.at ("b_x")) * 0.5f, 0.0f, 1e-5f);
        // The midpoint of the centres is the middle of the box here because both radii are equal.
        EXPECT_NEAR ((p.at ("a_y") + p.at ("b_y")) * 0.5f, 0.05f, 1e-5f);
    }
}

TEST (PlacementTest, TwoLargeRingsApartAlwaysShrink)
{
    juce::Random random (2);
    for (int i = 0; i < 500; ++i)
    {
        auto p = pair (0, 0, 1, 1, 0, 0.5f);
        placeBodies (p, random);
        // Rings of radius 1.3 with a gap of at least 0.3 need centres 2.9 apart. The field is 4.2
        // wide and 3.9 high, which leaves the centres at most 1.6 and 1.3 of room, a diagonal of
        // about 2.06. No direction fits, so every draw has to shrink.
        EXPECT_LT (p.at ("a_size"), 1.0f);
        EXPECT_LT (p.at ("b_size"), 1.0f);
        EXPECT_NEAR (p.at ("a_size"), p.at ("b_size"), 1e-5f);
    }
}

TEST (PlacementTest, BodiesStayInsideTheFieldForEveryShapeSizeAndContact)
{
    juce::Random random (3);
    for (int i = 0; i < 20000; ++i)
    {
        const auto ringA = random.nextBool(), ringB = random.nextBool();
        const auto mode = random.nextInt (3);
        auto p = pair (ringA ? 0.0f : 1.0f, ringB ? 0.0f : 1.0f, random.nextFloat(), random.nextFloat(), (float) mode, random.nextFloat());
        const auto before = p;
        placeBodies (p, random);

        for (const auto* id : { "a_x", "a_y", "b_x", "b_y", "a_size", "b_size" })
            ASSERT_TRUE (std::isfinite (p.at (id))) << id;
        for (const auto* prefix : { "a_", "b_" })
        {
            const auto box = boxOf (p, prefix);
            // The field spans -2.1 to 2.1 across and, being centred on y = 0.05, -1.9 to 2.0 in
            // height.
            EXPECT_GE (box.left, -2.1f - 1e-4f);
            EXPECT_LE (box.right, 2.1f + 1e-4f);
            EXPECT_GE (box.top, 0.05f - 1.95f - 1e-4f);
            EXPECT_LE (box.bottom, 0.05f + 1.95f + 1e-4f);
            EXPECT_GE (p.at (juce::String (prefix) + "size"), 0.0f);
            EXPECT_LE (p.at (juce::String (prefix) + "size"), 1.0f);
        }
        EXPECT_EQ (p.at ("contact"), before.at ("contact"));
        EXPECT_EQ (p.at ("range"), before.at ("range"));

        // Sizes shrink only together with the whole pair and never grow.
        EXPECT_LE (p.at ("a_size"), before.at ("a_size") + 1e-5f);
        if (! ringA && ! ringB)
        {
            EXPECT_GE (std::abs (p.at ("b_y") - p.at ("a_y")), 0.04f - 1e-5f) << "two strings stay apart";
        }

        if (ringA && ringB)
        {
            // Distance of centres: both radii plus the gap of the contact mode.
            const auto k = (radius (p.at ("a_size")) - 0.0f) / radius (before.at ("a_size"));
            const auto rA = radius (before.at ("a_size")), rB = radius (before.at ("b_size"));
            // Dividing by k undoes the shrinking, so the gap can be compared with its range before
            // scaling. If a_size went from 1 to 0.5, the radius fell from 1.3 to 0.825 and k is
            // about 0.635.
            const auto distance = std::hypot (p.at ("b_x") - p.at ("a_x"), p.at ("b_y") - p.at ("a_y")) / k;
            const auto gap = distance - rA - rB;
            // A size cannot go below 0, so a body that ends there may have shrunk less than the
            // rest of the pair. Scaling a radius of 0.35 by 0.9, for instance, would need a size
            // of about -0.037. The gap can then no longer be worked back from k.
            if (p.at ("a_size") > 0.0f && p.at ("b_size") > 0.0f)
            {
                if (mode == 0)
                {
                    EXPECT_TRUE (gap >= 0.3f - 1e-3f && gap < 0.6f + 1e-3f) << gap;
                }
                else if (mode == 2)
                {
                    EXPECT_TRUE (gap >= 0.03f - 1e-3f && gap < 0.12f + 1e-3f) << gap;
                }
                else
                {
                    // Here the gap may be negative, down to a quarter of the smaller radius: with
                    // radii 1.3 and 0.35 that is -0.0875. The upper end grows with range, from
                    // 0.03 at 0 to 0.36 at 1.
                    EXPECT_TRUE (gap >= -0.25f * std::min (rA, rB) - 1e-3f && gap < 0.6f * (0.55f * before.at ("range") + 0.05f) + 1e-3f) << gap;
                }
            }
        }
        // Ends at the first bad draw, so one fault does not print thousands of messages.
        if (HasFailure())
            return;
    }
}

TEST (PlacementTest, SurfaceCStandsJustOutsideItsTargetAndMovesAlongTheNormal)
{
    juce::Random random (4);
    for (int i = 0; i < 20000; ++i)
    {
        // Both bodies get the same shape, so the check below knows which geometry to expect
        // without knowing which body was chosen.
        const auto stringTargets = random.nextBool();
        const auto motion = random.nextInt (6);
        ParamMap p {
            { "a_topology", stringTargets ? 1.0f : 0.0f }, { "b_topology", stringTargets ? 1.0f : 0.0f },
            { "a_size", random.nextFloat() }, { "b_size", random.nextFloat() },
            { "a_x", between (random, -1.0f, 1.0f) }, { "a_y", between (random, -1.0f, 1.0f) },
            { "b_x", between (random, -2.3f, 2.3f) }, { "b_y", between (random, -2.3f, 2.3f) },
            { "c_size", random.nextFloat() }, { "cMotion", (float) motion },
        };
        const auto before = p;
        placeSurfaceC (p, random);
        EXPECT_EQ (p.size(), before.size() + 4) << "writes c_x, c_y, cAngle and cDepth only";

        const auto cx = p.at ("c_x"), cy = p.at ("c_y");
        ASSERT_TRUE (std::isfinite (cx) && std::isfinite (cy));
        EXPECT_GE (cx, -2.0f);
        EXPECT_LE (cx, 2.0f);
        EXPECT_GE (cy, -2.0f);
        EXPECT_LE (cy, 2.0f);
        EXPECT_GE (p.at ("cAngle"), 0.0f);
        EXPECT_LE (p.at ("cAngle"), 1.0f);
        const auto depth = p.at ("cDepth");
        // Motions 2 and 3 have their own depth range, with both ends allowed, and they are also
        // the ones whose angle must follow the normal of the body.
        if (motion == 2 || motion == 3)
        {
            EXPECT_TRUE (depth >= 0.1f && depth <= 0.6f) << depth;
        }
        else
        {
            EXPECT_TRUE (depth >= 0.15f && depth < 0.45f) << depth;
        }

        const auto rc = radius (p.at ("c_size"));
        // Exact comparison is enough, since a clamped coordinate takes the value of the limit
        // itself. Such a draw is skipped because C has been moved off its normal and its distance
        // no longer tells anything.
        const auto clamped = std::abs (cx) == 2.0f || std::abs (cy) == 2.0f;
        if (clamped)
            continue;

        // Which body C stands by: the one whose rest geometry explains its place.
        bool explained = false;
        for (const auto* prefix : { "a_", "b_" })
        {
            const juce::String pre (prefix);
            const auto r = radius (p.at (pre + "size"));
            const auto x = p.at (pre + "x"), y = p.at (pre + "y");
            if (stringTargets)
            {
                const auto d = cy - y;
                // C may stand anywhere along the string's width, above it by half its own radius
                // plus -0.1 to 0.3. With c_size 0 that is an offset of 0.075 to 0.475.
                if (cx >= x - r - 1e-4f && cx <= x + r + 1e-4f && d >= 0.5f * rc - 0.1f - 1e-4f && d < 0.5f * rc + 0.3f + 1e-4f)
                {
                    explained = true;
                    if (motion == 2 || motion == 3)
                    {
                        EXPECT_NEAR (p.at ("cAngle"), 0.5f, 1e-6f) << "a string's normal points up";
                    }
                }
            }
            else
            {
                const auto dx = cx - x, dy = cy - y;
                const auto d = std::hypot (dx, dy) - r;
                if (d >= 0.5f * rc - 0.1f - 1e-4f && d < 0.5f * rc + 0.3f + 1e-4f)
                {
                    if (motion == 2 || motion == 3)
                    {
                        // The angle names the normal's direction modulo a half turn.
                        auto angle = std::atan2 (dy, dx) / juce::MathConstants<float>::pi;
                        // cAngle counts in half turns from 0 to 1, and opposite directions are the
                        // same line. Straight down gives -0.5 and becomes 0.5, the same value as
                        // straight up.
                        if (angle < 0.0f)
                            angle += 1.0f;
                        const auto difference = std::abs (angle - p.at ("cAngle"));
                        // Takes the shorter way round, as 0 and 1 name the same line: 0.9998 and
                        // 0.0002 are 0.0004 apart, not 0.9996. On a mismatch the loop goes on to
                        // the other body, which may still account for the place.
                        if (std::min (difference, 1.0f - difference) > 1e-3f)
                            continue;
                    }
                    explained = true;
                }
            }
        }
        EXPECT_TRUE (explained) << i;
        if (HasFailure())
            return;
    }
}

TEST (PlacementTest, SurfaceCByTheFirstRingNodeTurnsAHalf)
{
    // A seed whose draws choose body A and node 0 (at -pi/2): Sweep then turns
    // along the normal, straight down, and C stands below the ring.
    int seed = 0;
    for (;; ++seed)
    {
        juce::Random probe (seed);
        // Repeats the first two draws of placeSurfaceC, the body and then one of 128 nodes, in the
        // same order and with the same calls. If those draws change there, they must change here
        // too. About one seed in 213 fits.
        if (probe.nextFloat() < 0.6f && probe.nextInt (128) == 0)
            break;
    }
    // A new generator from the seed found, because the probe has already used up the draws that
    // matter.
    juce::Random random (seed);
    ParamMap p { { "a_topology", 0 }, { "a_size", 0 }, { "a_x", 0 }, { "a_y", 0 }, { "c_size", 0 }, { "cMotion", 2 } };
    placeSurfaceC (p, random);
    EXPECT_NEAR (p.at ("c_x"), 0.0f, 1e-5f);
    // Ring and C both have radius 0.35, so C's centre is at least 0.35 + 0.175 - 0.1 = 0.425 below
    // the ring's.
    EXPECT_LE (p.at ("c_y"), -0.35f - 0.5f * 0.35f + 0.1f);
    EXPECT_NEAR (p.at ("cAngle"), 0.5f, 1e-5f);
}
