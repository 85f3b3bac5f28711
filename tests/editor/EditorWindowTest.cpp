// The editor window: start size, aspect ratio, limits, scaling, and closing
// it while the user is in the middle of something.

#include "PanelTestFixture.h"

#include "editor/PluginEditor.h"

#include "support/WindowManagerAtoms.h"

using PanelTest::plainOf;

namespace
{
const TestSupport::WindowManagerAtoms windowManagerAtoms;

// pos doubles as the mouse-down position and now as the mouse-down time, so an event built here
// reports a drag distance of zero. Dragging works only on a component that remembers the press
// itself, as the slider does: send mouseDown first, then mouseDrag with the moved position.
juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> pos, bool dragged, juce::ModifierKeys mods)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, pos, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, pos, now, 1, dragged);
}

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// The caller owns the editor and must destroy it before the processor. The tests declare the
// processor fixture first, so leaving the scope keeps this order.
std::unique_ptr<DorrikEditor> makeEditor (DorrikProcessor& processor)
{
    auto* editor = processor.createEditor();
    auto* dorrik = dynamic_cast<DorrikEditor*> (editor);
    EXPECT_NE (dorrik, nullptr);
    return std::unique_ptr<DorrikEditor> (dorrik);
}

float peakOf (const std::vector<std::vector<float>>& out)
{
    float peak = 0.0f;
    for (const auto& channel : out)
        for (float s : channel)
            peak = std::max (peak, std::abs (s));
    return peak;
}
} // namespace

TEST (EditorWindow, StartScaleFollowsTheDisplayHeight)
{
    struct Case { int height; float scale; int width; int editorHeight; };
    // The expected scale is (height - 90) / 800, held between 0.7 and 1. A height of 780 gives 690
    // / 800 = 0.8625, and 1060 * 0.8625 = 914.25 rounds to 914. 890 and 650 land exactly on the
    // two limits; 1440 and 400 lie beyond them.
    const Case cases[] { { 890, 1.0f, 1060, 800 }, { 1440, 1.0f, 1060, 800 }, { 780, 0.8625f, 914, 690 },
                         { 650, 0.7f, 742, 560 }, { 400, 0.7f, 742, 560 } };
    for (const auto& c : cases)
    {
        const float s = DorrikEditor::startScale (c.height);
        EXPECT_FLOAT_EQ (s, c.scale) << c.height;
        EXPECT_EQ (juce::roundToInt (1060.0f * s), c.width) << c.height;
        EXPECT_EQ (juce::roundToInt (800.0f * s), c.editorHeight) << c.height;
    }
}

TEST (EditorWindow, OpensAtTheSizeForThisDisplay)
{
    ProcessorFixture proc;
    auto editor = makeEditor (*proc);
    // Stays at full size, 1060 x 800, when there is no primary display.
    float s = 1.0f;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        s = juce::jlimit (0.7f, 1.0f, (float) (display->userArea.getHeight() - 90) / 800.0f);
    EXPECT_EQ (editor->getWidth(), juce::roundToInt (1060.0f * s));
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (800.0f * s));
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->getConstrainer(), &editor->constrainer);

    bool corner = false;
    for (auto* child : editor->getChildren())
        corner = corner || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;
    EXPECT_TRUE (corner);
}

