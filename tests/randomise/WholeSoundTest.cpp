/*
 * Checks how a whole sound is read from a processor with current and written back with apply, and
 * how the folder for patches is found or made. The sound tests set up a processor, attach a
 * HostLog that records what a host would be told, apply a record, then compare parameters,
 * materials, name and counters. The log sees only what happens after it is attached, so
 * preparation has to come first. The folder tests run in a temporary home and compare the returned
 * path, the reported outcome and the files on disk.
 */
#include "randomise/Randomise.h"
#include "processor/PluginProcessor.h"
#include "processor/Presets.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

using namespace Dorrik::Randomise;

// A snapshot holds 122 parameters and leaves out transpose and volume, which belong to the player
// and not to the sound.
TEST (WholeSoundTest, SnapshotOfAFreshProcessor)
{
    DorrikProcessor processor;
    const auto r = current (processor);
    EXPECT_EQ (r.params.size(), 122u);
    EXPECT_EQ (r.params.count ("transpose"), 0u);
    EXPECT_EQ (r.params.count ("volume"), 0u);
    EXPECT_EQ (r.params.count ("trim"), 1u);
    // A new processor starts on preset 0, so its materials and name are the expected values.
    EXPECT_EQ (r.matA, Dorrik::presets()[0].a.material);
    EXPECT_EQ (r.matB, Dorrik::presets()[0].b.material);
    EXPECT_EQ (r.matC, Dorrik::presets()[0].c.material);
    EXPECT_EQ (r.name, Dorrik::presetName (0));
    EXPECT_TRUE (r.accepted);
    EXPECT_EQ (r.attempt, 0);
    // Taking a snapshot measures nothing: the measurement reads as ok with both levels at -100 and
    // the other figures at 0.
    EXPECT_TRUE (r.measure.ok);
    EXPECT_EQ (r.measure.loudDb, -100.0f);
    EXPECT_EQ (r.measure.peakDb, -100.0f);
    EXPECT_EQ (r.measure.dc, 0.0f);
    EXPECT_EQ (r.measure.brightHz, 0.0f);
}

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// What a host hears from a processor: gestures and values, by parameter index.
struct HostLog : juce::AudioProcessorListener
{
    // Registers itself for its own lifetime. It has to be declared after the processor, so that it
    // is destroyed first and can still remove itself.
    explicit HostLog (DorrikProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    // The value arrives normalised to 0..1, not in the parameter's own units.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changed.push_back (index);
        lastValue[index] = value;
    }
    // Has to be overridden because the listener interface declares it pure virtual; these tests do
    // not use it.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        began.push_back (index);
        // A new map entry starts at 0, so this counts nesting: begin adds one, end takes one away,
        // and a closed gesture leaves 0.
        open[index]++;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        ended.push_back (index);
        open[index]--;
    }

    // Turns an index from the log into an ID. The cast result is dereferenced, so the index must
    // belong to a ranged parameter.
    juce::String id (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }

    DorrikProcessor& processor;
    std::vector<int> began, ended, changed;
    std::map<int, int> open;
    std::map<int, float> lastValue;
};

// The ID must exist: getParameter returns null for an unknown one, and the result is dereferenced.
juce::RangedAudioParameter& param (DorrikProcessor& p, const juce::String& id)
{
    return *p.apvts.getParameter (id);
}

// Converts the stored 0..1 value back into the parameter's own units, such as decibels for trim.
float plain (DorrikProcessor& p, const juce::String& id)
{
    auto& r = param (p, id);
    return r.convertFrom0to1 (r.getValue());
}

// The reverse of plain. It notifies listeners, so a call made after a HostLog is attached would
// show up in the log.
void setPlain (DorrikProcessor& p, const juce::String& id, float value)
{
    auto& r = param (p, id);
    r.setValueNotifyingHost (r.convertTo0to1 (value));
}

// Every parameter and material of a processor is a finite value in range.
void expectSane (DorrikProcessor& p)
{
    for (auto* q : p.getParameters())
    {
        const float v = q->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << q->getName (40) << " " << v;
    }
    // Materials are not host parameters, so they need a check of their own, with the range 0 to 5.
    for (int body = 0; body < 3; ++body)
    {
        const float m = p.getMaterial (body);
        EXPECT_TRUE (std::isfinite (m) && m >= 0.0f && m <= 5.0f) << body << " " << m;
    }
}
} // namespace

