// The patch file alerts and the random menu with a very long patch name, as
// the program builds them: each stays within the screen, and a picture of it
// lands in the images folder for a person to look at.

#include "PanelTestFixture.h"
#include "editor/PatchFileTestSupport.h"

#include <memory>

using PanelTest::Fixture;
using PatchTest::Alert;

namespace
{
// The alert the framework builds for the panel's message box: showAsync asks
// the associated component's look and feel for it.
std::unique_ptr<juce::AlertWindow> alertWindow (Dorrik::UI::Panel& panel, const Alert& alert)
{
    std::unique_ptr<juce::AlertWindow> window (panel.getLookAndFeel().createAlertWindow (
        alert.title, alert.message, alert.buttons[0], alert.buttons[1], alert.buttons[2], alert.icon, alert.buttons.size(), &panel));
    window->removeFromDesktop();
    return window;
}

// The longest run of the text without a space, in the alert's font: the
// layout breaks lines only at spaces.
float widestRun (juce::LookAndFeel& look, const juce::String& text)
{
    const auto font = look.getAlertWindowMessageFont();
    float widest = 0.0f;
    for (const auto& run : juce::StringArray::fromTokens (text, " \n", ""))
        widest = std::max (widest, font.getStringWidthFloat (run));
    return widest;
}
} // namespace

using LongNamePictures = Fixture;

TEST_F (LongNamePictures, AlertsFitTheScreen)
{
    if (! PanelTest::hasDisplay())
        GTEST_SKIP() << "the alert's size follows the screen's";
    PanelTest::DesktopLock desktop;

    PatchTest::TempFolder temp;
    PatchTest::Alerts alerts;
    panel->showAlert = alerts.recorder();
    const auto longName = juce::String::repeatedString ("Very long patch name ", 9); // 189 characters

    panel->savePatchAs (temp.file ("no such folder").getChildFile (longName));
    panel->loadPatchFrom (temp.write (longName + ".dorrik", "<DorrikPatch name=\"Cut sho"));
    panel->savePatchAs (temp.file (longName.substring (0, 20)).getChildFile ("x"));
    ASSERT_EQ (alerts.size(), 3u);

    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const char* pictures[] { "alert-save-failed-long-path.png", "alert-damaged-patch-long-name.png", "alert-save-failed.png" };
    for (size_t i = 0; i < alerts.size(); ++i)
    {
        SCOPED_TRACE (alerts[i].message);
        const auto window = alertWindow (*panel, alerts[i]);
        // the framework caps an alert at 70 % of the screen's width and
        // cuts what does not fit; these need no cap
        EXPECT_LT (window->getWidth(), (int) (screen.getWidth() * 0.7f));
        EXPECT_LT (window->getHeight(), screen.getHeight() / 2);
        EXPECT_LT (widestRun (window->getLookAndFeel(), alerts[i].message) + 80.0f + 40.0f, (float) window->getWidth());
        PanelTest::savePng (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), pictures[i]);
    }
}

TEST_F (LongNamePictures, TheRandomMenuAndItsSubmenu)
{
    if (! PanelTest::hasDisplay())
        GTEST_SKIP() << "the menu places itself on the screen";
    PanelTest::DesktopLock desktop;

    panel->generators.generate = [] (DorrikProcessor& p, const Dorrik::Randomise::Result&, Dorrik::Randomise::Character, int, juce::Random&)
    {
        auto r = Dorrik::Randomise::current (p);
        r.name = "Taut Tide";
        return r;
    };
    processor().setPatchName (juce::String::repeatedString ("Very long patch name ", 9));
    panel->randomChosen (1);

    // The menu opens inside the panel, so that a picture of the panel holds
    // it; the keyboard walks down to "New part only" and opens it.
    const int before = panel->getNumChildComponents();
    panel->buildRandomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&panel->randomButton).withParentComponent (panel.get()));
    ASSERT_EQ (panel->getNumChildComponents(), before + 1);
    auto* menu = panel->getChildComponent (before);
    for (int i = 0; i < 9; ++i)
        menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
    ASSERT_EQ (panel->getNumChildComponents(), before + 2);
    auto* submenu = panel->getChildComponent (before + 1);

    // narrow enough that the submenu opens beside the menu, not over it
    EXPECT_LT (menu->getWidth(), panel->getWidth() / 2);
    EXPECT_FALSE (menu->getBounds().intersects (submenu->getBounds()));
    PanelTest::savePng (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), "random-menu-long-name.png");

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (PanelTest::pumpUntil ([&] { return panel->getNumChildComponents() == before; }));
}
