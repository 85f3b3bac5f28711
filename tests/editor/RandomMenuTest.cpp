/*
 * Drives the editor panel's random menu, undo history and patch load and save without showing a
 * window or a message box. The fixture puts recorders in place of the panel's alerts and sound
 * makers, so a test picks a menu id or a file and then looks at the recorded calls and alerts, the
 * history and the processor. Heard snapshots taken before and after show whether a sound changed
 * or came back exactly. An alert's answer is given by calling its stored callback, in some tests
 * after the panel has been destroyed. The last test leaves the recorders out and runs the real
 * sound makers.
 */
#include "editor/Panel.h"
#include "editor/PatchFileTestSupport.h"
#include "support/HostileXml.h"
#include "support/TemporaryHome.h"

#include <cerrno>
#include <cstring>
#include <iostream>

using namespace Dorrik;
using namespace PatchTest;
using Dorrik::Randomise::Result;

namespace
{
    // A panel on a processor, with the message boxes and the sound makers
    // replaced by recorders.
    struct RandomMenuTest : ::testing::Test
    {
        // The processor is declared before the panel because members are destroyed in reverse
        // order, and the panel works on the processor until its own end.
        DorrikProcessor processor;
        std::unique_ptr<UI::Panel> panel = std::make_unique<UI::Panel> (processor);
        TempFolder temp;
        Alerts alerts;
        juce::Random random { 17 };

        // The -1 defaults mark arguments that a maker isn't given, so a test can tell "not passed"
        // from a real character 0 or a real amount.
        struct Call
        {
            juce::String kind;
            Result base;
            int character = -1, mask = -1;
            float amount = -1.0f;
        };
        std::vector<Call> calls;
        int made = 0;

        // A sound of its own for every call, with a name, materials and values
        // that differ from the last.
        Result madeSound()
        {
            // It starts from the current sound, so all that isn't set below is already a legal
            // value and stays as it was.
            Result r = Randomise::current (processor);
            ++made;
            r.name = "Made " + juce::String (made);
            // The results run 1.5, 2.5, 3.5, 4.5, 0.5 and round again, which stays within 0..5 and
            // never repeats from one call to the next.
            r.matA = (float) (made % 5) + 0.5f;
            r.params["attack"] = (float) (made % 10) / 10.0f;
            // The values run -1, 0, 1, 2, -2, whole numbers inside the octave's range, so applying
            // them needs no snapping and exact comparisons hold.
            r.params["a_octave"] = (float) (made % 5 - 2);
            r.accepted = false; // applied all the same
            return r;
        }

        // A test that builds a second panel must call this again, since the recorders and the last
        // folder belong to the panel and not to the fixture.
        void SetUp() override
        {
            panel->lastFolder = temp.folder;
            panel->showAlert = alerts.recorder();
            panel->generators.generate = [this] (DorrikProcessor&, const Result& base, Randomise::Character c, int mask, juce::Random&)
            {
                calls.push_back ({ "generate", base, (int) c, mask });
                return madeSound();
            };
            panel->generators.crossbreed = [this] (DorrikProcessor&, juce::Random&)
            {
                // Crossbreeding gets no base sound, so the entry holds an empty Result that tests
                // must not compare with the current sound.
                calls.push_back ({ "crossbreed", {}, -1, -1, -1.0f });
                return madeSound();
            };
            panel->generators.vary = [this] (DorrikProcessor&, const Result& base, float amount, juce::Random&)
            {
                calls.push_back ({ "vary", base, -1, -1, amount });
                return madeSound();
            };
        }

        struct Item
        {
            int id;
            juce::String text;
            bool enabled, ticked, header, separator, submenu;
        };

        // The iterator visits the top level only; a sub-menu shows up as one item with its flag
        // set. The fields are copied out, so the list may outlive the menu, which callers often
        // pass as a temporary.
        static std::vector<Item> items (const juce::PopupMenu& menu)
        {
            std::vector<Item> out;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& i = it.getItem();
                out.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader, i.isSeparator, i.subMenu != nullptr });
            }
            return out;
        }
    };

    // An alert's text wraps only at spaces: no run of it may be wider than
    // the alert can show, nor the whole so long that the alert grows past
    // the screen.
    void expectFitsAnAlert (const juce::String& message)
    {
        EXPECT_LE (message.length(), 160) << message;
        // A shortened path or file name is at most 60 characters, and one with the colon that
        // follows it makes 61, so the limit of 62 holds even for a path without spaces.
        for (const auto& run : juce::StringArray::fromTokens (message, " \n", ""))
            EXPECT_LE (run.length(), 62) << run;
    }

    // A path as an alert shows it: whole when short, else its first 29 and
    // last 30 characters around an ellipsis.
    void expectShownPath (const juce::String& shown, const juce::String& path)
    {
        if (path.length() <= 60)
        {
            EXPECT_EQ (shown, path);
            return;
        }
        // 29 characters, the ellipsis and 30 more make 60, the same as the longest path shown
        // whole. A path of 61 characters therefore loses two from its middle.
        EXPECT_EQ (shown, path.substring (0, 29) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + path.substring (path.length() - 30));
    }

    // The accepted flag is left out on purpose: makers here return it as false, and it isn't part
    // of the sound that a processor holds.
    void expectSameResult (const Result& a, const Result& b)
    {
        EXPECT_EQ (a.params, b.params);
        EXPECT_EQ (a.matA, b.matA);
        EXPECT_EQ (a.matB, b.matB);
        EXPECT_EQ (a.matC, b.matC);
        EXPECT_EQ (a.name, b.name);
    }
} // namespace

