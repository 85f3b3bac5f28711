/*
 * Tests a row of joined buttons that shows and sets one choice, checking its layout, selection
 * logic and painted pixels. The tests build a row through the fixture, then either bind it to a
 * processor parameter or give it callbacks that read and write the index. Clicks go in through the
 * buttons, and results are read from the lit set, the parameter value, the recorded host events
 * and the change callback. In the unbound tests a refresh follows the setting of the index getter,
 * because the row has to be told to read it again. The last test draws the row to an image and
 * compares single pixels with the palette.
 */
#include "editor/Segmented.h"
#include "editor/LookAndFeel.h"
#include "processor/Params.h"
#include "WidgetTestSupport.h"

using namespace Dorrik::UI;
using namespace WidgetTest;

namespace
{
    // Rows are locals of the test bodies, so they are destroyed before the processor and look they
    // refer to. Keep those two as fixture members, since a row still holds a pointer to the look
    // when it is destroyed.
    struct SegmentedTest : ::testing::Test
    {
        DorrikProcessor processor;
        LookAndFeel look;

        // The bounds are set last, so the row already has its look when it is laid out. The
        // default 150 by 24 gives three buttons of similar text about 50 pixels each.
        std::unique_ptr<Segmented> makeRow (juce::StringArray items, juce::Colour accent = Colours::bodyA,
                                            int width = 150, int height = 24)
        {
            auto row = std::make_unique<Segmented> (processor.apvts, items, accent);
            row->setLookAndFeel (&look);
            row->setBounds (0, 0, width, height);
            return row;
        }

        // Returns all lit indices in ascending order instead of the first one found, so a
        // comparison with { 1 } also fails when two buttons are lit or none is.
        static std::vector<int> litButtons (const Segmented& row)
        {
            std::vector<int> lit;
            for (int k = 0; k < row.buttons.size(); ++k)
                if (row.buttons[k]->getToggleState())
                    lit.push_back (k);
            return lit;
        }
    };
}

TEST_F (SegmentedTest, ButtonsJoinIntoOneBar)
{
    // The edges are bit flags: a button with neighbours on both sides carries left | right, and a
    // lone button carries 0.
    const int left = juce::Button::ConnectedOnLeft, right = juce::Button::ConnectedOnRight;

    struct Case { juce::StringArray items; std::vector<int> edges; };
    const Case cases[] { { { "Only" }, { 0 } },
                         { { "A", "B" }, { right, left } },
                         { { "A", "B", "C" }, { right, left | right, left } } };

    for (auto& c : cases)
    {
        auto row = makeRow (c.items);
        // Must stop the test on a mismatch, because the loop below dereferences a button for each
        // item.
        ASSERT_EQ (row->buttons.size(), c.items.size());
        for (int i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ (row->buttons[i]->getConnectedEdgeFlags(), c.edges[(size_t) i]) << c.items.joinIntoString (",") << " " << i;
            EXPECT_EQ (row->buttons[i]->getButtonText(), c.items[i]);
            EXPECT_EQ (accentOf (*row->buttons[i], Colours::ink), Colours::bodyA);
        }
    }
}

