// Loads the built Dorrik.vst3 the way a host does and plays it.

#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/BlockSchedule.h"
#include "../support/DesktopLock.h"
#include "../support/MessagePump.h"
#include "../support/TextRoundTrip.h"
#include "../support/WindowManagerAtoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    const TestSupport::WindowManagerAtoms windowManagerAtoms;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::PluginDescription description;
    juce::String loadError;

    void loadPlugin()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, DORRIK_VST3_BUNDLE);
        if (found.size() != 1)
        {
            loadError = "expected one plug-in in " + juce::String (DORRIK_VST3_BUNDLE) + ", found " + juce::String (found.size());
            return;
        }
        description = *found[0];
        plugin = format.createInstanceFromDescription (description, 48000.0, 512, loadError);
    }

    // The wrapper adds one parameter per MIDI controller and channel; a host
    // sees ours among them.
    juce::StringArray ownParameterNames()
    {
        juce::StringArray names;
        for (auto* p : plugin->getParameters())
        {
            const auto name = p->getName (100);
            if (! name.startsWith ("MIDI CC"))
                names.add (name);
        }
        return names;
    }

    void render (juce::AudioBuffer<float>& out, int blocks, bool withNote)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        out.setSize (2, blocks * 512);
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (withNote && b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 10);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * 512, buffer, ch, 0, 512);
        }
    }

    // Our parameters as the host lists them: without the wrapper's MIDI
    // controllers, bypass and program.
    std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
    {
        std::vector<juce::AudioProcessorParameter*> own;
        for (auto* p : instance.getParameters())
        {
            const auto name = p->getName (100);
            if (! name.startsWith ("MIDI CC") && name != "Bypass" && name != "Program")
                own.push_back (p);
        }
        return own;
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : ownParameters (instance))
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> newInstance()
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    void startPlaying (juce::AudioPluginInstance& instance)
    {
        instance.enableAllBuses();
        instance.setPlayConfigDetails (0, 2, 48000.0, 512);
        instance.prepareToPlay (48000.0, 512);
    }

    // One block, which also hands the host's pending parameter changes to the plug-in.
    void renderBlock (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        instance.processBlock (buffer, midi);
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation (state.getData(), (int) state.getSize());
    }

    std::vector<float> readBack (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (auto* p : ownParameters (instance))
            values.push_back (p->getValue());
        return values;
    }

    // The number of values of a stepped parameter (2 for a switch), 0 for a continuous one.
    int stepsOf (const juce::AudioProcessorParameter& p)
    {
        return p.isDiscrete() && p.getNumSteps() > 1 && p.getNumSteps() < 1000 ? p.getNumSteps() : 0;
    }

    // The step a host value selects.
    float stepOf (float value, int steps)
    {
        return (float) juce::roundToInt (value * (float) (steps - 1)) / (float) (steps - 1);
    }

    // A value between the steps that still selects the same step as value
    // (a switch that is off at 0.127 rather than at 0).
    float besideStep (float value, int steps, juce::Random& random)
    {
        const auto k = (float) juce::roundToInt (value * (float) (steps - 1));
        const auto offset = 0.05f + 0.35f * random.nextFloat();
        const auto beside = k + (k < (float) (steps - 1) ? offset : -offset);
        return beside / (float) (steps - 1);
    }

    // Arbitrary values everywhere; a stepped parameter lands between its steps.
    std::vector<float> arbitraryValues (juce::AudioPluginInstance& instance, juce::Random& random)
    {
        std::vector<float> values;
        for (auto* p : ownParameters (instance))
        {
            const auto steps = stepsOf (*p);
            auto v = random.nextFloat();
            if (steps > 0 && random.nextBool())
                v = besideStep (v, steps, random);
            p->setValueNotifyingHost (v);
            values.push_back (v);
        }
        renderBlock (instance);
        return values;
    }

    // Other values that select the same steps as before but from elsewhere
    // between them, and move every continuous parameter.
    void overwrite (juce::AudioPluginInstance& instance, juce::Random& random)
    {
        for (auto* p : ownParameters (instance))
        {
            const auto steps = stepsOf (*p);
            const auto before = p->getValue();
            p->setValueNotifyingHost (steps > 0 ? besideStep (before, steps, random)
                                                : std::fmod (before + 0.1f + 0.8f * random.nextFloat(), 1.0f));
        }
        renderBlock (instance);
    }

    void renderBlocks (juce::AudioPluginInstance& instance, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
            renderBlock (instance);
    }

    // A host session: an instance playing on a program, then parameters set by
    // name as automation sets them, with blocks in between.
    std::unique_ptr<juce::AudioPluginInstance> sessionOn (int program, std::initializer_list<std::pair<const char*, float>> edits)
    {
        auto session = newInstance();
        if (session == nullptr)
            return nullptr;
        startPlaying (*session);
        session->setCurrentProgram (program);
        renderBlocks (*session, 2);
        for (const auto& [name, value] : edits)
        {
            auto* p = parameterNamed (*session, name);
            EXPECT_NE (p, nullptr) << name;
            if (p != nullptr)
                p->setValueNotifyingHost (value);
        }
        renderBlocks (*session, 2);
        return session;
    }

    // The plug-in's own state inside the host's: every "PARAM" value and the
    // properties of the sound, by name ("PARAM cutoff", "matA", "program", ...).
    std::map<juce::String, juce::String> soundOf (juce::AudioPluginInstance& instance)
    {
        std::map<juce::String, juce::String> sound;
        const auto state = stateOf (instance);
        const auto host = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
        EXPECT_NE (component, nullptr);
        if (component == nullptr)
            return sound;

        juce::MemoryBlock data;
        data.fromBase64Encoding (component->getAllSubText());
        const auto own = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
        EXPECT_NE (own, nullptr);
        if (own == nullptr)
            return sound;

        for (int i = 0; i < own->getNumAttributes(); ++i)
            sound[own->getAttributeName (i)] = own->getAttributeValue (i);
        for (auto* param : own->getChildWithTagNameIterator ("PARAM"))
            sound["PARAM " + param->getStringAttribute ("id")] = param->getStringAttribute ("value");
        return sound;
    }

    void expectSameSound (const std::map<juce::String, juce::String>& actual, const std::map<juce::String, juce::String>& expected)
    {
        EXPECT_EQ (actual.size(), expected.size());
        for (const auto& [key, value] : expected)
        {
            const auto found = actual.find (key);
            if (found == actual.end())
                ADD_FAILURE() << key << " is missing";
            else
                EXPECT_EQ (found->second, value) << key;
        }
    }

    // A host state whose plug-in state is edited by the given function: what a
    // project holds after edits the host cannot make itself (materials, patch name).
    juce::MemoryBlock withOwnStateEdited (const juce::MemoryBlock& state, const std::function<void (juce::XmlElement&)>& edit)
    {
        auto host = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return {};

        juce::MemoryBlock data;
        data.fromBase64Encoding (component->getAllSubText());
        auto own = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
        if (own == nullptr)
            return {};
        edit (*own);

        // ours is the magic, the length, the text and a zero; the wrapper's own data follows
        const auto* bytes = static_cast<const juce::uint8*> (data.getData());
        const auto ours = 9 + (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*own, edited);
        edited.append (bytes + ours, data.getSize() - ours);

        component->deleteAllTextElements();
        component->addTextElement (edited.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*host, result);
        return result;
    }

    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };

    // Plays `samples` samples in blocks, through the host's bypass or not, with
    // the events at their samples. The peak in dB of the blocks from `from` on.
    float play (juce::AudioPluginInstance& instance, int samples, const std::vector<Event>& events, bool bypassed, int from = 0)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        for (int start = 0; start < samples; start += 512)
        {
            midi.clear();
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + 512)
                    midi.addEvent (e.message, e.sample - start);
            buffer.clear();
            if (bypassed)
                instance.processBlockBypassed (buffer, midi);
            else
                instance.processBlock (buffer, midi);
            if (start >= from)
                peak = std::max ({ peak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
        }
        return juce::Decibels::gainToDecibels (peak, -200.0f);
    }
} // namespace

