/*
 * Checks when the envelope graph asks for a repaint and which colours end up on which pixels.
 * Graph ties an EnvGraph to a Shape through the source callback, so a test edits the shape and
 * calls refresh(), which compares it with the values in shown. RepaintCounter sits in the graph's
 * cached-image slot and counts the requests. The picture tests take a snapshot without refreshing
 * first, mostly at twice the size so that the thin stroke covers whole pixels, and compare chosen
 * pixels with the palette.
 */
#include "editor/EnvGraph.h"
#include "editor/LookAndFeel.h"
#include "WidgetTestSupport.h"

#include <cmath>
#include <limits>

using namespace Dorrik::UI;
using namespace WidgetTest;

namespace
{
    using Shape = EnvGraph::Shape;

    // Counts the repaints a component asks for.
    struct RepaintCounter : juce::CachedComponentImage
    {
        int count = 0;
        void paint (juce::Graphics&) override {}
        // Returning true lets the request travel on to a parent or window; the graph has neither
        // in the repaint test.
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}
    };

    // The source lambda holds this, so a Graph must stay where it was built: the graph inside a
    // copy would still read the first one's shape.
    struct Graph
    {
        explicit Graph (Shape s, int width = 200, int height = 80)
            : shape (s), graph (Colours::mod, [this] { return shape; })
        {
            graph.setBounds (0, 0, width, height);
        }

        Shape shape;
        EnvGraph graph;
    };

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Time to a fraction of a segment, as the picture maps it: 10 s is one.
    float timeWidth (float t) { return std::log1p (t / 0.004f) / std::log (2501.0f); }
}

TEST (EnvGraphTest, FirstRefreshRepaintsThenOnlyOnChange)
{
    Graph g ({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });
    // The component takes ownership and deletes the counter, so this pointer is good only while g
    // lives.
    auto* counter = new RepaintCounter();
    g.graph.setCachedComponentImage (counter);
    // A hidden component drops repaint requests. Showing it asks for a repaint of its own, hence
    // the reset of the count below.
    g.graph.setVisible (true);
    counter->count = 0;

    g.graph.refresh();
    EXPECT_EQ (counter->count, 1);
    g.graph.refresh();
    EXPECT_EQ (counter->count, 1);

    struct Change { float Shape::*field; float value; };
    for (auto c : { Change { &Shape::attack, 0.5f }, Change { &Shape::decay, 0.5f }, Change { &Shape::sustain, 0.5f },
                    Change { &Shape::release, 0.5f }, Change { &Shape::amount, -1.0f } })
    {
        // Each round alters one field and keeps the earlier changes, so a field left out of the
        // comparison shows up as a count that did not move.
        const auto before = counter->count;
        g.shape.*c.field = c.value;
        g.graph.refresh();
        EXPECT_EQ (counter->count, before + 1);
        EXPECT_EQ (g.graph.shown.*c.field, c.value);
    }

    // A field that is not a number never equals itself: every refresh repaints.
    g.shape.sustain = notANumber;
    // This one repaints anyway, since 0.5 became NaN; the next, with the same input, is the check.
    g.graph.refresh();
    const auto before = counter->count;
    g.graph.refresh();
    EXPECT_EQ (counter->count, before + 1);
}

TEST (EnvGraphTest, StartsWithImpossibleValues)
{
    Graph g ({});
    EXPECT_EQ (g.graph.shown.attack, -1.0f);
    EXPECT_EQ (g.graph.shown.decay, -1.0f);
    EXPECT_EQ (g.graph.shown.sustain, -1.0f);
    EXPECT_EQ (g.graph.shown.release, -1.0f);
    // -1 will not do here as it does for the other fields: it is a real amount, drawn hanging from
    // the top, and a first shape with it could look unchanged.
    EXPECT_EQ (g.graph.shown.amount, -9.0f);
}

TEST (EnvGraphTest, AmountZeroIsAFlatLineAlongTheBottom)
{
    Graph g ({ 0.2f, 0.4f, 0.6f, 0.8f, 0.0f });
    // At twice the size the 1.6-wide stroke along y = 80 - 5 covers image rows 149 and 150 whole.
    const auto image = snapshot (g.graph, 2.0f);
    writePng (image, "env-graph-amount-0");

    for (int x : { 14, 40, 60, 100, 150, 200, 250 })
    {
        EXPECT_EQ (hex (pixel (image, x, 149)), hex (Colours::mod)) << x;
        EXPECT_EQ (hex (pixel (image, x, 150)), hex (Colours::mod)) << x;
        EXPECT_EQ (hex (pixel (image, x, 100)), hex (Colours::well)) << x;
        EXPECT_EQ (hex (pixel (image, x, 20)), hex (Colours::well)) << x;
    }
}

