#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Engine.h"
#include "engine/Settings.h"
#include "engine/SharedRecords.h"
#include "processor/Effects.h"
#include "processor/Params.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

class DorrikProcessor : public juce::AudioProcessor
{
public:
    DorrikProcessor();
    ~DorrikProcessor() override;

    const juce::String getName() const override { return "Dorrik"; }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Copies the parameters into settings and the effect-setting members.
    void readSettings();

    juce::String getPatchName() const;
    void setPatchName (const juce::String& name);
    float getMaterial (int body) const;
    void setMaterial (int body, float position);

    // The sound's properties beside its parameters ("matA", "matB", "matC",
    // "program", "patchName" and any a restored state brought along), saved as
    // the state tree's root attributes in the order first set. Any thread but
    // the audio thread; a missing one reads as void.
    juce::var getStateProperty (const juce::Identifier& name) const;
    void setStateProperty (const juce::Identifier& name, const juce::var& value);
    void removeStateProperty (const juce::Identifier& name);

    // The effects chain: sized for sampleRate, cleared by a panic, and run over
    // one rendered block (left and right, right possibly scratch) into buffer.
    void prepareEffects();
    void clearEffects();
    void finishBlock (juce::AudioBuffer<float>& buffer, float* left, float* right, int numSamples);

    // The offline processor, created and prepared on first use.
    DorrikProcessor& getLab();

    juce::AudioProcessorValueTreeState apvts;
    juce::MidiKeyboardState keyboardState;
    SnapshotBuffer snapshots;
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> limiterGain { 1.0f };

    Dorrik::Engine engine;
    Dorrik::Settings settings;

    bool chorusOn = false;
    float chorusRate = 0.35f, chorusDepth = 0.5f, chorusSpread = 0.8f, chorusMix = 0.4f;
    bool delayOn = false, delaySync = true, delayPing = true;
    float delayTime = 0.6f, delayDivBeats = 0.75f, delayFeedback = 0.4f, delayTone = 0.6f, delayMix = 0.25f;
    bool reverbOn = true;
    float reverbSize = 0.45f, reverbDamp = 0.4f, reverbPredelay = 0.15f, reverbMix = 0.25f;
    double lastBpm = 120.0;

    Dorrik::Chorus chorus;
    Dorrik::Delay delay;
    Dorrik::Reverb reverb;
    Dorrik::Limiter limiter;
    Dorrik::BypassFade bypassFade;

    std::unordered_map<juce::String, std::atomic<float>*> paramValues;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> volumeRamp { 0.0f };
    std::vector<float> scratch;
    int noteVoice[128];
    bool deferred[128] {};
    bool sustainDown = false;
    // The program the sound came from. A restored state may name one we do not
    // have (a later version may have more): the host reads the nearest of ours
    // (getCurrentProgram), and the patch name takes none of their names.
    std::atomic<int> currentProgram { 0 };
    double sampleRate = 48000.0;
    std::unique_ptr<DorrikProcessor> lab;
    Bend bend;
    std::atomic<int> strikeRequests { 0 };
    std::atomic<int> patchChanges { 0 };
    std::atomic<int> panicRequests { 0 };
    int seenStrikes = 0, seenPatchChanges = 0, seenPanics = 0;

private:
    // How one parameter's raw value lands in a settings field.
    struct Binding
    {
        enum class Kind { raw, truncated, flag, beats };
        std::atomic<float>* source = nullptr;
        Kind kind = Kind::raw;
        void* target = nullptr;
        const float* table = nullptr;
        int tableSize = 0;
    };

    void bindSettings();

    // Block processing
    void answerRequests();
    void announceRestoredState();
    void noteProgramChange();
    void noteRestore();
    void renderEvents (const juce::MidiBuffer& midi, float* left, float* right, int from, int to, int blockLength);
    void handleMessage (const juce::uint8* data, int numBytes);
    void noteOn (int key, float velocity, int transpose);
    void noteOff (int key);
    void releaseNote (int sounding);
    void sustainPedal (int value);
    void allNotesOff();
    void allSoundOff();
    void unmapAllKeys();
    std::atomic<float>* param (const char* id) const { return paramValues.at (id); }

    // Looked up once so that the audio thread builds no strings.
    std::vector<Binding> bindings;
    std::atomic<float>* trimValue = nullptr;
    std::atomic<float>* volumeValue = nullptr;
    std::atomic<float>* transposeValue = nullptr;

    // The last finite values of the three parameters read outside the
    // bindings, which stand while a host leaves one of them NaN.
    float keptTrim = 0.0f, keptVolume = 0.0f, keptTranspose = 0.0f;

    static float finiteOr (const std::atomic<float>& source, float& kept) noexcept
    {
        if (const float v = source.load(); std::isfinite (v))
            kept = v;
        return kept;
    }

    // A program chosen away from the message thread leaves its values with the
    // VST3 wrapper until the next block; the first block after a restore that
    // follows it announces the restored values (announceRestoredState).
    std::atomic<bool> programHeldByHost { false };
    std::atomic<bool> restoreToAnnounce { false };

    // Set while a bypassed block is rendered: no note starts and the output
    // fades out (bypassFade).
    bool bypassing = false;

    // Tells the host that the program changed (noteProgramChange).
    class ProgramAnnouncement : public juce::AsyncUpdater
    {
    public:
        explicit ProgramAnnouncement (juce::AudioProcessor& p) : processor (p) {}
        void handleAsyncUpdate() override { processor.updateHostDisplay (ChangeDetails().withProgramChanged (true)); }

    private:
        juce::AudioProcessor& processor;
    };
    ProgramAnnouncement programAnnouncement { *this };

    // Hosts change programs and restore states from their own threads while
    // the editor reads and writes these; the framework's tree is written by its
    // own timer under a lock of its own, so they are kept out of it until saved.
    juce::NamedValueSet stateProperties;
    juce::CriticalSection statePropertiesLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DorrikProcessor)
};