TEST_F (SegmentedTest, WiderTextsGetWiderButtonsThatFillTheRowExactly)
{
    struct Case { juce::StringArray items; int width; };
    // The cases include a zero width, where all buttons collapse to nothing, and a width of 7,
    // less than the 18 pixels of padding alone, so the row must shrink buttons as well as stretch
    // them.
    const Case cases[] { { Dorrik::topologyChoices, 300 }, { Dorrik::filterTypeChoices, 241 },
                         { { "A", "B", "C" }, 90 }, { { "", "Wide text here", "" }, 100 },
                         { { "One", "Two" }, 0 }, { { "Narrow" }, 7 } };

    for (auto& c : cases)
    {
        auto row = makeRow (c.items, Colours::ink, c.width);

        // Natural width: the text's width in the 12.5 plain font plus 18.
        std::vector<float> natural;
        float total = 0.0f;
        for (auto& text : c.items)
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (juce::Font (12.5f), text, 0.0f, 0.0f);
            natural.push_back (glyphs.getBoundingBox (0, -1, true).getWidth() + 18.0f);
            total += natural.back();
        }

        // One factor stretches or shrinks all the widths. Natural widths of 20, 30 and 50 in a row
        // of 150 give a factor of 1.5 and edges at 0, 30, 75 and 150.
        const auto scale = (float) c.width / juce::jmax (total, 1.0f);
        float x = 0.0f;
        for (int i = 0; i < c.items.size(); ++i)
        {
            // Edges are rounded, not widths. Three equal widths in 100 pixels get edges 0, 33, 67
            // and 100, whereas rounding each 33.3 to 33 would leave the last pixel uncovered.
            const auto from = juce::roundToInt (x), to = juce::roundToInt (x + natural[(size_t) i] * scale);
            EXPECT_EQ (row->buttons[i]->getBounds(), juce::Rectangle<int> (from, 0, to - from, 24))
                << c.items.joinIntoString (",") << " button " << i;
            x += natural[(size_t) i] * scale;
        }

        // These checks don't use the float sums above: the bar starts at 0, ends at the row's
        // width and has no gap or overlap between neighbours.
        EXPECT_EQ (row->buttons.getFirst()->getX(), 0);
        EXPECT_EQ (row->buttons.getLast()->getRight(), c.width);
        for (int i = 1; i < c.items.size(); ++i)
            EXPECT_EQ (row->buttons[i]->getX(), row->buttons[i - 1]->getRight());
    }

    // The empty texts are the narrowest; the long one the widest.
    auto row = makeRow ({ "", "Wide text here", "" }, Colours::ink, 100);
    // An empty text still has its 18 pixels of padding, so the ratio holds once the long text
    // itself is wider than about 18 pixels.
    EXPECT_GT (row->buttons[1]->getWidth(), 2 * row->buttons[0]->getWidth());
}

TEST_F (SegmentedTest, BoundClickIsOneGestureAndLightsFromTheParameter)
{
    // Set before binding, so the first check shows that bind itself picks up the parameter's
    // present value without a refresh.
    WidgetTest::setPlain (processor, "a_topology", 0.0f);
    auto row = makeRow (Dorrik::topologyChoices);
    std::vector<int> changes;
    row->onChange = [&] (int i) { changes.push_back (i); };
    row->bind ("a_topology");
    EXPECT_EQ (litButtons (*row), std::vector<int> { 0 });

    {
        // A fresh log per block keeps the events of the first click out of the check on the
        // second.
        HostLog log (processor);
        click (*row->buttons[1]);
        EXPECT_TRUE (log.isOneGestureOn ("a_topology")) << log.describe();
        EXPECT_FLOAT_EQ (plainOf (processor, "a_topology"), 1.0f);
        EXPECT_EQ (litButtons (*row), std::vector<int> { 1 });
        EXPECT_EQ (row->current, 1);
    }
    {
        // The lit index again: nothing for the host, but the owner still hears of it.
        HostLog log (processor);
        click (*row->buttons[1]);
        EXPECT_TRUE (log.events.empty()) << log.describe();
    }
    // Two clicks on the same button give two entries, although just the first changed the
    // parameter.
    EXPECT_EQ (changes, (std::vector<int> { 1, 1 }));

    // Host automation moves the lit button, to either end of the range.
    WidgetTest::setPlain (processor, "a_topology", 0.0f);
    EXPECT_EQ (litButtons (*row), std::vector<int> { 0 });
    const auto last = Dorrik::topologyChoices.size() - 1;
    WidgetTest::setPlain (processor, "a_topology", (float) last);
    EXPECT_EQ (litButtons (*row), std::vector<int> { last });
}

