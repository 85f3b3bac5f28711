#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Dorrik::Body;
using Dorrik::Engine;

namespace
{
constexpr int N = Body::numNodes;

// Surface C centred at the origin with radius 0.5, and a body whose nodes all
// lie far away except node 5, placed by each case.
struct PressFixture : testing::Test
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Body body;

    void shapeC (int topology, float radius = 0.5f)
    {
        Body& c = engine->c;
        c.topology = topology;
        c.x = 0.0f;
        c.y = 0.0f;
        c.radius = radius;
        Dorrik::buildRestGeometry (c);
    }

    void placeNode (float x, float y, float nx, float ny, float disp = 0.0f)
    {
        for (int i = 0; i < N; ++i)
        {
            body.nodeX[i] = 10.0f;
            body.nodeY[i] = 10.0f;
        }
        body.nodeX[5] = x;
        body.nodeY[5] = y;
        body.normX[5] = nx;
        body.normY[5] = ny;
        body.disp[5] = disp;
    }

    // The one C node that moved, or -1.
    int movedCNode() const
    {
        int moved = -1;
        for (int k = 0; k < N; ++k)
            if (engine->c.vel[k] != 0.0f)
            {
                if (moved >= 0)
                    return -2;
                moved = k;
            }
        return moved;
    }
};
} // namespace

TEST_F (PressFixture, ZeroAmountTouchesNothing)
{
    shapeC (0);
    placeNode (0.0f, 0.1f, 0.0f, 1.0f);
    for (float amount : { 0.0f, -0.5f })
    {
        EXPECT_EQ (engine->press (body, amount, 1.0f), 0);
        EXPECT_EQ (body.vel[5], 0.0f);
        EXPECT_EQ (movedCNode(), -1);
    }
}