TEST_F (RandomMenuTest, MenuItemsAndTheUndoText)
{
    const auto menu = panel->buildRandomMenu();
    const auto top = items (menu);

    // Headers, separators and the items that open a sub-menu have id 0, the value a dismissed menu
    // also gives, so only real commands carry a number.
    const std::vector<std::pair<int, const char*>> expected {
        { 0, "New sound" }, { 1, "Any" }, { 2, "Pad" }, { 3, "Pluck" }, { 4, "Bell" }, { 5, "Bass" }, { 6, "Percussion" },
        { 7, "Drone" }, { 0, "" }, { 20, "Crossbreed two factory presets" }, { 0, "New part only" }, { 0, "Vary this sound" },
        { 0, "" }, { 51, "Undo" },
    };
    ASSERT_EQ (top.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (top[i].id, expected[i].first) << i;
        EXPECT_EQ (top[i].text, expected[i].second) << i;
        EXPECT_FALSE (top[i].ticked) << i;
    }
    EXPECT_TRUE (top[0].header);
    EXPECT_TRUE (top[8].separator && top[12].separator);
    EXPECT_TRUE (top[10].submenu && top[11].submenu);
    for (size_t i = 1; i < 12; ++i)
        EXPECT_TRUE (top[i].enabled || top[i].separator) << i;
    EXPECT_FALSE (top[13].enabled); // nothing to undo yet

    // the sub-menus, in order
    std::vector<std::pair<int, juce::String>> sub;
    // With true the iterator also goes into the sub-menus. The id range drops the top level's 1 to
    // 7, 20 and 51 and leaves the parts and the strengths of variation.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID >= 30 && it.getItem().itemID <= 42)
            sub.emplace_back (it.getItem().itemID, it.getItem().text);
    const std::vector<std::pair<int, juce::String>> subExpected {
        { 30, "Body A" }, { 31, "Body B" }, { 32, "Interaction" }, { 33, "Surface C" }, { 34, "Note strike" },
        { 35, "Tone" }, { 36, "Effects" }, { 37, "Envelopes and LFOs" }, { 40, "Subtle" }, { 41, "Medium" }, { 42, "Strong" },
    };
    EXPECT_EQ (sub, subExpected);

    processor.setPatchName ("Before Bell");
    panel->randomChosen (4);
    const auto after = items (panel->buildRandomMenu());
    // The name comes from the sound on top of the history. The current one is "Made 1" by now, so
    // showing that instead would fail here.
    EXPECT_EQ (after.back().text, "Undo (back to Before Bell)");
    EXPECT_TRUE (after.back().enabled);
}

TEST_F (RandomMenuTest, EachItemCallsItsMakerWithTheCurrentSound)
{
    struct Case
    {
        int id;
        const char* kind;
        int character, mask;
        float amount;
    };
    // Items 1 to 7 give characters 0 to 6 with mask 255, all eight parts. Items 30 to 37 each set
    // one bit, 1 shifted left by id - 30, so 33 gives 8, and use character 0 as "Any" does.
    const Case cases[] {
        { 1, "generate", 0, 255, -1 }, { 2, "generate", 1, 255, -1 }, { 3, "generate", 2, 255, -1 },
        { 4, "generate", 3, 255, -1 }, { 5, "generate", 4, 255, -1 }, { 6, "generate", 5, 255, -1 },
        { 7, "generate", 6, 255, -1 }, { 20, "crossbreed", -1, -1, -1 },
        { 30, "generate", 0, 1, -1 }, { 31, "generate", 0, 2, -1 }, { 32, "generate", 0, 4, -1 },
        { 33, "generate", 0, 8, -1 }, { 34, "generate", 0, 16, -1 }, { 35, "generate", 0, 32, -1 },
        { 36, "generate", 0, 64, -1 }, { 37, "generate", 0, 128, -1 },
        { 40, "vary", -1, -1, 0.3f }, { 41, "vary", -1, -1, 0.55f }, { 42, "vary", -1, -1, 0.9f },
    };

    for (const auto& c : cases)
    {
        // A new sound for each row means that a base left over from the row before can't match by
        // chance.
        scramble (processor, random);
        const auto before = Randomise::current (processor);
        calls.clear();
        panel->randomChosen (c.id);
        ASSERT_EQ (calls.size(), 1u) << c.id;
        EXPECT_EQ (calls[0].kind, c.kind) << c.id;
        EXPECT_EQ (calls[0].character, c.character) << c.id;
        EXPECT_EQ (calls[0].mask, c.mask) << c.id;
        EXPECT_EQ (calls[0].amount, c.amount) << c.id;
        if (calls[0].kind != "crossbreed")
            expectSameResult (calls[0].base, before);
    }

    // ids of no item do nothing
    const auto heard = Heard (processor);
    const auto historySize = panel->history.size();
    // These lie just outside the groups of valid ids, 8 after 7 and 19 and 21 around 20, for
    // example, where a loose range check would let one through.
    for (int id : { 0, 8, 19, 21, 29, 38, 43, 50, 52, -1 })
        panel->randomChosen (id);
    // The one call is left from the last row of the table, id 42. A second entry would mean that
    // one of these ids reached a maker.
    EXPECT_TRUE (calls.size() == 1u);
    EXPECT_EQ (panel->history.size(), historySize);
    expectSameSound (heard, Heard (processor));
}

