/*
 * Builds lists of close node pairs between two bodies and applies the bond and collision forces to
 * them, checking order, weights, sums and velocities. Bodies get their rest geometry first, the
 * list is built from those positions, and the force laws then combine the list with the bodies'
 * displacements and add to their velocities. A pair's raw weight is (1 - dist / range)², and where
 * a node's raw weights sum to more than 1 the stored ones are scaled down.
 */
#include "engine/Pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using Dorrik::Body;
using Dorrik::Pairs;

namespace
{
constexpr int N = Body::numNodes;

// The geometry is built last because it is derived from the four fields set before it; topology 0
// gives a ring and 1 a string.
Body makeBody (int topology, float x, float y, float radius)
{
    Body body;
    body.topology = topology;
    body.x = x;
    body.y = y;
    body.radius = radius;
    Dorrik::buildRestGeometry (body);
    return body;
}

// Two strings end to end: only A's node 127 at (1, 0) and B's node 0 at
// (1, gap) lie within range of each other.
struct LonePair
{
    Body a, b;
    std::unique_ptr<Pairs> pairs = std::make_unique<Pairs>();

    // A spans x from -1 to 1 and B from 1 to 3, with 2 / 127 = 0.0157 between neighbours. The
    // range must stay below the distance to the next node along, sqrt (0.0157² + gap²), or more
    // pairs join the list: for gap 0.02 that limit is 0.0255.
    LonePair (float gap, float range)
        : a (makeBody (1, 0.0f, 0.0f, 1.0f)), b (makeBody (1, 2.0f, gap, 1.0f))
    {
        Dorrik::buildPairs (a, b, range, *pairs);
    }
};
} // namespace

TEST (Pairs, QuickRejectEmptiesEvenAFullList)
{
    struct Case { float bx, by; };
    const Case cases[] { { 3.0f, 0.0f }, { -3.0f, 0.0f }, { 0.0f, 3.0f }, { 2.6f, -2.6f } };

    for (const auto& c : cases)
    {
        auto pairs = std::make_unique<Pairs>();
        const Body a = makeBody (0, 0.0f, 0.0f, 1.0f);
        // Range 10 takes in all 128 × 128 = 16384 pairs, so the list fills to its cap and the
        // rejected build below has old entries and sums to clear.
        ASSERT_EQ (Dorrik::buildPairs (a, a, 10.0f, *pairs), 4096);

        // Reach 1.01 + 1.01 + 0.5 = 2.52 < 3 in x or y.
        const Body b = makeBody (0, c.bx, c.by, 1.0f);
        EXPECT_EQ (Dorrik::buildPairs (a, b, 0.5f, *pairs), 0);
        EXPECT_EQ (pairs->count, 0);
        for (int i = 0; i < N; ++i)
        {
            ASSERT_EQ (pairs->sumA[i], 0.0f);
            ASSERT_EQ (pairs->sumB[i], 0.0f);
        }
    }
}