TEST (Vst3Host, DescribesAnInstrumentByMelsor)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    EXPECT_EQ (description.name, juce::String ("Dorrik"));
    EXPECT_EQ (description.manufacturerName, juce::String ("Melsor"));
    EXPECT_EQ (description.version, juce::String ("0.1.0"));
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getNumPrograms(), 20);
    EXPECT_EQ (plugin->getProgramName (0), juce::String ("Wrecking Ball"));
}

TEST (Vst3Host, ShowsEveryParameterByName)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    const auto names = ownParameterNames();
    for (const char* name : { "A Tension", "B Scan path", "C Y", "Contact", "Physics rate", "LFO 2 amount",
                              "Mod env destination", "Octave", "Reverb mix", "Patch level", "Volume" })
        EXPECT_TRUE (names.contains (name)) << name;
    // ours plus the wrapper's bypass and program parameters
    EXPECT_GE (names.size(), 124);
    EXPECT_LE (names.size(), 126);
}

TEST (Vst3Host, PlaysANoteAndRoundTripsItsState)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    plugin->enableAllBuses();
    plugin->setPlayConfigDetails (0, 2, 48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> out;
    render (out, 40, true);
    float peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
            peak = std::max (peak, std::abs (out.getSample (ch, i)));
        }
    EXPECT_GT (peak, 0.001f);
    EXPECT_LE (peak, 1.0f);

    juce::AudioProcessorParameter* cutoff = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == "Cutoff")
            cutoff = p;
    ASSERT_NE (cutoff, nullptr);

    cutoff->setValueNotifyingHost (0.125f);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    cutoff->setValueNotifyingHost (0.9f);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (cutoff->getValue(), 0.125f, 1e-6f);
    plugin->releaseResources();
}

