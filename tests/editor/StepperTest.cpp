/*
 * Drives a Stepper bound to parameters of a real DorrikProcessor and checks three things: its
 * value, what the host is told, and what it paints. Each test sets the parameter first, then makes
 * the stepper, and only then starts a HostLog, so that the log holds nothing but the stepper's own
 * events. The fixture owns the processor and the look and feel, which outlive the steppers made
 * inside the tests.
 */
#include "editor/Stepper.h"
#include "editor/LookAndFeel.h"
#include "WidgetTestSupport.h"

#include <limits>

using namespace Dorrik::UI;
using namespace WidgetTest;

namespace
{
    struct StepperTest : ::testing::Test
    {
        DorrikProcessor processor;
        LookAndFeel look;
        // Every value the stepper asked to have turned into text, in order, so a test can count
        // the calls and not just see the result.
        std::vector<int> formatted;

        std::unique_ptr<Stepper> makeStepper (const juce::String& id)
        {
            auto stepper = std::make_unique<Stepper> (processor.apvts, [this] (int v)
            {
                formatted.push_back (v);
                return juce::String (v);
            });
            stepper->setLookAndFeel (&look);
            // At this size the buttons are 24 pixel squares at the two ends, which leaves 52
            // pixels for the text, from x = 24 to 76.
            stepper->setBounds (0, 0, 100, 24);
            stepper->bind (id);
            return stepper;
        }
    };
}