TEST (EnvGraphTest, CurveRisesFromTheBottomOrHangsFromTheTop)
{
    // Margins of 5 above and below and 6 at each side leave H = 70 and W = 188. The hold takes
    // 0.16 * 188 = 30.08, and the other three segments get at most 52.64 each. Attack 0.05 and
    // decay 0.3 fill 0.333 and 0.553 of theirs, so the middle of the hold is near x = 67.7.
    const float w = 200.0f, h = 80.0f, H = h - 10.0f, W = w - 12.0f, hold = 0.16f * W, span = (W - hold) / 3.0f;
    const Shape base { 0.05f, 0.3f, 0.5f, 0.6f, 1.0f };
    const auto sustainMid = 6.0f + (timeWidth (base.attack) + timeWidth (base.decay)) * span + hold * 0.5f;

    const auto fill = Colours::well.overlaidWith (Colours::mod.withAlpha ((juce::uint8) 0x24));

    for (float amount : { 1.0f, -1.0f, 0.5f, -0.5f })
    {
        auto shape = base;
        shape.amount = amount;
        Graph g (shape);
        const auto image = snapshot (g.graph, 2.0f);
        writePng (image, "env-graph-amount-" + juce::String (amount, 1));

        const float y0 = amount < 0 ? 5.0f : 5.0f + H;
        const float k = amount < 0 ? std::abs (amount) * H : -std::abs (amount) * H;
        // Level 0 is the bottom for positive amounts and the top for negative ones. Subtracting
        // 0.5 picks the row whose centre is nearest: at amount 1, level 0.512 gives (75 - 35.84) *
        // 2 - 0.5 = 77.8, so row 78. Level 0.25 then lies in the fill and 0.75 beyond the curve.
        auto at = [&] (float level) { return juce::roundToInt ((y0 + level * k) * 2.0f - 0.5f); };
        const int x = juce::roundToInt (sustainMid * 2.0f);

        // The decay ends e^-3 of the way short of the sustain level, so the
        // hold slopes gently down to it; halfway it is here:
        const auto holdMid = base.sustain + (1.0f - base.sustain) * std::exp (-3.0f) * 0.5f;

        EXPECT_TRUE (closeTo (pixel (image, x, at (0.25f)), fill)) << amount << " " << hex (pixel (image, x, at (0.25f)));
        EXPECT_EQ (hex (pixel (image, x, at (holdMid))), hex (Colours::mod)) << amount;
        EXPECT_EQ (hex (pixel (image, x, at (0.75f))), hex (Colours::well)) << amount;
    }
}

TEST (EnvGraphTest, NonFiniteAndExtremeShapesStillDrawInsideTheBox)
{
    struct Case { const char* name; Shape shape; };
    const Case cases[] {
        { "nan", { notANumber, notANumber, notANumber, notANumber, notANumber } },
        { "inf", { inf, inf, inf, inf, inf } },
        { "minus-inf", { -inf, -inf, -inf, -inf, -inf } },
        { "huge", { 1e30f, 1e30f, 1e30f, 1e30f, 1e30f } },
        { "huge-negative-amount", { 1e30f, 0.0f, 0.5f, 1e30f, -1e30f } },
        { "negative", { -1.0f, -5.0f, -0.5f, -2.0f, -0.001f } },
        { "max", { std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), 1.0f,
                   std::numeric_limits<float>::max(), 1.0f } },
        { "tiny", { std::numeric_limits<float>::denorm_min(), 0.0f, 0.0f, 0.0f, 1.0f } },
    };

    for (auto& c : cases)
    {
        Graph g (c.shape);
        const auto image = snapshot (g.graph, 2.0f);
        writePng (image, juce::String ("env-graph-") + c.name);

        // The background is there, and the curve sits between the top and bottom margins.
        EXPECT_EQ (hex (pixel (image, 200, 4)), hex (Colours::well)) << c.name;
        // Rows 4 and 155 are y = 2 and y = 77.5, outside the curve's range of 5 to 75 even with
        // half the stroke added.
        EXPECT_EQ (hex (pixel (image, 200, 155)), hex (Colours::well)) << c.name;
        EXPECT_GT (strongestPixel (image, image.getBounds()).getAlpha(), 0) << c.name;

        bool curveSeen = false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == Colours::mod)
                    curveSeen = true;
        EXPECT_TRUE (curveSeen) << c.name;

        g.graph.refresh();
    }

    // Boxes too small for a curve.
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (5, 5), juce::Point<int> (12, 10), juce::Point<int> (1, 300) })
    {
        // Nothing is expected beyond surviving: 12 x 10 leaves exactly no room inside the margins,
        // and the others leave less than none in at least one direction. A width of 0 has no
        // picture to take.
        Graph g ({ 0.1f, 0.1f, 0.5f, 0.1f, 1.0f }, size.x, size.y);
        if (size.x > 0)
            snapshot (g.graph);
    }

    // A graph without a source paints its background only.
    EnvGraph empty (Colours::ink, nullptr);
    empty.setBounds (0, 0, 50, 30);
    const auto image = snapshot (empty);
    EXPECT_EQ (hex (pixel (image, 25, 15)), hex (Colours::well));
    empty.refresh();
}