// What the host reads after a restore is what was saved: a stepped parameter
// reads its exact step however far between steps it stood before, and every
// parameter reads what a newly loaded plug-in reads from the same state.
TEST (Vst3Host, RestoredStateReadsBackAsSaved)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    startPlaying (*plugin);

    for (const int seed : { 1, 7, 23, 99, 2026 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);
        const auto set = arbitraryValues (*plugin, random);
        const auto state = stateOf (*plugin);

        auto fresh = newInstance();
        ASSERT_NE (fresh, nullptr);
        restore (*fresh, state);
        const auto saved = readBack (*fresh);

        overwrite (*plugin, random);
        restore (*plugin, state);
        const auto back = readBack (*plugin);

        const auto own = ownParameters (*plugin);
        ASSERT_EQ (back.size(), saved.size());
        for (size_t i = 0; i < own.size(); ++i)
        {
            const auto name = own[i]->getName (100);
            EXPECT_NEAR (back[i], saved[i], 1e-6f) << name;
            if (const auto steps = stepsOf (*own[i]))
                EXPECT_EQ (back[i], stepOf (set[i], steps)) << name << " set to " << set[i];
        }
    }
    plugin->releaseResources();
}

// A program change after arbitrary values gives the program's sound, as in a
// newly loaded plug-in after the same change; Octave and Volume keep what the
// player set. (This host hears of the plug-in's own changes only through the
// plug-in's state, so that is what is compared.)
TEST (Vst3Host, ProgramChangeAfterArbitraryValuesGivesTheProgram)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    startPlaying (*plugin);

    struct Case { int seed; int program; };
    for (const auto& c : { Case { 3, 3 }, Case { 11, 12 }, Case { 42, 19 }, Case { 5, 0 } })
    {
        SCOPED_TRACE ("seed " + std::to_string (c.seed) + ", program " + std::to_string (c.program));
        juce::Random random (c.seed);
        // away from the program first, so that the host's program parameter changes
        plugin->setCurrentProgram (c.program == 0 ? 1 : 0);
        renderBlocks (*plugin, 2);
        arbitraryValues (*plugin, random);
        const auto player = soundOf (*plugin);

        plugin->setCurrentProgram (c.program);
        renderBlocks (*plugin, 3);
        EXPECT_EQ (plugin->getCurrentProgram(), c.program);

        auto fresh = newInstance();
        ASSERT_NE (fresh, nullptr);
        fresh->setCurrentProgram (c.program == 0 ? 1 : 0);
        fresh->setCurrentProgram (c.program);
        auto expected = soundOf (*fresh);
        for (const auto* id : { "PARAM transpose", "PARAM volume" })
            expected[id] = player.at (id);

        expectSameSound (soundOf (*plugin), expected);
    }
    plugin->releaseResources();
}

