/*
 * Draws the editor's buttons, switches, combo boxes and sliders for the widgets that have this
 * look set or inherit it. The constructor fills in the colours that inherited framework drawing
 * looks up by id, while the draw methods take theirs straight from Colours and from each widget's
 * component properties. accentOf and flag read those properties at paint time, so one drawing
 * routine serves widgets of different colours and variations without subclasses. A property
 * changed after a paint shows only at the next repaint.
 */
#include "editor/LookAndFeel.h"

namespace Dorrik::UI
{

juce::Font font (float size, bool bold)
{
    juce::Font f (size, juce::Font::plain);
    return bold ? f.withTypefaceStyle ("Bold") : f;
}

juce::Colour accentOf (const juce::Component& component, juce::Colour fallback)
{
    // A property that was never set reads as a void var, which is what selects the fallback below.
    const auto& value = component.getProperties()["accent"];

    if (value.isVoid())
        return fallback;

    // Going through the unsigned 64-bit type keeps just the low 32 bits. The stored number
    // 4279312947 gives 0xff112233, and a negative one such as -1 still gives a valid colour,
    // 0xffffffff.
    return juce::Colour ((juce::uint32) (juce::uint64) (juce::int64) value);
}

void setAccentProperty (juce::Component& component, juce::Colour colour)
{
    // getARGB is unsigned, so widening it keeps opaque colours positive instead of turning them
    // into negative numbers. Setting the property does not redraw the component; a caller that
    // changes a visible widget has to repaint it.
    component.getProperties().set ("accent", juce::var ((juce::int64) colour.getARGB()));
}

void sectionTitle (juce::Graphics& g, const juce::String& text, int x, int y, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (font (11.5f, true));
    g.drawText (text.toUpperCase(), x, y, 300, 16, juce::Justification::centredLeft, true);
}

namespace
{
    bool flag (const juce::Component& component, const char* name)
    {
        // An absent property is a void var, which converts to false, so a widget has to opt in to
        // each variation.
        return (bool) component.getProperties()[name];
    }
}

LookAndFeel::LookAndFeel()
{
    setColour (juce::ComboBox::backgroundColourId, Colours::well);
    setColour (juce::ComboBox::textColourId, Colours::ink);
    setColour (juce::ComboBox::outlineColourId, Colours::line);
    setColour (juce::ComboBox::arrowColourId, Colours::muted);
    // The pop-up menu's drawing is inherited, with only its font overridden here, so these ids are
    // how its colours are chosen.
    setColour (juce::PopupMenu::backgroundColourId, Colours::panel);
    setColour (juce::PopupMenu::textColourId, Colours::ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colours::line);
    setColour (juce::PopupMenu::highlightedTextColourId, Colours::ink);
    setColour (juce::ToggleButton::textColourId, Colours::ink);
    setColour (juce::TextButton::textColourOffId, Colours::muted);
    setColour (juce::TextButton::textColourOnId, Colours::chassis);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();

    // The half-pixel inset puts the one-pixel outline on whole pixels inside the bounds. Corners
    // are rounded only on sides without a connected neighbour, so a row of joined buttons looks
    // like one bar with rounded ends. The limits at zero keep a button that has no size yet from
    // giving a negative rectangle.
    juce::Path outline;
    outline.addRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 6.0f,
                                 ! left, ! right, ! left, ! right);

    const bool on = button.getToggleState();
    const auto accent = accentOf (button, Colours::ink);

    g.setColour (on ? accent : (down ? Colours::line : Colours::well));
    g.fillPath (outline);

    // The tint is translucent and goes over the fill just drawn, so the pressed colour still shows
    // through it. A lit button is already filled with the full accent and skips this.
    if (! on && flag (button, "tintOff"))
    {
        g.setColour (accent.withAlpha (highlighted ? 0.26f : 0.16f));
        g.fillPath (outline);
    }

    g.setColour (highlighted && ! on ? Colours::muted : Colours::line);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return font (12.5f, false);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // The first match wins: a lit button takes the chassis colour even if tinted, and a tinted one
    // keeps its accent even when disabled.
    if (button.getToggleState())
        g.setColour (Colours::chassis);
    else if (flag (button, "tintOff"))
        g.setColour (accentOf (button, Colours::ink));
    else if (button.isEnabled())
        g.setColour (Colours::ink.withAlpha (0.85f));
    else
        g.setColour (Colours::muted);

    g.drawFittedText (button.getButtonText(), 4, 0, juce::jmax (button.getWidth() - 8, 0),
                      juce::jmax (button.getHeight(), 0), juce::Justification::centred, 1);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto accent = accentOf (button, Colours::fx);
    const bool on = button.getToggleState();
    const auto w = button.getWidth();
    const auto h = (float) button.getHeight();

