#pragma once

// Shared pieces of the widget tests: what the host sees of a processor, synthesised
// mouse events, pixels and PNG output.

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <vector>

namespace WidgetTest
{

// Every change and gesture a host would be told about, in order.
struct HostLog : juce::AudioProcessorListener
{
    enum Kind { begin, change, end };
    struct Event { Kind kind; juce::String id; float value; };

    explicit HostLog (DorrikProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            before.push_back (parameter->getValue());
        processor.addListener (this);
    }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ change, idOf (index), value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ begin, idOf (index), 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ end, idOf (index), 0.0f });
    }

    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return {};
    }

    // The IDs of the parameters whose values differ from those when the log began.
    juce::StringArray changedIds() const
    {
        juce::StringArray ids;
        const auto& parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getValue() != before[(size_t) i])
                ids.add (idOf (i));
        return ids;
    }

    // True when the log is exactly one gesture on id: begin, at least one
    // change, end, nothing on any other parameter, and no other value moved.
    bool isOneGestureOn (const juce::String& id) const
    {
        if (events.size() < 3 || events.front().kind != begin || events.back().kind != end)
            return false;

        if (changedIds() != juce::StringArray (id))
            return false;

        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].id != id)
                return false;
            if (i > 0 && i + 1 < events.size() && events[i].kind != change)
                return false;
        }
        return true;
    }

    juce::String describe() const
    {
        juce::StringArray lines;
        for (auto& e : events)
            lines.add (juce::String (e.kind == begin ? "begin " : e.kind == end ? "end " : "change ") + e.id
                       + (e.kind == change ? " " + juce::String (e.value) : juce::String()));
        return lines.joinIntoString ("; ") + " | values changed: " + changedIds().joinIntoString (", ");
    }

    DorrikProcessor& processor;
    std::vector<float> before;
    std::vector<Event> events;
};

inline void setPlain (DorrikProcessor& processor, const juce::String& id, float plain)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

inline float plainOf (DorrikProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, downAt, now, clicks, dragged);
}

// A left click on a button, as the mouse delivers it.
inline void click (juce::Button& button)
{
    // Through the component's public mouse interface; the button's own is protected.
    juce::Component& target = button;
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    target.mouseDown (mouseAt (button, centre, centre));
    target.mouseUp (mouseAt (button, centre, centre, juce::ModifierKeys()));
}

inline juce::Image snapshot (juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

inline void writePng (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (DORRIK_TEST_OUTPUT_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

inline juce::String hex (juce::Colour c) { return c.toDisplayString (true); }

// An image pixel as ARGB, exactly as stored.
inline juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// Colour b drawn over a with b's alpha, rounded like the renderer, within 1 per channel.
inline bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    return std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance
        && std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
        && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
        && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance;
}

// The most covered pixel of an area painted over transparency: its colour is
// the colour the text or mark was drawn in.
inline juce::Colour strongestPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::transparentBlack;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

inline bool sameRgb (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

} // namespace WidgetTest
