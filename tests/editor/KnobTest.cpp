/*
 * Drives a knob on a real processor, from binding through mouse and keys to the painted dial.
 * makeKnob() hands out a bound knob; the tests then send events straight to its slider, or change
 * the parameter with setPlain() and watch the dial and text follow. HostLog records what the
 * processor reports, so that one user action can be shown to be one gesture on one parameter. It
 * has to be created, or cleared, after setPlain(), whose change would otherwise be logged too. The
 * paint tests compare single pixels with the palette, at places worked out from the dial's
 * geometry.
 */
#include "editor/Knob.h"
#include "editor/LookAndFeel.h"
#include "WidgetTestSupport.h"

#include <cmath>

using namespace Dorrik::UI;
using namespace WidgetTest;

namespace
{
    // Each test gets a new fixture, so parameters start from their defaults. The knobs are locals
    // of the tests and are gone before look and processor, which they refer to.
    struct KnobTest : ::testing::Test
    {
        DorrikProcessor processor;
        LookAndFeel look;

        std::unique_ptr<Knob> makeKnob (const juce::String& id, juce::Colour accent = Colours::mod,
                                        int width = 80, int height = 84)
        {
            auto knob = std::make_unique<Knob> (processor.apvts, "Label", accent);
            knob->setLookAndFeel (&look);
            knob->setBounds (0, 0, width, height);
            knob->bind (id);
            return knob;
        }
    };

    // The dial of an 80 x 84 knob: side 54 at x 13, so centre (40, 27) and
    // track radius 27 - 4 = 23.
    constexpr float cx = 40.0f, cy = 27.0f, radius = 23.0f;

    // Angles run clockwise from the top, hence sin for x and minus cos for y. 1.5 pi is the
    // leftmost point, x = 40 - 23 = 17 and y = 27; floor picks the pixel that contains the point.
    juce::Point<int> pixelOnTrack (float angle)
    {
        return { (int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)) };
    }

    constexpr float pi = juce::MathConstants<float>::pi;
}

