/*
 * Exercises LfoStrip against a real DorrikProcessor: the controls it builds, their bounds, edits
 * passing both ways between widget and parameter, and the painted pixels. Tests that check
 * starting state set the parameters first and then call makeStrip, so what they read comes from
 * the binding made at construction. Later parameter changes reach the boxes, the switch and the
 * knob without further calls. The choice between rate knob and division box does not: it is
 * settled at construction and changes again when refresh() runs.
 */
#include "editor/LfoStrip.h"
#include "editor/LookAndFeel.h"
#include "processor/Params.h"
#include "WidgetTestSupport.h"

using namespace Dorrik::UI;
using namespace WidgetTest;

namespace
{
    // Strips are locals of the test bodies, so they are destroyed before this fixture's processor
    // and look. That order matters, because a strip is bound to the processor's parameters and
    // uses the look while it lives.
    struct LfoStripTest : ::testing::Test
    {
        DorrikProcessor processor;
        LookAndFeel look;

        std::unique_ptr<LfoStrip> makeStrip (int n, int width = 240)
        {
            auto strip = std::make_unique<LfoStrip> (processor.apvts, n);
            strip->setLookAndFeel (&look);
            strip->setBounds (0, 0, width, 150);
            return strip;
        }
    };
}

TEST_F (LfoStripTest, BuildsAndBindsOneLfosControls)
{
    struct Case { int n; const char* prefix; const char* title; const char* shapeTip; const char* destTip; };
    const Case cases[] { { 1, "lfo1", "LFO 1", "LFO 1 wave shape", "What LFO 1 moves" },
                         { 2, "lfo2", "LFO 2", "LFO 2 wave shape", "What LFO 2 moves" } };

    for (auto& c : cases)
    {
        const juce::String p (c.prefix);
        // Choice index k is item ID k + 1, so shape 2 must read back as ID 3, destination 9 as ID
        // 10 and division 7 as ID 8.
        setPlain (processor, p + "Shape", 2.0f);
        setPlain (processor, p + "Dest", 9.0f);
        setPlain (processor, p + "Div", 7.0f);
        auto strip = makeStrip (c.n);

        EXPECT_EQ (strip->prefix, c.prefix);
        EXPECT_EQ (strip->title, c.title);
        EXPECT_EQ (strip->shapeBox.getNumItems(), 7);
        EXPECT_EQ (strip->destBox.getNumItems(), 11);
        EXPECT_EQ (strip->divBox.getNumItems(), 10);
        EXPECT_EQ (strip->shapeBox.getItemText (0), "Sine");
        EXPECT_EQ (strip->destBox.getItemText (10), "Physics rate");
        EXPECT_EQ (strip->divBox.getItemText (0), "4 bars");
        EXPECT_EQ (strip->shapeBox.getSelectedId(), 3);
        EXPECT_EQ (strip->destBox.getSelectedId(), 10);
        EXPECT_EQ (strip->divBox.getSelectedId(), 8);
        EXPECT_EQ (strip->shapeBox.getTooltip(), c.shapeTip);
        EXPECT_EQ (strip->destBox.getTooltip(), c.destTip);
        EXPECT_EQ (strip->syncButton.getButtonText(), "Sync");
        // The second argument is what accentOf returns when no accent is stored. Passing a colour
        // other than the expected one makes a missing accent fail.
        EXPECT_EQ (accentOf (strip->syncButton, Colours::fx), Colours::mod);

        struct KnobCase { Knob& knob; const char* label; juce::String id; bool bipolar; };
        for (auto& k : { KnobCase { strip->rateKnob, "Rate", p + "Rate", false },
                         KnobCase { strip->amountKnob, "Amount", p + "Amt", true },
                         KnobCase { strip->fadeKnob, "Fade in", p + "Fade", false } })
        {
            EXPECT_EQ (k.knob.label, k.label);
            EXPECT_EQ (k.knob.paramId, k.id);
            EXPECT_NE (k.knob.attachment, nullptr);
            EXPECT_TRUE (k.knob.compact);
            // A property that was never set converts to false, so the rate and fade knobs pass
            // without carrying a bipolar property at all.
            EXPECT_EQ ((bool) k.knob.slider.getProperties()["bipolar"], k.bipolar) << k.id;
            EXPECT_EQ (accentOf (k.knob.slider, Colours::ink), Colours::mod);
        }
    }
}

TEST_F (LfoStripTest, LaysOutItsControls)
{
    auto strip = makeStrip (1, 241);
    // 241 does not divide by three: the columns are 241 / 3 = 80 wide, and the last one takes the
    // remainder, 241 - 160 = 81. A width of 240 would not show who gets the spare pixel.
    const int w = 241, c = 80;
    EXPECT_EQ (strip->shapeBox.getBounds(), juce::Rectangle<int> (w - 80, 0, 80, 22));
    EXPECT_EQ (strip->destBox.getBounds(), juce::Rectangle<int> (0, 28, w, 22));
    EXPECT_EQ (strip->rateKnob.getBounds(), juce::Rectangle<int> (0, 56, c, 66));
    // The division box lies over the rate knob's column. Both have bounds at the same time, and
    // visibility alone decides which is seen.
    EXPECT_EQ (strip->divBox.getBounds(), juce::Rectangle<int> (2, 64, c + 14, 22));
    EXPECT_EQ (strip->amountKnob.getBounds(), juce::Rectangle<int> (c, 56, c, 66));
    EXPECT_EQ (strip->fadeKnob.getBounds(), juce::Rectangle<int> (2 * c, 56, w - 2 * c, 66));
    EXPECT_EQ (strip->syncButton.getBounds(), juce::Rectangle<int> (0, 126, w, 22));
}