TEST_F (SegmentedTest, RebindingFollowsTheNewParameterOnly)
{
    // The two parameters start at different values, so the lit index tells which one the row
    // follows.
    WidgetTest::setPlain (processor, "a_path", 0.0f);
    WidgetTest::setPlain (processor, "b_path", 1.0f);
    auto row = makeRow (Dorrik::pathChoices);
    row->bind ("a_path");
    row->bind ("b_path");
    EXPECT_EQ (litButtons (*row), std::vector<int> { 1 });

    // A leftover link to the first parameter would light button 2 here.
    WidgetTest::setPlain (processor, "a_path", 2.0f);
    EXPECT_EQ (litButtons (*row), std::vector<int> { 1 });

    // Created after the parameter changes above, so that the log holds just what the click causes.
    HostLog log (processor);
    click (*row->buttons[0]);
    EXPECT_TRUE (log.isOneGestureOn ("b_path")) << log.describe();
    EXPECT_FLOAT_EQ (plainOf (processor, "a_path"), 2.0f);
}

TEST_F (SegmentedTest, UnboundRowIsDrivenByItsCallbacks)
{
    auto row = makeRow ({ "A", "B", "C" });
    int selected = 0;
    std::vector<int> changes;
    // Maps 1 to 2, so the clicked and the lit index differ. Clicking button 1 stores 1, reports 1
    // and lights button 2, which shows that the row asks the getter again after the click instead
    // of lighting what was clicked.
    row->getIndex = [&] { return selected == 1 ? 2 : selected; }; // the owner may light another button
    row->setIndex = [&] (int i) { selected = i; };
    row->onChange = [&] (int i) { changes.push_back (i); };
    row->refresh();
    EXPECT_EQ (litButtons (*row), std::vector<int> { 0 });

    HostLog log (processor);
    click (*row->buttons[1]);
    EXPECT_EQ (selected, 1);
    EXPECT_EQ (litButtons (*row), std::vector<int> { 2 });
    EXPECT_EQ (changes, std::vector<int> { 1 });
    EXPECT_TRUE (log.events.empty()) << log.describe();
}

TEST_F (SegmentedTest, UnboundRowWithoutCallbacksOnlyReports)
{
    auto row = makeRow ({ "A", "B", "C" });
    // An unknown parameter leaves the row unbound, with no attachment made.
    row->bind ("noSuchParameter");
    EXPECT_EQ (row->attachment, nullptr);
    row->refresh();

    // No callback is set at this point, so the click must get through without calling one. With no
    // getter the index stays 0, whichever button is clicked.
    click (*row->buttons[2]);
    EXPECT_EQ (litButtons (*row), std::vector<int> { 0 });

    std::vector<int> changes;
    row->onChange = [&] (int i) { changes.push_back (i); };
    click (*row->buttons[2]);
    EXPECT_EQ (changes, std::vector<int> { 2 });
    EXPECT_EQ (litButtons (*row), std::vector<int> { 0 });
}

TEST_F (SegmentedTest, CurrentOutsideTheRowLightsNothing)
{
    auto row = makeRow ({ "A", "B" });
    // One index past the end and one below zero: both must leave the row unlit, not be clamped to
    // the nearest button.
    row->getIndex = [] { return 7; };
    row->refresh();
    EXPECT_TRUE (litButtons (*row).empty());
    row->getIndex = [] { return -1; };
    row->refresh();
    EXPECT_TRUE (litButtons (*row).empty());
}