TEST_F (PressFixture, BarPushesNodesWithinFiveHundredthsAway)
{
    struct Case
    {
        const char* name;
        float x, y, nx, ny;
        int count;
        float bodyVel;
        int cNode;
        float cVel;
    };
    const Case cases[] {
        // Exactly on the bar: the direction is (0, ±1) by the sign of the normal's y.
        { "on bar, normal up", 0.1f, 0.0f, 0.0f, 1.0f, 1, 0.05f, 76, -0.05f },
        { "on bar, normal down", 0.1f, 0.0f, 0.0f, -1.0f, 1, 0.05f, 76, 0.05f },
        { "above the bar", 0.0f, 0.02f, 0.0f, 1.0f, 1, 0.03f, 64, -0.03f },
        { "sideways normal", 0.0f, 0.02f, 1.0f, 0.0f, 1, 0.0f, 64, -0.03f },
        // Beyond the ends the reaction goes to nodes 1 and 126, never the pinned ends.
        { "past left end", -0.52f, 0.01f, 0.0f, 1.0f, 1, 0.0123607f, 1, -0.0123607f },
        { "past right end", 0.52f, -0.01f, 0.0f, 1.0f, 1, -0.0123607f, 126, 0.0123607f },
        { "too far", -0.6f, 0.0f, 0.0f, 1.0f, 0, 0.0f, -1, 0.0f },
        { "exactly 0.05 away", 0.0f, 0.05f, 0.0f, 1.0f, 0, 0.0f, -1, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine = std::make_unique<Engine>();
        body = Body {};
        shapeC (1);
        placeNode (c.x, c.y, c.nx, c.ny);
        EXPECT_EQ (engine->press (body, 1.0f, 1.0f), c.count);
        EXPECT_NEAR (body.vel[5], c.bodyVel, 1e-6f);
        EXPECT_EQ (movedCNode(), c.cNode);
        if (c.cNode >= 0)
        {
            EXPECT_NEAR (engine->c.vel[c.cNode], c.cVel, 1e-6f);
        }
        EXPECT_EQ (engine->c.vel[0], 0.0f);
        EXPECT_EQ (engine->c.vel[127], 0.0f);
    }
}

TEST_F (PressFixture, DiscPushesOutNodesInsideIt)
{
    struct Case
    {
        const char* name;
        float x, y, nx, ny, disp;
        int count;
        float bodyVel;
        int cNode;
        float cVel;
    };
    const Case cases[] {
        { "above centre", 0.0f, 0.2f, 0.0f, 1.0f, 0.0f, 1, 0.3f, 64, -0.3f },
        { "below centre", 0.0f, -0.2f, 0.0f, 1.0f, 0.0f, 1, -0.3f, 0, -0.3f },
        { "left of centre", -0.2f, 0.0f, -1.0f, 0.0f, 0.0f, 1, 0.3f, 96, -0.3f },
        // atan2 below -π/2 wraps by 2π: the facing node is 119.
        { "lower left", -0.1f, -0.2f, 0.0f, 1.0f, 0.0f, 1, -0.2472136f, 119, -0.2763272f },
        { "at the centre uses own normal", 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1, 0.5f, 32, -0.5f },
        { "outside", 0.6f, 0.0f, 1.0f, 0.0f, 0.0f, 0, 0.0f, -1, 0.0f },
        // Displacement moves the node 0.3 × disp along its normal: 0.6 - 0.15 = 0.45.
        { "displaced inside", 0.0f, 0.6f, 0.0f, -1.0f, 0.5f, 1, -0.05f, 64, -0.05f },
        // Displacement is clamped to ±3: 0.6 - 0.9 = -0.3, not -2.4.
        { "displacement clamped", 0.0f, 0.6f, 0.0f, -1.0f, 8.0f, 1, 0.2f, 0, -0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine = std::make_unique<Engine>();
        body = Body {};
        shapeC (0);
        placeNode (c.x, c.y, c.nx, c.ny, c.disp);
        EXPECT_EQ (engine->press (body, 1.0f, 1.0f), c.count);
        EXPECT_NEAR (body.vel[5], c.bodyVel, 1e-4f);
        EXPECT_EQ (movedCNode(), c.cNode);
        if (c.cNode >= 0)
        {
            EXPECT_NEAR (engine->c.vel[c.cNode], c.cVel, 1e-3f);
        }
    }
}

// The facing node, all the way round and right at the boundaries between
// two nodes: (int) (phi / 2π × 128 + 0.5) mod 128, phi = atan2 (uy, ux) + π/2
// (plus 2π when negative), as single-precision arithmetic gives it.
TEST_F (PressFixture, DiscFacingNodeAllAround)
{
    constexpr float pi = 3.14159265358979323846f;
    constexpr float twoPi = 6.28318530717958647692f;
    shapeC (0);
    int wrong = 0;
    const double offsets[] { -1.0e-5, -1.0e-6, -2.0e-7, 0.0, 2.0e-7, 1.0e-6, 1.0e-5, 0.0245436926 };
    for (int n = 0; n < N; ++n)
        for (double offset : offsets)
        {
            // A boundary between two nodes lies at phi = (n - 0.5) 2π / 128;
            // the last offset is a node's centre.
            const double angle = (n - 0.5) * (6.283185307179586 / 128.0) - 1.5707963267948966 + offset;
            const float x = (float) (0.2 * std::cos (angle)), y = (float) (0.2 * std::sin (angle));
            placeNode (x, y, 0.0f, 1.0f);
            std::fill (std::begin (engine->c.vel), std::end (engine->c.vel), 0.0f);
            ASSERT_EQ (engine->press (body, 1.0f, 1.0f), 1);

            const float dx = x - 0.0f, dy = y - 0.0f;
            const float d = std::sqrt (dx * dx + dy * dy);
            float phi = std::atan2 (dy / d, dx / d) + pi / 2.0f;
            if (phi < 0.0f)
                phi += twoPi;
            const int expected = (int) (phi / twoPi * 128.0f + 0.5f) % N;
            if (movedCNode() != expected)
                ++wrong;
        }
    EXPECT_EQ (wrong, 0);
}

TEST_F (PressFixture, DepthCapsAtPointSixAndScalesByAmountShareAndMass)
{
    struct Case { float amount, share, bodyMass, cMass; float bodyVel, cVel; };
    const Case cases[] {
        { 1.0f, 1.0f, 1.0f, 1.0f, 0.6f, -0.6f },
        { 0.5f, 1.0f, 1.0f, 1.0f, 0.3f, -0.3f },
        { 1.0f, 0.5f, 1.0f, 1.0f, 0.6f, -0.3f },
        { 1.0f, 1.0f, 2.0f, 4.0f, 0.3f, -0.15f },
    };

    for (const auto& c : cases)
    {
        engine = std::make_unique<Engine>();
        body = Body {};
        shapeC (0, 1.0f);
        engine->c.mass = c.cMass;
        body.mass = c.bodyMass;
        placeNode (0.0f, 0.1f, 0.0f, 1.0f);  // depth 0.9
        EXPECT_EQ (engine->press (body, c.amount, c.share), 1);
        EXPECT_NEAR (body.vel[5], c.bodyVel, 1e-6f);
        EXPECT_NEAR (engine->c.vel[64], c.cVel, 1e-6f);
    }
}

TEST_F (PressFixture, CountsEveryPressedNode)
{
    // A string lying 0.2 above the centre of a disc of radius 0.5: the nodes
    // with |x| < sqrt (0.25 - 0.04) = 0.458 are inside.
    shapeC (0);
    body.topology = 1;
    body.y = 0.2f;
    Dorrik::buildRestGeometry (body);
    EXPECT_EQ (engine->press (body, 1.0f, 1.0f), 58);
}