TEST (Pairs, CapKeepsFirst4096InOrder)
{
    auto pairs = std::make_unique<Pairs>();
    const Body a = makeBody (0, 0.0f, 0.0f, 1.0f);
    const Body b = makeBody (0, 0.1f, 0.0f, 1.0f);
    EXPECT_EQ (Dorrik::buildPairs (a, b, 10.0f, *pairs), 4096);
    EXPECT_EQ (pairs->count, 4096);

    struct Case { int entry, i, j; };
    // Pairs are listed by A's node, then by B's, so entry = 128 × i + j: the last one kept is 128
    // × 31 + 127 = 4095.
    const Case cases[] { { 0, 0, 0 }, { 1, 0, 1 }, { 127, 0, 127 }, { 128, 1, 0 }, { 4095, 31, 127 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        EXPECT_EQ (pairs->i[c.entry], c.i);
        EXPECT_EQ (pairs->j[c.entry], c.j);
    }

    // Dropped pairs add nothing to the sums.
    EXPECT_EQ (pairs->sumA[32], 0.0f);
    // Node 31 owns entries 3968 to 4095, the last block that fits under the cap.
    EXPECT_GT (pairs->sumA[31], 0.0f);
}

TEST (Pairs, CoincidentNodesUseFirstNormal)
{
    // Ring nodes are 0.049 u apart, so range 0.01 pairs each node with itself.
    auto pairs = std::make_unique<Pairs>();
    const Body a = makeBody (0, 0.5f, -0.2f, 0.8f);
    EXPECT_EQ (Dorrik::buildPairs (a, a, 0.01f, *pairs), 128);
    for (int k = 0; k < 128; ++k)
    {
        ASSERT_EQ (pairs->i[k], k);
        ASSERT_EQ (pairs->j[k], k);
        EXPECT_EQ (pairs->dist[k], 0.0f);
        // At distance 0 there is no joining line to project on, so a node's normal serves as the
        // direction, and a unit normal projected on itself gives 1.
        EXPECT_FLOAT_EQ (pairs->projA[k], 1.0f);
        EXPECT_FLOAT_EQ (pairs->projB[k], 1.0f);
        EXPECT_EQ (pairs->w[k], 1.0f);
    }
}

TEST (Pairs, LonePairKeepsRawWeight)
{
    LonePair lone (0.01f, 0.015f);
    const Pairs& p = *lone.pairs;
    ASSERT_EQ (p.count, 1);
    EXPECT_EQ (p.i[0], 127);
    EXPECT_EQ (p.j[0], 0);
    EXPECT_NEAR (p.dist[0], 0.01f, 1e-7f);
    // (1 - 0.01 / 0.015)² = (1 / 3)² = 1/9. The node's sum is below 1, so the weight is not scaled
    // up to 1.
    EXPECT_NEAR (p.w[0], 1.0f / 9.0f, 1e-5f);
    EXPECT_NEAR (p.projA[0], 1.0f, 1e-6f);
    EXPECT_NEAR (p.projB[0], 1.0f, 1e-6f);
    EXPECT_NEAR (p.sumA[127], 1.0f / 9.0f, 1e-5f);
    EXPECT_NEAR (p.sumB[0], 1.0f / 9.0f, 1e-5f);
}

TEST (Pairs, NormalisedWeightsAreAtMostOnePerNode)
{
    struct Case { int topA, topB; float bx, by, range; };
    const Case cases[] { { 0, 0, 0.3f, 0.1f, 0.3f }, { 0, 1, 0.2f, 0.5f, 0.6f }, { 1, 1, 0.0f, 0.05f, 0.2f } };

    for (const auto& c : cases)
    {
        auto pairs = std::make_unique<Pairs>();
        const Body a = makeBody (c.topA, 0.0f, 0.0f, 0.9f);
        const Body b = makeBody (c.topB, c.bx, c.by, 0.7f);
        const int n = Dorrik::buildPairs (a, b, c.range, *pairs);
        ASSERT_GT (n, 0);

        float perA[N] {}, perB[N] {};
        bool crowded = false;
        for (int k = 0; k < n; ++k)
        {
            EXPECT_LE (pairs->w[k], 1.0f);
            EXPECT_GT (pairs->w[k], 0.0f);
            EXPECT_LT (pairs->dist[k], c.range);
            perA[pairs->i[k]] += pairs->w[k];
            perB[pairs->j[k]] += pairs->w[k];
            // The sums hold the weights before scaling. At least one must exceed 1, or the limits
            // checked below would hold without any scaling.
            crowded = crowded || pairs->sumA[pairs->i[k]] > 1.0f;
        }
        EXPECT_TRUE (crowded);
        for (int i = 0; i < N; ++i)
        {
            EXPECT_LE (perA[i], 1.0f + 1e-5f);
            EXPECT_LE (perB[i], 1.0f + 1e-5f);
        }
    }
}

// ---------------------------------------------------------------- force laws

TEST (PairForces, BondPullsTogetherAlongTheJoiningLine)
{
    // w = 1/9, K = min (2, 1) × 0.25 × s²; g = disp B - disp A = 1.
    struct Case { float strength; float velA, velB; };
    // At strength 0.5, K = 0.25 × 0.25 = 0.0625; A's share is halved by its mass of 2. Strength -1
    // would square to the same K as 1, so the zeros expected there show that negative strengths
    // are cut off before squaring.
    const Case cases[] {
        { 1.0f, 0.25f / 9.0f / 2.0f, -0.25f / 9.0f },
        { 0.5f, 0.0625f / 9.0f / 2.0f, -0.0625f / 9.0f },
        { 0.0f, 0.0f, 0.0f },
        { -1.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.strength);
        LonePair lone (0.01f, 0.015f);
        lone.a.mass = 2.0f;
        lone.b.disp[0] = 1.0f;
        Dorrik::bondForces (*lone.pairs, lone.a, lone.b, c.strength);
        EXPECT_NEAR (lone.a.vel[127], c.velA, 1e-6f);
        EXPECT_NEAR (lone.b.vel[0], c.velB, 1e-6f);
    }
}

TEST (PairForces, BondOfEmptyListDoesNothing)
{
    LonePair lone (0.01f, 0.015f);
    // The pair itself stays in the arrays and B's displacement would pull on it; the count alone
    // makes the list empty.
    lone.pairs->count = 0;
    lone.b.disp[0] = 1.0f;
    Dorrik::bondForces (*lone.pairs, lone.a, lone.b, 1.0f);
    EXPECT_EQ (lone.a.vel[127], 0.0f);
    EXPECT_EQ (lone.b.vel[0], 0.0f);
}

TEST (PairForces, CollideOnlyInsideTwelveThousandths)
{
    // The live gap is the rest gap plus 0.3 × the displacement difference, and velA = -2 × K × w ×
    // (0.012 - gap) / 0.3 once the gap is under 0.012. The weight keeps its value from the rest
    // distance: (1 - 0.02 / 0.024)² = 1/36 even after B has moved.
    struct Case { const char* name; float gap, range, dispB; int hits; float velA; };
    const Case cases[] {
        // At rest, 0.02 apart: nothing.
        { "apart at rest", 0.02f, 0.024f, 0.0f, 0, 0.0f },
        // At rest, 0.006 apart: w = 0.16, K = 0.25, f = 0.006 × (-0.08) / 0.3.
        { "close at rest", 0.006f, 0.01f, 0.0f, 1, -0.0016f },
        // B pushed down by 0.01 / 0.3 brings the gap to 0.01; w = 1/36.
        { "pushed together", 0.02f, 0.024f, -0.01f / 0.3f, 1, 0.002f * (-2.0f * 0.25f / 36.0f) / 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LonePair lone (c.gap, c.range);
        // Without a pair in the list, the case expecting 0 hits would pass for the wrong reason.
        ASSERT_EQ (lone.pairs->count, 1);
        lone.b.disp[0] = c.dispB;
        EXPECT_EQ (Dorrik::collideForces (*lone.pairs, lone.a, lone.b, 1.0f), c.hits);
        EXPECT_NEAR (lone.a.vel[127], c.velA, 1e-6f);
        EXPECT_NEAR (lone.b.vel[0], -c.velA, 1e-6f);
    }
}

TEST (PairForces, BondOverACrowdedListFollowsThePairOrder)
{
    // Many pairs per node, and nodes with different numbers of pairs: every
    // pair's share is added in list order, exactly as the law applied pair by
    // pair, whether the forces run in lanes or straight down the list.
    for (const bool inLanes : { true, false })
    {
        SCOPED_TRACE (inLanes ? "in lanes" : "down the list");
        auto pairs = std::make_unique<Pairs>();
        Body a = makeBody (0, 0.0f, 0.0f, 0.9f);
        Body b = makeBody (1, 0.2f, 0.1f, 0.8f);
        ASSERT_GT (Dorrik::buildPairs (a, b, 0.35f, *pairs), 300);
        // The lanes count as valid while lanesFor equals the pair count; the -1 set below matches
        // no count and so selects the plain walk down the list.
        ASSERT_EQ (pairs->lanesFor, pairs->count);
        EXPECT_GT (pairs->firstBase[Pairs::numGroups], pairs->count);    // some lanes run out early
        EXPECT_GT (pairs->secondBase[Pairs::numGroups], pairs->count);
        if (! inLanes)
            pairs->lanesFor = -1;

        a.mass = 1.7f;
        b.mass = 0.6f;
        for (int i = 0; i < N; ++i)
        {
            a.disp[i] = std::sin (0.37f * static_cast<float> (i));
            b.disp[i] = std::cos (0.23f * static_cast<float> (i)) * 0.5f;
            // Adding +0 to -0 gives +0, so these nodes reveal a stray zero added to a node that
            // has no pairs.
            a.vel[i] = i % 4 == 0 ? -0.0f : 0.01f * static_cast<float> (i % 5);
            b.vel[i] = i % 3 == 0 ? -0.0f : 0.02f * static_cast<float> (i % 7);
        }

        Body refA = a, refB = b;
        // The smaller mass, 0.6, times 0.25 and the squared strength 0.8².
        const float k = 0.6f * 0.25f * 0.8f * 0.8f;
        for (int n = 0; n < pairs->count; ++n)
        {
            const int i = pairs->i[n], j = pairs->j[n];
            const float g = refB.disp[j] * pairs->projB[n] - refA.disp[i] * pairs->projA[n];
            const float f = pairs->w[n] * k * g;
            // Multiply first, then divide by the mass: another grouping, or a multiplication by 1
            // / mass, could round differently and fail the bitwise comparison.
            refA.vel[i] += pairs->projA[n] * f / 1.7f;
            refB.vel[j] -= pairs->projB[n] * f / 0.6f;
        }

        Dorrik::bondForces (*pairs, a, b, 0.8f);
        for (int i = 0; i < N; ++i)
        {
            // Compares bytes because == treats -0 and +0 as equal.
            ASSERT_EQ (std::memcmp (&a.vel[i], &refA.vel[i], sizeof (float)), 0) << i;
            ASSERT_EQ (std::memcmp (&b.vel[i], &refB.vel[i], sizeof (float)), 0) << i;
        }
    }
}
