#include "processor/PluginProcessor.h"

#include <cmath>
#include <iterator>

namespace
{
    float frac (float x) noexcept { return x - std::floor (x); }

    bool isNoteOn (const juce::uint8* data, int numBytes) noexcept
    {
        return numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] > 0;
    }

    // Hosts offer tempi of about 1 to 1000 BPM. A reported tempo outside this
    // range, which leaves room above that, is a fault: the last good one stands.
    constexpr double lowestTempo = 1.0, highestTempo = 5000.0;

    constexpr int hammerPull = (int) Dorrik::Hammer::pull;
    constexpr int targetA = (int) Dorrik::StrikeTarget::a, targetB = (int) Dorrik::StrikeTarget::b;
} // namespace

void DorrikProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    scratch.assign ((size_t) juce::jmax (maximumBlockSize, 4096), 0.0f);
    readSettings();

    engine.prepare (newSampleRate);
    engine.panic();
    engine.apply (settings);

    prepareEffects();
}

void DorrikProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    keyboardState.processNextMidiBuffer (midi, 0, n, true);
    readSettings();

    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm(); bpm && *bpm >= lowestTempo && *bpm <= highestTempo)
                lastBpm = *bpm;
    settings.bpm = lastBpm;

    engine.apply (settings);
    answerRequests();

    engine.bend.active = bend.active.load();
    engine.bend.body = bend.body.load();
    engine.bend.point = bend.point.load();
    engine.bend.amount = bend.amount.load();

    if (buffer.getNumChannels() <= 0)
    {
        // Nothing to write to: still answer the events, rendering into scratch.
        for (int start = 0; start < juce::jmax (n, 1); start += (int) scratch.size())
        {
            const int end = juce::jmin (n, start + (int) scratch.size());
            renderEvents (midi, scratch.data(), scratch.data(), start, end, n);
        }
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : nullptr;

    if (right != nullptr && right != left)
    {
        renderEvents (midi, left, right, 0, n, n);
        finishBlock (buffer, left, right, n);
        return;
    }

    // The right channel goes to scratch, sized in prepareToPlay. A host block
    // longer than that is rendered in slices rather than growing it here.
    const int slice = (int) scratch.size();
    float* channels[32] {};
    const int numChannels = juce::jmin (buffer.getNumChannels(), (int) std::size (channels));
    const float heldPeak = outputPeak.load();
    float lowestGain = 1.0f;
    for (int start = 0; start < juce::jmax (n, 1); start += slice)
    {
        const int length = juce::jmin (slice, n - start);
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch] = buffer.getWritePointer (ch);
        juce::AudioBuffer<float> view (channels, numChannels, start, length);
        renderEvents (midi, left + start, scratch.data(), start, start + length, n);
        finishBlock (view, left + start, scratch.data(), length);
        lowestGain = juce::jmin (lowestGain, limiterGain.load());
    }

    // The meters speak for the whole block, not its last slice.
    if (n > slice)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, n));
        limiterGain.exchange (lowestGain);
        outputPeak.exchange (juce::jmax (peak, heldPeak * 0.9f));
    }
}

// A host may pick a program just before it restores a project's state (Ardour
// does, from a thread that is not the plug-in's message thread). The VST3
// wrapper keeps the notifications of that program's values and hands them to
// the host after the next block, while it drops ours during the restore, so the
// host would write the program back over the restored sound. Only then, the
// first block after the restore announces every value again, which replaces
// what the wrapper kept with the restored values. A program chosen on the
// message thread leaves nothing with the wrapper, and any block run between
// the program and the restore has handed its values on: then no block announces.
//
// A program chosen on the message thread may be the editor's, which the host
// has not heard of: the host is told of the program once the call that chose
// it has returned. When the host chose it, its program parameter holds it by
// then and the wrapper tells it nothing.
void DorrikProcessor::noteProgramChange()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        programAnnouncement.triggerAsyncUpdate();
    else
        programHeldByHost = true;
}

void DorrikProcessor::noteRestore()
{
    if (programHeldByHost.exchange (false))
        restoreToAnnounce = true;
}

void DorrikProcessor::announceRestoredState()
{
    if (programHeldByHost.load (std::memory_order_relaxed))
        programHeldByHost.store (false, std::memory_order_relaxed);

    if (! restoreToAnnounce.exchange (false))
        return;

    for (auto* p : getParameters())
        p->sendValueChangedMessageToListeners (p->getValue());
}

