#pragma once

// A stage on a prepared processor: renders to publish views, synthesises
// mouse events and records the host gestures the stage causes.

#include "editor/Stage.h"
#include "processor/ProcessorFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The stage's design size, its centre and scale (pixels per field unit).
constexpr int stageWidth = 520, stageHeight = 510;
constexpr float stageCentreX = 260.0f, stageCentreY = 261.0f, stageScale = 102.0f;

inline juce::Point<float> toScreen (float x, float y)
{
    return { x * stageScale + stageCentreX, y * stageScale + stageCentreY };
}

// Host-side record of parameter gestures and changes, in order.
class GestureLog : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        char kind; // 'b' begin, 'c' change, 'e' end
        juce::String id;
    };

    explicit GestureLog (DorrikProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'c', idOf (index) }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', idOf (index) }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', idOf (index) }); }

    std::vector<Event> events;

private:
    juce::String idOf (int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String();
    }

    DorrikProcessor& processor;
};

class StageFixture
{
public:
    StageFixture (int width = stageWidth, int height = stageHeight)
    {
        // A quiet, fixed scene: no sway, C standing still, nothing touching.
        for (auto [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "sway", 0.0f }, { "cMotion", 0.0f }, { "contact", 0.0f }, { "cContact", 0.0f }, { "cLevel", 0.0f },
                 { "a_topology", 0.0f }, { "b_topology", 0.0f }, { "c_topology", 0.0f },
                 { "a_path", 0.0f }, { "b_path", 0.0f }, { "c_path", 0.0f } })
            fixture.setParam (id, value);
        stage = std::make_unique<Dorrik::UI::Stage> (*fixture);
        stage->setSize (width, height);
    }

    float param (const juce::String& id) { return fixture->apvts.getRawParameterValue (id)->load(); }
    void setParam (const juce::String& id, float value) { fixture.setParam (id, value); }

    // Renders long enough for fresh views and lets the stage take the newest.
    void publishAndTake (int samples = 4096, const std::vector<TestEvent>& events = {})
    {
        fixture.render (samples, events);
        stage->timerCallback();
    }

    juce::MouseEvent mouse (juce::Point<float> pos, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 stage.get(), stage.get(), now, pos, now, clicks, false);
    }

    void press (juce::Point<float> p) { stage->mouseDown (mouse (p)); }
    void dragTo (juce::Point<float> p) { stage->mouseDrag (mouse (p)); }
    void release (juce::Point<float> p) { stage->mouseUp (mouse (p)); }
    void doubleClick (juce::Point<float> p) { stage->mouseDoubleClick (mouse (p, 2)); }

    juce::Image picture() { return stage->createComponentSnapshot (stage->getLocalBounds(), true, 1.0f); }

    ProcessorFixture fixture;
    std::unique_ptr<Dorrik::UI::Stage> stage;
};

// Writes a picture into the test output folder for a human to look at.
inline void writePicture (const juce::Image& image, const juce::String& name)
{
    juce::File folder (DORRIK_TEST_OUTPUT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
