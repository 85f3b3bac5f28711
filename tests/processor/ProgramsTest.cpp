/*
 * Tests how programs, body materials and the patch name change the processor's parameters and
 * saved state, and what a host hears of it. Most tests snapshot the parameter values, make a
 * change and compare, so both wanted and stray writes show up. HostLog listens as a host would,
 * and the announcement tests pump the message queue because the news of a program change is
 * delivered after the call that caused it.
 */
#include "processor/PluginProcessor.h"
#include "../support/MessagePump.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
    // Reads the value in the parameter's own units, whereas allValues below collects the 0..1
    // form.
    float plain (DorrikProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }

    void setPlain (DorrikProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.apvts.getParameter (id);
        // The value travels through 0..1 and back, so one such as -12 for the volume may return
        // with a tiny rounding error.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Values keep the order of getParameters, so an index into this list also finds the parameter
    // it came from.
    std::vector<float> allValues (DorrikProcessor& p)
    {
        std::vector<float> values;
        for (auto* param : p.getParameters())
            values.push_back (param->getValue());
        return values;
    }

    // Counts what a host would see of program and material changes.
    struct HostLog : juce::AudioProcessorListener
    {
        int changes = 0, gestures = 0, programsAnnounced = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Hosts get this callback for other changes too, such as latency, so only those
            // flagged as a program change count.
            programsAnnounced += details.programChanged ? 1 : 0;
        }
        // Begin and end share one counter: a complete gesture adds two, and zero means neither was
        // sent.
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
    };

    // The order matches the columns of the expected values in the materials test; a body prefix
    // completes the id, as in "a_tension".
    const char* const materialSuffixes[7] { "tension", "weight", "sustain", "spring", "nonlinear", "hidamp", "hardness" };
} // namespace

TEST (Programs, NamesByIndex)
{
    DorrikProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 20);

    struct Case { int index; const char* name; };
    const Case cases[] {
        { 0, "Wrecking Ball" }, { 9, "Wire & Membrane" }, { 15, "Pulse Engine" }, { 19, "Comb Harp" },
        { 20, "" }, { -1, "" }, { 1000, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (p.getProgramName (c.index), juce::String (c.name)) << c.index;

    // Program names are fixed: renaming is accepted without effect.
    p.changeProgramName (3, "Mine");
    EXPECT_EQ (p.getProgramName (3), juce::String ("Stretched Water"));
}

TEST (Programs, IndexOutsideTheListChangesNothing)
{
    DorrikProcessor p;
    p.setCurrentProgram (4);
    // The cutoff and the name are moved away from program 4 first, so that a silent reload of that
    // program would be noticed as well.
    setPlain (p, "cutoff", 0.1f);
    p.setPatchName ("Kept");
    const auto before = allValues (p);
    const int changes = p.patchChanges.load();

    for (int index : { -1, 20, std::numeric_limits<int>::min() })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 4);
        EXPECT_EQ (p.patchChanges.load(), changes);
        EXPECT_EQ (allValues (p), before);
        EXPECT_EQ (p.getPatchName(), juce::String ("Kept"));
        EXPECT_EQ ((int) p.getStateProperty ("program"), 4);
    }
}

TEST (Programs, LoadingIsRepeatableAndSparesTransposeAndVolume)
{
    DorrikProcessor p;
    p.setCurrentProgram (16);
    const auto first = allValues (p);

    setPlain (p, "transpose", 2.0f);
    setPlain (p, "volume", -12.0f);
    setPlain (p, "a_path", 3.0f);
    setPlain (p, "c_path", 1.0f);
    setPlain (p, "lfo2Fade", 0.9f);
    p.setMaterial (1, 0.0f);
    p.setCurrentProgram (16);

    EXPECT_EQ (plain (p, "transpose"), 2.0f);
    EXPECT_NEAR (plain (p, "volume"), -12.0f, 1e-4f);
    EXPECT_EQ (plain (p, "a_path"), 0.0f);
    EXPECT_EQ (plain (p, "c_path"), 0.0f);

    auto again = allValues (p);
    // Copies the first load's value over one entry, so that the comparison of whole lists ignores
    // that parameter. Transpose and volume need this because the second load rightly left them as
    // edited.
    const auto skip = [&] (const char* id)
    {
        const auto& params = p.getParameters();
        for (int i = 0; i < params.size(); ++i)
            if (dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID() == id)
                again[(size_t) i] = first[(size_t) i];
    };
    skip ("transpose");
    skip ("volume");
    EXPECT_EQ (again, first);
    EXPECT_EQ (p.getMaterial (1), 0.0f);  // Glass, as preset 16's body B
}