// Reopening a project: the host's calls in the order Ardour 7 makes them
// (the program it remembers, then the state, from a thread that is not the
// plug-in's message thread), and the other orders a host may use. Each ends
// with the sound that was saved: every parameter, the materials, the patch
// name and the program number.
TEST (Vst3Host, ReopenedProjectKeepsTheSavedSound)
{
    ASSERT_NE (plugin, nullptr) << loadError;

    // The session: a program chosen, then edits (one switch left between its steps).
    const auto session = sessionOn (3, { { "A Hardness", 0.33f }, { "Volume", 0.7f }, { "Cutoff", 0.2f },
                                         { "Reverb on", 0.127f }, { "C motion", 0.9f } });
    ASSERT_NE (session, nullptr);
    // and a material moved and the sound named, as the editor would
    const auto saved = withOwnStateEdited (stateOf (*session), [] (juce::XmlElement& own)
    {
        own.setAttribute ("matB", 2.5);
        own.setAttribute ("patchName", "Water, edited");
    });
    ASSERT_GT (saved.getSize(), 0u);
    auto check = newInstance();
    restore (*check, saved);
    const auto savedSound = soundOf (*check);
    ASSERT_EQ (savedSound.at ("matB"), juce::String ("2.5"));
    ASSERT_EQ (savedSound.at ("patchName"), juce::String ("Water, edited"));
    ASSERT_EQ (savedSound.at ("program"), juce::String ("3"));
    ASSERT_NEAR (savedSound.at ("PARAM a_hardness").getDoubleValue(), 0.33, 1e-6);
    session->releaseResources();

    auto values = [&] (juce::AudioPluginInstance& instance)
    {
        // the values the host keeps in its project, set back one by one
        auto reference = newInstance();
        restore (*reference, saved);
        const auto kept = readBack (*reference);
        const auto own = ownParameters (instance);
        for (size_t i = 0; i < own.size(); ++i)
            own[i]->setValueNotifyingHost (kept[i]);
    };
    auto program = [] (juce::AudioPluginInstance& instance) { instance.setCurrentProgram (3); };
    auto state = [&] (juce::AudioPluginInstance& instance) { restore (instance, saved); };
    auto block = [] (juce::AudioPluginInstance& instance) { renderBlocks (instance, 1); };
    auto play = [] (juce::AudioPluginInstance& instance) { startPlaying (instance); };

    using Step = std::function<void (juce::AudioPluginInstance&)>;
    struct Order { const char* name; std::vector<Step> steps; };
    const Order orders[] {
        { "Ardour 7 reopening: program, state, then the first blocks", { program, state, play } },
        { "program, state, while playing", { play, program, state } },
        { "program, a block, state", { play, program, block, state } },
        { "state, program", { play, state, program } },
        { "state, a block, program", { play, state, block, program } },
        { "values, program, state", { play, values, program, state } },
        { "program, state, values", { play, program, state, values } },
        { "state, values, program", { play, state, values, program } },
        { "program, values, state", { play, program, values, state } },
    };

    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.name);
        auto instance = newInstance();
        ASSERT_NE (instance, nullptr);
        for (const auto& step : order.steps)
            step (*instance);
        renderBlocks (*instance, 3);

        expectSameSound (soundOf (*instance), savedSound);
        EXPECT_EQ (instance->getCurrentProgram(), 3);
        instance->releaseResources();
    }
}

