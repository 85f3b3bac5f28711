/*
 * Lays out a sound's bodies by reading and rewriting entries of one parameter map. The first step
 * sets B beside A at a gap that suits the contact mode, then centres the pair and shrinks it to
 * fit the field. The second puts C next to a random node of A or B, so it needs the positions and
 * sizes the first has written, and cMotion already chosen.
 */
#include "randomise/Generation.h"
#include "engine/Body.h"
#include "engine/Curves.h"

#include <cmath>

namespace Dorrik::Randomise
{

namespace
{
    // Centred on y 0.05, the field spans x -2.1 to 2.1 and y -1.9 to 2.0.
    constexpr float fieldWidth = 4.2f;
    constexpr float fieldHeight = 3.9f;
    constexpr float fieldCentreY = 0.05f;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    // A value that truncates to an index; non-finite reads as 0.
    int truncated (float value) { return std::isfinite (value) ? (int) value : 0; }

    struct Box
    {
        float left, top, right, bottom;
    };

    // A ring is the square around its circle; a string lies horizontally, 1.0 high.
    Box boxOf (bool ring, float x, float y, float r)
    {
        const auto halfHeight = ring ? r : 0.5f;
        return { x - r, y - halfHeight, x + r, y + halfHeight };
    }

} // namespace

void placeBodies (ParamMap& params, juce::Random& random)
{
    const auto ringA = params["a_topology"] < 0.5f;
    const auto ringB = params["b_topology"] < 0.5f;
    const auto rA = Curves::bodyRadius (params["a_size"]);
    const auto rB = Curves::bodyRadius (params["b_size"]);
    const auto mode = truncated (params["contact"]);
    const auto range = params["range"];

    float gap;
    // Only a bond can draw a negative gap, an overlap of at most a quarter of the smaller radius.
    if (mode == indexOf (Contact::bond))
        gap = between (random, -0.25f * std::min (rA, rB), 0.6f * Curves::pairRange (range));
    else if (mode == indexOf (Contact::collide))
        gap = between (random, 0.03f, 0.12f);
    else
        gap = between (random, 0.3f, 0.6f);

    // Drawn for two rings too, though only the cases with a string use it.
    const auto side = chance (random, 0.5f) ? -1.0f : 1.0f;

    // B's centre relative to A's at the origin.
    float px, py;
    if (ringA && ringB)
    {
        const auto theta = between (random, 0.0f, twoPi);
        // Distance between centres, so the gap runs from rim to rim: radii 1.0 and 0.5 with gap
        // 0.1 give 1.6.
        const auto distance = rA + rB + gap;
        px = distance * std::cos (theta);
        py = distance * std::sin (theta);
    }
    else if (ringA)
    {
        px = between (random, -0.3f, 0.3f) * rA;
        py = side * (rA + gap);
    }
    else
    {
        // Two strings stay apart even in a bond.
        const auto clearance = ringB ? rB + gap : std::max (0.04f, gap);
        px = between (random, -0.3f, 0.3f) * rA;
        py = side * clearance;
    }

    const auto a = boxOf (ringA, 0.0f, 0.0f, rA);
    const auto b = boxOf (ringB, px, py, rB);
    const Box both { std::min (a.left, b.left), std::min (a.top, b.top), std::max (a.right, b.right), std::max (a.bottom, b.bottom) };
    const auto width = both.right - both.left;
    const auto height = both.bottom - both.top;
    const auto cx = (both.left + both.right) * 0.5f;
    const auto cy = (both.top + both.bottom) * 0.5f;
    // Never above 1, so a pair is shrunk but not enlarged: two rings of radius 1.2 side by side
    // with gap 0.1 are 4.9 wide, and k is 4.2 / 4.9, about 0.86.
    const auto k = std::min ({ 1.0f, fieldWidth / width, fieldHeight / height });

    params["a_x"] = -cx * k;
    params["a_y"] = -cy * k + fieldCentreY;
    params["b_x"] = (px - cx) * k;
    params["b_y"] = (py - cy) * k + fieldCentreY;
    // The radii shrink with the distances; left as they were, bodies moved closer together could
    // overlap.
    params["a_size"] = juce::jlimit (0.0f, 1.0f, Curves::bodySizeFor (rA * k));
    params["b_size"] = juce::jlimit (0.0f, 1.0f, Curves::bodySizeFor (rB * k));
}

void placeSurfaceC (ParamMap& params, juce::Random& random)
{
    const juce::String target = chance (random, 0.6f) ? "a_" : "b_";
    const auto string = params[target + "topology"] >= 0.5f;
    const auto r = Curves::bodyRadius (params[target + "size"]);
    const auto x = params[target + "x"];
    const auto y = params[target + "y"];

    Body body;
    body.topology = indexOf (string ? Topology::string : Topology::ring);
    body.radius = r;
    body.x = x;
    body.y = y;
    // Needs topology, radius and position set first; the nodes and normals read below depend on
    // it.
    buildRestGeometry (body);
    const int i = random.nextInt (Body::numNodes);

    const auto rc = Curves::bodyRadius (params["c_size"]);
    const auto d = 0.5f * rc + between (random, -0.1f, 0.3f);
    params["c_x"] = juce::jlimit (-2.0f, 2.0f, body.nodeX[i] + body.normX[i] * d);
    params["c_y"] = juce::jlimit (-2.0f, 2.0f, body.nodeY[i] + body.normY[i] * d);

    const auto motion = truncated (params["cMotion"]);
    if (motion == indexOf (CMotion::sweep) || motion == indexOf (CMotion::bounce))
    {
        // Sweep and Bounce move along the normal, a direction modulo a half turn.
        auto angle = std::atan2 (body.normY[i], body.normX[i]) / pi;
        // Folds -1..1 into 0..1: a normal of (0, -1) gives -0.5 and then 0.5, the same axis as (0,
        // 1).
        if (angle < 0.0f)
            angle += 1.0f;
        params["cAngle"] = angle;
        // A start farther out along the normal gets a deeper movement: d 0.4 plus a draw of 0.2
        // gives 0.6 / 1.6 = 0.375.
        params["cDepth"] = juce::jlimit (0.1f, 0.6f, (d + between (random, 0.1f, 0.35f)) / 1.6f);
    }
    else
    {
        params["cAngle"] = between (random, 0.0f, 1.0f);
        params["cDepth"] = between (random, 0.15f, 0.45f);
    }
}

} // namespace Dorrik::Randomise