// A host may have left every switch between its two values; after a program
// each one reads exactly what the program gives it, as after a fresh load.
TEST (Programs, SwitchesLeftBetweenValuesReadTheProgramsValues)
{
    for (const int program : { 0, 3, 12, 19 })
    {
        DorrikProcessor fresh;
        fresh.setCurrentProgram (program);

        DorrikProcessor p;
        // Each value stays on its side of the midpoint: 0 becomes 0.359, which still reads as off,
        // and 1 becomes 0.751, still on. A load that compared just the on or off reading would
        // find nothing to do and leave the odd value in place.
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (param->getValue() < 0.5f ? 0.359f : 0.751f);
        p.setCurrentProgram (program);

        const auto& params = p.getParameters();
        const auto& expected = fresh.getParameters();
        for (int i = 0; i < params.size(); ++i)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
            // Programs do not write these two, so here they still hold the values pushed in above.
            if (id == "transpose" || id == "volume")
                continue;
            EXPECT_EQ (params[i]->getValue(), expected[i]->getValue()) << "program " << program << ": " << id;
        }
        for (const char* id : { "reverbOn", "delaySync", "delayPing", "cRetrig", "lfo1Sync", "chorusOn" })
        {
            // The comparison with a fresh processor would pass if both held the same in-between
            // value, so the switches are also checked for exactly 0 or 1.
            const auto v = p.apvts.getParameter (id)->getValue();
            EXPECT_TRUE (v == 0.0f || v == 1.0f) << "program " << program << ": " << id << " reads " << v;
        }
    }
}

TEST (Programs, WritesAreHostNotifiedWithoutGestures)
{
    DorrikProcessor p;
    HostLog log;
    p.addListener (&log);
    p.setCurrentProgram (2);
    // 124 parameters less transpose and volume makes 122.
    EXPECT_GE (log.changes, 122);
    p.setMaterial (0, 5.0f);
    EXPECT_EQ (log.gestures, 0);
    // The processor keeps a bare pointer to the listener, and log is destroyed before p, so it
    // must be taken off first.
    p.removeListener (&log);
}

// A program chosen on the message thread (the editor's) is announced to the
// host once the call has returned, so that a host that chose it itself already
// holds it; one chosen on a host's own thread is the host's and is not.
TEST (Programs, AProgramChosenOnTheMessageThreadIsAnnouncedAfterTheCall)
{
    // expected counts announcements, not programs: three loads before the queue runs are merged
    // into one.
    struct Case { const char* name; bool messageThread; int programs; int expected; };
    const Case cases[] {
        { "message thread", true, 1, 1 },
        { "message thread, three in a row", true, 3, 1 },
        { "host thread", false, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DorrikProcessor p;
        HostLog log;
        p.addListener (&log);
        for (int i = 0; i < c.programs; ++i)
        {
            // The test's own thread plays the message thread. The other branch joins its thread at
            // once, so the load is complete before anything is checked.
            if (c.messageThread)
                p.setCurrentProgram (4 + i);
            else
                std::thread ([&] { p.setCurrentProgram (4 + i); }).join();
        }
        EXPECT_EQ (log.programsAnnounced, 0) << "during the call";

        // Runs what the calls left in the queue; without it the expected announcement would not
        // have arrived yet.
        TestSupport::deliverWaitingMessages();
        EXPECT_EQ (log.programsAnnounced, c.expected);
        p.removeListener (&log);
    }
}

// A new processor's own first program is nobody's news.
TEST (Programs, ANewProcessorAnnouncesNothing)
{
    HostLog log;
    {
        DorrikProcessor p;
        // The listener joins after construction, yet it would still hear an announcement the
        // constructor had left in the queue, since that is delivered by the pump below.
        p.addListener (&log);
        TestSupport::deliverWaitingMessages();
        p.removeListener (&log);
    }
    EXPECT_EQ (log.programsAnnounced, 0);
}

TEST (Materials, SetMaterialStoresUnclampedAndMovesOnlyThatBody)
{
    // Whole positions are materials and fractions blend neighbours linearly. At 0.25 the tension
    // goes a quarter of the way from Glass's 0.95 to Steel's 0.85, giving 0.925. Positions past
    // either end take the end material's values.
    struct Case { int body; float position; std::array<float, 7> expected; };
    const Case cases[] {
        { 0, 7.0f, { 0.20f, 0.70f, 0.70f, 0.45f, 0.70f, 0.50f, 0.20f } },        // beyond Jelly
        { 1, 2.5f, { 0.575f, 0.35f, 0.90f, 0.025f, 0.40f, 0.30f, 0.325f } },     // Silk and Water
        { 2, 0.25f, { 0.925f, 0.0875f, 0.825f, 0.25f, 0.125f, 0.0625f, 0.95f } }, // Glass towards Steel
        { 2, -3.0f, { 0.95f, 0.05f, 0.80f, 0.30f, 0.10f, 0.05f, 1.00f } },       // before Glass
    };
    const char* prefixes[3] { "a_", "b_", "c_" };

    for (const auto& c : cases)
    {
        DorrikProcessor p;
        const auto before = allValues (p);
        const int changes = p.patchChanges.load();
        p.setMaterial (c.body, c.position);

        // The position is kept as given, even at 7 or -3, although the parameters come from the
        // clamped one.
        EXPECT_EQ (p.getMaterial (c.body), c.position);
        for (int j = 0; j < 7; ++j)
            EXPECT_NEAR (plain (p, prefixes[c.body] + juce::String (materialSuffixes[j])), c.expected[(size_t) j], 1e-6f)
                << "body " << c.body << " position " << c.position << " " << materialSuffixes[j];

        // Everything but the seven material parameters of that body stays.
        const auto after = allValues (p);
        const auto& params = p.getParameters();
        for (int i = 0; i < params.size(); ++i)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
            // Both parts must match: "a_path" has the prefix but no material suffix, so it counts
            // among the parameters that must stay.
            const bool material = id.startsWith (prefixes[c.body])
                               && juce::StringArray (materialSuffixes, 7).contains (id.substring (2));
            if (! material)
            {
                EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << id;
            }
        }
        // Moving a material edits parameters without counting as a patch change.
        EXPECT_EQ (p.patchChanges.load(), changes);
    }
}

