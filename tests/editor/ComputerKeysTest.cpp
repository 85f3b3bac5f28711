// The computer keys through a real X server, as a player meets them: key and
// mouse events go through XTEST to the window that has the server's focus.
// The tests want that focus for their whole run, so they run from a ctest
// entry of their own on an X server of their own (hence DISABLED_ here).

#include "editor/PluginEditor.h"
#include "editor/WindowSystemKeys.h"
#include "editor/PanelTestFixture.h"
#include "support/FrameworkFileChooser.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

using PanelTest::pumpMessages;
using PanelTest::pumpUntil;

juce::String xdotool (juce::StringArray args)
{
    args.insert (0, "/usr/bin/xdotool");
    juce::ChildProcess process;
    if (! process.start (args))
        return {};
    auto out = process.readAllProcessOutput().trim();
    process.waitForProcessToFinish (10000);
    return out;
}

// The first showing component of type C under root (with the given button text).
template <typename C>
C* findShowing (juce::Component& root, const juce::String& text = {})
{
    if (auto* c = dynamic_cast<C*> (&root); c != nullptr && root.isShowing())
    {
        if constexpr (std::is_base_of_v<juce::Button, C>)
        {
            if (c->getButtonText() == text)
                return c;
        }
        else
        {
            return c;
        }
    }
    for (auto* child : root.getChildren())
        if (auto* found = findShowing<C> (*child, text))
            return found;
    return nullptr;
}

// Records the text of every tooltip drawn.
struct TooltipLook : Dorrik::UI::LookAndFeel
{
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override
    {
        lastTip = text;
        Dorrik::UI::LookAndFeel::drawTooltip (g, text, width, height);
    }

    juce::String lastTip;
};

// Counts the starts and ends of one note on the keyboard state.
struct NoteCounter : juce::MidiKeyboardState::Listener
{
    explicit NoteCounter (int noteToCount) : note (noteToCount) {}
    void handleNoteOn (juce::MidiKeyboardState*, int, int n, float) override { ons += n == note ? 1 : 0; }
    void handleNoteOff (juce::MidiKeyboardState*, int, int n, float) override { offs += n == note ? 1 : 0; }

    const int note;
    std::atomic<int> ons { 0 }, offs { 0 };
};

// Counts the presses of the "a" key that reach the component it listens to:
// the X server's auto-repeat makes more than one of a held key.
struct PressCounter : juce::KeyListener
{
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        presses += key.getTextCharacter() == 'a' ? 1 : 0;
        return false;
    }

    int presses = 0;
};

struct ComputerKeys : ::testing::Test
{
    ProcessorFixture proc;
    std::unique_ptr<juce::DocumentWindow> window;
    DorrikEditor* editor = nullptr;
    Dorrik::UI::Panel* panel = nullptr;
    std::unique_ptr<PanelTest::DesktopLock> desktop;

