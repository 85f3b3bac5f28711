/*
 * Checks Body on its own, without an engine: rest geometry, node order, excitation, pulling,
 * spring forces and time stepping. A typical test makes a body with makeBody or plainBody, writes
 * a few fields directly, calls the method in question and compares the arrays with numbers worked
 * out by hand. Inputs must be set first, because plain fields such as topology, radius or pathKind
 * affect the arrays only once buildRestGeometry or buildPath runs. Forces and motion can be tested
 * apart: internal works on velocities, and integrate adds them to displacements. The Rng is passed
 * in, so its state shows how many values a call drew.
 */
#include "engine/Body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

using Dorrik::Body;
using Dorrik::Rng;

namespace
{
// The tests below also use node numbers such as 64, 123 and 127 directly, so their expected values
// hold for 128 nodes only.
constexpr int N = Body::numNodes;

// Sets the four inputs of the rest geometry before building it; the other fields keep their
// defaults, which several expected values rely on.
Body makeBody (int topology, float x = 0.0f, float y = 0.0f, float radius = 1.0f)
{
    Body body;
    body.topology = topology;
    body.x = x;
    body.y = y;
    body.radius = radius;
    Dorrik::buildRestGeometry (body);
    return body;
}

// The generator's recurrence, written out independently of Rng.
std::uint32_t advance (std::uint32_t state, int draws)
{
    // The product and sum wrap modulo 2^32, and this wrapping is part of the recurrence; a wider
    // or signed type would give other states.
    for (int k = 0; k < draws; ++k)
        state = state * 1664525u + 1013904223u;
    return state;
}
} // namespace

// ---------------------------------------------------------------- geometry

TEST (BodyGeometry, DefaultIsUnitRingAtOriginCounterClockwise)
{
    // A default body must have its geometry and path ready without a call to buildRestGeometry or
    // buildPath.
    const Body body;
    struct Case { int node; float x, y; };
    // The four nodes are a quarter turn apart, 128 / 4 = 32, starting at the bottom with y
    // upwards. On a unit ring at the origin the outward normal equals the position, so one pair of
    // numbers serves both checks.
    const Case cases[] { { 0, 0.0f, -1.0f }, { 32, 1.0f, 0.0f }, { 64, 0.0f, 1.0f }, { 96, -1.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.node);
        EXPECT_NEAR (body.nodeX[c.node], c.x, 1e-6f);
        EXPECT_NEAR (body.nodeY[c.node], c.y, 1e-6f);
        EXPECT_NEAR (body.normX[c.node], c.x, 1e-6f);
        EXPECT_NEAR (body.normY[c.node], c.y, 1e-6f);
    }
    for (int i = 0; i < N; ++i)
        EXPECT_EQ (body.path[i], i);
}

TEST (BodyGeometry, RingFollowsCentreAndRadius)
{
    // Node 0 lies one radius below the centre, -0.25 - 0.35 = -0.6, and node 32 one radius to the
    // right, 0.5 + 0.35 = 0.85.
    const Body body = makeBody (0, 0.5f, -0.25f, 0.35f);
    EXPECT_NEAR (body.nodeX[0], 0.5f, 1e-6f);
    EXPECT_NEAR (body.nodeY[0], -0.6f, 1e-6f);
    EXPECT_NEAR (body.nodeX[32], 0.85f, 1e-6f);
    EXPECT_NEAR (body.nodeY[32], -0.25f, 1e-6f);
}

TEST (BodyGeometry, StringIsHorizontalSegmentWithUpwardNormals)
{
    // For a string the radius is half the length: it runs from 0.5 - 0.8 = -0.3 at node 0 to 0.5 +
    // 0.8 = 1.3 at node 127.
    const Body body = makeBody (1, 0.5f, 0.25f, 0.8f);
    EXPECT_FLOAT_EQ (body.nodeX[0], -0.3f);
    EXPECT_FLOAT_EQ (body.nodeX[127], 1.3f);
    for (int i = 0; i < N; ++i)
    {
        EXPECT_EQ (body.nodeY[i], 0.25f);
        EXPECT_EQ (body.normX[i], 0.0f);
        EXPECT_EQ (body.normY[i], 1.0f);
    }
}

// ---------------------------------------------------------------- paths