TEST_F (SegmentedTest, PaintsLitUnlitTintedAndPressedButtonsInThePalette)
{
    // Three buttons of about 50 pixels; row 3 lies inside every button and above its text.
    auto row = makeRow ({ "A", "B", "C" }, Colours::bodyB, 150, 24);
    // Lighting the middle button leaves an unlit one on either side, so both joins can be checked
    // for colour.
    row->getIndex = [] { return 1; };
    row->refresh();

    // Button bounds are relative to the row, so they serve directly as pixel positions in the
    // unscaled snapshot. The images written at scale 3 are not used for the checks.
    auto centreOf = [&] (int i) { return row->buttons[i]->getBounds().getCentreX(); };

    auto image = snapshot (*row);
    writePng (snapshot (*row, 3.0f), "segmented-lit-middle");
    EXPECT_EQ (hex (pixel (image, centreOf (1), 3)), hex (Colours::bodyB));
    EXPECT_EQ (hex (pixel (image, centreOf (0), 3)), hex (Colours::well));
    EXPECT_EQ (hex (pixel (image, centreOf (2), 3)), hex (Colours::well));
    // Outline along the top in line.
    EXPECT_EQ (hex (pixel (image, centreOf (0), 0)), hex (Colours::line));

    // Rounded outer corners only: the corner pixel of the bar's ends lies
    // outside, the joined corners inside.
    EXPECT_EQ (pixel (image, 0, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 149, 0).getAlpha(), 0);
    EXPECT_EQ (pixel (image, 0, 23).getAlpha(), 0);
    // The right edge is exclusive, so minus 2 is the button's last column but one. Together with
    // row 2 this lies just inside the outline, where a rounded corner would show something other
    // than the fill.
    EXPECT_EQ (hex (pixel (image, row->buttons[0]->getRight() - 2, 2)), hex (Colours::well));
    EXPECT_EQ (hex (pixel (image, row->buttons[2]->getX() + 1, 2)), hex (Colours::well));
    EXPECT_EQ (hex (pixel (image, row->buttons[1]->getX() + 1, 2)), hex (Colours::bodyB));

    // Unlit buttons with "tintOff": the accent faintly over well, stronger under the mouse.
    for (auto* b : row->buttons)
        b->getProperties().set ("tintOff", true);
    row->buttons[2]->setState (juce::Button::buttonOver);
    image = snapshot (*row);
    writePng (snapshot (*row, 3.0f), "segmented-tint-off-hover-right");
    // Alpha 41 of 255 is about 16 percent accent, and the 66 used under the mouse about 26
    // percent. The comparison allows a small difference because blending rounds.
    EXPECT_TRUE (closeTo (pixel (image, centreOf (0), 3), Colours::well.overlaidWith (Colours::bodyB.withAlpha ((juce::uint8) 41))))
        << hex (pixel (image, centreOf (0), 3));
    EXPECT_TRUE (closeTo (pixel (image, centreOf (2), 3), Colours::well.overlaidWith (Colours::bodyB.withAlpha ((juce::uint8) 66))))
        << hex (pixel (image, centreOf (2), 3));
    // Outline under the mouse in muted.
    EXPECT_EQ (hex (pixel (image, centreOf (2), 0)), hex (Colours::muted));
    // The lit button has the property too, yet keeps its full accent.
    EXPECT_EQ (hex (pixel (image, centreOf (1), 3)), hex (Colours::bodyB));

    // Held down: line.
    for (auto* b : row->buttons)
        b->getProperties().remove ("tintOff");
    row->buttons[0]->setState (juce::Button::buttonDown);
    image = snapshot (*row);
    writePng (snapshot (*row, 3.0f), "segmented-pressed-left");
    EXPECT_EQ (hex (pixel (image, centreOf (0), 3)), hex (Colours::line));

    // Disabled: the same fills.
    row->buttons[0]->setState (juce::Button::buttonNormal);
    // Hover and press are cleared first, so that the disabled fills are compared in the resting
    // state.
    row->buttons[2]->setState (juce::Button::buttonNormal);
    // Disabling the row is enough, since a JUCE component counts as disabled when its parent is.
    row->setEnabled (false);
    image = snapshot (*row);
    writePng (snapshot (*row, 3.0f), "segmented-disabled");
    EXPECT_EQ (hex (pixel (image, centreOf (1), 3)), hex (Colours::bodyB));
    EXPECT_EQ (hex (pixel (image, centreOf (0), 3)), hex (Colours::well));
}