TEST_F (RandomMenuTest, RandomiseSavesThenSilencesThenApplies)
{
    processor.setPatchName ("The Old One");
    const auto old = Randomise::current (processor);
    // Both counters are compared as differences, because setting up the processor and its name may
    // already have moved them.
    const int panics = processor.panicRequests.load(), changes = processor.patchChanges.load();

    Result made;
    // The checks run inside the maker, the one moment between saving the old sound and applying
    // the new, so they fix the order: save, make, silence, apply. If the old sound were saved
    // later, undo would return the wrong one.
    panel->randomise ([&]
    {
        // the history already holds the old sound; nothing is silenced or changed yet
        EXPECT_EQ (panel->history.size(), 1u);
        expectSameResult (panel->history.back(), old);
        EXPECT_EQ (processor.panicRequests.load(), panics);
        EXPECT_EQ (processor.patchChanges.load(), changes);
        // This is the fixture's first made sound: "Made 1" with matA 1.5, attack 0.1 and octave
        // -1. It is kept outside so that the checks below can compare with it.
        made = madeSound();
        return made;
    });

    EXPECT_EQ (processor.panicRequests.load(), panics + 1);
    EXPECT_EQ (processor.patchChanges.load(), changes + 1);
    expectSameResult (Randomise::current (processor), made); // applied though not accepted
    EXPECT_EQ (panel->presetBox.getText(), made.name);
    EXPECT_EQ ((float) panel->materialSlider.getValue(), made.matA); // body A shown again
}

TEST_F (RandomMenuTest, UndoAfterEveryKindOfChangeReturnsThePreviousSound)
{
    for (int id : { 1, 2, 3, 4, 5, 6, 7, 20, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42 })
    {
        scramble (processor, random);
        const Heard before (processor);
        panel->randomChosen (id);
        // If the item changed nothing, undoing it would look right without doing any work, so the
        // test must stop here.
        ASSERT_NE (processor.getPatchName(), before.name) << id;

        // Read after the change, so the differences below count what undo does by itself.
        const int panics = processor.panicRequests.load();
        const auto historySize = panel->history.size();
        panel->randomChosen (51);
        EXPECT_EQ (processor.panicRequests.load(), panics + 1) << id;
        EXPECT_EQ (panel->history.size(), historySize - 1) << id; // undo pushes nothing
        expectSameSound (before, Heard (processor));
        EXPECT_EQ (panel->presetBox.getText(), before.name) << id;
    }
}

TEST_F (RandomMenuTest, HistoryKeepsTheNewestThirty)
{
    std::vector<juce::String> names;
    for (int i = 0; i < 31; ++i)
    {
        // The name is noted before each change because that is the sound the history stores.
        // names[0] is the starting sound, and names[1] to names[30] are "Made 1" to "Made 30".
        names.push_back (processor.getPatchName());
        panel->randomChosen (1);
    }
    ASSERT_EQ (panel->history.size(), 30u);
    // The 31st entry pushes out the oldest, names[0], so the front is now names[1].
    EXPECT_EQ (panel->history.front().name, names[1]); // the first sound is gone
    EXPECT_EQ (panel->history.back().name, names[30]);

    // The current sound, "Made 31", was never put in the history, so the first undo gives
    // names[30] and the thirtieth names[1].
    for (int i = 30; i >= 1; --i)
    {
        panel->randomChosen (51);
        EXPECT_EQ (processor.getPatchName(), names[(size_t) i]);
    }
    EXPECT_TRUE (panel->history.empty());
    const Heard last (processor);
    // With an empty history, item 51 must leave the sound alone, even if it is chosen while the
    // menu would show it disabled.
    panel->randomChosen (51); // nothing left
    expectSameSound (last, Heard (processor));
    EXPECT_EQ (last.name, names[1]);
}

TEST_F (RandomMenuTest, LoadThenUndo)
{
    DorrikProcessor other;
    scramble (other, random);
    const auto file = temp.file ("Other.dorrik");
    ASSERT_TRUE (UI::writePatch (Randomise::current (other), file));

    scramble (processor, random);
    const Heard before (processor);
    const int panics = processor.panicRequests.load();
    // Cleared so that the check after the load shows that loading itself remembers the file's
    // folder.
    panel->lastFolder = juce::File();

    panel->loadPatchFrom (file);
    EXPECT_TRUE (alerts.empty());
    EXPECT_EQ (processor.panicRequests.load(), panics + 1);
    EXPECT_EQ (panel->lastFolder, temp.folder);
    EXPECT_EQ (panel->history.size(), 1u);
    expectSameSound (Heard (other), Heard (processor));
    EXPECT_EQ (panel->presetBox.getText(), other.getPatchName());

    panel->undo();
    expectSameSound (before, Heard (processor));
}