// Bypassed blocks are rendered as any other, so that notes let go, their
// release and the effect tails run their course in time, but no note starts
// and the output fades to silence. What lets notes go (note-offs, the pedal,
// all notes off, all sound off) still reaches the keys, the pedal and the
// voices. The output stays as late as the limiter makes it.
void DorrikProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    bypassing = true;
    processBlock (buffer, midi);
    bypassing = false;
}

void DorrikProcessor::answerRequests()
{
    announceRestoredState();

    if (const int panics = panicRequests.load(); panics != seenPanics)
    {
        seenPanics = panics;
        engine.panic();
        clearEffects();
        unmapAllKeys();
    }

    if (const int changes = patchChanges.load(); changes != seenPatchChanges)
    {
        seenPatchChanges = changes;
        engine.a.clearMotion();
        engine.b.clearMotion();
    }

    // Bypassed, a strike is taken and dropped like a note-on.
    if (const int strikes = strikeRequests.load(); strikes != seenStrikes)
    {
        seenStrikes = strikes;
        if (bypassing)
            return;
        const float pos = frac (engine.strikePos + (engine.rng.next() - 0.5f) * 0.04f);
        const int type = engine.hammer == hammerPull ? 0 : engine.hammer;
        if (engine.strikeTarget != targetB)
            engine.a.excite (pos, 0.7f, type, engine.rng);
        if (engine.strikeTarget != targetA)
            engine.b.excite (pos, 0.7f, type, engine.rng);
    }
}

// Renders samples [from, to) of the block, handling the events that fall
// there; left and right point at sample `from`. Event positions are clamped
// to the block, so one at or beyond its end is handled after the last sample.
void DorrikProcessor::renderEvents (const juce::MidiBuffer& midi, float* left, float* right,
                                    int from, int to, int blockLength)
{
    int rendered = from;
    for (const auto meta : midi)
    {
        const int p = juce::jlimit (0, blockLength, meta.samplePosition);
        if (p < from || p > to || (p == to && to != blockLength))
            continue;

        if (p > rendered)
        {
            engine.render (left + (rendered - from), right + (rendered - from), p - rendered);
            rendered = p;
        }
        handleMessage (meta.data, meta.numBytes);
    }

    if (to > rendered)
        engine.render (left + (rendered - from), right + (rendered - from), to - rendered);
}

void DorrikProcessor::handleMessage (const juce::uint8* data, int numBytes)
{
    if (numBytes < 3)
        return;

    const int status = data[0] & 0xf0;
    const int first = data[1], second = data[2];
    if (first > 127 || second > 127)
        return;

    const int transpose = (int) finiteOr (*transposeValue, keptTranspose);

    if (isNoteOn (data, numBytes))
    {
        if (! bypassing)
            noteOn (first, (float) second / 127.0f, transpose);
    }
    else if (status == 0x80 || status == 0x90)
        noteOff (first);
    else if (status == 0xb0)
    {
        if (first == 64)
            sustainPedal (second);
        else if (first == 123)
            allNotesOff();
        else if (first == 120)
            allSoundOff();
    }
}

void DorrikProcessor::releaseNote (int sounding)
{
    for (auto& v : engine.voices)
    {
        if (! v.active || v.note != sounding || ! v.gate)
            continue;

        if (! v.pullActive && engine.hammer != hammerPull)
            v.gate = false;
        else
        {
            v.pullHeld = false;
            if (v.releaseAt < 0.0)
                v.releaseAt = engine.clock + (double) engine.pullRing;
        }
    }
}