TEST (EditorWindow, ResizingKeepsTheRatioAndLimits)
{
    ProcessorFixture proc;
    auto editor = makeEditor (*proc);
    // The limits share the ratio 1060 / 800 = 1.325: 0.7 times the full size is 742 x 560, and 1.5
    // times is 1590 x 1200. Limits off the ratio would give the constrainer two demands that it
    // cannot both meet.
    EXPECT_DOUBLE_EQ (editor->constrainer.getFixedAspectRatio(), 1.325);
    EXPECT_EQ (editor->constrainer.getMinimumWidth(), 742);
    EXPECT_EQ (editor->constrainer.getMinimumHeight(), 560);
    EXPECT_EQ (editor->constrainer.getMaximumWidth(), 1590);
    EXPECT_EQ (editor->constrainer.getMaximumHeight(), 1200);

    // Too large, too small, and inside the limits on both sides but too wide, at 1200 / 700 =
    // 1.71. The ratio check has a tolerance because both sides are whole pixels.
    for (auto wanted : { juce::Rectangle<int> (0, 0, 3000, 2000), juce::Rectangle<int> (0, 0, 300, 200), juce::Rectangle<int> (0, 0, 1200, 700) })
    {
        editor->setBoundsConstrained (wanted);
        EXPECT_GE (editor->getWidth(), 742);
        EXPECT_LE (editor->getWidth(), 1590);
        EXPECT_GE (editor->getHeight(), 560);
        EXPECT_LE (editor->getHeight(), 1200);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.325, 0.01) << editor->getBounds().toString();
    }
}

TEST (EditorWindow, PanelScalesAsAWhole)
{
    ProcessorFixture proc;
    auto editor = makeEditor (*proc);
    struct Case { int width; int height; float scale; };
    // The smaller of width / 1060 and height / 800 decides, so that the whole panel fits: 1060 x
    // 1000 gives 1 and not 1.25, and 914 x 690 gives 914 / 1060 = 0.8623 rather than 0.8625.
    // Transforms compare exactly, hence the quotients instead of rounded decimals.
    const Case cases[] { { 1590, 1200, 1.5f }, { 742, 560, 0.7f }, { 1060, 800, 1.0f }, { 914, 690, 914.0f / 1060.0f },
                         { 1060, 1000, 1.0f }, { 800, 800, 800.0f / 1060.0f } };
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->panel.getBounds(), juce::Rectangle<int> (0, 0, 1060, 800));
        EXPECT_EQ (editor->panel.getTransform(), juce::AffineTransform::scale (c.scale)) << c.width;
        // The panel's own layout never changes.
        EXPECT_EQ (editor->panel.stage.getBounds(), juce::Rectangle<int> (0, 52, 520, 510));
    }
}

TEST (EditorWindow, PicturesOfEveryTab)
{
    ProcessorFixture proc;
    proc->setCurrentProgram (3);
    proc.render (48000, { ProcessorFixture::on (0, 60), ProcessorFixture::on (0, 67) });
    auto editor = makeEditor (*proc);
    editor->setSize (1060, 800);
    // Called by hand, since no message loop runs here to deliver the ticks. phase is set after
    // both callbacks so that neither can change it before the snapshots.
    editor->panel.timerCallback();
    editor->panel.stage.timerCallback();  // take the bodies' newest view
    editor->panel.stage.phase = 0.01f;    // the scan markers at a set place, however long that took
    const char* names[6] { "physics", "surface-c", "strike", "tone", "effects", "output" };
    for (int tab = 0; tab < 6; ++tab)
    {
        editor->panel.showTab (tab);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f);
        PanelTest::savePng (image, juce::String ("editor-tab-") + names[tab] + ".png");
        // This point is four pixels above the stage, whose top edge is at y = 52. At scale 0.7 it
        // moves to (2.8, 33.6), so the smallest picture is read at (3, 33).
        EXPECT_EQ (image.getPixelAt (4, 48), Dorrik::UI::Colours::panel);
    }

    editor->setSize (742, 560);
    const auto small = editor->createComponentSnapshot (editor->getLocalBounds(), false, 1.0f);
    PanelTest::savePng (small, "editor-smallest.png");
    EXPECT_EQ (small.getPixelAt (3, 33), Dorrik::UI::Colours::panel);  // header band at scale 0.7
}