TEST_F (RandomMenuTest, ARefusedFileChangesNothingAndTheAlertSaysWhy)
{
    scramble (processor, random);
    // This puts an entry into the history, so a refused load that clears it is noticed as well as
    // one that adds to it.
    panel->randomChosen (40);
    const Heard before (processor);
    const auto historySize = panel->history.size();
    const int panics = processor.panicRequests.load();

    DorrikProcessor other;
    scramble (other, random);
    const auto whole = toString (UI::patchBytes (Randomise::current (other)));
    const auto limit = (size_t) UI::maxPatchBytes;
    const auto folder = temp.folder.getChildFile ("elsewhere");
    folder.createDirectory();
    // This makes 211 characters. The alert must show the first 29, an ellipsis and the last 30,
    // which begin inside a word: "ong Long Long Long name.dorrik".
    const auto longName = juce::String::repeatedString ("Long ", 40) + "name.dorrik";

    struct Case
    {
        juce::File file;
        juce::String message;
    };
    // What the content looks like is judged before its size: zeros.dorrik is over the limit but
    // has no patch root, so it isn't a patch, while huge.dorrik has one and is too large. Likewise
    // a root that is cut short counts as damaged, not as foreign.
    const Case cases[] {
        // not a patch at all
        { temp.write ("elsewhere/Letter.xml", "<Letter/>"), "Letter.xml isn't a Dorrik patch." },
        { temp.write ("elsewhere/notes.dorrik", "Remember the milk"), "notes.dorrik isn't a Dorrik patch." },
        { temp.write ("elsewhere/empty.dorrik", ""), "empty.dorrik isn't a Dorrik patch." },
        { temp.write ("elsewhere/zeros.dorrik", std::string (limit + 1, '\0')), "zeros.dorrik isn't a Dorrik patch." },
        // a patch, cut short or broken
        { temp.write ("elsewhere/cut.dorrik", whole.substr (0, whole.size() / 2)), "cut.dorrik is a damaged Dorrik patch." },
        { temp.write ("elsewhere/cut in the root.dorrik", "<DorrikPatch name=\"Ti"), "cut in the root.dorrik is a damaged Dorrik patch." },
        { temp.write ("elsewhere/unmatched.dorrik", "<?xml version=\"1.0\"?>\n<dorrikpatch><param id=\"a_x\" value=\"1\"></dorrikpatch>"),
          "unmatched.dorrik is a damaged Dorrik patch." },
        // a patch over the size limit
        { temp.write ("elsewhere/huge.dorrik", "<DorrikPatch name=\"" + std::string (limit, 'x') + "\"/>"),
          "huge.dorrik is too large for a Dorrik patch." },
        // the system could not read it
        { folder.getChildFile ("missing.dorrik"), "missing.dorrik can't be read: " + juce::String (std::strerror (ENOENT)) + "." },
        { folder, "elsewhere can't be read: " + juce::String (std::strerror (EISDIR)) + "." },
        // a long name is cut in the middle
        { temp.write ("elsewhere/" + longName, "<Letter/>"),
          juce::String (juce::CharPointer_UTF8 ("Long Long Long Long Long Long\xe2\x80\xa6ong Long Long Long name.dorrik isn't a Dorrik patch.")) },
        // a name on two lines shows on one
        { temp.write ("elsewhere/two\nlines.dorrik", "<Letter/>"), "two lines.dorrik isn't a Dorrik patch." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        // Reset for each file, so the check below shows that even a refused load remembers the
        // folder. For the folder row that is the folder's parent.
        panel->lastFolder = juce::File();
        alerts.clear();
        panel->loadPatchFrom (c.file);
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Dorrik");
        EXPECT_EQ (alerts[0].message, c.message);
        EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        expectFitsAnAlert (alerts[0].message);
        EXPECT_EQ (panel->lastFolder, c.file.getParentDirectory());
    }
    // Compared once after all the rows: the snapshot was taken before the first, so a change made
    // by any of them would still show.
    expectSameSound (before, Heard (processor));
    EXPECT_EQ (panel->history.size(), historySize);
    EXPECT_EQ (processor.panicRequests.load(), panics);
}

// A file built to crash the reader is refused with an alert like any other
// that is no patch: the sound, its name and the undo history stay.
TEST_F (RandomMenuTest, AHostileFileChangesNothing)
{
    scramble (processor, random);
    panel->randomChosen (40);
    const Heard before (processor);
    const auto historySize = panel->history.size();
    const int panics = processor.panicRequests.load();

    for (const auto& shape : HostileXml::shapes ("DorrikPatch"))
    {
        // Some shapes are valid and do load; they would change the sound and raise no alert, so
        // they have no place in a test of refusals.
        if (shape.loads)
            continue;
        alerts.clear();
        panel->loadPatchFrom (temp.write ("Hostile.dorrik", shape.text));
        EXPECT_EQ (alerts.size(), 1u) << shape.what;
    }
    expectSameSound (before, Heard (processor));
    EXPECT_EQ (panel->history.size(), historySize);
    EXPECT_EQ (processor.panicRequests.load(), panics);
}

// A pipe, a device or a folder named like a patch: the load says at once that
// it can't be read and waits for no writer.
TEST_F (RandomMenuTest, APipeOrADeviceIsRefusedAtOnce)
{
    scramble (processor, random);
    const Heard before (processor);
    const int panics = processor.panicRequests.load();

    const LonelyPipe pipe (temp.file ("x.dorrik"));
    ASSERT_TRUE (pipe.made) << std::strerror (errno);
    const auto device = temp.file ("zero.dorrik");
    // The link has a patch's name but leads to a device whose data never ends, so the loader has
    // to judge what the link points to and can't simply read to the end.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    const auto folder = temp.file ("folder.dorrik");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const Case cases[] {
        { pipe.file, "x.dorrik can't be read: Is a pipe." },
        { device, "zero.dorrik can't be read: Is a device." },
        { folder, "folder.dorrik can't be read: " + juce::String (std::strerror (EISDIR)) + "." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        alerts.clear();
        // heldUp gives true only if its helper found the pipe open for reading and had to release
        // the load. For the device and folder rows nobody opens the pipe, so there it only runs
        // the load.
        EXPECT_FALSE (pipe.heldUp ([&] { panel->loadPatchFrom (c.file); }));
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].message, c.message);
    }
    expectSameSound (before, Heard (processor));
    EXPECT_TRUE (panel->history.empty());
    EXPECT_EQ (processor.panicRequests.load(), panics);
}

