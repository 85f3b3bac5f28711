/*
 * Pins down the palette, the fonts and the drawing methods of LookAndFeel without opening a
 * window. A test typically builds a component, sets its state, has the look draw it into a
 * transparent off-screen image and then reads single pixels or summed alpha. Colours are mostly
 * compared as hex text, so a failure prints both values, and an alpha of 0 means that nothing was
 * drawn there. Some tests also save an enlarged picture, which no check reads. The sampled
 * coordinates follow the drawing geometry, so moving a track, thumb or arrow means moving them
 * too.
 */
#include "editor/LookAndFeel.h"
#include "WidgetTestSupport.h"

using namespace Dorrik::UI;
using namespace WidgetTest;

namespace
{
    // The last argument clears the pixels. The checks for alpha 0 rest on this, since an uncleared
    // image could hold anything.
    juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

    // Runs draw on a transparent image of the given size and returns it.
    template <typename Draw>
    juce::Image drawn (int w, int h, Draw&& draw)
    {
        // An Image is a shared handle to its pixels, so the returned copy shows all that was drawn
        // through g.
        auto image = blank (w, h);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // The area's summed coverage: more ink for bolder text.
    int coverage (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Right and bottom edges are excluded, and only alpha counts, not colour: two opaque
        // pixels give 510 whatever their hue. Two sums compare text weight fairly only when area,
        // text and opacity are the same.
        int sum = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getAlpha();
        return sum;
    }
}

TEST (LookAndFeelTest, PaletteHoldsItsExactOpaqueColours)
{
    struct Case { const char* name; juce::Colour colour; juce::uint32 argb; };
    // The values are spelled out here a second time, so a change to the palette has to be made in
    // both places. The leading ff is the full alpha that isOpaque() asks for.
    const Case cases[] {
        { "page", Colours::page, 0xff0b0f13 },   { "chassis", Colours::chassis, 0xff131920 },
        { "panel", Colours::panel, 0xff19212a }, { "well", Colours::well, 0xff0e1419 },
        { "ink", Colours::ink, 0xffe7ecf1 },     { "muted", Colours::muted, 0xff8a97a5 },
        { "line", Colours::line, 0xff29343f },   { "bodyA", Colours::bodyA, 0xffee8d4f },
        { "bodyB", Colours::bodyB, 0xff62b6e8 }, { "bodyC", Colours::bodyC, 0xffa990ff },
        { "hit", Colours::hit, 0xfffff3c4 },     { "fx", Colours::fx, 0xff6fd3a8 },
        { "mod", Colours::mod, 0xffe8c547 },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
        EXPECT_TRUE (c.colour.isOpaque()) << c.name;
    }
}

TEST (LookAndFeelTest, SetsItsColourIds)
{
    LookAndFeel look;
    struct Case { int id; juce::uint32 argb; };
    // These repeat palette values: 0xff0e1419 is the well, 0xffe7ecf1 the ink, 0xff8a97a5 the
    // muted grey. The text of a lit button is the dark chassis colour, the reverse of the others.
    const Case cases[] {
        { juce::ComboBox::backgroundColourId, 0xff0e1419 }, { juce::ComboBox::textColourId, 0xffe7ecf1 },
        { juce::ComboBox::outlineColourId, 0xff29343f },    { juce::ComboBox::arrowColourId, 0xff8a97a5 },
        { juce::PopupMenu::backgroundColourId, 0xff19212a }, { juce::PopupMenu::textColourId, 0xffe7ecf1 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff29343f },
        { juce::PopupMenu::highlightedTextColourId, 0xffe7ecf1 },
        { juce::ToggleButton::textColourId, 0xffe7ecf1 },   { juce::TextButton::textColourOffId, 0xff8a97a5 },
        { juce::TextButton::textColourOnId, 0xff131920 },
    };

    for (auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST (LookAndFeelTest, FontsHaveTheirSizesAndStyles)
{
    LookAndFeel look;
    juce::TextButton button;
    juce::ComboBox box;

    struct Case { const char* name; juce::Font font; float height; bool bold; };
    const Case cases[] {
        { "button", look.getTextButtonFont (button, 30), 12.5f, false },
        { "combo", look.getComboBoxFont (box), 14.0f, false },
        { "popup", look.getPopupMenuFont(), 14.0f, false },
        { "bold", font (11.5f, true), 11.5f, true },
        { "plain", font (10.0f, false), 10.0f, false },
    };

    for (auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.name;
        // Only the exact style name "Bold" counts as bold, so the other rows may carry whatever
        // name the platform gives its regular style.
        EXPECT_EQ (c.font.getTypefaceStyle() == "Bold", c.bold) << c.name << " " << c.font.getTypefaceStyle();
        EXPECT_FALSE (c.font.isItalic()) << c.name;
        EXPECT_FALSE (c.font.isUnderlined()) << c.name;
        EXPECT_EQ (c.font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << c.name;
    }
}

TEST (LookAndFeelTest, AccentPropertyReadsBackItsLow32Bits)
{
    juce::Component c;
    // With no property stored, the fallback comes back unchanged.
    EXPECT_EQ (accentOf (c, Colours::fx), Colours::fx);

    struct Case { juce::int64 stored; juce::uint32 argb; };
    // Only the low 32 bits survive: 0x1ff00ff00 loses its leading 1 and reads as 0xff00ff00, and
    // -1, all bits set, reads as opaque white. A stored 0 gives transparent black and not the
    // fallback, so it is the property's presence that counts, not its value.
    const Case cases[] { { 0x80ff0000, 0x80ff0000 }, { 0x1ff00ff00LL, 0xff00ff00 },
                         { 0xffee8d4f, 0xffee8d4f }, { -1, 0xffffffff }, { 0, 0 } };

    for (auto& k : cases)
    {
        c.getProperties().set ("accent", juce::var (k.stored));
        EXPECT_EQ (accentOf (c, Colours::fx).getARGB(), k.argb) << std::hex << k.stored;
    }

    // Written as the unsigned 32-bit value, not sign-extended.
    setAccentProperty (c, Colours::bodyA);
    // Passed through a signed 32-bit integer, 0xffee8d4f would be stored as -1143473. Reading the
    // colour back would hide that, because the low 32 bits are the same, so the stored number is
    // checked itself.
    EXPECT_EQ ((juce::int64) c.getProperties()["accent"], (juce::int64) 0xffee8d4f);
    EXPECT_EQ (accentOf (c, Colours::ink), Colours::bodyA);
}

TEST (LookAndFeelTest, ButtonTextColourFollowsStateTintAndEnablement)
{
    LookAndFeel look;
    struct Case { const char* name; bool on; bool tintOff; bool enabled; juce::Colour colour; int maxAlpha; };
    // The rows fix the order of precedence: on beats the tint, and the tint beats being disabled.
    // Plain text is ink at about 85% opacity, 0.85 x 255 = 217 rounded.
    const Case cases[] {
        { "on", true, false, true, Colours::chassis, 255 },
        { "on-tinted", true, true, true, Colours::chassis, 255 },
        { "tinted", false, true, true, Colours::bodyC, 255 },
        { "tinted-disabled", false, true, false, Colours::bodyC, 255 },
        { "plain", false, false, true, Colours::ink, 217 },
        { "disabled", false, false, false, Colours::muted, 255 },
    };

    for (auto& c : cases)
    {
        juce::Component parent;
        juce::TextButton button ("HIH");
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 80, 30);
        setAccentProperty (button, Colours::bodyC);
        button.setToggleState (c.on, juce::dontSendNotification);
        if (c.tintOff)
            button.getProperties().set ("tintOff", true);
        // Disabling the parent is enough, because a JUCE component counts as enabled only if its
        // parents are too. The button's own flag stays set.
        parent.setEnabled (c.enabled);

        const auto image = drawn (80, 30, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
        // Glyph edges are blended, so the strongest pixel stands for the text colour. Thin strokes
        // may not fill a whole pixel, hence the margin of 60: plain text passes from 157 to 217.
        const auto strongest = strongestPixel (image, image.getBounds());
        EXPECT_TRUE (sameRgb (strongest, c.colour)) << c.name << ": " << hex (strongest);
        EXPECT_LE (strongest.getAlpha(), c.maxAlpha) << c.name;
        EXPECT_GE (strongest.getAlpha(), c.maxAlpha - 60) << c.name;
        // Text inside the 4-pixel side margins only.
        EXPECT_EQ (coverage (image, { 0, 0, 4, 30 }), 0) << c.name;
    }
}

TEST (LookAndFeelTest, ButtonBackgroundsOfAnySizeDraw)
{
    LookAndFeel look;
    for (auto size : { juce::Point<int> (0, 0), juce::Point<int> (1, 1), juce::Point<int> (1, 30), juce::Point<int> (40, 1) })
    {
        juce::TextButton button ("X");
        button.setSize (size.x, size.y);
        button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnTop);
        // The image is narrower than the 40-pixel button, so drawing beyond it is clipped. The
        // loop has no expectations; it passes when every size, the empty one included, is drawn
        // without trouble.
        auto image = blank (4, 32);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, juce::Colours::red, true, true);
        look.drawButtonText (g, button, false, false);
    }

    // Top and bottom connections leave the corners round.
    juce::TextButton button ("X");
    button.setSize (40, 24);
    button.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    // The background colour handed in is transparent, yet the centre must come out as the well, so
    // the fill does not depend on that argument.
    const auto image = drawn (40, 24, [&] (juce::Graphics& g) { look.drawButtonBackground (g, button, {}, false, false); });
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (39, 23).getAlpha(), 0);
    EXPECT_EQ (hex (image.getPixelAt (20, 12)), hex (Colours::well));
}

TEST (LookAndFeelTest, SwitchShowsItsStateInTrackThumbAndLabel)
{
    LookAndFeel look;
    // An odd height puts the track's top outline on a whole pixel row.
    const int w = 140, h = 25, mid = 12;

    struct Case { const char* name; bool on; bool accent; bool highlighted; juce::Colour track, thumb, outline, label; };
    // Without an accent the lit track falls back to the fx colour. Hovering changes the outline
    // alone; track, thumb and label stay as they are when off.
    const Case cases[] {
        { "switch-off", false, false, false, Colours::well, Colours::muted, Colours::line, Colours::muted },
        { "switch-on-default-accent", true, false, false, Colours::fx, Colours::chassis, Colours::line, Colours::ink },
        { "switch-on-accent", true, true, false, Colours::bodyC, Colours::chassis, Colours::line, Colours::ink },
        { "switch-off-hover", false, true, true, Colours::well, Colours::muted, Colours::muted, Colours::muted },
    };

    for (auto& c : cases)
    {
        juce::ToggleButton toggle ("Ping-pong");
        toggle.setSize (w, h);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        if (c.accent)
            setAccentProperty (toggle, Colours::bodyC);

        const auto image = drawn (w, h, [&] (juce::Graphics& g) { look.drawToggleButton (g, toggle, c.highlighted, false); });
        writePng (image.rescaled (w * 3, h * 3, juce::Graphics::lowResamplingQuality), c.name);

        // Thumb box at x 16 when on, 4 when off; the track shows on the other side.
        const int thumbX = c.on ? 21 : 9, trackX = c.on ? 8 : 22;
        // Both thumb samples lie 5 pixels into the thumb's box, 16 + 5 = 21 and 4 + 5 = 9. The
        // track samples, 8 and 22, are clear of the thumb in the same state.
        EXPECT_EQ (hex (image.getPixelAt (thumbX, mid)), hex (c.thumb)) << c.name;
        EXPECT_EQ (hex (image.getPixelAt (trackX, mid)), hex (c.track)) << c.name;
        EXPECT_EQ (hex (image.getPixelAt (15, mid - 7)), hex (c.outline)) << c.name;
        EXPECT_TRUE (sameRgb (strongestPixel (image, { 34, 0, w - 34, h }), c.label)) << c.name;
        // The label begins at x 34, and the four columns before it must stay empty, so neither the
        // track nor the text may spread into the gap.
        EXPECT_EQ (coverage (image, { 30, 0, 4, h }), 0) << c.name;
    }

    // "bold" makes the label heavier.
    juce::ToggleButton plain ("Chorus"), bold ("Chorus");
    for (auto* t : { &plain, &bold })
        t->setSize (w, h);
    bold.getProperties().set ("bold", true);
    const auto plainImage = drawn (w, h, [&] (juce::Graphics& g) { look.drawToggleButton (g, plain, false, false); });
    const auto boldImage = drawn (w, h, [&] (juce::Graphics& g) { look.drawToggleButton (g, bold, false, false); });
    writePng (boldImage.rescaled (w * 3, h * 3, juce::Graphics::lowResamplingQuality), "switch-bold");
    // Both switches are off and share text and size, so weight is the one thing that can change
    // the sum. Starting at x 34 leaves the track out.
    EXPECT_GT (coverage (boldImage, { 34, 0, w - 34, h }), coverage (plainImage, { 34, 0, w - 34, h }));

    // Narrower than its track: no label, no trouble.
    juce::ToggleButton narrow ("Sync");
    narrow.setSize (10, 3);
    drawn (10, 3, [&] (juce::Graphics& g) { look.drawToggleButton (g, narrow, true, true); });
}

TEST (LookAndFeelTest, ComboBoxIsAWellWithAnArrow)
{
    LookAndFeel look;
    juce::ComboBox box;
    box.setSize (160, 22);

    // The four zeros are the arrow button's area. The arrow still has to appear at x 143, 17 from
    // the right edge, so its place comes from the box's width and not from that area.
    const auto image = drawn (160, 22, [&] (juce::Graphics& g) { look.drawComboBox (g, 160, 22, false, 0, 0, 0, 0, box); });
    writePng (image.rescaled (480, 66, juce::Graphics::lowResamplingQuality), "combo-box");
    EXPECT_EQ (hex (image.getPixelAt (154, 11)), hex (Colours::well));
    EXPECT_EQ (hex (image.getPixelAt (80, 0)), hex (Colours::line));
    EXPECT_EQ (hex (image.getPixelAt (143, 9)), hex (Colours::muted));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    drawn (1, 1, [&] (juce::Graphics& g) { look.drawComboBox (g, 0, 0, true, 0, 0, 0, 0, box); });
}

TEST (LookAndFeelTest, LinearSliderIsAHorizontalBarInEveryStyle)
{
    LookAndFeel look;
    // Vertical, bar and multi-value styles are listed because the look must ignore the style and
    // draw the same horizontal bar for each.
    const juce::Slider::SliderStyle styles[] { juce::Slider::LinearHorizontal, juce::Slider::LinearVertical,
                                                juce::Slider::LinearBar, juce::Slider::LinearBarVertical,
                                                juce::Slider::TwoValueHorizontal, juce::Slider::ThreeValueVertical };

    for (bool accent : { true, false })
        for (auto style : styles)
        {
            juce::Slider slider (style, juce::Slider::NoTextBox);
            if (accent)
                setAccentProperty (slider, Colours::bodyA);
            const auto colour = accent ? Colours::bodyA : Colours::ink;

            // Bar from x 10 to 190 around y 10; thumb at x 100.
            const auto image = drawn (200, 20, [&] (juce::Graphics& g)
            {
                // The 100 is the thumb's position in pixels, not a slider value. The two zeros are
                // the positions of the extra thumbs, which must leave no trace even in the two-
                // and three-value styles.
                look.drawLinearSlider (g, 10, 0, 180, 20, 100.0f, 0.0f, 0.0f, style, slider);
            });
            if (style == juce::Slider::LinearVertical)
                writePng (image.rescaled (600, 60, juce::Graphics::lowResamplingQuality),
                          accent ? "linear-slider" : "linear-slider-no-accent");

            // Row 9 runs through the bar: bare track at x 150, the filled part at 50, the thumb's
            // coloured rim at 104 and its dark middle at 99. Row 3 lies above the bar and must
            // stay empty.
            EXPECT_EQ (hex (image.getPixelAt (150, 9)), hex (Colours::line)) << style;
            EXPECT_EQ (hex (image.getPixelAt (50, 9)), hex (colour)) << style;
            EXPECT_EQ (hex (image.getPixelAt (104, 9)), hex (colour)) << style;
            EXPECT_EQ (hex (image.getPixelAt (99, 9)), hex (Colours::chassis)) << style;
            EXPECT_EQ (image.getPixelAt (150, 3).getAlpha(), 0) << style;
        }

    // A thumb left of the bar's start draws no value bar of negative width.
    juce::Slider slider;
    // The bar starts at x 10 and the thumb sits at 2, so the filled part would be 2 - 10 = -8
    // wide. At x 50 the bare track must still show.
    const auto image = drawn (200, 20, [&] (juce::Graphics& g) { look.drawLinearSlider (g, 10, 0, 180, 20, 2.0f, 0, 0, juce::Slider::LinearHorizontal, slider); });
    EXPECT_EQ (hex (image.getPixelAt (50, 9)), hex (Colours::line));
}

TEST (LookAndFeelTest, SectionTitleIsUpperCaseInItsColour)
{
    const auto lower = drawn (320, 24, [] (juce::Graphics& g) { sectionTitle (g, "lfo 1", 2, 3, Colours::mod); });
    const auto upper = drawn (320, 24, [] (juce::Graphics& g) { sectionTitle (g, "LFO 1", 2, 3, Colours::mod); });
    writePng (upper.rescaled (960, 72, juce::Graphics::lowResamplingQuality), "section-title");

    // The result is gathered in one flag, so a mismatch reports a single failure instead of up to
    // 320 x 24 = 7680.
    bool same = true;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 320; ++x)
            same = same && lower.getPixelAt (x, y) == upper.getPixelAt (x, y);
    EXPECT_TRUE (same);

    EXPECT_TRUE (sameRgb (strongestPixel (upper, upper.getBounds()), Colours::mod));
    // Inside its 300 x 16 box at (2, 3).
    EXPECT_EQ (coverage (upper, { 0, 0, 320, 3 }), 0);
    // The box ends at 3 + 16 = 19, so the five rows from 19 to 23 must be empty.
    EXPECT_EQ (coverage (upper, { 0, 19, 320, 5 }), 0);
    EXPECT_EQ (coverage (upper, { 0, 0, 2, 24 }), 0);
}