// Carries an edited sound from one processor to another and checks both what changes on the target
// and what must stay as it was.
TEST (WholeSoundTest, RoundTripBetweenTwoProcessors)
{
    DorrikProcessor source;
    // The program is selected before the single edits, so that the edits lie on top of it.
    source.setCurrentProgram (7);
    setPlain (source, "a_x", 1.234f);
    setPlain (source, "cutoff", 0.123f);
    setPlain (source, "filterType", 4.0f);
    setPlain (source, "a_octave", -2.0f);
    setPlain (source, "trim", -7.3f);
    setPlain (source, "delayOn", 1.0f);
    source.setMaterial (0, 4.5f);
    source.setMaterial (2, 0.25f);
    source.setPatchName ("Glass Rain");
    const auto sound = current (source);
    ASSERT_EQ (sound.params.size(), 122u);

    DorrikProcessor target;
    // The two player parameters get values of their own, so that a write to them by apply would be
    // noticed.
    setPlain (target, "volume", -12.0f);
    setPlain (target, "transpose", 2.0f);
    const int program = target.getCurrentProgram();
    const int changes = target.patchChanges.load();
    const int panics = target.panicRequests.load();
    // Attached after the target is prepared, so the two setPlain calls above are not in the log.
    HostLog host (target);

    apply (target, sound);

    // Every sound parameter reads back, through the host and getValue, as on the source.
    int compared = 0;
    for (auto* p : target.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        if (id == "transpose" || id == "volume")
            continue;
        const int index = p->getParameterIndex();
        SCOPED_TRACE (id);
        EXPECT_EQ (p->getValue(), param (source, id).getValue());
        // A parameter that already had the right value must be reported as well, since the log has
        // to hold an entry for each of them.
        ASSERT_EQ (host.lastValue.count (index), 1u);
        EXPECT_EQ (host.lastValue[index], p->getValue());
        ++compared;
    }
    // Guards the loop itself: if parameters were skipped or missing, the comparisons above would
    // pass without covering the whole sound.
    EXPECT_EQ (compared, 122);
    EXPECT_EQ (current (target).params, sound.params);

    // One closed gesture per parameter, nothing for the player's two.
    EXPECT_EQ (host.began.size(), 122u);
    // Equal lists mean that gestures close in the order in which they were opened.
    EXPECT_EQ (host.ended, host.began);
    for (const auto& [index, depth] : host.open)
        EXPECT_EQ (depth, 0) << host.id (index);
    // Together with the count of 122 above, this rules out one parameter being written twice while
    // another is left out.
    EXPECT_EQ (std::set<int> (host.began.begin(), host.began.end()).size(), 122u);
    EXPECT_EQ (plain (target, "volume"), -12.0f);
    EXPECT_EQ (plain (target, "transpose"), 2.0f);

    EXPECT_EQ (target.getMaterial (0), 4.5f);
    // Body 1 was not edited on the source, so this is the material that came with program 7.
    EXPECT_EQ (target.getMaterial (1), source.getMaterial (1));
    EXPECT_EQ (target.getMaterial (2), 0.25f);
    EXPECT_EQ (target.getPatchName(), "Glass Rain");
    // One apply counts as a single patch change however many parameters it writes. It asks for no
    // panic and does not move the program number.
    EXPECT_EQ (target.patchChanges.load(), changes + 1);
    EXPECT_EQ (target.panicRequests.load(), panics);
    EXPECT_EQ (target.getCurrentProgram(), program);

    // Applying a processor's own snapshot changes nothing but the counter.
    const auto again = current (target);
    // The parameters stay equal, yet the counter goes up again, so it counts calls to apply and
    // not actual differences.
    apply (target, again);
    EXPECT_EQ (current (target).params, again.params);
    EXPECT_EQ (target.patchChanges.load(), changes + 2);
}