// A project from a version with more programs, or a damaged one: the host's
// program parameter stays within its range and reads one of ours, and the
// wrapper loads no program over the restored sound and its name.
TEST (Vst3Host, ProgramThatIsNoneOfOursKeepsTheRestoredSound)
{
    ASSERT_NE (plugin, nullptr) << loadError;

    const auto session = sessionOn (3, { { "Cutoff", 0.2f } });
    ASSERT_NE (session, nullptr);
    const auto state = stateOf (*session);
    session->releaseResources();

    struct Case { const char* program; int reads; };
    for (const auto& c : { Case { "20", 19 }, Case { "-5", 0 }, Case { "2147483647", 19 } })
    {
        SCOPED_TRACE (std::string ("program ") + c.program);
        const auto saved = withOwnStateEdited (state, [&] (juce::XmlElement& own)
        {
            own.setAttribute ("program", c.program);
            own.setAttribute ("patchName", "From a later version");
        });
        ASSERT_GT (saved.getSize(), 0u);
        auto expected = soundOf (*session);
        expected["program"] = c.program;
        expected["patchName"] = "From a later version";

        auto instance = newInstance();
        ASSERT_NE (instance, nullptr);
        startPlaying (*instance);
        restore (*instance, saved);
        renderBlocks (*instance, 3);

        juce::AudioProcessorParameter* programParameter = nullptr;
        for (auto* p : instance->getParameters())
            if (p->getName (100) == "Program")
                programParameter = p;
        ASSERT_NE (programParameter, nullptr);
        EXPECT_GE (programParameter->getValue(), 0.0f);
        EXPECT_LE (programParameter->getValue(), 1.0f);
        EXPECT_EQ (instance->getCurrentProgram(), c.reads);
        expectSameSound (soundOf (*instance), expected);
        instance->releaseResources();
    }
}

// The host's bypass: the output is silent once faded out, and whatever lets a
// note go while it is on still reaches the instrument. Five seconds after the bypass ends, a
// key let go inside it is silent; a key still held sounds.
TEST (Vst3Host, NotesLetGoDuringABypassStayReleased)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    const int second = 48000;
    auto on = [] (int at, int note) { return Event { at, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) }; };
    auto off = [] (int at, int note) { return Event { at, juce::MidiMessage::noteOff (1, note) }; };
    auto cc = [] (int at, int controller, int value) { return Event { at, juce::MidiMessage::controllerEvent (1, controller, value) }; };

    struct Case
    {
        const char* name;
        std::vector<Event> before, inside;
        bool sounds;
    };
    const Case cases[] {
        { "held through the bypass", { on (10, 60) }, {}, true },
        { "note-off inside", { on (10, 60) }, { off (300, 60) }, false },
        { "pedal-up inside", { cc (0, 64, 127), on (10, 60), off (2000, 60) }, { cc (300, 64, 0) }, false },
        { "pedal down and note-off inside: the pedal holds it", { on (10, 60) }, { cc (100, 64, 127), off (300, 60) }, true },
        { "all notes off inside", { on (10, 60), on (10, 64) }, { cc (300, 123, 0) }, false },
        { "all sound off inside", { on (10, 60), on (10, 64) }, { cc (300, 120, 0) }, false },
        { "a note-on inside starts nothing", {}, { on (300, 60) }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto instance = newInstance();
        ASSERT_NE (instance, nullptr);
        startPlaying (*instance);

        const auto played = play (*instance, second / 2, c.before, false);
        if (! c.before.empty())
        {
            EXPECT_GT (played, -40.0f);
        }
        EXPECT_EQ (play (*instance, second / 2, c.inside, true, 512), -200.0f) << "bypassed output is silent after its first block";

        const auto later = play (*instance, 5 * second + second / 2, {}, false, 5 * second);
        if (c.sounds)
            EXPECT_GT (later, -40.0f);
        else
            EXPECT_LT (later, -90.0f);

        // a pedal lifted inside the bypass holds no later note
        play (*instance, second / 2, { on (10, 67), off (2400, 67) }, false);
        if (! c.sounds)
            EXPECT_LT (play (*instance, 5 * second + second / 2, {}, false, 5 * second), -90.0f) << "a later note hangs";
        instance->releaseResources();
    }
}