TEST (EditorWindow, ClosingMidNoteLeavesNothingStuck)
{
    // Declared first so that it is released last, after the editor and its window are gone.
    const auto desktop = PanelTest::takeDesktop();
    if (desktop == nullptr)
        GTEST_SKIP() << "no display";
    ProcessorFixture proc;
    proc.render (512, { ProcessorFixture::on (0, 60) });  // a note from the MIDI keyboard
    auto editor = makeEditor (*proc);
    editor->setSize (1060, 800);
    // The keyboard hit-tests its keys through the window on screen.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    auto& keyboard = editor->panel.keyboard;

    // Hold a key of the on-screen keyboard with the mouse.
    // Low on the key, where only the white key 64 lies.
    const auto key = keyboard.getRectangleForKey (64);
    keyboard.mouseDown (mouseEvent (keyboard, { key.getCentreX(), key.getBottom() - 4.0f }, false, leftButton));
    ASSERT_TRUE (proc->keyboardState.isNoteOn (1, 64));
    proc.render (512);
    editor->panel.timerCallback();

    // No mouseUp was sent, so closing has to lift key 64 itself. It must lift that key only:
    // releasing every note would also cut off 60, which came in through MIDI.
    editor.reset();
    EXPECT_FALSE (proc->keyboardState.isNoteOn (1, 64));
    EXPECT_TRUE (proc->keyboardState.isNoteOn (1, 60));  // the player's own note still holds

    proc.render (4096);
    auto out = proc.render (4800);
    EXPECT_GT (peakOf (out), 0.0f);  // still playing

    proc.render (512, { ProcessorFixture::off (0, 60) });
    // Thrown away, to give the sound time to fade. The limit is 1.0e-3, or -60 dB, because a
    // decaying tail need not reach exact zero.
    proc.render (48000 * 4);
    EXPECT_LT (peakOf (proc.render (4800)), 1.0e-3f);  // and nothing hangs on
}

TEST (EditorWindow, ClosingMidDragEndsTheGesture)
{
    ProcessorFixture proc;
    auto editor = makeEditor (*proc);
    editor->setSize (1060, 800);
    // This reference dies with the editor, so the checks after reset() read the processor instead.
    auto& dial = editor->panel.cutoffKnob.slider;
    const float before = plainOf (*proc, "cutoff");

    // gestures is destroyed before proc, which keeps only a pointer to it, so it has to be removed
    // by hand before the test ends.
    struct Gestures : juce::AudioProcessorListener
    {
        int begun = 0, ended = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    } gestures;
    proc->addListener (&gestures);

    const auto centre = dial.getLocalBounds().getCentre().toFloat();
    dial.mouseDown (mouseEvent (dial, centre, false, leftButton));
    // Again no mouseUp: the gesture is still open when the editor goes, and the value reached so
    // far has to stay.
    dial.mouseDrag (mouseEvent (dial, centre.translated (0.0f, -40.0f), true, leftButton));
    const float dragged = plainOf (*proc, "cutoff");
    EXPECT_NE (dragged, before);

    editor.reset();
    EXPECT_FLOAT_EQ (plainOf (*proc, "cutoff"), dragged);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, gestures.begun) << "the host is left inside a gesture";
    proc->removeListener (&gestures);
    proc.render (512, { ProcessorFixture::on (0, 60) });
    EXPECT_GT (peakOf (proc.render (4800)), 0.0f);
}

TEST (EditorWindow, ClosingBetweenTimerTicks)
{
    ProcessorFixture proc;
    // Later rounds open an editor on a processor that has already lost one.
    for (int round = 0; round < 3; ++round)
    {
        auto editor = makeEditor (*proc);
        editor->setSize (1060, 800);
        PanelTest::pumpMessages (60);  // let the panel's and the stage's timers run
        editor.reset();
        PanelTest::pumpMessages (60);  // ticks already queued must find nothing
    }
    proc.render (512, { ProcessorFixture::on (0, 60) });
    EXPECT_GT (peakOf (proc.render (4800)), 0.0f);
    EXPECT_FALSE (proc->keyboardState.isNoteOn (1, 48));
}