// Fixes the order in which a host sees the writes: it is the key order of the parameter map.
TEST (WholeSoundTest, ApplyWritesInMapOrder)
{
    DorrikProcessor target;
    HostLog host (target);
    const auto sound = current (target);
    apply (target, sound);

    std::vector<juce::String> order;
    for (int index : host.began)
        order.push_back (host.id (index));
    std::vector<juce::String> keys;
    for (const auto& entry : sound.params)
        keys.push_back (entry.first);
    EXPECT_EQ (order, keys);

    // Returns the place of an ID in the log. An ID that is absent gives the size of the list,
    // which is greater than any real position.
    auto position = [&] (const char* id) { return std::find (order.begin(), order.end(), id) - order.begin(); };
    // Keys compare character by character by code: '_' (95) comes before 't' (116), so a_hardness
    // precedes attack. In the last pair 'A' (65) comes before '_', so cAngle precedes c_path; an
    // order that ignored case would swap them.
    EXPECT_LT (position ("a_hardness"), position ("attack"));
    EXPECT_LT (position ("attack"), position ("b_hardness"));
    EXPECT_LT (position ("a_weight"), position ("a_x"));
    EXPECT_LT (position ("cAngle"), position ("c_path"));
}

// An empty parameter map leaves the parameters alone and notifies nobody, but the fields outside
// the map are still written.
TEST (WholeSoundTest, EmptyRecordSetsOnlyMaterialsNameAndCounter)
{
    DorrikProcessor target;
    setPlain (target, "cutoff", 0.9f);
    const int changes = target.patchChanges.load();
    HostLog host (target);

    Result empty;
    empty.name = "Nothing";
    apply (target, empty);

    EXPECT_TRUE (host.began.empty());
    EXPECT_TRUE (host.changed.empty());
    EXPECT_FLOAT_EQ (plain (target, "cutoff"), 0.9f);
    // 3, 3 and 1 are the materials a Result has when nothing sets them.
    EXPECT_EQ (target.getMaterial (0), 3.0f);
    EXPECT_EQ (target.getMaterial (1), 3.0f);
    EXPECT_EQ (target.getMaterial (2), 1.0f);
    EXPECT_EQ (target.getPatchName(), "Nothing");
    EXPECT_EQ (target.patchChanges.load(), changes + 1);
}