    // The track spans x 2 to 28 and is centred vertically. The 10-pixel thumb below runs from 4 to
    // 14 when off and from 16 to 26 when on, which leaves the same 2-pixel gap at either end. The
    // label starts at 34, clear of the track.
    const juce::Rectangle<float> track (2.0f, h * 0.5f - 7.0f, 26.0f, 14.0f);
    g.setColour (on ? accent : Colours::well);
    g.fillRoundedRectangle (track, 7.0f);
    g.setColour (highlighted ? Colours::muted : Colours::line);
    g.drawRoundedRectangle (track, 7.0f, 1.0f);

    g.setColour (on ? Colours::chassis : Colours::muted);
    g.fillEllipse (on ? 16.0f : 4.0f, h * 0.5f - 5.0f, 10.0f, 10.0f);

    g.setColour (on ? Colours::ink : Colours::muted);
    g.setFont (font (12.5f, flag (button, "bold")));
    g.drawText (button.getButtonText(), 34, 0, juce::jmax (w - 34, 0), button.getHeight(),
                juce::Justification::centredLeft, true);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (14.0f, false);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                juce::ComboBox& box)
{
    const juce::Rectangle<float> area (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
    g.setColour (Colours::well);
    g.fillRoundedRectangle (area, 7.0f);
    g.setColour (box.hasKeyboardFocus (true) ? Colours::muted : Colours::line);
    g.drawRoundedRectangle (area, 7.0f, 1.0f);

    const auto w = (float) width;
    const auto mid = (float) height * 0.5f;
    juce::Path arrow;
    // The arrow is 8 wide and 5 high and is placed from the right edge, ending 12 pixels short of
    // it; the button rectangle the framework passes in is not used.
    arrow.addTriangle (w - 20.0f, mid - 2.0f, w - 12.0f, mid - 2.0f, w - 16.0f, mid + 3.0f);
    g.setColour (Colours::muted);
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (14.0f, false);
}

void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPos, float, float, juce::Slider::SliderStyle,
                                    juce::Slider& slider)
{
    // The slider is drawn as horizontal whatever style is passed. Here sliderPos is an x
    // coordinate in pixels, unlike in drawRotarySlider: with x 10 and sliderPos 60 the filled part
    // is 50 wide.
    const auto cy = (float) y + (float) height * 0.5f;
    const auto accent = accentOf (slider, Colours::ink);
    const auto left = (float) x;

    g.setColour (Colours::line);
    g.fillRoundedRectangle (left, cy - 2.0f, (float) width, 4.0f, 2.0f);

    g.setColour (accent);
    g.fillRoundedRectangle (left, cy - 2.0f, juce::jmax (sliderPos - left, 0.0f), 4.0f, 2.0f);
    g.fillEllipse (sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);

    g.setColour (Colours::chassis);
    g.fillEllipse (sliderPos - 3.0f, cy - 3.0f, 6.0f, 6.0f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    // A dial smaller than its margins draws nothing rather than an inside-out arc.
    const auto r = juce::jmax ((float) juce::jmin (width, height) * 0.5f - 4.0f, 0.0f);
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    const auto accent = accentOf (slider, Colours::ink);
    const juce::PathStrokeType stroke (3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    g.setColour (Colours::line);
    g.strokePath (track, stroke);

    // Here sliderPos is a proportion from 0 to 1. With angles from 4 to 8, a sliderPos of 0.25
    // gives v = 5; a bipolar dial has its origin at 6, so its arc runs from 5 to 6, and a plain
    // dial's runs from 4 to 5.
    const auto v = startAngle + sliderPos * (endAngle - startAngle);
    const bool bipolar = flag (slider, "bipolar");
    const auto origin = bipolar ? (startAngle + endAngle) * 0.5f : startAngle;
    // Near the resting point the arc is left out, because the rounded caps would make even a tiny
    // arc show as a dot.
    const bool showValue = bipolar ? std::abs (sliderPos - 0.5f) > 0.004f : sliderPos > 0.002f;

    if (showValue)
    {
        juce::Path arc;
        // The two ends are put in ascending order, since a bipolar value can lie on either side of
        // the origin.
        arc.addCentredArc (cx, cy, r, r, 0.0f, juce::jmin (v, origin), juce::jmax (v, origin), true);
        g.setColour (accent);
        g.strokePath (arc, stroke);
    }

    const auto r2 = 0.62f * r;
    g.setColour (Colours::panel);
    g.fillEllipse (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2);
    g.setColour (Colours::line);
    g.drawEllipse (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2, 1.0f);

    // Angles run clockwise from twelve o'clock and y grows downwards, hence sine for x and
    // negative cosine for y: v = 0 points straight up.
    const auto dx = std::sin (v);
    const auto dy = -std::cos (v);
    g.setColour (slider.hasKeyboardFocus (true) ? accent : Colours::ink);
    g.drawLine (cx + 0.15f * r2 * dx, cy + 0.15f * r2 * dy, cx + 0.95f * r2 * dx, cy + 0.95f * r2 * dy, 2.2f);
}

} // namespace Dorrik::UI