// "Snapped Wire", whose S&H LFO moves the physics rate, played through the
// bundle in the block sizes hosts use: the same samples as in blocks of 512.
TEST (Vst3Host, BlockSizesGiveTheSameSamples)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    using TestSupport::TimedMessage;
    constexpr int length = 24000;
    const std::vector<TimedMessage> events { { 3001, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                                             { 3517, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127) },
                                             { 15013, juce::MidiMessage::noteOff (1, 48) } };

    auto playIn = [&] (const TestSupport::BlockSchedule& blocks)
    {
        auto instance = newInstance();
        if (instance == nullptr)
            return std::vector<float>();
        instance->enableAllBuses();
        instance->setPlayConfigDetails (0, 2, 48000.0, blocks.largest);
        instance->prepareToPlay (48000.0, blocks.largest);
        instance->setCurrentProgram (17);   // reaches the plug-in with the first block
        return TestSupport::renderInBlocks (*instance, length, blocks, events);
    };

    const auto reference = playIn (TestSupport::fixedBlocks (512));
    ASSERT_EQ (reference.size(), 2u * length);
    EXPECT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f);

    for (const auto& blocks : { TestSupport::fixedBlocks (1), TestSupport::fixedBlocks (7), TestSupport::fixedBlocks (4096),
                                TestSupport::varyingBlocks (40, 2048, length) })
        EXPECT_TRUE (playIn (blocks) == reference) << "blocks of " << blocks.name;
}

// Every parameter at ten values, as the host asks: the value its text reads
// back as shows that same text.
TEST (Vst3Host, EveryParameterReadsBackItsOwnTexts)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    const auto roundTrip = TestSupport::readOwnTextsBack (ownParameters (*plugin));
    EXPECT_EQ (roundTrip.texts, 1240);
    EXPECT_TRUE (roundTrip.misread.isEmpty()) << roundTrip.misread.size() << " misread:\n" << roundTrip.misread.joinIntoString ("\n");
}

// Typed values in other units and plain numbers land where they say; text that
// names nothing the parameter shows leaves it where it is.
TEST (Vst3Host, TypedValuesLandWhereTheySay)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };

    struct Case { const char* name; const char* typed; const char* shows; float from; };
    const Case cases[] {
        { "Cutoff", "120 Hz", "120 Hz", 0.5f },
        { "Cutoff", "0.12 kHz", "120 Hz", 0.5f },
        { "Cutoff", "800", "800 Hz", 0.75f },
        { "Attack", "2 ms", "2 ms", 0.5f },
        { "Attack", "1.5 s", "1.50 s", 0.5f },
        { "Coupling", "1%", "1%", 0.5f },
        { "Reverb mix", "25%", "25%", 0.9f },
        { "Reverb mix", "25", "25%", 0.9f },
        { "Delay feedback", "1%", "1%", 0.5f },
        { "A Tension", "k 0.006", "k 0.006", 0.5f },
        { "A Nonlinear", "\xc3\x97" "1.2", "\xc3\x97" "1.2", 0.5f },
        { "C Hardness", "3.2 masses", "3.2 masses", 0.5f },
        { "Mix A/B", "B30", "A70 B30", 0.5f },
        { "Volume", "-6", "-6.0 dB", 0.5f },
        { "Filter type", "Comb", "Comb", 0.0f },
    };
    for (const auto& c : cases)
    {
        auto* p = parameterNamed (*plugin, c.name);
        ASSERT_NE (p, nullptr) << c.name;
        p->setValueNotifyingHost (c.from);
        EXPECT_EQ (p->getText (p->getValueForText (utf8 (c.typed)), 1024), utf8 (c.shows)) << c.name << " typed " << c.typed;
    }

    struct Unreadable { const char* name; const char* typed; };
    const Unreadable unreadable[] {
        { "Cutoff", "" }, { "Cutoff", "bright" }, { "Reverb mix", "12 Hz" }, { "Attack", "25%" },
        { "A X", "left" }, { "Octave", "up" }, { "Filter type", "Sharp" }, { "Chorus on", "maybe" },
    };
    for (const auto& u : unreadable)
    {
        auto* p = parameterNamed (*plugin, u.name);
        ASSERT_NE (p, nullptr) << u.name;
        for (float value : { 0.0f, 0.5f, 1.0f })
        {
            if (const auto steps = stepsOf (*p))
                value = stepOf (value, steps);
            p->setValueNotifyingHost (value);
            EXPECT_EQ (p->getValueForText (u.typed), p->getValue()) << u.name << " typed \"" << u.typed << "\" at " << value;
        }
    }
}