TEST_F (LfoStripTest, SyncShowsTheDivisionInPlaceOfTheRate)
{
    setPlain (processor, "lfo2Sync", 1.0f);
    auto strip = makeStrip (2);
    EXPECT_TRUE (strip->divBox.isVisible());
    EXPECT_FALSE (strip->rateKnob.isVisible());

    setPlain (processor, "lfo2Sync", 0.0f);
    // Turning sync off does not swap the two controls by itself; this call does.
    strip->refresh();
    EXPECT_FALSE (strip->divBox.isVisible());
    EXPECT_TRUE (strip->rateKnob.isVisible());
}

TEST_F (LfoStripTest, EachControlIsOneGestureOnItsOwnParameter)
{
    setPlain (processor, "lfo1Dest", 1.0f);
    setPlain (processor, "lfo1Sync", 0.0f);
    setPlain (processor, "lfo1Amt", 0.5f);
    auto strip = makeStrip (1);

    {
        // Each block makes its own log after the strip is built, so neither the binding nor the
        // previous block's edit counts towards the one gesture.
        HostLog log (processor);
        // ID 4 is choice index 3, the plain value expected below. The start value 1 differs from
        // it, so the selection is a real change.
        strip->destBox.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_TRUE (log.isOneGestureOn ("lfo1Dest")) << log.describe();
        EXPECT_FLOAT_EQ (plainOf (processor, "lfo1Dest"), 3.0f);
    }
    {
        HostLog log (processor);
        click (strip->syncButton);
        EXPECT_TRUE (log.isOneGestureOn ("lfo1Sync")) << log.describe();
        EXPECT_FLOAT_EQ (plainOf (processor, "lfo1Sync"), 1.0f);
    }
    {
        HostLog log (processor);
        // The key goes straight to the slider, so no window or focus is needed. The check asks
        // only for a lower value and leaves the step size open.
        strip->amountKnob.slider.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_TRUE (log.isOneGestureOn ("lfo1Amt")) << log.describe();
        EXPECT_LT (plainOf (processor, "lfo1Amt"), 0.5f);
    }
}

TEST_F (LfoStripTest, FollowsHostChanges)
{
    auto strip = makeStrip (2);
    setPlain (processor, "lfo2Shape", 6.0f);
    setPlain (processor, "lfo2Div", 0.0f);
    setPlain (processor, "lfo2Sync", 1.0f);
    setPlain (processor, "lfo2Amt", 0.75f);

    EXPECT_EQ (strip->shapeBox.getText(), "Drift");
    EXPECT_EQ (strip->divBox.getSelectedId(), 1);
    EXPECT_TRUE (strip->syncButton.getToggleState());
    // The text is not the raw value: 0.75 shows as +50%, which is what (0.75 - 0.5) x 2 gives.
    EXPECT_EQ (strip->amountKnob.valueText, "+50%");

    // Either end of each list.
    setPlain (processor, "lfo2Div", 9.0f);
    setPlain (processor, "lfo2Dest", 10.0f);
    setPlain (processor, "lfo2Shape", 0.0f);
    EXPECT_EQ (strip->divBox.getText(), "1/16T");
    EXPECT_EQ (strip->destBox.getText(), "Physics rate");
    EXPECT_EQ (strip->shapeBox.getText(), "Sine");
    setPlain (processor, "lfo2Dest", 0.0f);
    EXPECT_EQ (strip->destBox.getText(), "Off");

    // Visibility waits for the owner's refresh.
    strip->refresh();
    EXPECT_TRUE (strip->divBox.isVisible());
}

TEST_F (LfoStripTest, PaintsItsSwitchAndBoxesInThePalette)
{
    for (bool synced : { false, true })
    {
        setPlain (processor, "lfo1Sync", synced ? 1.0f : 0.0f);
        setPlain (processor, "lfo1Amt", 0.25f);
        auto strip = makeStrip (1);
        // The pixel checks read this image at normal scale, where image and component coordinates
        // agree. The doubled one is only saved as a picture.
        const auto image = snapshot (*strip);
        writePng (snapshot (*strip, 2.0f), synced ? "lfo-strip-synced" : "lfo-strip-free");

        // The switch: track from x 2 to 28 around y 126 + 11; the thumb left when off, right when on.
        EXPECT_EQ (hex (pixel (image, 8, 137)), hex (synced ? Colours::mod : Colours::muted));
        EXPECT_EQ (hex (pixel (image, 21, 137)), hex (synced ? Colours::chassis : Colours::well));

        // The destination box: well inside, a muted arrow near its right end.
        EXPECT_EQ (hex (pixel (image, 234, 39)), hex (Colours::well));
        EXPECT_EQ (hex (pixel (image, 223, 37)), hex (Colours::muted));
        EXPECT_EQ (hex (pixel (image, 120, 28)), hex (Colours::line));
    }
}
