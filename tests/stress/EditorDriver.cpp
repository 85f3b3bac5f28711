#include "stress/EditorDriver.h"

#include "support/WindowManagerAtoms.h"

namespace
{
const TestSupport::WindowManagerAtoms windowManagerAtoms;

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

// Where the current bend was pressed, on the stage.
juce::Point<float> bendStart;
} // namespace

namespace Stress
{

std::unique_ptr<DorrikEditor> openEditor (DorrikProcessor& processor)
{
    // As a host asks for it: the processor knows it as its active editor.
    std::unique_ptr<DorrikEditor> editor (dynamic_cast<DorrikEditor*> (processor.createEditorIfNeeded()));
    if (editor != nullptr)
    {
        // The pointer kept off the window: the events here are the test's own.
        // (A real hover over a stage handle also makes the framework decode
        // its dragging-hand cursor, whose GIF reader indexes before its table:
        // fatal in the sanitizer build.)
        juce::Desktop::setMousePosition ({ 1, 1 });
        editor->setTopLeftPosition (60, 60);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }
    return editor;
}

juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, bool dragged)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, leftButton, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &target, &target, now, position, now, 1, dragged);
}

bool startBend (DorrikEditor& editor, juce::Random& random)
{
    auto& stage = editor.panel.stage;
    const auto bounds = stage.getLocalBounds();

    // A new stage draws (and can grab) no curve before its first view.
    for (int tries = 0; tries < 200 && ! stage.hasView; ++tries)
    {
        juce::Thread::sleep (5);
        stage.timerCallback();
    }

    // A curve point lies somewhere along each body: scan from a random corner.
    const int step = 5;
    const int offset = random.nextInt (step);
    for (int y = offset; y < bounds.getHeight(); y += step)
        for (int x = offset; x < bounds.getWidth(); x += step)
        {
            const juce::Point<float> p ((float) x, (float) y);
            if (stage.findHit (p).kind == Dorrik::UI::Stage::Hit::curve)
            {
                bendStart = p;
                stage.mouseDown (mouseAt (stage, p, false));
                moveBend (editor, random);
                return true;
            }
        }
    return false;
}

void moveBend (DorrikEditor& editor, juce::Random& random)
{
    auto& stage = editor.panel.stage;
    const auto to = bendStart.translated ((random.nextFloat() - 0.5f) * 60.0f, (random.nextFloat() - 0.5f) * 60.0f);
    stage.mouseDrag (mouseAt (stage, to, true));
}

void endBend (DorrikEditor& editor)
{
    auto& stage = editor.panel.stage;
    stage.mouseUp (mouseAt (stage, bendStart, true));
}

void holdKey (DorrikEditor& editor, int note)
{
    auto& keyboard = editor.panel.keyboard;
    // Low on a white key, or in the middle of a black one, where no other key lies.
    const auto key = keyboard.getRectangleForKey (note);
    const bool black = juce::MidiMessage::isMidiNoteBlack (note);
    const juce::Point<float> at (key.getCentreX(), black ? key.getCentreY() : key.getBottom() - 4.0f);
    keyboard.mouseDown (mouseAt (keyboard, at, false));
}

void releaseKey (DorrikEditor& editor, int note)
{
    auto& keyboard = editor.panel.keyboard;
    const auto key = keyboard.getRectangleForKey (note);
    keyboard.mouseUp (mouseAt (keyboard, { key.getCentreX(), key.getBottom() - 4.0f }, false));
}

void dragKnob (Dorrik::UI::Knob& knob, float pixels, bool release)
{
    auto& dial = knob.slider;
    const auto centre = dial.getLocalBounds().getCentre().toFloat();
    dial.mouseDown (mouseAt (dial, centre, false));
    dial.mouseDrag (mouseAt (dial, centre.translated (0.0f, pixels), true));
    if (release)
        dial.mouseUp (mouseAt (dial, centre.translated (0.0f, pixels), true));
}

juce::Array<Dorrik::UI::Knob*> knobsOf (DorrikEditor& editor)
{
    auto& p = editor.panel;
    return { &p.coupleKnob, &p.rangeKnob, &p.swayKnob, &p.warpKnob, &p.mixKnob, &p.tensionKnob, &p.weightKnob,
             &p.sustainKnob, &p.cutoffKnob, &p.resKnob, &p.driveKnob, &p.strikeKnob, &p.reverbMixKnob,
             &p.delayMixKnob, &p.trimKnob, &p.volumeKnob, &p.attackKnob, &p.releaseKnob, &p.cLevelKnob };
}

} // namespace Stress