void DorrikProcessor::noteOn (int key, float velocity, int transpose)
{
    auto& e = engine;

    if (noteVoice[key] != -1)
        releaseNote (noteVoice[key]);

    const int sounding = juce::jlimit (0, 127, key + 12 * transpose);
    noteVoice[key] = sounding;
    deferred[key] = false;

    int chosen = -1;
    for (int i = 0; i < Dorrik::Engine::numVoices && chosen < 0; ++i)
        if (e.voices[i].active && e.voices[i].note == sounding)
            chosen = i;
    for (int i = 0; i < Dorrik::Engine::numVoices && chosen < 0; ++i)
        if (! e.voices[i].active)
            chosen = i;
    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < Dorrik::Engine::numVoices; ++i)
            if (e.voices[i].age < e.voices[chosen].age)
                chosen = i;
    }

    bool phraseGoing = false;
    for (const auto& v : e.voices)
        phraseGoing = phraseGoing || (v.active && v.gate);
    if (! phraseGoing)
    {
        if (e.cRetrig)
            e.cPhase = 0.0;
        e.phraseStart = e.clock;
        e.modLevel = 0.0f;
        e.modStage = 0;
    }
    e.keysHeld = true;

    auto& voice = e.voices[chosen];
    if (! voice.active)
    {
        voice.scanA = e.rng.next();
        voice.scanB = e.rng.next();
        voice.scanC = e.rng.next();
        voice.amp = 0.0f;
        std::fill (std::begin (voice.svfL), std::end (voice.svfL), 0.0f);
        std::fill (std::begin (voice.svfR), std::end (voice.svfR), 0.0f);
        std::fill (&voice.fmtState[0][0], &voice.fmtState[0][0] + std::size (voice.fmtState) * std::size (voice.fmtState[0]), 0.0f);
        std::fill (std::begin (voice.combDamp), std::end (voice.combDamp), 0.0f);
        if (! e.combBuffer.empty() && e.combLength > 0)
        {
            const auto first = (size_t) (2 * chosen) * (size_t) e.combLength;
            const auto last = juce::jmin (first + 2 * (size_t) e.combLength, e.combBuffer.size());
            if (first < last)
                std::fill (e.combBuffer.begin() + (std::ptrdiff_t) first, e.combBuffer.begin() + (std::ptrdiff_t) last, 0.0f);
        }
    }

    voice.active = true;
    voice.gate = true;
    voice.note = sounding;
    voice.velocity = velocity;
    voice.age = ++e.voiceCounter;
    voice.ampStage = 0;
    if (e.fAttack > 0.0f)
        voice.fAttacking = true;
    else
    {
        voice.fAttacking = false;
        voice.fEnv = 1.0f;
    }

    constexpr float twoPi = 6.2831853f;
    voice.phase1 = twoPi * e.rng.next();
    voice.phase2 = twoPi * e.rng.next();

    voice.inc = 440.0f * std::exp2 ((float) (sounding - 69) / 12.0f) / (float) e.sampleRate;
    voice.incA = voice.inc * e.pitchFactor * std::exp2 ((float) e.a.octave);
    voice.incB = voice.inc * e.pitchFactor * std::exp2 ((float) e.b.octave);
    voice.incC = voice.inc * e.pitchFactor * std::exp2 ((float) e.c.octave);

    voice.releaseAt = -1.0;
    e.voiceCoeffs (voice);
    voice.combDelay = voice.combDelayTarget;

    if (e.hammer == hammerPull)
    {
        voice.pullActive = true;
        voice.pullHeld = true;
        voice.pullPos = frac (e.strikePos + (e.rng.next() - 0.5f) * 0.02f);
        voice.pullDepth = (0.6f * velocity + 0.4f) * e.pullDepth;
        voice.pullRamp = 0.0f;
        voice.pullElapsed = 0.0f;
        return;
    }

    voice.pullActive = false;
    int others = 0;
    for (int i = 0; i < Dorrik::Engine::numVoices; ++i)
        if (i != chosen && e.voices[i].active && e.voices[i].gate)
            ++others;

    if (e.strike > 0.0f)
    {
        const float strength = (0.65f * velocity + 0.35f) * e.strike / std::sqrt (0.6f * (float) others + 1.0f);
        const float pos = frac (e.strikePos + (e.rng.next() - 0.5f) * 0.04f);
        if (e.strikeTarget != targetB)
            e.a.excite (pos, strength, e.hammer, e.rng);
        if (e.strikeTarget != targetA)
            e.b.excite (pos, strength, e.hammer, e.rng);
    }
}

void DorrikProcessor::noteOff (int key)
{
    if (sustainDown)
    {
        deferred[key] = true;
        return;
    }

    if (noteVoice[key] != -1)
        releaseNote (noteVoice[key]);
    noteVoice[key] = -1;
}

void DorrikProcessor::sustainPedal (int value)
{
    if (value >= 64)
    {
        sustainDown = true;
        return;
    }

    sustainDown = false;
    for (int k = 0; k < 128; ++k)
    {
        if (! deferred[k])
            continue;
        deferred[k] = false;
        if (noteVoice[k] != -1)
            releaseNote (noteVoice[k]);
        noteVoice[k] = -1;
    }
}

void DorrikProcessor::allNotesOff()
{
    for (auto& v : engine.voices)
    {
        v.gate = false;
        v.pullActive = false;
        v.releaseAt = -1.0;
    }
    unmapAllKeys();
}

void DorrikProcessor::allSoundOff()
{
    engine.panic();
    unmapAllKeys();
}

void DorrikProcessor::unmapAllKeys()
{
    std::fill (std::begin (noteVoice), std::end (noteVoice), -1);
    std::fill (std::begin (deferred), std::end (deferred), false);
}