// A patch at the size bound whose name grows when written (">" is saved as
// "&gt;"): it loads, and Save, which names the sound after its file, writes
// a file that loads back as the same sound.
TEST_F (RandomMenuTest, APatchAtTheSizeBoundSavesAndLoadsBack)
{
    DorrikProcessor other;
    scramble (other, random);
    auto sound = Randomise::current (other);
    sound.name = "N";
    auto text = toString (UI::patchBytes (sound));
    // The offset 7 skips the space, name= and the opening quote and lands on the N. Taking out
    // that one byte and putting in max + 1 - size arrows makes exactly max bytes: (size - 1) +
    // (max + 1 - size).
    text.replace (text.find (" name=\"N\"") + 7, 1, std::string ((size_t) UI::maxPatchBytes + 1 - text.size(), '>'));
    ASSERT_EQ (text.size(), (size_t) UI::maxPatchBytes);

    panel->loadPatchFrom (temp.write ("Arrows.dorrik", text));
    ASSERT_TRUE (alerts.empty());
    // Each arrow takes four bytes when written, so this name alone would carry a saved file past
    // the bound. It fits because the save puts the file's short name in its place.
    ASSERT_GT (processor.getPatchName().length(), 1000000);

    const auto file = temp.file ("Saved.dorrik");
    panel->savePatchAs (file);
    ASSERT_TRUE (alerts.empty());
    const Heard saved (processor);
    EXPECT_EQ (saved.name, "Saved");

    // Without another sound in between, the load could do nothing and the comparison would still
    // pass.
    scramble (processor, random);
    panel->loadPatchFrom (file);
    EXPECT_TRUE (alerts.empty());
    expectSameSound (saved, Heard (processor));
}

// Line breaks, tabs and the other control characters in a name from a
// foreign file or from the host show as spaces in the preset box, the Undo
// item and the proposed file name, and are saved so: the name stays on one
// line.
TEST_F (RandomMenuTest, ControlCharactersInANameShowAndSaveAsSpaces)
{
    // Takes the current name through each place that shows or stores it, then tidies up: the
    // random change is undone, and the file is deleted so that a later save doesn't find it and
    // ask about replacing it.
    const auto expectOneLine = [&] (const juce::String& shown)
    {
        EXPECT_EQ (panel->presetBox.getText(), shown);

        panel->randomChosen (4);
        EXPECT_EQ (items (panel->buildRandomMenu()).back().text, "Undo (back to " + shown + ")");
        panel->undo();

        const auto proposed = panel->proposedPatchFile();
        EXPECT_EQ (proposed, temp.file (shown + ".dorrik"));
        panel->savePatchAs (proposed);
        EXPECT_TRUE (alerts.empty());
        EXPECT_EQ (panel->presetBox.getText(), shown);
        juce::MemoryBlock saved;
        ASSERT_TRUE (proposed.loadFileAsData (saved));
        // The trailing space in the pattern stands before the matA attribute. It is there because
        // these names are too short to wrap the line.
        EXPECT_NE (toString (saved).find (" name=\"" + shown.toStdString() + "\" "), std::string::npos) << toString (saved).substr (0, 120);
        EXPECT_TRUE (proposed.deleteFile());
    };

    struct Case
    {
        const char* what;
        std::string name; // as the file holds it
        juce::String shown;
    };
    // Each control character becomes one space and runs aren't merged, so a carriage return with a
    // line feed gives two, whether escaped or raw. A space at the end also stays, as in the last
    // row.
    const Case cases[] {
        { "line feed", "Two&#10;lines", "Two lines" },
        { "carriage return and line feed", "CR&#13;&#10;LF", "CR  LF" },
        { "tab", "Tab&#9;stop", "Tab stop" },
        { "raw line break and tab", "Raw\r\nbreak\tand tab", "Raw  break and tab" },
        { "other C0 characters and DEL", "a&#1;b&#x1b;c&#31;d&#127;e", "a b c d e" },
        { "C1 characters", "next&#133;line&#x9f;", "next line " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel->loadPatchFrom (temp.write ("Foreign.dorrik", "<DorrikPatch name=\"" + c.name + "\"/>"));
        ASSERT_TRUE (alerts.empty());
        expectOneLine (c.shown);
    }

    // a patch without a name is named by its file
    {
        SCOPED_TRACE ("file name");
        panel->loadPatchFrom (temp.write ("Stem\twith\nbreaks.dorrik", "<DorrikPatch/>"));
        ASSERT_TRUE (alerts.empty());
        expectOneLine ("Stem with breaks");
    }

    // a name the host restores
    {
        SCOPED_TRACE ("host state");
        auto state = processor.apvts.copyState();
        // The property is set on a copy of the state, so the name reaches the processor by way of
        // setStateInformation and not through setPatchName or the file reader.
        state.setProperty ("patchName", "From\nthe\thost\x7f", nullptr);
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), data);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        // The state went to the processor without passing through the panel, so the test has the
        // box refreshed before reading it.
        panel->refreshPresetBox();
        expectOneLine ("From the host ");
    }
}