TEST (BodyPath, KindsGiveTheirOrders)
{
    struct Case { int kind; int firsts[8]; int lasts[4]; };
    // Kind 1 visits node 5k mod 128, so position 124 holds 620 - 4 × 128 = 108. Kind 2 alternates
    // between the two ends and meets in the middle at 63 and 64. Kind 3 is a fixed shuffle, and
    // the unknown kind 7 falls back to the plain order of kind 0.
    const Case cases[] {
        { 0, { 0, 1, 2, 3, 4, 5, 6, 7 }, { 124, 125, 126, 127 } },
        { 1, { 0, 5, 10, 15, 20, 25, 30, 35 }, { 108, 113, 118, 123 } },
        { 2, { 0, 127, 1, 126, 2, 125, 3, 124 }, { 62, 65, 63, 64 } },
        { 3, { 78, 54, 3, 25, 40, 17, 23, 98 }, { 87, 127, 12, 84 } },
        { 7, { 0, 1, 2, 3, 4, 5, 6, 7 }, { 124, 125, 126, 127 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        Body body;
        body.pathKind = c.kind;
        body.buildPath();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (body.path[k], c.firsts[k]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (body.path[124 + k], c.lasts[k]);

        // Eight first and four last entries don't prove a valid path. With 128 entries, all in
        // range and none repeated, each node is visited exactly once.
        bool seen[N] {};
        for (int k = 0; k < N; ++k)
        {
            // This ends the test on a bad value, since the next two lines use it as an index into
            // seen.
            ASSERT_TRUE (body.path[k] >= 0 && body.path[k] < N);
            EXPECT_FALSE (seen[body.path[k]]);
            seen[body.path[k]] = true;
        }
    }
}

TEST (BodyPath, LeapWrapsAfter125)
{
    // Position 25 holds 5 × 25 = 125; the next would be 130, which wraps to 130 - 128 = 2. As 5
    // and 128 share no factor, the leaps reach all nodes before repeating.
    Body body;
    body.pathKind = 1;
    body.buildPath();
    EXPECT_EQ (body.path[25], 125);
    EXPECT_EQ (body.path[26], 2);
    EXPECT_EQ (body.path[27], 7);
}

TEST (BodyPath, ScatterIsTheSameOnEveryCallAndInEveryBody)
{
    Body first = makeBody (1, 1.0f, 1.0f, 0.5f);
    first.pathKind = 3;
    first.buildPath();

    Body second;
    second.pathKind = 3;
    second.buildPath();
    // The second call would give a different shuffle if buildPath carried random state over from
    // the first, or shuffled the order already in path.
    second.buildPath();

    EXPECT_TRUE (std::equal (first.path, first.path + N, second.path));
}

TEST (BodyPath, ChangingBackToLinearRestoresIdentity)
{
    Body body;
    body.pathKind = 3;
    body.buildPath();
    // Going back works because buildPath writes the whole order afresh instead of rearranging what
    // the previous kind left.
    body.pathKind = 0;
    body.buildPath();
    for (int i = 0; i < N; ++i)
        EXPECT_EQ (body.path[i], i);
}

// ---------------------------------------------------------------- excite

TEST (BodyExcite, RingWrapsAroundNodeZeroStringDoesNot)
{
    struct Case { int topology; int type; };
    const Case cases[] { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "topology " << c.topology << " type " << c.type);
        Body body = makeBody (c.topology);
        Rng rng;
        body.excite (0.0f, 1.0f, c.type, rng);
        // A pluck (type 1) writes displacements and a hammer (type 0) velocities, so the pointer
        // selects the array that received the bump.
        const float* v = c.type == 1 ? body.disp : body.vel;

        // On a string, too, node 0 takes the excitation; its ends are pinned later, in integrate.
        EXPECT_GT (v[0], 0.0f);
        EXPECT_GT (v[1], 0.0f);
        if (c.topology == 0)
        {
            // Around the ring node 127 is one step from node 0, just as node 1 is, so both get the
            // same value. On a string it is 127 steps away, out of reach.
            EXPECT_EQ (v[127], v[1]);
            EXPECT_EQ (v[126], v[2]);
        }
        else
        {
            EXPECT_EQ (v[127], 0.0f);
            EXPECT_EQ (v[126], 0.0f);
        }
    }
}

TEST (BodyExcite, PluckTriangleAtHardnessOneReachesTwoNodes)
{
    // Width 1: the triangle 1 - d / 2.5 covers d = 0, 1, 2 only.
    Body body = makeBody (0);
    body.hardness = 1.0f;
    Rng rng;
    body.excite (0.5f, 1.0f, 1, rng);

    struct Case { int node; float disp; };
    // Position 0.5 is node 0.5 × 128 = 64 on a ring. The peak is 0.9; one node away it is 0.9 × (1
    // - 1 / 2.5) = 0.54, two away 0.9 × (1 - 2 / 2.5) = 0.18, and at three the triangle would be
    // negative and is cut to 0.
    const Case cases[] { { 64, 0.9f }, { 63, 0.54f }, { 65, 0.54f }, { 62, 0.18f }, { 66, 0.18f },
                         { 61, 0.0f }, { 67, 0.0f }, { 0, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.node);
        EXPECT_NEAR (body.disp[c.node], c.disp, 1e-6f);
    }
    for (int i = 0; i < N; ++i)
        EXPECT_EQ (body.vel[i], 0.0f);
    // A pluck draws no random values, so the generator is still in its initial state.
    EXPECT_EQ (rng.state, 12345u);
}

TEST (BodyExcite, StringCentreUsesPos127)
{
    // A string scales the position by 127 rather than 128, which puts 1.0 on its last node instead
    // of one past the array.
    Body body = makeBody (1);
    body.hardness = 1.0f;
    Rng rng;
    body.excite (1.0f, 1.0f, 1, rng);
    EXPECT_NEAR (body.disp[127], 0.9f, 1e-6f);
    EXPECT_NEAR (body.disp[126], 0.54f, 1e-6f);
}

TEST (BodyExcite, HammerBumpsVelocityBySpringSpeed)
{
    // Default coefficients: sqrt((4 * 0.1 + 0.002) / 1) * 1.2 = 0.7608416.
    Body body = makeBody (0);
    body.hardness = 1.0f;
    Rng rng;
    body.excite (0.5f, 1.0f, 0, rng);
    // The bump is a Gaussian, exp(-d² / 2) at width 1, where d is the distance in nodes: exp(-0.5)
    // one node away and exp(-2) two away.
    EXPECT_NEAR (body.vel[64], 0.7608416f, 1e-6f);
    EXPECT_NEAR (body.vel[65], 0.7608416f * std::exp (-0.5f), 1e-6f);
    EXPECT_NEAR (body.vel[66], 0.7608416f * std::exp (-2.0f), 1e-6f);
    for (int i = 0; i < N; ++i)
        EXPECT_EQ (body.disp[i], 0.0f);

    // Every type but Pluck and Scrape is a hammer (Pull strikes as one).
    Body other = makeBody (0);
    other.hardness = 1.0f;
    other.excite (0.5f, 1.0f, 3, rng);
    EXPECT_TRUE (std::equal (body.vel, body.vel + N, other.vel));
}

TEST (BodyExcite, ScrapeDrawsExactly128Values)
{
    struct Case { int topology; float pos; float hardness; };
    // Position 3.0 lies outside the range 0 to 1. The count must still be one draw per node, even
    // where the envelope is practically zero, so that the later random sequence doesn't depend on
    // where or how hard a scrape was.
    const Case cases[] { { 0, 0.5f, 0.5f }, { 1, 0.0f, 1.0f }, { 0, 3.0f, 0.0f } };

    for (const auto& c : cases)
    {
        Body body = makeBody (c.topology);
        body.hardness = c.hardness;
        Rng rng;
        body.excite (c.pos, 0.5f, 2, rng);
        EXPECT_EQ (rng.state, advance (12345u, 128));
    }
}

TEST (BodyExcite, ScrapeCentreNodeTakesItsOwnDraw)
{
    // Node 64 is the 65th draw; the envelope is 1 at the centre.
    Body body = makeBody (0);
    Rng rng;
    body.excite (0.5f, 1.0f, 2, rng);
    const std::uint32_t s = advance (12345u, 65);
    // The factor is 2^-32, which maps the state to 0 to 1; 2u - 1 then gives noise from -1 to 1,
    // scaled by the same 0.9 as a pluck.
    const float u = static_cast<float> (s) * (1.0f / 4294967296.0f);
    EXPECT_NEAR (body.disp[64], (2.0f * u - 1.0f) * 0.9f, 1e-6f);
}

// ---------------------------------------------------------------- pull

TEST (BodyPull, StringEndsNeverMove)
{
    // Positions at and slightly beyond both ends put the strongest pull on the end nodes. Their
    // starting velocities are nonzero to show that the ends are skipped entirely, neither pulled
    // nor eased by the factor 0.75.
    for (float pos : { 0.0f, 1.0f, -0.05f, 1.05f })
    {
        SCOPED_TRACE (pos);
        Body body = makeBody (1);
        body.vel[0] = 0.25f;
        body.vel[127] = -0.25f;
        body.pullTowards (pos, 2.0f);
        EXPECT_EQ (body.vel[0], 0.25f);
        EXPECT_EQ (body.vel[127], -0.25f);
    }

    // Skipping the end must not cancel the whole pull: its inner neighbour still moves.
    Body body = makeBody (1);
    body.pullTowards (0.0f, 2.0f);
    EXPECT_GT (body.vel[1], 0.0f);
}

TEST (BodyPull, RingWrapsWithinReach)
{
    // Hardness 1: width 1.5, reach ceil(4.5) = 5 nodes either side of node 0.
    Body body = makeBody (0);
    body.hardness = 1.0f;
    body.pullTowards (0.0f, 1.0f);

    // From rest, with target 1 and displacement 0, the centre gets 0.75 × (0 + 1 × 0.12) = 0.09.
    EXPECT_NEAR (body.vel[0], 0.75f * 0.12f, 1e-7f);
    for (int k = 1; k <= 5; ++k)
    {
        EXPECT_GT (body.vel[k], 0.0f) << k;
        EXPECT_EQ (body.vel[N - k], body.vel[k]) << k;
    }
    // Past the reach the velocity stays exactly 0. The other side of the reach begins at node 128
    // - 5 = 123.
    for (int i = 6; i <= 122; ++i)
        EXPECT_EQ (body.vel[i], 0.0f) << i;
}

TEST (BodyPull, VelocityEasesTowardsTarget)
{
    // g = 1 at the centre: vel = 0.75 × (vel + (target - disp) × 0.12).
    Body body = makeBody (0);
    body.disp[64] = 0.5f;
    body.vel[64] = 0.2f;
    body.pullTowards (0.5f, 1.5f);
    // The gap is 1.5 - 0.5 = 1, so the result is 0.75 × 0.32 = 0.24. The old velocity is eased as
    // well, not just the added part.
    EXPECT_NEAR (body.vel[64], 0.75f * (0.2f + 1.0f * 0.12f), 1e-7f);
}

// ---------------------------------------------------------------- internal

namespace
{
// Leaves only the linear springs at work, with loss, stiffening and high damping off, so a test
// can switch on one term and compare its effect with a simple sum.
Body plainBody (int topology)
{
    Body body = makeBody (topology);
    body.tension = 0.1f;
    body.springK = 0.002f;
    body.mass = 1.0f;
    body.loss = 0.0f;
    body.nonlin = 0.0f;
    body.hiDamp = 0.0f;
    body.nonlinLimit = 10.0f;
    return body;
}
} // namespace

TEST (BodyInternal, NeighbourSpringsAndSpringBack)
{
    struct Case { const char* name; int topology; int node; float nonlin, limit, mass;
                  float self, left, right; int leftNode, rightNode; };
    // A node at 1 among nodes at rest is drawn back by 2 × 0.1 + 0.002 = 0.202, and each neighbour
    // gains 0.1. Stiffening multiplies the tension by 1 + 1 = 2; with 100 the factor 101 is capped
    // at 3, giving 2 × 0.3 + 0.002 = 0.602. A string's end is still drawn back by both sides, but
    // the opposite end feels nothing.
    const Case cases[] {
        { "ring interior", 0, 5, 0.0f, 10.0f, 1.0f, -0.202f, 0.1f, 0.1f, 4, 6 },
        { "ring node 0 wraps", 0, 0, 0.0f, 10.0f, 1.0f, -0.202f, 0.1f, 0.1f, 127, 1 },
        { "ring node 127 wraps", 0, 127, 0.0f, 10.0f, 1.0f, -0.202f, 0.1f, 0.1f, 126, 0 },
        { "string end sees a still neighbour", 1, 0, 0.0f, 10.0f, 1.0f, -0.202f, 0.0f, 0.1f, 127, 1 },
        { "string far end", 1, 127, 0.0f, 10.0f, 1.0f, -0.202f, 0.1f, 0.0f, 126, 0 },
        { "stiffening", 0, 5, 1.0f, 10.0f, 1.0f, -0.402f, 0.2f, 0.2f, 4, 6 },
        { "stiffening limited", 0, 5, 100.0f, 3.0f, 1.0f, -0.602f, 0.3f, 0.3f, 4, 6 },
        { "mass divides", 0, 5, 0.0f, 10.0f, 2.0f, -0.101f, 0.05f, 0.05f, 4, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Body body = plainBody (c.topology);
        body.nonlin = c.nonlin;
        body.nonlinLimit = c.limit;
        body.mass = c.mass;
        body.disp[c.node] = 1.0f;
        body.internal();
        EXPECT_NEAR (body.vel[c.node], c.self, 1e-6f);
        EXPECT_NEAR (body.vel[c.leftNode], c.left, 1e-6f);
        EXPECT_NEAR (body.vel[c.rightNode], c.right, 1e-6f);
    }
}

TEST (BodyInternal, LossAndHighDampReadTheVelocityCopy)
{
    struct Case { const char* name; int topology; int node; int leftNode, rightNode; float self, side; };
    // The node keeps 1 - 0.004 from loss and gives up 0.2 towards each side, 0.996 - 0.4 = 0.596;
    // each neighbour gains 0.2. A string's end loses both shares too, though only one neighbour
    // receives anything.
    const Case cases[] {
        { "interior", 0, 5, 4, 6, 0.596f, 0.2f },
        { "ring wraps", 0, 0, 127, 1, 0.596f, 0.2f },
        { "string end", 1, 0, 127, 1, 0.596f, 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Body body = plainBody (c.topology);
        body.tension = 0.0f;
        body.springK = 0.0f;
        body.loss = 0.004f;
        body.hiDamp = 0.2f;
        body.vel[c.node] = 1.0f;
        body.internal();

        // velCopy holds the velocities from before the call. If damping read vel while writing it,
        // a node would see neighbours already changed in the same pass.
        EXPECT_EQ (body.velCopy[c.node], 1.0f);
        EXPECT_NEAR (body.vel[c.node], c.self, 1e-6f);
        EXPECT_NEAR (body.vel[c.rightNode], c.side, 1e-6f);
        EXPECT_NEAR (body.vel[c.leftNode], c.topology == 1 ? 0.0f : c.side, 1e-6f);
    }
}

TEST (BodyInternal, ResultDoesNotDependOnNodeOrder)
{
    // A shape and its mirror image give mirrored velocities.
    Body body = plainBody (0), mirror = plainBody (0);
    body.nonlin = 2.0f;
    mirror.nonlin = 2.0f;
    body.hiDamp = mirror.hiDamp = 0.1f;
    for (int i = 0; i < N; ++i)
    {
        const float d = std::sin (0.3f * static_cast<float> (i)) * (i % 7 == 0 ? 1.5f : 0.4f);
        const float v = std::cos (0.17f * static_cast<float> (i)) * 0.1f;
        body.disp[i] = d;
        body.vel[i] = v;
        // Node i maps to 128 - i; the modulo keeps node 0 in place instead of indexing one past
        // the array. Mirroring swaps left and right neighbours, so any dependence on the order of
        // the nodes would show.
        mirror.disp[(N - i) % N] = d;
        mirror.vel[(N - i) % N] = v;
    }
    body.internal();
    mirror.internal();
    for (int i = 0; i < N; ++i)
        EXPECT_NEAR (body.vel[i], mirror.vel[(N - i) % N], 1e-6f) << i;
}

// ---------------------------------------------------------------- integrate

TEST (BodyIntegrate, StringPinsEndsAndShapeEndsEqualMinusMean)
{
    Body body = makeBody (1);
    body.disp[0] = 3.0f;
    body.vel[127] = 2.0f;
    body.disp[10] = 1.28f;
    body.integrate (0.001f, 0.5f);

    EXPECT_EQ (body.disp[0], 0.0f);
    EXPECT_EQ (body.vel[0], 0.0f);
    EXPECT_EQ (body.disp[127], 0.0f);
    EXPECT_EQ (body.vel[127], 0.0f);
    // The ends are pinned before the mean is taken: only 1.28 remains, and 1.28 / 128 = 0.01.
    // Counting the ends as well would give (3 + 2 + 1.28) / 128, about 0.049. The string's mean
    // comes off shape and not off disp, whose ends stay at 0.
    EXPECT_NEAR (body.shape[0], -0.01f, 1e-7f);
    EXPECT_NEAR (body.shape[127], -0.01f, 1e-7f);
    EXPECT_NEAR (body.shape[10], 1.27f, 1e-6f);
}

TEST (BodyIntegrate, RingRemovesMeanDisplacementAndVelocity)
{
    Body body = makeBody (0);
    for (int i = 0; i < N; ++i)
    {
        body.disp[i] = 0.5f;
        body.vel[i] = 0.25f;
    }
    body.vel[3] = 1.25f;
    body.integrate (0.001f, 0.5f);

    float sumDisp = 0.0f, sumVel = 0.0f;
    for (int i = 0; i < N; ++i)
    {
        sumDisp += body.disp[i];
        sumVel += body.vel[i];
    }
    EXPECT_NEAR (sumDisp, 0.0f, 1e-5f);
    EXPECT_NEAR (sumVel, 0.0f, 1e-5f);
    // Removing the mean keeps differences: node 3 moves to 0.5 + 1.25 = 1.75 and node 4 to 0.5 +
    // 0.25 = 0.75, still 1 apart afterwards.
    EXPECT_NEAR (body.disp[3] - body.disp[4], 1.0f, 1e-6f);
}

TEST (BodyIntegrate, ShapeMovesToPrevShape)
{
    Body body = makeBody (0);
    // Opposite kicks have a mean of zero, so the ring's mean removal takes nothing away and node 7
    // moves by 0.5 in each step.
    body.vel[7] = 0.5f;
    body.vel[8] = -0.5f;
    body.integrate (0.001f, 0.5f);
    const float first = body.shape[7];
    body.integrate (0.001f, 0.5f);
    EXPECT_EQ (body.prevShape[7], first);
    EXPECT_NEAR (body.shape[7], 1.0f, 1e-6f);
}

TEST (BodyIntegrate, RunawayClearsAtSixtyNotBelow)
{
    struct Case { float value; bool clears; };
    // The limit includes 60 itself and applies to either sign. NaN compares false with every
    // number, so it has to be caught separately from a plain greater-or-equal test.
    const Case cases[] {
        { 60.0f, true },
        { 59.9f, false },
        { -60.0f, true },
        { std::numeric_limits<float>::quiet_NaN(), true },
        { std::numeric_limits<float>::infinity(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        Body body = makeBody (0);
        body.disp[0] = c.value;
        // The opposite value keeps the mean at zero, so mean removal doesn't shift 59.9 and the
        // peak can be compared exactly.
        body.disp[1] = -c.value;
        body.prevShape[5] = 0.3f;
        body.shape[5] = 0.3f;
        body.velCopy[9] = 0.7f;
        body.level = 2.0f;
        body.peak = 1.0f;
        body.rms = 1.0f;
        body.integrate (0.001f, 1.0f);

        if (c.clears)
        {
            for (int i = 0; i < N; ++i)
            {
                ASSERT_EQ (body.disp[i], 0.0f);
                ASSERT_EQ (body.vel[i], 0.0f);
                ASSERT_EQ (body.shape[i], 0.0f);
                ASSERT_EQ (body.prevShape[i], 0.0f);
            }
            EXPECT_EQ (body.peak, 0.0f);
            EXPECT_EQ (body.rms, 0.0f);
            // An unchanged level shows that the follower is skipped after a clear, since a step
            // with hold 1 would otherwise move it. velCopy is not cleared either.
            EXPECT_EQ (body.level, 2.0f);
            EXPECT_EQ (body.velCopy[9], 0.7f);
        }
        else
        {
            EXPECT_EQ (body.shape[0], c.value);
            EXPECT_EQ (body.peak, c.value);
        }
    }
}

TEST (BodyIntegrate, SoftLimitAbovePeakTwoPointFive)
{
    // A string with ±p at nodes 1, 2 and a mean-free ±0.5 kick at nodes 5, 6.
    struct Case { float p; float scale; };
    // These scales follow 1 - 0.05 × (peak - 2.5), between 0.8 and 1: a peak of 3.5 gives 0.95 and
    // 6.5 gives 0.8, where the floor begins.
    const Case cases[] { { 2.5f, 1.0f }, { 1.0f, 1.0f }, { 3.5f, 0.95f }, { 6.5f, 0.8f }, { 30.0f, 0.8f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.p);
        Body body = makeBody (1);
        body.disp[1] = c.p;
        body.disp[2] = -c.p;
        body.vel[5] = 0.5f;
        body.vel[6] = -0.5f;
        body.integrate (0.001f, 0.5f);

        EXPECT_EQ (body.peak, c.p);
        EXPECT_NEAR (body.vel[5], 0.5f * c.scale, 1e-6f);
        // The squares are 2p² from nodes 1 and 2 and 2 × 0.25 = 0.5 from nodes 5 and 6. The full
        // 0.5 shows that the velocity moved the nodes before it was scaled down.
        EXPECT_NEAR (body.rms, std::sqrt ((2.0f * c.p * c.p + 0.5f) / 128.0f), 1e-5f);
    }
}

TEST (BodyIntegrate, LevelHoldTargets)
{
    // dt of 1000 s makes the follower land on its target in one step.
    struct Case { float amp; float hold; float level; };
    // With hold 1 the target is 0.3 / rms, so 0.1 gives 3 and 1.0 gives 0.3; with hold 0 it is 0.7
    // whatever the rms. Values in between blend the two geometrically, which is why hold 0.5 is
    // the square root of their product.
    const Case cases[] {
        { 0.0f, 1.0f, 12.0f },       // 0.3 / 0.012 = 25, capped at 12
        { 0.01f, 1.0f, 12.0f },
        { 0.0f, 0.0f, 0.7f },
        { 0.1f, 1.0f, 3.0f },        // rms 0.1
        { 0.1f, 0.5f, 1.4491377f },  // sqrt (3 × 0.7)
        { 0.0f, 0.5f, 2.8982753f },  // sqrt (12 × 0.7)
        { 1.0f, 1.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.amp << " hold " << c.hold);
        Body body = makeBody (0);
        // Alternating signs give a mean of zero and an rms equal to the amplitude.
        for (int i = 0; i < N; ++i)
            body.disp[i] = (i % 2 == 0) ? c.amp : -c.amp;
        body.integrate (1000.0f, c.hold);
        EXPECT_NEAR (body.rms, c.amp, 1e-6f);
        EXPECT_NEAR (body.level, c.level, 1e-5f);
    }
}

TEST (BodyIntegrate, LevelFollowsWithQuarterSecondTimeConstant)
{
    Body body = makeBody (0);
    body.integrate (0.25f, 0.0f);
    // One time constant covers 1 - exp(-1), about 63 percent, of the way from 1 to 0.7, which
    // gives about 0.810.
    EXPECT_NEAR (body.level, 1.0f + (1.0f - std::exp (-1.0f)) * (0.7f - 1.0f), 1e-6f);
}

TEST (BodyMotion, ClearMotionKeepsLevelGeometryAndCoefficients)
{
    Body body = makeBody (0, 0.3f, 0.2f, 0.5f);
    body.disp[1] = body.vel[2] = body.shape[3] = body.prevShape[4] = 1.0f;
    body.peak = body.rms = 1.0f;
    body.level = 3.0f;
    body.tension = 0.2f;
    body.clearMotion();
    EXPECT_EQ (body.disp[1], 0.0f);
    EXPECT_EQ (body.vel[2], 0.0f);
    EXPECT_EQ (body.shape[3], 0.0f);
    EXPECT_EQ (body.prevShape[4], 0.0f);
    EXPECT_EQ (body.peak, 0.0f);
    EXPECT_EQ (body.rms, 0.0f);
    EXPECT_EQ (body.level, 3.0f);
    EXPECT_EQ (body.tension, 0.2f);
    // Node 0 is still one radius below the centre, 0.2 - 0.5 = -0.3.
    EXPECT_NEAR (body.nodeY[0], -0.3f, 1e-6f);
}
