#include "editor/StageLines.h"
#include "StageFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
int worstDifference (const juce::Image& x, const juce::Image& y)
{
    int worst = 0;
    for (int j = 0; j < x.getHeight(); ++j)
        for (int i = 0; i < x.getWidth(); ++i)
        {
            const auto p = x.getPixelAt (i, j), q = y.getPixelAt (i, j);
            worst = juce::jmax (worst, std::abs ((int) p.getRed() - (int) q.getRed()), std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                std::abs ((int) p.getBlue() - (int) q.getBlue()));
        }
    return worst;
}

juce::Image blank (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (0xff0e1419));
    return image;
}
} // namespace

// The layer draws what a separate one-pixel path fill per segment would.
TEST (StageLines, SegmentsLookLikeTheFrameworksLines)
{
    struct Case { const char* name; juce::Line<float> line; float alpha; };
    const Case cases[] {
        { "horizontal", { 10.0f, 20.5f, 70.0f, 20.5f }, 1.0f },
        { "vertical between pixels", { 30.0f, 5.0f, 30.0f, 55.0f }, 1.0f },
        { "diagonal", { 5.3f, 7.1f, 60.2f, 58.9f }, 0.8f },
        { "shallow", { 2.0f, 30.0f, 78.0f, 41.0f }, 0.5f },
        { "steep backwards", { 50.0f, 58.0f, 44.0f, 2.0f }, 0.3f },
        { "leaving the image", { -40.0f, -10.0f, 120.0f, 70.0f }, 1.0f },
        { "short", { 40.2f, 40.2f, 41.0f, 40.6f }, 1.0f },
    };

    for (float scale : { 1.0f, 2.0f })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at scale " + juce::String (scale));
            const int w = juce::roundToInt (80 * scale), h = juce::roundToInt (60 * scale);
            auto expected = blank (w, h), drawn = blank (w, h);
            const auto colour = juce::Colour (0xffe7ecf1).withAlpha (c.alpha);
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale (scale));
                juce::Path p;
                p.addLineSegment (c.line, 1.0f);
                g.setColour (colour);
                g.fillPath (p);
            }
            {
                juce::Graphics g (drawn);
                g.addTransform (juce::AffineTransform::scale (scale));
                Dorrik::UI::StageLines lines;
                lines.begin (g, 80, 60);
                lines.add (c.line.getStart(), c.line.getEnd(), 1.0f, colour);
                lines.flush (g);
            }
            // Edge pixels differ a little: the layer measures coverage per
            // column, the framework per area.
            EXPECT_LE (worstDifference (expected, drawn), scale > 1.0f ? 72 : 40);
        }
    }
}

TEST (StageLines, CrossingSegmentsBlendLikeSeparateFills)
{
    auto expected = blank (40, 40), drawn = blank (40, 40);
    const auto colour = juce::Colour (0xffe7ecf1).withAlpha (0.4f);
    const juce::Line<float> lines[] { { 0.0f, 20.5f, 40.0f, 20.5f }, { 20.5f, 0.0f, 20.5f, 40.0f } };
    {
        juce::Graphics g (expected);
        g.setColour (colour);
        for (const auto& l : lines)
        {
            juce::Path p;
            p.addLineSegment (l, 1.0f);
            g.fillPath (p);
        }
    }
    {
        juce::Graphics g (drawn);
        Dorrik::UI::StageLines layer;
        layer.begin (g, 40, 40);
        for (const auto& l : lines)
            layer.add (l.getStart(), l.getEnd(), 1.0f, colour);
        layer.flush (g);
    }
    EXPECT_LE (worstDifference (expected, drawn), 2);
}

TEST (StageLines, BadSegmentsDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto image = blank (20, 20), untouched = blank (20, 20);
    juce::Graphics g (image);
    Dorrik::UI::StageLines lines;
    lines.begin (g, 20, 20);
    lines.add ({ nan, 3.0f }, { 10.0f, 10.0f }, 1.0f, juce::Colours::white);
    lines.add ({ 0.0f, 0.0f }, { inf, 10.0f }, 1.0f, juce::Colours::white);
    lines.add ({ 5.0f, 5.0f }, { 5.0f, 5.0f }, 1.0f, juce::Colours::white);
    lines.add ({ -500.0f, -500.0f }, { -400.0f, -300.0f }, 1.0f, juce::Colours::white);
    lines.add ({ 1.0e30f, 4.0f }, { -1.0e30f, 6.0f }, 1.0f, juce::Colours::white.withAlpha (0.0f));
    lines.flush (g);
    EXPECT_EQ (worstDifference (image, untouched), 0);

    // Nothing added: nothing drawn; a layer never begun ignores segments.
    Dorrik::UI::StageLines idle;
    idle.add ({ 0.0f, 0.0f }, { 10.0f, 10.0f }, 1.0f, juce::Colours::white);
    idle.flush (g);
    EXPECT_EQ (worstDifference (image, untouched), 0);
}