TEST_F (RandomMenuTest, SaveAddsTheExtensionAndNamesThePatch)
{
    const int historySize = (int) panel->history.size();
    panel->lastFolder = juce::File();
    // The chosen name has no extension. The sound is to be written to x.dorrik and nothing to x
    // itself, as the next checks show.
    panel->savePatchAs (temp.file ("x"));

    EXPECT_TRUE (alerts.empty());
    EXPECT_FALSE (temp.file ("x").exists());
    EXPECT_EQ (processor.getPatchName(), "x");
    EXPECT_EQ (panel->presetBox.getText(), "x");
    EXPECT_EQ (panel->lastFolder, temp.folder);
    EXPECT_EQ ((int) panel->history.size(), historySize); // saving pushes nothing

    const auto r = UI::readPatch (processor, temp.file ("x.dorrik"));
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name, "x");

    // the dialog's start: the last folder while it exists
    processor.setPatchName ("Tidal Bloom");
    EXPECT_EQ (panel->proposedPatchFile(), temp.file ("Tidal Bloom.dorrik"));
    {
        // a host state whose program is no factory preset: no name at all
        auto state = processor.apvts.copyState();
        state.setProperty ("program", 99, nullptr);
        state.setProperty ("patchName", "", nullptr);
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), data);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        ASSERT_EQ (processor.getPatchName(), "");
        EXPECT_EQ (panel->proposedPatchFile(), temp.file ("Untitled.dorrik"));
    }
    processor.setPatchName ("a/b:c?");
    // The expected name is built with the same framework function, so the test doesn't depend on
    // which characters that function drops.
    EXPECT_EQ (panel->proposedPatchFile(), temp.file (juce::File::createLegalFileName ("a/b:c?") + ".dorrik"));
    const TestSupport::TemporaryHome home;
    // This folder doesn't exist, so the start must fall back to the patch folder, here the one
    // under the temporary home and not the user's own.
    panel->lastFolder = temp.file ("gone");
    EXPECT_EQ (panel->patchStartFolder(), home.patches());
}

TEST_F (RandomMenuTest, AFailedSaveKeepsTheNameAndTheAlertSaysWhy)
{
    struct Case
    {
        const char* what;
        juce::File chosen;
        int error;
        bool fullDisk = false;
    };
    // The 300 letters become 307 with the extension, past the 255 bytes that common file systems
    // allow for a name. This is a vector because the read-only row can be added only where a
    // folder that refuses new files was found.
    std::vector<Case> cases {
        { "a folder that is not there", temp.file ("no such folder").getChildFile ("Lost"), ENOENT },
        { "a file where a folder should be", temp.write ("plain", "not a folder").getChildFile ("Lost"), ENOTDIR },
        { "a name longer than the file system allows", temp.file (juce::String::repeatedString ("x", 300)), ENAMETOOLONG },
        // the size limit cuts the write short, as a full disk does
        { "a disk that fills up part way", temp.file ("Full"), EFBIG, true },
    };
    const ReadOnlyFolder readOnly (temp.file ("locked"));
    if (readOnly.error != 0)
        cases.push_back ({ "a read-only folder", readOnly.folder.getChildFile ("Lost"), readOnly.error });
    else
        std::cout << "No folder here refuses new files; the read-only case is left out.\n";

    processor.setPatchName ("Before");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();
        // The listing is taken before each save, so the comparison after it catches a half-written
        // or temporary file from this row.
        const auto names = temp.names();
        // A snapshot has 122 parameter lines of more than 30 bytes each, well over the 1000 bytes
        // allowed, so the write is sure to be cut short after it has begun.
        if (c.fullDisk)
            withFileSizeLimit (1000, [&] { panel->savePatchAs (c.chosen); });
        else
            panel->savePatchAs (c.chosen);

        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].title, "Dorrik");
        EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
        // The reason is expected in the system's own words for the error number, so the test needs
        // no fixed text that varies between platforms.
        const auto reason = juce::String (std::strerror (c.error));
        const auto& message = alerts[0].message;
        EXPECT_TRUE (message.startsWith ("Couldn't save ")) << message;
        EXPECT_TRUE (message.endsWith (": " + reason)) << message;
        // What remains between the opening words and the reason is the path. It may be shown whole
        // or shortened, depending on how long the temporary folder's own path is.
        expectShownPath (message.fromFirstOccurrenceOf ("Couldn't save ", false, false).upToLastOccurrenceOf (": " + reason, false, false),
                         c.chosen.getFullPathName() + ".dorrik");
        expectFitsAnAlert (message);

        EXPECT_EQ (processor.getPatchName(), "Before");
        EXPECT_EQ (panel->presetBox.getText(), "Before");
        EXPECT_FALSE (c.chosen.getSiblingFile (c.chosen.getFileName() + ".dorrik").exists());
        EXPECT_EQ (temp.names(), names); // no temporary file left behind
        // temp.names() doesn't look inside sub-folders, so the locked folder has to be checked
        // separately.
        EXPECT_TRUE (readOnly.own.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
    }
}