namespace
{
    juce::String output (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command))
            return {};
        const auto text = process.readAllProcessOutput();
        process.waitForProcessToFinish (10000);
        return text;
    }

    // Whether the X server shows the plug-in's own window inside the host's
    // editor window (the host's window, its embedding window, then the
    // plug-in's, all of the editor's size), so that a click there reaches it.
    bool pluginWindowShows (juce::Component& editor)
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return false;
        const auto size = juce::String (editor.getWidth()) + "x" + juce::String (editor.getHeight()) + "+";
        juce::StringArray windows;
        const auto tree = output ({ "xwininfo", "-tree", "-id", "0x" + juce::String::toHexString ((juce::pointer_sized_int) peer->getNativeHandle()) });
        for (const auto& line : juce::StringArray::fromLines (tree))
            if (line.trimStart().startsWith ("0x") && line.contains (size))
                windows.add (line.trimStart().upToFirstOccurrenceOf (" ", false, false));
        return windows.size() >= 2 && output ({ "xwininfo", "-id", windows[windows.size() - 1] }).contains ("IsViewable");
    }

    struct GestureCount : juce::AudioProcessorParameter::Listener
    {
        int gestures = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool) override { ++gestures; }
    };
} // namespace

// A program chosen in the editor, with its "<" and ">" buttons clicked on the X
// server, shows in the host's program parameter, and the host can choose the
// program it showed before again, though it sends a program only when it
// differs from the one it shows, as a DAW does. A program the host chooses
// comes back to it as no edit. Last in this file: once the plug-in has shown an
// editor, its message thread is the host's.
TEST (Vst3Host, AProgramChosenInTheEditorShowsInTheHost)
{
    ASSERT_NE (plugin, nullptr) << loadError;
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X server";
    if (! juce::File ("/usr/bin/xdotool").existsAsFile())
        GTEST_SKIP() << "xdotool is not installed";
    TestSupport::DesktopLock desktop;

    auto instance = newInstance();
    ASSERT_NE (instance, nullptr);
    startPlaying (*instance);
    juce::AudioProcessorParameter* programParameter = nullptr;
    for (auto* p : instance->getParameters())
        if (p->getName (100) == "Program")
            programParameter = p;
    ASSERT_NE (programParameter, nullptr);
    GestureCount edits;
    programParameter->addListener (&edits);

    auto choose = [&] (int program)
    {
        if (instance->getCurrentProgram() != program)
            instance->setCurrentProgram (program);
    };
    auto programSound = [] (int program)
    {
        auto fresh = newInstance();
        fresh->setCurrentProgram (program == 0 ? 1 : 0);
        fresh->setCurrentProgram (program);
        return soundOf (*fresh);
    };

    const int start = 3;
    choose (start);
    ASSERT_EQ (soundOf (*instance).at ("program"), juce::String (start));

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_TRUE (TestSupport::pumpUntil ([&] { return pluginWindowShows (*editor); }, 10000)) << "the plug-in's window never showed";

    const auto scale = (float) editor->getWidth() / 1060.0f;
    auto click = [&] (int x, int y)
    {
        const auto at = editor->getScreenPosition() + juce::Point<float> ((float) x * scale, (float) y * scale).roundToInt();
        output ({ "xdotool", "mousemove", juce::String (at.x), juce::String (at.y), "click", "1" });
    };

    struct Step { const char* button; int x; int shows; };
    for (const auto& step : { Step { ">", 429, start + 1 }, Step { "<", 211, start - 1 } })
    {
        SCOPED_TRACE (step.button);
        const int editsBefore = edits.gestures;
        click (step.x, 26);
        EXPECT_TRUE (TestSupport::pumpUntil ([&] { return instance->getCurrentProgram() == step.shows; }, 10000))
            << "the host shows program " << instance->getCurrentProgram();
        EXPECT_EQ (soundOf (*instance).at ("program"), juce::String (step.shows));
        EXPECT_GT (edits.gestures, editsBefore) << "the editor's choice reached the host as an edit";

        const int editsNow = edits.gestures;
        choose (start);
        TestSupport::deliverWaitingMessages();
        expectSameSound (soundOf (*instance), programSound (start));
        EXPECT_EQ (instance->getCurrentProgram(), start);
        EXPECT_EQ (edits.gestures, editsNow) << "the host's own choice came back as an edit";
    }

    programParameter->removeListener (&edits);
    editor.reset();
    instance->releaseResources();
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    loadPlugin();
    const int result = RUN_ALL_TESTS();
    plugin.reset();
    return result;
}