TEST (Materials, NotANumberStoresAsGivenAndSetsGlass)
{
    DorrikProcessor p;
    p.setMaterial (0, std::numeric_limits<float>::quiet_NaN());
    // NaN never equals itself, so an equality check could not pass here. The parameters still get
    // Glass, the first material, so NaN does not spread into them.
    EXPECT_TRUE (std::isnan (p.getMaterial (0)));
    EXPECT_EQ (plain (p, "a_tension"), 0.95f);
    EXPECT_EQ (plain (p, "a_hardness"), 1.0f);
}

TEST (Materials, ReadingFallsBackAndConvertsRestoredText)
{
    DorrikProcessor p;
    // After construction the materials are those of "Wrecking Ball".
    EXPECT_EQ (p.getMaterial (0), 1.0f);
    EXPECT_EQ (p.getMaterial (1), 4.0f);
    EXPECT_EQ (p.getMaterial (2), 1.0f);

    // Without a stored position each body has its own fallback: 3 for A and B, 1 for C.
    for (const char* id : { "matA", "matB", "matC" })
        p.removeStateProperty (id);
    EXPECT_EQ (p.getMaterial (0), 3.0f);
    EXPECT_EQ (p.getMaterial (1), 3.0f);
    EXPECT_EQ (p.getMaterial (2), 1.0f);

    // A state rebuilt from XML holds the positions as text.
    p.setStateProperty ("matB", "2.5");
    EXPECT_EQ (p.getMaterial (1), 2.5f);

    // Bodies outside 0..2 are ignored rather than read or written out of bounds.
    const auto before = allValues (p);
    p.setMaterial (3, 0.0f);
    p.setMaterial (-1, 0.0f);
    EXPECT_EQ (allValues (p), before);
    // An unknown body reads as 0, which is also Glass's position, so the result alone does not
    // reveal a bad index.
    EXPECT_EQ (p.getMaterial (3), 0.0f);
}

TEST (PatchName, FallsBackToTheProgramName)
{
    DorrikProcessor p;
    EXPECT_EQ (p.getPatchName(), juce::String ("Wrecking Ball"));

    p.setPatchName ("Night Bells");
    EXPECT_EQ (p.getPatchName(), juce::String ("Night Bells"));
    EXPECT_EQ (p.getStateProperty ("patchName").toString(), juce::String ("Night Bells"));

    // Loading a program drops the custom name, so the program's own name shows again.
    p.setCurrentProgram (7);
    EXPECT_EQ (p.getPatchName(), juce::String ("Bowed Pair"));

    p.setPatchName ("Mine");
    // An empty name clears the custom one instead of being shown as a blank.
    p.setPatchName ("");
    EXPECT_EQ (p.getPatchName(), juce::String ("Bowed Pair"));

    // As after restoring a state whose program is outside the list.
    p.currentProgram = 42;
    // The index was written directly because setCurrentProgram ignores 42. With no custom name and
    // no such program, the name comes out empty.
    EXPECT_EQ (p.getPatchName(), juce::String());
}