TEST_F (KnobTest, DialIsARotaryWithoutTextBoxOrPopUp)
{
    auto knob = makeKnob ("cutoff", Colours::fx);
    auto& dial = knob->slider;

    EXPECT_EQ (dial.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (dial.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (dial.getMouseDragSensitivity(), 220);
    const auto rotary = dial.getRotaryParameters();
    // The travel is 1.5 pi, from lower left to lower right. Its middle is 1.25 pi + 0.75 pi = 2
    // pi, straight up, which the paint test relies on for bipolar dials.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (accentOf (dial, Colours::ink), Colours::fx);
    EXPECT_TRUE (dial.isVisible());
    EXPECT_EQ (dial.getParentComponent(), knob.get());
}

TEST_F (KnobTest, OnlyTheModulationAmountsAreBipolar)
{
    struct Case { const char* id; bool bipolar; };
    // The order matters because one knob is bound again and again: envAmt follows modAmt, so it
    // fails if the flag set before is not cleared. envAmt and noSuchAmt also show that an id
    // ending in Amt is not enough.
    const Case cases[] { { "lfo1Amt", true }, { "lfo2Amt", true }, { "modAmt", true }, { "envAmt", false },
                         { "cutoff", false }, { "a_tension", false }, { "volume", false }, { "noSuchAmt", false } };

    auto knob = makeKnob ("cutoff");

    for (auto& c : cases)
    {
        knob->bind (c.id);
        EXPECT_EQ ((bool) knob->slider.getProperties()["bipolar"], c.bipolar) << c.id;
    }
}

TEST_F (KnobTest, BindingTakesRangeDefaultTooltipAndText)
{
    // Set before the knob exists, so binding itself has to fetch the current value.
    setPlain (processor, "volume", 3.0f);
    auto knob = makeKnob ("volume");

    EXPECT_DOUBLE_EQ (knob->slider.getMinimum(), -48.0);
    EXPECT_DOUBLE_EQ (knob->slider.getMaximum(), 6.0);
    EXPECT_NEAR (knob->slider.getValue(), 3.0, 1e-6);
    EXPECT_TRUE (knob->slider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ (knob->slider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (knob->slider.getTooltip(), "Volume");
    EXPECT_EQ (knob->valueText, "+3.0 dB");
    EXPECT_EQ (knob->label, "Label");
}

TEST_F (KnobTest, UnknownIdLeavesTheKnobUnboundWithItsLastText)
{
    setPlain (processor, "cutoff", 0.75f);
    auto knob = makeKnob ("cutoff");
    knob->bind ("noSuchParameter");

    // The old attachment is dropped even though no new one can be made, so the dial no longer
    // moves cutoff. Text and tooltip stay as they were.
    EXPECT_EQ (knob->attachment, nullptr);
    EXPECT_EQ (knob->valueText, "5.1 kHz");
    EXPECT_EQ (knob->slider.getTooltip(), "Cutoff");

    HostLog log (processor);
    // The value moves from 0.75 to 1, so it is a real change, and the synchronous notification
    // would reach a remaining attachment before the log is read.
    knob->slider.setValue (knob->slider.getMaximum(), juce::sendNotificationSync);
    EXPECT_TRUE (log.events.empty()) << log.describe();
}

TEST_F (KnobTest, DragIsOneGestureOnItsParameterOnly)
{
    setPlain (processor, "cutoff", 0.5f);
    auto knob = makeKnob ("cutoff");
    auto& dial = knob->slider;
    HostLog log (processor);

    // 220 pixels for the whole range: 22 pixels right and 11 up move it by 0.15.
    const juce::Point<float> start (27.0f, 27.0f);
    dial.mouseDown (mouseAt (dial, start, start));
    // Stops partway, at 11 / 220 = 0.05, so that a gesture opened or closed on each move would
    // show up as extra events. The positions are offsets from the press, not from the last move.
    dial.mouseDrag (mouseAt (dial, start + juce::Point<float> (11.0f, 0.0f), start, juce::ModifierKeys::leftButtonModifier, 1, true));
    dial.mouseDrag (mouseAt (dial, start + juce::Point<float> (22.0f, -11.0f), start, juce::ModifierKeys::leftButtonModifier, 1, true));
    dial.mouseUp (mouseAt (dial, start + juce::Point<float> (22.0f, -11.0f), start, juce::ModifierKeys(), 1, true));

    EXPECT_TRUE (log.isOneGestureOn ("cutoff")) << log.describe();
    EXPECT_NEAR (processor.apvts.getParameter ("cutoff")->getValue(), 0.65f, 1e-5f);
}

TEST_F (KnobTest, ArrowKeysStepInOneGestureAndStopAtTheEnds)
{
    auto knob = makeKnob ("volume");

    struct Case { int key; float from; float to; };
    const Case cases[] { { juce::KeyPress::upKey, 0.0f, 0.1f }, { juce::KeyPress::rightKey, 0.0f, 0.1f },
                         { juce::KeyPress::downKey, 0.0f, -0.1f }, { juce::KeyPress::leftKey, 0.0f, -0.1f } };

    for (auto& c : cases)
    {
        setPlain (processor, "volume", c.from);
        // A new log for each key, made after setPlain() so that it holds only what the key causes.
        HostLog log (processor);
        EXPECT_TRUE (knob->slider.keyPressed (juce::KeyPress (c.key)));
        EXPECT_TRUE (log.isOneGestureOn ("volume")) << c.key << ": " << log.describe();
        EXPECT_NEAR (plainOf (processor, "volume"), c.to, 1e-4f) << c.key;
    }

    struct End { int key; float at; };
    for (auto& e : { End { juce::KeyPress::upKey, 6.0f }, End { juce::KeyPress::downKey, -48.0f } })
    {
        setPlain (processor, "volume", e.at);
        HostLog log (processor);
        knob->slider.keyPressed (juce::KeyPress (e.key));
        // At the end of the range even an empty gesture, begun and ended without a change, counts
        // as a failure.
        EXPECT_TRUE (log.events.empty()) << log.describe();
        EXPECT_FLOAT_EQ (plainOf (processor, "volume"), e.at);
    }
}

TEST_F (KnobTest, DoubleClickReturnsToTheDefaultInOneGesture)
{
    setPlain (processor, "cutoff", 0.1f);
    auto knob = makeKnob ("cutoff");
    HostLog log (processor);

    const juce::Point<float> at (27.0f, 27.0f);
    knob->slider.mouseDoubleClick (mouseAt (knob->slider, at, at, juce::ModifierKeys::leftButtonModifier, 2));

    EXPECT_TRUE (log.isOneGestureOn ("cutoff")) << log.describe();
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("cutoff")->getValue(), 0.75f);

    // A click with Alt does the same.
    setPlain (processor, "cutoff", 0.2f);
    // Removes the events of the double-click and of setPlain(), leaving the Alt click alone to be
    // judged.
    log.events.clear();
    knob->slider.mouseDown (mouseAt (knob->slider, at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                               | juce::ModifierKeys::altModifier)));
    knob->slider.mouseUp (mouseAt (knob->slider, at, at, juce::ModifierKeys::altModifier));
    EXPECT_TRUE (log.isOneGestureOn ("cutoff")) << log.describe();
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("cutoff")->getValue(), 0.75f);
}

TEST_F (KnobTest, WheelStepIsOneGesture)
{
    setPlain (processor, "cutoff", 0.5f);
    auto knob = makeKnob ("cutoff");
    HostLog log (processor);

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    const juce::Point<float> at (27.0f, 27.0f);
    knob->slider.mouseWheelMove (mouseAt (knob->slider, at, at, juce::ModifierKeys()), wheel);

    EXPECT_TRUE (log.isOneGestureOn ("cutoff")) << log.describe();
    // Only the direction is checked, not the size of the step.
    EXPECT_GT (processor.apvts.getParameter ("cutoff")->getValue(), 0.5f);
}

TEST_F (KnobTest, FollowsHostChangesAndItsFormatter)
{
    auto knob = makeKnob ("cutoff");

    setPlain (processor, "cutoff", 1.0f);
    // Read with no message pumping in between, so the change has to reach the dial before
    // setPlain() returns.
    EXPECT_DOUBLE_EQ (knob->slider.getValue(), 1.0);
    EXPECT_EQ (knob->valueText, "18.0 kHz");

    setPlain (processor, "cutoff", 0.0f);
    EXPECT_DOUBLE_EQ (knob->slider.getValue(), 0.0);
    EXPECT_EQ (knob->valueText, "120 Hz");

    // The new formatter is first seen at the next value change, and it gets the normalised value
    // rather than hertz.
    knob->formatter = [] (float normalised) { return "at " + juce::String (normalised, 2); };
    setPlain (processor, "cutoff", 0.25f);
    EXPECT_EQ (knob->valueText, "at 0.25");
}

TEST_F (KnobTest, RebindingMovesTheDialToTheNewParameterOnly)
{
    setPlain (processor, "a_tension", 0.2f);
    setPlain (processor, "b_tension", 0.7f);
    auto knob = makeKnob ("a_tension");
    knob->bind ("b_tension");
    EXPECT_NEAR (knob->slider.getValue(), 0.7, 1e-6);

    setPlain (processor, "a_tension", 0.9f);
    EXPECT_NEAR (knob->slider.getValue(), 0.7, 1e-6);

    HostLog log (processor);
    knob->slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    // Without this check the loop below would pass on an empty log.
    EXPECT_FALSE (log.events.empty());
    for (auto& e : log.events)
        EXPECT_EQ (e.id, "b_tension");
    EXPECT_NEAR (processor.apvts.getParameter ("a_tension")->getValue(), 0.9f, 1e-6f);
}

TEST_F (KnobTest, DialSizeFollowsTheKnobsBox)
{
    struct Case { int width, height; bool compact; int side, x; };
    // The side is the smaller of the width and the height left above the texts, which take 30, or
    // 26 when compact, and never less than 0: 84 - 30 = 54, 66 - 26 = 40, while 30 x 200 is held
    // to its width of 30. The dial is centred, so x = (80 - 54) / 2 = 13.
    const Case cases[] { { 80, 84, false, 54, 13 }, { 60, 66, true, 40, 10 }, { 200, 50, false, 20, 90 },
                         { 30, 200, false, 30, 0 }, { 10, 10, false, 0, 5 }, { 0, 0, true, 0, 0 } };

    for (auto& c : cases)
    {
        Knob knob (processor.apvts, "Label", Colours::ink);
        knob.setCompact (c.compact);
        knob.setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (knob.slider.getBounds(), juce::Rectangle<int> (c.x, 0, c.side, c.side))
            << c.width << " x " << c.height;
    }
}

TEST_F (KnobTest, PaintsTrackValueArcDiscAndPointerInThePalette)
{
    const auto start = 1.25f * pi, end = 2.75f * pi;

    struct Case
    {
        const char* name;
        const char* id;        // a unit parameter: normalised equals slider position
        float position;
        bool accentSet;
        juce::Point<int> at;
        juce::Colour expected;
        bool equal = true;     // false: anything but the expected colour
    };

    // The value's angle is 1.25 pi + position * 1.5 pi. Bipolar 0.75 thus fills from 2 pi to 2.375
    // pi, which takes in 2.25 pi on the right but not 1.75 pi on the left. Very short arcs are not
    // drawn: 0.003 of the travel is 0.014 radians and shows, while 0.001, and 0.002 either side of
    // the middle, stay the colour of the track.
    const Case cases[] {
        // Unipolar: the arc grows from the start of the travel.
        { "uni-half-left", "cutoff", 0.5f, true, pixelOnTrack (1.5f * pi), Colours::mod },
        { "uni-half-right", "cutoff", 0.5f, true, pixelOnTrack (2.5f * pi), Colours::line },
        { "uni-full-end", "cutoff", 1.0f, true, pixelOnTrack (end), Colours::mod },
        { "uni-zero-start", "cutoff", 0.0f, true, pixelOnTrack (start), Colours::line },
        { "uni-0.001-start", "cutoff", 0.001f, true, pixelOnTrack (start), Colours::line },
        { "uni-0.003-start", "cutoff", 0.003f, true, pixelOnTrack (start), Colours::mod },
        { "uni-no-accent", "cutoff", 0.5f, false, pixelOnTrack (1.5f * pi), Colours::ink },
        // Bipolar: the arc grows from the middle.
        { "bi-half-left", "lfo1Amt", 0.5f, true, pixelOnTrack (1.5f * pi), Colours::line },
        { "bi-0.75-right", "lfo1Amt", 0.75f, true, pixelOnTrack (2.25f * pi), Colours::mod },
        { "bi-0.75-left", "lfo1Amt", 0.75f, true, pixelOnTrack (1.75f * pi), Colours::line },
        { "bi-0.25-left", "lfo1Amt", 0.25f, true, pixelOnTrack (1.75f * pi), Colours::mod },
        { "bi-0.25-right", "lfo1Amt", 0.25f, true, pixelOnTrack (2.25f * pi), Colours::line },
        { "bi-zero-start", "lfo1Amt", 0.0f, true, pixelOnTrack (start), Colours::mod },
        // Near the middle the arc is about a pixel long; its round ends cover
        // the pixels at the top, so only the pixel beyond them tells the side.
        { "bi-0.51-right", "lfo1Amt", 0.51f, true, { 41, 3 }, Colours::mod },
        { "bi-0.51-left", "lfo1Amt", 0.51f, true, { 38, 3 }, Colours::mod, false },
        { "bi-0.51-top", "lfo1Amt", 0.51f, true, { 40, 3 }, Colours::mod },
        { "bi-0.49-left", "lfo1Amt", 0.49f, true, { 38, 3 }, Colours::mod },
        { "bi-0.49-right", "lfo1Amt", 0.49f, true, { 41, 3 }, Colours::mod, false },
        { "bi-0.502-top-left", "lfo1Amt", 0.502f, true, { 39, 3 }, Colours::line },
        { "bi-0.502-top-right", "lfo1Amt", 0.502f, true, { 40, 3 }, Colours::line },
        { "bi-0.498-top-left", "lfo1Amt", 0.498f, true, { 39, 3 }, Colours::line },
        // The centre disc below the middle, and the pointer straight up at 0.5.
        { "disc", "cutoff", 0.5f, true, { 40, 35 }, Colours::panel },
        { "pointer", "cutoff", 0.5f, true, { 39, 20 }, Colours::ink },
        { "pointer-right", "cutoff", 0.5f, true, { 40, 20 }, Colours::ink },
        // No track across the bottom of the dial.
        { "gap", "cutoff", 1.0f, true, pixelOnTrack (pi), juce::Colours::transparentBlack },
    };

    for (auto& c : cases)
    {
        setPlain (processor, c.id, c.position);
        // A new knob for each case, so that an accent removed in one does not carry over to the
        // next.
        auto knob = makeKnob (c.id);
        if (! c.accentSet)
            knob->slider.getProperties().remove ("accent");

        // The expected positions hold at normal size only; the enlarged picture written below is
        // not checked.
        const auto image = snapshot (*knob);
        if (c.equal)
            EXPECT_EQ (hex (pixel (image, c.at.x, c.at.y)), hex (c.expected)) << c.name;
        else
            EXPECT_NE (hex (pixel (image, c.at.x, c.at.y)), hex (c.expected)) << c.name;
        writePng (snapshot (*knob, 4.0f), juce::String ("knob-") + c.id + "-" + juce::String (c.position, 3)
                                               + (c.accentSet ? "" : "-no-accent"));
    }
}

TEST_F (KnobTest, DisabledAndCompactKnobsStillPaintTheirArc)
{
    setPlain (processor, "modAmt", 1.0f);
    auto knob = makeKnob ("modAmt", Colours::mod, 60, 66);
    // Comes after the bounds were set, so it has to lay the dial out again: with the normal texts
    // the side would stay at 66 - 30 = 36 instead of 40.
    knob->setCompact (true);
    knob->setEnabled (false);

    // Compact 60 x 66: side 40 at x 10, centre (30, 20), radius 16.
    const auto image = snapshot (*knob);
    // At full value the arc runs from 2 pi to 2.75 pi, so 2.6 pi lies on it, at pixel (45, 24).
    // The accent must appear at full strength although the knob is disabled.
    const auto at = juce::Point<float> (30.0f + 16.0f * std::sin (2.6f * pi), 20.0f - 16.0f * std::cos (2.6f * pi)).toInt();
    EXPECT_EQ (hex (pixel (image, at.x, at.y)), hex (Colours::mod));
    writePng (snapshot (*knob, 4.0f), "knob-compact-disabled");
}
