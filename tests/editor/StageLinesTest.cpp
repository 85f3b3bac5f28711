/*
 * Draws the same lines twice, once with JUCE's path fills and strokes and once through StageLines,
 * and bounds how far a colour channel of the two images may differ. The layer is attached to an
 * image with a scale, then takes separate segments through add, or joined ones through
 * addToPolyline followed by finishPolyline. Separate segments blend over each other where they
 * cross, while a polyline covers such a spot once. The last two tests have no JUCE picture: one
 * compares a line with itself along its length, the other expects unusable segments to leave the
 * image untouched.
 */
#include "editor/StageLines.h"
#include "StageFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Returns the largest red, green or blue difference found at a single pixel, so one bad pixel is
// enough to fail a test and nothing averages out. The loops follow x's size, so y must have the
// same size. Alpha is not compared.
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
    // The false skips the initial clearing, so the pixels are undefined until the clear below
    // fills them.
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (0xff0e1419));
    return image;
}
} // namespace

// A segment looks as a one-pixel path fill of its own would.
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

    // At scale 2 the same coordinates land on a 160 by 120 image, where a line of width 1 is two
    // pixels wide.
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
                Dorrik::UI::StageLines lines;
                // The layer gets the scale that the transform gave JUCE above, so both sides take
                // the line in unscaled coordinates.
                lines.attach (drawn, scale);
                lines.add (c.line.getStart(), c.line.getEnd(), 1.0f, colour);
            }
            // Edge pixels differ a little: coverage is measured per column
            // here, per area by the framework.
            EXPECT_LE (worstDifference (expected, drawn), scale > 1.0f ? 72 : 40);
        }
    }
}

// Each line fills exactly one row or column: y = 20.5 with width 1 covers 20 to 21. No pixel is
// partly covered, so the limit can be as tight as 2. At the crossing red goes from 14 to about 101
// with the first line and to about 153 with the second; covering the spot only once would leave it
// near 101 and fail.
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
        Dorrik::UI::StageLines layer;
        layer.attach (drawn, 1.0f);
        for (const auto& l : lines)
            layer.add (l.getStart(), l.getEnd(), 1.0f, colour);
    }
    EXPECT_LE (worstDifference (expected, drawn), 2);
}

// One stroked path covers where it crosses itself; it does not darken there.
TEST (StageLines, APolylineLooksLikeTheFrameworksStroke)
{
    auto expected = blank (80, 60), drawn = blank (80, 60);
    const auto colour = juce::Colour (0xff62b6e8).withAlpha (0.8f);
    const juce::Point<float> points[] { { 5.0f, 30.0f }, { 20.0f, 8.0f }, { 22.0f, 52.0f }, { 40.0f, 10.5f }, { 41.0f, 50.0f },
                                        { 75.0f, 20.0f }, { 3.0f, 25.0f } };
    {
        juce::Graphics g (expected);
        juce::Path p;
        p.startNewSubPath (points[0]);
        for (size_t i = 1; i < std::size (points); ++i)
            p.lineTo (points[i]);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    {
        Dorrik::UI::StageLines lines;
        lines.attach (drawn, 1.0f);
        // Each segment starts where the one before ended, so seven points make six segments.
        for (size_t i = 1; i < std::size (points); ++i)
            lines.addToPolyline (points[i - 1], points[i], 1.3f, colour);
        lines.finishPolyline();
    }
    // Away from the joints, where the framework's mitres stick out.
    for (size_t i = 1; i + 1 < std::size (points); ++i)
        for (auto* image : { &expected, &drawn })
            image->clear (juce::Rectangle<int> ((int) points[i].x - 4, (int) points[i].y - 4, 9, 9), juce::Colour (0xff0e1419));
    EXPECT_LE (worstDifference (expected, drawn), 40);
    // The joints are already blanked at this point, so both pictures show gaps there. The check
    // above is an EXPECT, so they are written even when it fails.
    writePicture (expected, "stage-lines-polyline-framework");
    writePicture (drawn, "stage-lines-polyline-layer");
}

// A flat polyline of segments shorter than a pixel draws an even line.
TEST (StageLines, APolylineOfShortSegmentsHasNoSeams)
{
    auto drawn = blank (120, 20);
    const auto colour = juce::Colour (0xff62b6e8).withAlpha (0.8f);
    Dorrik::UI::StageLines lines;
    lines.attach (drawn, 1.0f);
    // The 128 segments run from x = 4 to about 115, and their joints fall at changing places
    // within the pixels. A joint blended twice would stand out from its neighbours.
    for (int k = 0; k < 128; ++k)
        lines.addToPolyline ({ 4.0f + (float) k * 0.867f, 10.0f }, { 4.0f + (float) (k + 1) * 0.867f, 10.0f }, 1.3f, colour);
    lines.finishPolyline();

    const auto reference = drawn.getPixelAt (50, 10);
    // An empty drawing would pass the evenness check below, so the line must be visible first. The
    // background's blue is 25; a width of 1.3 around y = 10 covers 0.65 of rows 9 and 10, which at
    // alpha 0.8 gives about 133.
    EXPECT_GT (reference.getBlue(), 100);
    for (int x = 6; x < 110; ++x)
        for (int y : { 9, 10 })
            ASSERT_LE (std::abs ((int) drawn.getPixelAt (x, y).getBlue() - (int) drawn.getPixelAt (50, y).getBlue()), 1) << x << ", " << y;
}

TEST (StageLines, BadSegmentsDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto image = blank (20, 20), untouched = blank (20, 20);
    Dorrik::UI::StageLines lines;
    lines.attach (image, 1.0f);
    lines.add ({ nan, 3.0f }, { 10.0f, 10.0f }, 1.0f, juce::Colours::white);
    lines.add ({ 0.0f, 0.0f }, { inf, 10.0f }, 1.0f, juce::Colours::white);
    lines.add ({ 5.0f, 5.0f }, { 5.0f, 5.0f }, 1.0f, juce::Colours::white);
    lines.add ({ -500.0f, -500.0f }, { -400.0f, -300.0f }, 1.0f, juce::Colours::white);
    // This segment does cross the image, near y = 5, so only its zero alpha keeps it from showing.
    lines.add ({ 1.0e30f, 4.0f }, { -1.0e30f, 6.0f }, 1.0f, juce::Colours::white.withAlpha (0.0f));
    lines.addToPolyline ({ nan, 3.0f }, { 10.0f, 10.0f }, 1.0f, juce::Colours::white);
    lines.finishPolyline();
    // A second finish with nothing added since the first must draw nothing either.
    lines.finishPolyline();
    EXPECT_EQ (worstDifference (image, untouched), 0);

    // Lines never attached to an image ignore segments.
    Dorrik::UI::StageLines idle;
    // There is no image to compare here; the calls pass by returning.
    idle.add ({ 0.0f, 0.0f }, { 10.0f, 10.0f }, 1.0f, juce::Colours::white);
    idle.addToPolyline ({ 0.0f, 0.0f }, { 10.0f, 10.0f }, 1.0f, juce::Colours::white);
    idle.finishPolyline();
}