// Feeds apply unknown IDs, values that are not finite and values out of range, and checks that one
// bad entry does not stop the others.
TEST (WholeSoundTest, BadRecords)
{
    struct Case
    {
        const char* what;
        std::map<juce::String, float> params;
        float matA, matB, matC;
        // Only parameters that should end up at a listed value. The loop further down checks the
        // rest of the snapshot against its state before the call.
        std::map<juce::String, float> expected;  // plain values read back
        float expectedA, expectedB, expectedC;
        // Number of gestures expected. An unknown ID or a value that is not a number opens none,
        // so two entries of which one is bad give 1; a value that is clamped still opens one.
        size_t gestures;
    };
    // The target starts with cutoff 0.5, trim -3, a_octave 1, filterType 2 and
    // materials 2, 2, 2.
    const Case cases[] {
        { "unknown ID ignored, the rest applied", { { "noSuchThing", 1.0f }, { "cutoff", 0.25f } }, 2, 2, 2,
          { { "cutoff", 0.25f } }, 2, 2, 2, 1 },
        { "transpose is applied when present", { { "transpose", -3.0f } }, 2, 2, 2, { { "transpose", -3.0f } }, 2, 2, 2, 1 },
        { "not a number leaves the parameter", { { "cutoff", notANumber }, { "trim", 4.0f } }, 2, 2, 2,
          { { "cutoff", 0.5f }, { "trim", 4.0f } }, 2, 2, 2, 1 },
        { "infinities end at the range ends", { { "cutoff", infinity }, { "trim", -infinity } }, 2, 2, 2,
          { { "cutoff", 1.0f }, { "trim", -18.0f } }, 2, 2, 2, 2 },
        { "out of range ends at the range ends", { { "cutoff", 7.0f }, { "trim", -1.0e9f }, { "a_octave", 9.0f }, { "filterType", 99.0f } }, 2, 2, 2,
          { { "cutoff", 1.0f }, { "trim", -18.0f }, { "a_octave", 2.0f }, { "filterType", 5.0f } }, 2, 2, 2, 4 },
        { "below the range", { { "cutoff", -0.5f }, { "a_octave", -9.0f }, { "filterType", -1.0f } }, 2, 2, 2,
          { { "cutoff", 0.0f }, { "a_octave", -2.0f }, { "filterType", 0.0f } }, 2, 2, 2, 3 },
        { "materials clamp to 0..5", {}, 7.5f, -2.0f, 2.5f, {}, 5, 0, 2.5f, 0 },
        { "materials not a number take their defaults", {}, notANumber, notANumber, notANumber, {}, 3, 3, 1, 0 },
        { "infinite materials clamp", {}, infinity, -infinity, infinity, {}, 5, 0, 5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so that nothing written by one record reaches the next.
        DorrikProcessor target;
        setPlain (target, "cutoff", 0.5f);
        setPlain (target, "trim", -3.0f);
        setPlain (target, "a_octave", 1.0f);
        setPlain (target, "filterType", 2.0f);
        for (int body = 0; body < 3; ++body)
            target.setMaterial (body, 2.0f);
        // Taken after the starting values are set, so that it holds 0.5, -3, 1 and 2 for the four
        // prepared parameters.
        const auto before = current (target);
        const int changes = target.patchChanges.load();
        HostLog host (target);

        Result record;
        record.params = c.params;
        record.matA = c.matA;
        record.matB = c.matB;
        record.matC = c.matC;
        record.name = "Bad";
        apply (target, record);

        expectSane (target);
        // The value has gone through the 0..1 form and back, so the comparison allows for float
        // rounding.
        for (const auto& [id, value] : c.expected)
            EXPECT_FLOAT_EQ (plain (target, id), value) << id;
        // Everything not named keeps its value.
        for (const auto& [id, value] : before.params)
            if (c.expected.count (id) == 0)
            {
                // Exact equality is possible here: both sides are read from the same stored value,
                // which apply must not have touched.
                EXPECT_EQ (plain (target, id), value) << id;
            }
        EXPECT_EQ (target.getMaterial (0), c.expectedA);
        EXPECT_EQ (target.getMaterial (1), c.expectedB);
        EXPECT_EQ (target.getMaterial (2), c.expectedC);
        EXPECT_EQ (target.getPatchName(), "Bad");
        EXPECT_EQ (host.began.size(), c.gestures);
        EXPECT_EQ (host.ended.size(), c.gestures);
        // The counter goes up by one even for a record with no usable parameter.
        EXPECT_EQ (target.patchChanges.load(), changes + 1);
    }
}

// ---------------------------------------------------------------- patch folder

namespace
{
// Points the user's home (and so the documents folder) at a fresh folder.
struct PatchFolderTest : ::testing::Test, TestSupport::TemporaryHome
{
};
} // namespace

// The first call makes the folder, and later calls must return the same one without disturbing its
// contents.
TEST_F (PatchFolderTest, CreatedOnceUnderDocuments)
{
    ASSERT_TRUE (documents().createDirectory().wasOk());

    // Starts as a failure, so a success afterwards shows that patchFolder really set the outcome.
    auto outcome = juce::Result::fail ("untouched");
    const auto folder = patchFolder (outcome);
    EXPECT_TRUE (outcome.wasOk());
    EXPECT_EQ (folder, patches());
    EXPECT_TRUE (folder.isDirectory());

    // A marker file: if the second call removed or recreated the folder, its content would be gone
    // at the end.
    ASSERT_TRUE (folder.getChildFile ("Kept.dorrik").replaceWithText ("x"));
    outcome = juce::Result::fail ("untouched");
    EXPECT_EQ (patchFolder (outcome), folder);
    EXPECT_TRUE (outcome.wasOk());
    // The form without an outcome must lead to the same folder.
    EXPECT_EQ (patchFolder(), folder);
    EXPECT_EQ (folder.getChildFile ("Kept.dorrik").loadFileAsString(), "x");
}

TEST_F (PatchFolderTest, AMissingDocumentsFolderIsMadeToo)
{
    struct Case
    {
        const char* what;
        // Receives the fixture as an argument, so that the lambdas in the table can reach the
        // temporary home without capturing anything.
        std::function<void (PatchFolderTest&)> prepare;
    };
    const Case cases[] {
        { "no documents folder", [] (PatchFolderTest&) {} },
        // the user's folder list names one that is gone: the framework falls back to ~/Documents
        { "a documents folder named but gone",
          [] (PatchFolderTest& t)
          {
              t.home.getChildFile (".config").createDirectory();
              t.home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Empties the home between cases. Hidden entries are skipped, so a .config written by one
        // case would still be there for a case placed after it.
        for (const auto& child : home.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            child.deleteRecursively();
        c.prepare (*this);

        auto outcome = juce::Result::fail ("untouched");
        // Both cases expect the same path, because a listed folder that does not exist is passed
        // over in favour of the usual one.
        EXPECT_EQ (patchFolder (outcome), patches());
        EXPECT_TRUE (outcome.wasOk()) << outcome.getErrorMessage();
        EXPECT_TRUE (patches().isDirectory());
    }
}

// Puts a plain file at each level of the path in turn, from the documents folder down to Patches,
// and expects the message to name the level that is blocked.
TEST_F (PatchFolderTest, FailuresSayWhyAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<void (PatchFolderTest&)> prepare;
        const char* reason;
    };
    const Case cases[] {
        { "a file where the documents folder should be",
          [] (PatchFolderTest& t) { t.documents().replaceWithText ("d"); }, "Documents is a file, not a folder" },
        { "a file where Melsor should be",
          [] (PatchFolderTest& t) { t.documents().createDirectory(); t.documents().getChildFile ("Melsor").replaceWithText ("m"); },
          "Melsor is a file, not a folder" },
        { "a file where Dorrik should be",
          [] (PatchFolderTest& t) { t.documents().getChildFile ("Melsor").createDirectory(); t.documents().getChildFile ("Melsor/Dorrik").replaceWithText ("d"); },
          "Dorrik is a file, not a folder" },
        { "a file where Patches should be",
          [] (PatchFolderTest& t) { t.documents().getChildFile ("Melsor/Dorrik").createDirectory(); t.patches().replaceWithText ("p"); },
          "Patches is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& child : home.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            child.deleteRecursively();
        c.prepare (*this);
        // Taken after the case is prepared, so that a difference later can only come from
        // patchFolder.
        const auto before = tree();

        // Starts as ok here, the opposite of the tests above, so that the failure must have been
        // set by the call.
        auto outcome = juce::Result::ok();
        const auto folder = patchFolder (outcome);
        EXPECT_TRUE (outcome.failed());
        EXPECT_EQ (outcome.getErrorMessage(), c.reason);
        // The intended path comes back even on failure, so a caller has to look at the outcome or
        // at the disk to know whether the folder exists.
        EXPECT_EQ (folder, patches());
        EXPECT_FALSE (folder.isDirectory());
        EXPECT_EQ (tree(), before);
        // The form without an outcome meets the same obstacle: it returns the same path and must
        // leave the disk alone too.
        EXPECT_EQ (patchFolder(), patches());
        EXPECT_EQ (tree(), before);
    }
}

TEST_F (PatchFolderTest, DocumentsWhereNothingCanBeMade)
{
    // The user's documents folder on a file system that takes no new folders,
    // whoever runs the test: the system's reason comes back.
    ASSERT_TRUE (home.getChildFile (".config").createDirectory().wasOk());
    // The framework reads the documents folder from this file. /proc/self exists, so it is
    // accepted as the folder, but procfs refuses new directories even to root.
    ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").replaceWithText ("XDG_DOCUMENTS_DIR=\"/proc/self\"\n"));

    auto outcome = juce::Result::ok();
    const auto folder = patchFolder (outcome);
    EXPECT_TRUE (outcome.failed());
    // The expected text is built with strerror from the error code, so it matches the system's own
    // wording instead of a fixed string.
    EXPECT_EQ (outcome.getErrorMessage(), juce::String (std::strerror (ENOENT)));
    EXPECT_EQ (folder, juce::File ("/proc/self/Melsor/Dorrik/Patches"));
    EXPECT_FALSE (folder.exists());
}
