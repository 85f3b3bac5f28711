#pragma once

// A prepared processor with a panel on it, and small helpers the panel tests share.

#include "support/DesktopLock.h"
#include "support/MessagePump.h"
#include "editor/Panel.h"
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace PanelTest
{

inline void setPlain (DorrikProcessor& processor, const juce::String& id, float plain)
{
    auto* p = processor.apvts.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

inline float plainOf (DorrikProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Visible itself and through every parent up to (not including) top.
inline bool visibleWithin (const juce::Component& c, const juce::Component& top)
{
    if (! top.isParentOf (&c))
        return false;
    for (auto* p = &c; p != &top; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

using TestSupport::pumpMessages;
using TestSupport::pumpUntil;

// Windows on the desktop, keyboard focus and key events need an X server
// (the tests run under xvfb-run).
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// The tests that put windows on the one X server and move its input focus
// hold this while they do, so that test processes run side by side cannot
// take the focus from each other.
using DesktopLock = TestSupport::DesktopLock;

// The desktop, held for a test that shows windows; empty where there is no
// display, and the test skips.
inline std::unique_ptr<DesktopLock> takeDesktop()
{
    return hasDisplay() ? std::make_unique<DesktopLock>() : nullptr;
}

// takeDesktop, then `component` shown in a window of its own and brought to
// the front with the system's focus, as a click on it would (the server has no
// window manager to do it); empty, and the test skips, where there is no
// display or the window does not show.
inline std::unique_ptr<DesktopLock> showOnDesktop (juce::Component& component)
{
    auto desktop = takeDesktop();
    if (desktop == nullptr)
        return nullptr;
    component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    component.setVisible (true);
    if (! component.isShowing())
        return nullptr;
    component.toFront (true);
    pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 10000);
    return desktop;
}

inline juce::File outputDir()
{
    juce::File dir (DORRIK_TEST_OUTPUT_DIR);
    dir.createDirectory();
    return dir;
}

inline void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = outputDir().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

struct Fixture : ::testing::Test
{
    ProcessorFixture proc;
    std::unique_ptr<Dorrik::UI::Panel> panel = std::make_unique<Dorrik::UI::Panel> (*proc);

    Fixture() { panel->setBounds (0, 0, 1060, 800); }

    DorrikProcessor& processor() { return *proc; }
    void tick() { panel->timerCallback(); }
};

} // namespace PanelTest
