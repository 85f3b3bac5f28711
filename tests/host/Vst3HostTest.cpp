// Loads the built Dorrik.vst3 the way a host does and plays it.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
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

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    loadPlugin();
    const int result = RUN_ALL_TESTS();
    plugin.reset();
    return result;
}