TEST_F (StepperTest, ButtonsAreATrueMinusSignAndAPlus)
{
    auto stepper = makeStepper ("transpose");
    EXPECT_EQ (stepper->minus.getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")));
    // The sign is three bytes in UTF-8. A length of 1 shows that they were decoded as one
    // character.
    EXPECT_EQ (stepper->minus.getButtonText().length(), 1);
    EXPECT_EQ (stepper->plus.getButtonText(), "+");
    EXPECT_EQ (stepper->minus.getConnectedEdgeFlags(), 0);
    EXPECT_EQ (stepper->plus.getConnectedEdgeFlags(), 0);
    EXPECT_EQ (stepper->minus.getBounds(), juce::Rectangle<int> (0, 0, 24, 24));
    EXPECT_EQ (stepper->plus.getBounds(), juce::Rectangle<int> (76, 0, 24, 24));
}

TEST_F (StepperTest, ClicksStepByOneInOneGesture)
{
    setPlain (processor, "transpose", 0.0f);
    auto stepper = makeStepper ("transpose");
    EXPECT_EQ (stepper->value, 0);

    {
        // The braces end this log before the next one starts, so each counts only its own clicks.
        HostLog log (processor);
        click (stepper->plus);
        EXPECT_TRUE (log.isOneGestureOn ("transpose")) << log.describe();
        EXPECT_FLOAT_EQ (plainOf (processor, "transpose"), 1.0f);
        EXPECT_EQ (stepper->value, 1);
    }
    {
        HostLog log (processor);
        click (stepper->minus);
        click (stepper->minus);
        EXPECT_FLOAT_EQ (plainOf (processor, "transpose"), -1.0f);
        EXPECT_EQ (stepper->value, -1);
        // Two clicks give two complete gestures of begin, change and end, hence 6 events. The
        // value goes from 1 through 0 to -1.
        EXPECT_EQ (log.events.size(), 6u) << log.describe();
    }
}

TEST_F (StepperTest, StaysInsideItsRangeAndSendsNothingAtTheLimits)
{
    // When sends is false the host must hear nothing at all, not even an empty gesture. A step
    // that overshoots is cut to the limit and still sent: 0 + 10 becomes 3 for transpose.
    struct Case { const char* id; float from; int delta; float to; bool sends; };
    const Case cases[] {
        { "transpose", 3.0f, 1, 3.0f, false },
        { "transpose", -3.0f, -1, -3.0f, false },
        { "transpose", 2.0f, 1, 3.0f, true },
        { "transpose", 0.0f, 10, 3.0f, true },
        { "transpose", 0.0f, -100, -3.0f, true },
        { "transpose", 0.0f, std::numeric_limits<int>::max(), 3.0f, true },
        { "transpose", 0.0f, std::numeric_limits<int>::min(), -3.0f, true },
        { "a_octave", 2.0f, 1, 2.0f, false },
        { "a_octave", -2.0f, -1, -2.0f, false },
        { "c_octave", 1.0f, 1, 2.0f, true },
        { "b_octave", 0.0f, 0, 0.0f, false },
    };

    for (auto& c : cases)
    {
        setPlain (processor, c.id, c.from);
        auto stepper = makeStepper (c.id);
        HostLog log (processor);
        stepper->step (c.delta);

        EXPECT_FLOAT_EQ (plainOf (processor, c.id), c.to) << c.id << " " << c.from << " " << c.delta;
        EXPECT_EQ (stepper->value, (int) c.to);
        if (c.sends)
            EXPECT_TRUE (log.isOneGestureOn (c.id)) << c.id << ": " << log.describe();
        else
            EXPECT_TRUE (log.events.empty()) << c.id << ": " << log.describe();
    }
}

TEST_F (StepperTest, FollowsHostChangesAndRebinding)
{
    setPlain (processor, "a_octave", -1.0f);
    setPlain (processor, "b_octave", 2.0f);
    auto stepper = makeStepper ("a_octave");
    EXPECT_EQ (stepper->value, -1);

    setPlain (processor, "a_octave", 1.0f);
    // The value is expected at once; no message loop runs between the change and this check.
    EXPECT_EQ (stepper->value, 1);

    stepper->bind ("b_octave");
    EXPECT_EQ (stepper->value, 2);
    // The stepper is now bound to b_octave, so a change to its former parameter must leave the
    // value at 2.
    setPlain (processor, "a_octave", -2.0f);
    EXPECT_EQ (stepper->value, 2);

    HostLog log (processor);
    click (stepper->minus);
    EXPECT_TRUE (log.isOneGestureOn ("b_octave")) << log.describe();
}

TEST_F (StepperTest, UnboundStepperIgnoresItsButtons)
{
    // Binding to an unknown ID must leave both pointers null, and the buttons and step must then
    // do nothing.
    auto stepper = makeStepper ("noSuchParameter");
    EXPECT_EQ (stepper->parameter, nullptr);
    EXPECT_EQ (stepper->attachment, nullptr);

    HostLog log (processor);
    click (stepper->plus);
    stepper->step (5);
    EXPECT_TRUE (log.events.empty()) << log.describe();
    EXPECT_EQ (stepper->value, 0);

    // Rebinding to a missing ID drops the old binding too.
    auto bound = makeStepper ("transpose");
    bound->bind ("noSuchParameter");
    EXPECT_EQ (bound->parameter, nullptr);
    // The log from above is still listening, so a step that reached the old parameter would show
    // up in it.
    bound->step (1);
    EXPECT_TRUE (log.events.empty()) << log.describe();
}

TEST_F (StepperTest, PaintsTheFormattedValueBetweenItsButtons)
{
    setPlain (processor, "transpose", -2.0f);
    auto stepper = makeStepper ("transpose");

    // Forgets any calls made while binding, so that only those from painting are counted.
    formatted.clear();
    const auto image = snapshot (*stepper);
    // One paint asks for the text exactly once. This has to be checked before the enlarged
    // snapshot below, which paints again.
    EXPECT_EQ (formatted, std::vector<int> { -2 });
    writePng (snapshot (*stepper, 3.0f), "stepper-transpose-minus-2");

    // Outline of both buttons in line; their insides well.
    EXPECT_EQ (hex (pixel (image, 12, 0)), hex (Colours::line));
    // The middle of the plus button's top edge: 76 + 12 = 88.
    EXPECT_EQ (hex (pixel (image, 88, 0)), hex (Colours::line));
    EXPECT_EQ (hex (pixel (image, 12, 2)), hex (Colours::well));
    // The text goes between the buttons only.
    EXPECT_EQ (strongestPixel (image, { 24, 0, 52, 24 }).getAlpha() > 0, true);

    // Too narrow for the text: nothing breaks.
    stepper->setBounds (0, 0, 30, 24);
    formatted.clear();
    snapshot (*stepper);
    EXPECT_EQ (formatted, std::vector<int> { -2 });

    // A stepper whose owner gave no text function paints its buttons only.
    Stepper bare (processor.apvts, nullptr);
    bare.setBounds (0, 0, 100, 24);
    bare.setLookAndFeel (&look);
    bare.bind ("transpose");
    snapshot (bare);
    bare.setLookAndFeel (nullptr);
}