    void SetUp() override
    {
        if (! juce::File ("/usr/bin/xdotool").existsAsFile())
            GTEST_SKIP() << "xdotool is not installed";
        desktop = PanelTest::takeDesktop();
        if (desktop == nullptr)
            GTEST_SKIP() << "no display";
        releaseEverything();
        // Load and Save open the framework's chooser, a window of this
        // process, whatever the machine has installed.
        ASSERT_TRUE (TestSupport::useFrameworkFileChooser()) << "a desktop file chooser was asked for first";

        // A window that wants the focus for itself, as the standalone
        // program's and a host's do.
        window = std::make_unique<juce::DocumentWindow> ("Dorrik", juce::Colours::black, juce::DocumentWindow::closeButton, true);
        window->setUsingNativeTitleBar (false);
        editor = new DorrikEditor (*proc);
        panel = &editor->panel;
        window->setContentOwned (editor, true);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return window->isShowing() && window->getPeer() != nullptr; }, 10000));
        windowId = juce::String ((juce::pointer_sized_uint) window->getPeer()->getNativeHandle());
        focusWindow();
        pumpMessages (300);
    }

    void TearDown() override
    {
        if (window != nullptr)
        {
            releaseEverything();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            pumpMessages (100);
            window = nullptr;
        }
        pumpMessages (50);
    }

    // No window manager runs on the test's X server: hand the window the
    // server's input focus as one would, and wait until the server has done it.
    void focusWindow()
    {
        xdotool ({ "windowfocus", "--sync", windowId });
        ASSERT_TRUE (pumpUntil ([&] { return xdotool ({ "getwindowfocus" }) == windowId; }, 10000));
    }

    static void releaseEverything()
    {
        xdotool ({ "keyup", "a", "x", "z", "w", "k", "semicolon", "Escape", "Return", "Down" });
        xdotool ({ "mouseup", "1" });
    }

    void click (juce::Component& c)
    {
        const auto centre = c.getScreenBounds().getCentre();
        xdotool ({ "mousemove", "--sync", juce::String (centre.x), juce::String (centre.y) });
        xdotool ({ "click", "1" });
        // Settled: the framework has seen the button go up.
        ASSERT_TRUE (pumpUntil ([] { return ! juce::Desktop::getInstance().getMainMouseSource().isDragging(); }, 10000));
        pumpMessages (150);
    }

    bool noteOn (int note) { return proc->keyboardState.isNoteOn (1, note); }
    static int modalCount() { return juce::Component::getNumCurrentlyModalComponents(); }
    bool windowHasServerFocus() { return xdotool ({ "getwindowfocus" }) == windowId; }
    float transpose() { return PanelTest::plainOf (*proc, "transpose"); }

    // A real key press plays note on the keyboard and its release lets go.
    void playsNote (const char* key, int note)
    {
        SCOPED_TRACE (key);
        xdotool ({ "keydown", key });
        EXPECT_TRUE (pumpUntil ([&] { return noteOn (note); }, 10000));
        xdotool ({ "keyup", key });
        EXPECT_TRUE (pumpUntil ([&] { return ! noteOn (note); }, 10000));
    }

    // X raises the octave range by one and Z lowers it again.
    void raisesRange()
    {
        const float before = transpose();
        xdotool ({ "key", "x" });
        EXPECT_TRUE (pumpUntil ([&] { return transpose() == before + 1.0f; }, 10000));
        xdotool ({ "key", "z" });
        EXPECT_TRUE (pumpUntil ([&] { return transpose() == before; }, 10000));
    }

    // A key pressed while something else has the keys plays nothing.
    void keyPlaysNothing (const char* key)
    {
        xdotool ({ "keydown", key });
        pumpMessages (400);
        xdotool ({ "keyup", key });
        pumpMessages (100);
        for (int note = 0; note < 128; ++note)
            EXPECT_FALSE (noteOn (note)) << key << " played " << note;
    }

    void screenshot (const juce::String& name)
    {
        juce::ChildProcess process;
        const auto file = PanelTest::outputDir().getChildFile ("keys-" + name + ".png").getFullPathName();
        if (process.start (juce::StringArray { "/bin/sh", "-c", "xwd -root -silent | convert xwd:- -crop 1100x860+0+0 '" + file + "'" }))
            process.waitForProcessToFinish (30000);
    }

    juce::String windowId;
};

TEST_F (ComputerKeys, DISABLED_PlayRightAfterTheEditorOpens)
{
    struct Case { const char* key; int note; };
    const Case cases[] { { "a", 48 }, { "w", 49 }, { "k", 60 }, { "semicolon", 64 } };
    for (const auto& c : cases)
        playsNote (c.key, c.note);
    raisesRange();
    screenshot ("start");
}

TEST_F (ComputerKeys, DISABLED_PlayAfterAClickOnAnyControlWithoutText)
{
    auto& p = *panel;
    struct Case { const char* name; juce::Component* control; };
    const Case cases[] {
        { "tab", p.tabs[3] },
        { "prev", &p.prevButton },
        { "next", &p.nextButton },
        { "panic", &p.panicButton },
        { "segmented", p.shapeSelector.buttons[1] },
        { "stepper", &p.octaveStepper.plus },
        { "knob", &p.coupleKnob.slider },
        { "material", &p.materialSlider },
        { "stage", &p.stage },
        { "toggle", &p.envInvertToggle },
        { "keyboard", &p.keyboard },
        { "tab-back", p.tabs[0] },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        click (*c.control);
        playsNote ("a", 48);
        raisesRange();
        screenshot (juce::String ("click-") + c.name);
    }
}