TEST_F (RandomMenuTest, ATypedNameKeepsEveryPrintableCharacter)
{
    struct Case
    {
        const char* chosen;
        const char* file;
        const char* name;
    };
    // One final .dorrik, in any case, is taken off to get the name; when there is none it is added
    // to the file. Other dots are part of the name, so "x.txt" stays whole, and
    // "Twice.dorrik.dorrik" loses only its last ending.
    const Case cases[] {
        { "My Patch v1.2", "My Patch v1.2.dorrik", "My Patch v1.2" },
        { "My Patch v1.3", "My Patch v1.3.dorrik", "My Patch v1.3" }, // no question about v1.2
        { "x.txt", "x.txt.dorrik", "x.txt" },
        { "v2.", "v2..dorrik", "v2." },
        { "Bright.dorrik", "Bright.dorrik", "Bright" },
        { "Loud.DORRIK", "Loud.DORRIK", "Loud" },
        { "Twice.dorrik.dorrik", "Twice.dorrik.dorrik", "Twice.dorrik" },
        // control characters (pasted) become spaces
        { "Tab\there", "Tab here.dorrik", "Tab here" },
        { "Two\nlines.dorrik", "Two lines.dorrik", "Two lines" },
    };
    juce::StringArray written;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        // If the text after the last dot were replaced, v1.2 and v1.3 would both become "My Patch
        // v1.dorrik", and the second save would raise a question.
        panel->savePatchAs (temp.file (c.chosen));
        EXPECT_TRUE (alerts.empty());
        EXPECT_EQ (processor.getPatchName(), c.name);
        EXPECT_EQ (panel->presetBox.getText(), c.name);
        const auto r = UI::readPatch (processor, temp.file (c.file));
        ASSERT_TRUE (r.has_value());
        EXPECT_EQ (r->name, c.name);
        written.add (c.file);
    }
    // names() sorts in the same way, so the two lists can be compared directly. They match only if
    // each save left its one file and nothing else, such as a file under the name as typed.
    written.sort (false);
    EXPECT_EQ (temp.names(), written);
}

TEST_F (RandomMenuTest, TheDialogsMakeThePatchFolderOrSayWhyNot)
{
    TestSupport::TemporaryHome home;
    // With no last folder the panel has to turn to the patch folder, which is the case under test.
    panel->lastFolder = juce::File();
    std::vector<juce::File> opened;
    const auto open = [&] (const juce::File& start) { opened.push_back (start); };

    // no documents folder: it is made, and the patch folder in it
    panel->inStartFolder (open);
    EXPECT_TRUE (alerts.empty());
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], home.patches());
    EXPECT_TRUE (home.patches().isDirectory());

    // a file where the documents folder should be: the alert says why, then
    // the dialog opens in the nearest folder there is
    home.documents().deleteRecursively();
    ASSERT_TRUE (home.documents().replaceWithText ("not a folder"));
    opened.clear();
    panel->inStartFolder (open);
    ASSERT_EQ (alerts.size(), 1u);
    // The dialog must wait until the alert is answered; opening it now would put the two on screen
    // together.
    EXPECT_TRUE (opened.empty());
    const auto& message = alerts[0].message;
    const juce::String reason = "Documents is a file, not a folder";
    EXPECT_TRUE (message.startsWith ("Couldn't create the patch folder ")) << message;
    EXPECT_TRUE (message.endsWith (": " + reason)) << message;
    expectShownPath (message.fromFirstOccurrenceOf ("patch folder ", false, false).upToLastOccurrenceOf (": " + reason, false, false),
                     home.patches().getFullPathName());
    expectFitsAnAlert (message);
    alerts[0].done (0);
    ASSERT_EQ (opened.size(), 1u);
    // With a file in the way of the documents folder, the home folder is the nearest one that
    // exists, so the dialog starts there.
    EXPECT_EQ (opened[0], home.home);
    EXPECT_EQ (home.documents().loadFileAsString(), "not a folder");

    // the panel closed while the alert was open
    alerts.clear();
    opened.clear();
    panel->inStartFolder (open);
    ASSERT_EQ (alerts.size(), 1u);
    // The callback is held by the fixture's list and so outlives the panel. It has to notice that
    // the panel is gone and open nothing.
    panel.reset();
    alerts[0].done (0);
    EXPECT_TRUE (opened.empty());
}

