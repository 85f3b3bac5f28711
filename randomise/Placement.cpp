#include "randomise/Generation.h"

#include <cmath>

namespace Dorrik::Randomise
{

namespace
{
    constexpr float fieldWidth = 4.2f;
    constexpr float fieldHeight = 3.9f;
    constexpr float fieldCentreY = 0.05f;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    float radiusOf (float size) { return 0.95f * size + 0.35f; }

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

    struct Node
    {
        float x, y, normalX, normalY;
    };

    // The rest position and outward normal of node i.
    Node nodeOf (bool string, float x, float y, float r, int i)
    {
        if (string)
            return { x - r + 2.0f * r * (float) i / 127.0f, y, 0.0f, 1.0f };
        const auto a = twoPi * (float) i / 128.0f - pi / 2.0f;
        const auto c = std::cos (a), s = std::sin (a);
        return { x + r * c, y + r * s, c, s };
    }
} // namespace

void placeBodies (ParamMap& params, juce::Random& random)
{
    const auto ringA = params["a_topology"] < 0.5f;
    const auto ringB = params["b_topology"] < 0.5f;
    const auto rA = radiusOf (params["a_size"]);
    const auto rB = radiusOf (params["b_size"]);
    const auto mode = truncated (params["contact"]);
    const auto range = params["range"];

    float gap;
    if (mode == 1)
        gap = between (random, -0.25f * std::min (rA, rB), 0.6f * (0.55f * range + 0.05f));
    else if (mode == 2)
        gap = between (random, 0.03f, 0.12f);
    else
        gap = between (random, 0.3f, 0.6f);

    const auto side = chance (random, 0.5f) ? -1.0f : 1.0f;

    // B's centre relative to A's at the origin.
    float px, py;
    if (ringA && ringB)
    {
        const auto theta = between (random, 0.0f, twoPi);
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
    const auto k = std::min ({ 1.0f, fieldWidth / width, fieldHeight / height });

    params["a_x"] = -cx * k;
    params["a_y"] = -cy * k + fieldCentreY;
    params["b_x"] = (px - cx) * k;
    params["b_y"] = (py - cy) * k + fieldCentreY;
    params["a_size"] = juce::jlimit (0.0f, 1.0f, (rA * k - 0.35f) / 0.95f);
    params["b_size"] = juce::jlimit (0.0f, 1.0f, (rB * k - 0.35f) / 0.95f);
}

void placeSurfaceC (ParamMap& params, juce::Random& random)
{
    const juce::String target = chance (random, 0.6f) ? "a_" : "b_";
    const auto string = params[target + "topology"] >= 0.5f;
    const auto r = radiusOf (params[target + "size"]);
    const auto x = params[target + "x"];
    const auto y = params[target + "y"];

    const auto node = nodeOf (string, x, y, r, random.nextInt (128));

    const auto rc = radiusOf (params["c_size"]);
    const auto d = 0.5f * rc + between (random, -0.1f, 0.3f);
    params["c_x"] = juce::jlimit (-2.0f, 2.0f, node.x + node.normalX * d);
    params["c_y"] = juce::jlimit (-2.0f, 2.0f, node.y + node.normalY * d);

    const auto motion = truncated (params["cMotion"]);
    if (motion == 2 || motion == 3)
    {
        // Sweep and Bounce move along the normal, a direction modulo a half turn.
        auto angle = std::atan2 (node.normalY, node.normalX) / pi;
        if (angle < 0.0f)
            angle += 1.0f;
        params["cAngle"] = angle;
        params["cDepth"] = juce::jlimit (0.1f, 0.6f, (d + between (random, 0.1f, 0.35f)) / 1.6f);
    }
    else
    {
        params["cAngle"] = between (random, 0.0f, 1.0f);
        params["cDepth"] = between (random, 0.15f, 0.45f);
    }
}

} // namespace Dorrik::Randomise