TEST_F (ComputerKeys, DISABLED_NothingTakesTheKeysWhileAMenuListOrAlertIsOpen)
{
    auto& p = *panel;

    // The preset box's list: a key plays nothing, the arrows and Return pick
    // the next preset, and then the keys play again.
    const int program = proc->getCurrentProgram();
    click (p.presetBox);
    ASSERT_TRUE (pumpUntil ([&] { return p.presetBox.isPopupActive(); }, 10000));
    screenshot ("preset-list");
    keyPlaysNothing ("a");
    xdotool ({ "key", "Down" });
    pumpMessages (200);
    xdotool ({ "key", "Return" });
    ASSERT_TRUE (pumpUntil ([&] { return ! p.presetBox.isPopupActive(); }, 10000));
    EXPECT_EQ (proc->getCurrentProgram(), program + 1);
    playsNote ("a", 48);

    // The random menu: Escape closes it.
    click (p.randomButton);
    ASSERT_TRUE (pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() > 0; }, 10000));
    screenshot ("random-menu");
    keyPlaysNothing ("a");
    xdotool ({ "key", "Escape" });
    ASSERT_TRUE (pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 10000));
    playsNote ("a", 48);

    // An alert takes the server's focus; Return presses its button, and the
    // window has the focus back without a window manager to hand it over.
    p.loadPatchFrom (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no such patch.dorrik"));
    ASSERT_TRUE (pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() > 0; }, 10000));
    pumpMessages (300);
    screenshot ("alert");
    keyPlaysNothing ("a");
    EXPECT_GT (juce::Component::getNumCurrentlyModalComponents(), 0);
    xdotool ({ "key", "Return" });
    ASSERT_TRUE (pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 10000));
    EXPECT_TRUE (pumpUntil ([&] { return windowHasServerFocus(); }, 10000));
    playsNote ("a", 48);
}

// The X server repeats a held key (Xvfb as any server does by default): the
// note starts once and ends once, at the key's real release.
TEST_F (ComputerKeys, DISABLED_AHeldKeyIsOneNoteUntilItsRelease)
{
    NoteCounter notes (48);
    proc->keyboardState.addListener (&notes);
    PressCounter repeats;
    panel->keyboard.addKeyListener (&repeats);

    xdotool ({ "keydown", "a" });
    EXPECT_TRUE (pumpUntil ([&] { return noteOn (48); }, 10000));
    bool heldThroughout = true;
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        pumpMessages (10);
        heldThroughout = heldThroughout && noteOn (48);
    }
    xdotool ({ "keyup", "a" });
    EXPECT_TRUE (pumpUntil ([&] { return ! noteOn (48); }, 10000));
    pumpMessages (300);

    panel->keyboard.removeKeyListener (&repeats);
    proc->keyboardState.removeListener (&notes);
    EXPECT_GT (repeats.presses, 10) << "the X server did not repeat the held key";
    // So it is whatever the load: no release reaches the window before the real one.
    EXPECT_EQ (Dorrik::UI::WindowSystemKeys::heldKeysReportedOnce(), std::optional<bool> (true));
    EXPECT_TRUE (heldThroughout);
    EXPECT_EQ (notes.ons.load(), 1);
    EXPECT_EQ (notes.offs.load(), 1);
}

// A key held while a menu or list opens and let go while it is open ends its
// note then, not when the menu closes; the key is struck once.
TEST_F (ComputerKeys, DISABLED_AKeyLetGoWhileAMenuOrListIsOpenEndsItsNoteThen)
{
    auto& p = *panel;
    struct Case { const char* name; juce::Component* opener; };
    const Case cases[] { { "random menu", &p.randomButton }, { "preset list", &p.presetBox }, { "LFO 1 shape list", &p.lfo1Strip.shapeBox } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.opener->isShowing());
        NoteCounter notes (48);
        proc->keyboardState.addListener (&notes);

        xdotool ({ "keydown", "a" });
        EXPECT_TRUE (pumpUntil ([&] { return noteOn (48); }, 10000));
        click (*c.opener);
        EXPECT_TRUE (pumpUntil ([&] { return modalCount() > 0; }, 10000));
        pumpMessages (200);
        xdotool ({ "keyup", "a" });
        EXPECT_TRUE (pumpUntil ([&] { return ! noteOn (48); }, 10000));
        EXPECT_GT (modalCount(), 0);

        xdotool ({ "key", "Escape" });
        EXPECT_TRUE (pumpUntil ([&] { return modalCount() == 0; }, 10000));
        pumpMessages (200);
        proc->keyboardState.removeListener (&notes);
        EXPECT_EQ (notes.ons.load(), 1);
        EXPECT_EQ (notes.offs.load(), 1);
        playsNote ("a", 48);
    }
}