TEST_F (RandomMenuTest, LongNamesAreCutInTheMenuAndTheAlerts)
{
    struct Case
    {
        juce::String name, undo;
    };
    const juce::String forty = "Forty characters of patch name, no more.";
    ASSERT_EQ (forty.length(), 40);
    // Forty characters fit whole. With one more, the first 39 and an ellipsis are shown, again 40
    // in all, so the closing dot and the "!" both go.
    const Case cases[] {
        { forty, "Undo (back to " + forty + ")" },
        { forty + "!", juce::String (juce::CharPointer_UTF8 ("Undo (back to Forty characters of patch name, no more\xe2\x80\xa6)")) },
        { juce::String::repeatedString ("Very long name ", 20),
          juce::String (juce::CharPointer_UTF8 ("Undo (back to Very long name Very long name Very long\xe2\x80\xa6)")) },
    };
    for (const auto& c : cases)
    {
        processor.setPatchName (c.name);
        panel->randomChosen (4);
        EXPECT_EQ (items (panel->buildRandomMenu()).back().text, c.undo);
    }

    // the question before a file is replaced
    const auto stem = juce::String::repeatedString ("Very long name ", 13); // 202 bytes with the extension
    temp.write (stem + ".dorrik", "<DorrikPatch/>");
    panel->savePatchAs (temp.file (stem));
    ASSERT_EQ (alerts.size(), 1u);
    // The file name is 202 characters long and shows as its first 29, an ellipsis and its last 30,
    // the same cut that paths get in the other alerts.
    EXPECT_EQ (alerts[0].message,
               juce::String (juce::CharPointer_UTF8 ("Very long name Very long name\xe2\x80\xa6ng name Very long name .dorrik already exists. "
                                                     "Do you want to replace it?")));
    expectFitsAnAlert (alerts[0].message);
}

TEST_F (RandomMenuTest, NoPatchIsReplacedWithoutAWarning)
{
    const std::string old = "<DorrikPatch name=\"bright\"/>";
    const auto target = temp.write ("bright.dorrik", old);
    // Reads the file afresh on every call, so each check sees what is on disk at that moment.
    const auto contents = [&] { juce::MemoryBlock b; target.loadFileAsData (b); return toString (b); };
    processor.setPatchName ("Before");

    // the dialog asked about "bright", not about "bright.dorrik"
    panel->savePatchAs (temp.file ("bright"));
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].title, "Dorrik");
    EXPECT_EQ (alerts[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (alerts[0].message, "bright.dorrik already exists. Do you want to replace it?");
    EXPECT_EQ (alerts[0].buttons, juce::StringArray ("Replace", "Cancel"));
    EXPECT_EQ (contents(), old); // nothing written while it asks

    alerts[0].done (0); // Cancel
    EXPECT_EQ (contents(), old);
    EXPECT_EQ (processor.getPatchName(), "Before");

    alerts.clear();
    panel->savePatchAs (temp.file ("bright"));
    ASSERT_EQ (alerts.size(), 1u);

    // The answer is the button's number: 1 is the first, Replace, and 0 the last, Cancel. Only now
    // may the file be written and the sound renamed.
    alerts[0].done (1); // Replace
    EXPECT_NE (contents(), old);
    EXPECT_EQ (processor.getPatchName(), "bright");

    // the panel closed while the question was open
    alerts.clear();
    processor.setPatchName ("Later");
    panel->savePatchAs (temp.file ("bright"));
    ASSERT_EQ (alerts.size(), 1u);
    panel.reset();
    // A late "Replace" has no panel to act for, so it must do nothing; the processor is still
    // there and shows that the name wasn't changed.
    alerts[0].done (1);
    EXPECT_EQ (processor.getPatchName(), "Later");

    // a chosen ".dorrik" file was already asked about by the dialog
    panel = std::make_unique<UI::Panel> (processor);
    // The new panel has none of the recorders yet, and without them an alert would go to a real
    // message box.
    SetUp();
    alerts.clear();
    panel->savePatchAs (target);
    EXPECT_TRUE (alerts.empty());
    EXPECT_EQ (processor.getPatchName(), "bright");
}

TEST_F (RandomMenuTest, TheMenuAnswersLaterAndMayFindThePanelGone)
{
    const Heard before (processor);

    // The menu gives its result only after it closes, so the panel hands out a callback. The test
    // holds it and answers in the menu's place, with 0 for no choice.
    auto answer = panel->randomMenuAnswer();
    answer (0); // dismissed
    EXPECT_TRUE (calls.empty());
    EXPECT_TRUE (panel->history.empty());
    expectSameSound (before, Heard (processor));

    answer (36);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].mask, 64);

    const Heard changed (processor);
    // This must be fetched while the panel is still there; the calls after the reset then stand
    // for a menu that outlived its editor.
    auto late = panel->randomMenuAnswer();
    panel.reset(); // the editor closed while the menu was open
    late (1);
    // Undo is tried as well as a new sound: the history went with the panel, so a callback that
    // reached for it would touch destroyed memory.
    late (51);
    EXPECT_EQ (calls.size(), 1u);
    expectSameSound (changed, Heard (processor));
}

// The randomiser's own sounds, auditioned in the lab: undo after each kind
// returns exactly the sound before it.
TEST (RandomMenuRealSounds, UndoReturnsThePreviousSound)
{
    DorrikProcessor processor;
    // No recorders are set here, so the panel uses the generators it was built with. It is
    // declared after the processor and is therefore destroyed first.
    UI::Panel panel (processor);
    // The panel draws its sounds from its own random source. Seeding that as well as the one for
    // scramble makes the whole test repeatable.
    panel.random.setSeed (99);
    juce::Random random (23);

    for (int id : { 1, 4, 20, 31, 36, 41 })
    {
        scramble (processor, random);
        const Heard before (processor);
        panel.randomChosen (id);
        // Values are compared here and not names, since a maker that only renamed the sound would
        // leave undo with nothing to prove.
        EXPECT_NE (Heard (processor).values, before.values) << id;

        panel.randomChosen (51);
        expectSameSound (before, Heard (processor));
    }
}