// The chooser lets go of the keys held when it opens, for good: their repeats
// strike nothing until they are released. However it closes, the
// window has the server's focus and the keys back, also without a window
// manager to hand them over. Here the chooser is the framework's own window
// or, where one is installed, another program's (zenity), given the focus as
// a window manager would.
TEST_F (ComputerKeys, DISABLED_EveryWayOutOfTheFileChooserGivesTheKeysBack)
{
    const TestSupport::TemporaryHome home;
    const bool otherProgram = juce::FileChooser::isPlatformDialogAvailable();

    auto& p = *panel;
    struct Case { const char* name; juce::Button* opener; const char* title; const char* close; };
    const Case cases[] {
        { "load, Escape", &p.loadButton, "Load patch", "Escape" },
        { "save, Escape", &p.saveButton, "Save patch", "Escape" },
        { "load, Cancel", &p.loadButton, "Load patch", "Cancel" },
        { "save, Cancel", &p.saveButton, "Save patch", "Cancel" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool escape = juce::String (c.close) == "Escape";
        if (otherProgram && ! escape)
            continue; // its Cancel button answers as its Escape does

        NoteCounter notes (48);
        proc->keyboardState.addListener (&notes);
        xdotool ({ "keydown", "a" });
        EXPECT_TRUE (pumpUntil ([&] { return noteOn (48); }, 10000));
        click (*c.opener);
        EXPECT_TRUE (pumpUntil ([&] { return ! noteOn (48); }, 10000));
        // Held on through the server's auto-repeat, the key strikes nothing.
        bool silent = true;
        const auto end = juce::Time::getMillisecondCounter() + 1500;
        while (juce::Time::getMillisecondCounter() < end)
        {
            pumpMessages (10);
            silent = silent && ! noteOn (48);
        }
        xdotool ({ "keyup", "a" });
        pumpMessages (100);
        proc->keyboardState.removeListener (&notes);
        EXPECT_TRUE (silent);
        EXPECT_EQ (notes.ons.load(), 1);

        const auto chooserWindow = [&] { return xdotool ({ "search", "--onlyvisible", "--name", juce::String ("^") + c.title + "$" }); };
        if (otherProgram)
        {
            juce::String chooser;
            ASSERT_TRUE (pumpUntil ([&] { return (chooser = chooserWindow()).isNotEmpty(); }, 30000));
            xdotool ({ "windowfocus", "--sync", chooser.upToFirstOccurrenceOf ("\n", false, false) });
        }
        ASSERT_TRUE (pumpUntil ([&] { return (otherProgram || modalCount() > 0) && ! windowHasServerFocus(); }, 10000));
        pumpMessages (500);

        if (escape)
        {
            xdotool ({ "key", "Escape" });
        }
        else
        {
            auto* dialog = juce::Component::getCurrentlyModalComponent();
            ASSERT_NE (dialog, nullptr);
            auto* button = findShowing<juce::TextButton> (*dialog, c.close);
            ASSERT_NE (button, nullptr);
            click (*button);
        }
        ASSERT_TRUE (pumpUntil ([&] { return chooserWindow().isEmpty(); }, 30000));
        ASSERT_TRUE (pumpUntil ([&] { return modalCount() == 0; }, 10000));
        EXPECT_TRUE (pumpUntil ([&] { return windowHasServerFocus(); }, 10000));
        playsNote ("a", 48);
    }
}

// Another program's window has the server's focus: the editor takes nothing
// back, however long it runs.
TEST_F (ComputerKeys, DISABLED_TakeNoFocusFromAnotherProgram)
{
    if (! juce::File ("/usr/bin/xmessage").existsAsFile())
        GTEST_SKIP() << "xmessage is not installed";
    juce::ChildProcess other;
    ASSERT_TRUE (other.start (juce::StringArray { "/usr/bin/xmessage", "-geometry", "+1100+0", "-title", "dorrik-other", "other" }));
    const auto otherId = xdotool ({ "search", "--sync", "--name", "dorrik-other" });
    ASSERT_TRUE (otherId.isNotEmpty());
    xdotool ({ "windowfocus", "--sync", otherId });
    // Nothing has the keys in the editor, and the framework may hear of the
    // change late (or, when its news of the focus coming in arrives after
    // the focus has left, keep thinking it is in front): only the server's
    // word counts.
    juce::Component::unfocusAllComponents();
    for (int i = 0; i < 10; ++i)
    {
        pumpMessages (100);
        EXPECT_EQ (xdotool ({ "getwindowfocus" }), otherId);
    }
    EXPECT_FALSE (panel->keyboard.hasKeyboardFocus (false));
    other.kill();

    // Back in front, the keys play at once.
    focusWindow();
    playsNote ("a", 48);
}

TEST_F (ComputerKeys, DISABLED_TextTypedIntoTheFileChooserStaysThere)
{
    // The chooser starts in the patch folder: keep it out of the real home.
    juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory());
    const auto realHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    click (panel->loadButton);
    ASSERT_TRUE (pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() > 0; }, 10000));
    juce::TextEditor* name = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        name = dialog != nullptr ? findShowing<juce::TextEditor> (*dialog) : nullptr;
        return name != nullptr;
    }, 10000));

    name->setText ({}, false);
    click (*name);
    xdotool ({ "type", "--delay", "50", "zsx" });
    EXPECT_TRUE (pumpUntil ([&] { return name->getText() == "zsx"; }, 10000)) << name->getText();
    pumpMessages (300);
    screenshot ("file-chooser");
    for (int note = 0; note < 128; ++note)
        EXPECT_FALSE (noteOn (note)) << note;
    EXPECT_EQ (transpose(), 0.0f);

    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);

    // Load and Save again while it is open: the open chooser stays, and so
    // does the text in it.
    panel->loadPatch();
    panel->savePatch();
    pumpMessages (150);
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), dialog);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);
    EXPECT_EQ (name->getText(), "zsx");

    auto* cancel = findShowing<juce::TextButton> (*dialog, "Cancel");
    ASSERT_NE (cancel, nullptr);
    click (*cancel);
    EXPECT_TRUE (pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 10000));
    setenv ("HOME", realHome.toRawUTF8(), 1);
    EXPECT_TRUE (pumpUntil ([&] { return windowHasServerFocus(); }, 10000));
    playsNote ("a", 48);
}

TEST_F (ComputerKeys, DISABLED_HoveringAKnobShowsItsTooltip)
{
    TooltipLook look;
    editor->tooltips.setLookAndFeel (&look);

    const auto centre = panel->cutoffKnob.slider.getScreenBounds().getCentre();
    xdotool ({ "mousemove", "--sync", juce::String (centre.x), juce::String (centre.y) });
    EXPECT_TRUE (pumpUntil ([&] { return editor->tooltips.isVisible(); }, 10000));
    pumpMessages (100);
    screenshot ("tooltip");
    (void) editor->tooltips.createComponentSnapshot (editor->tooltips.getLocalBounds());
    EXPECT_EQ (look.lastTip, "Cutoff");

    // The arrow keys step the dial under the pointer, and the keys still play.
    const float before = PanelTest::plainOf (*proc, "cutoff");
    xdotool ({ "key", "Up" });
    EXPECT_TRUE (pumpUntil ([&] { return PanelTest::plainOf (*proc, "cutoff") > before; }, 10000));
    playsNote ("a", 48);

    xdotool ({ "mousemove", "--sync", "5", "5" });
    pumpMessages (100);
    editor->tooltips.setLookAndFeel (nullptr);
}

} // namespace
