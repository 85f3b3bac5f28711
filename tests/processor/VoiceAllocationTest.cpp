/*
 * Drives a processor with MIDI messages and request counters, then reads its key tables, voices,
 * bodies and random generator directly. Two tables matter for keys: noteVoice gives the note a key
 * sounds, or -1, and deferred marks a note-off held back by the pedal. Messages and requests take
 * effect when the next block is processed, so each change is followed by a send, if need be an
 * empty one. Random use is checked by drawing a copy of the generator a known number of times and
 * comparing states.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

namespace
{
    // Handles the events in a zero-length block, so nothing moves but the
    // note logic.
    void send (DorrikProcessor& p, std::initializer_list<juce::MidiMessage> messages)
    {
        juce::AudioBuffer<float> buffer (2, 0);
        // Messages at the same position keep the order in which they are added, so a list is
        // handled from left to right.
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, 0);
        p.processBlock (buffer, midi);
    }

    // The cast picks the overload that takes a velocity byte; the one taking a float reads 0 to 1.
    // Velocity 0 stays a note-on message, which one case below relies on.
    juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
    juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
    juce::MidiMessage pedal (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); }
    // 123 is the MIDI controller for all notes off, 120 for all sound off.
    juce::MidiMessage cc (int number) { return juce::MidiMessage::controllerEvent (1, number, 0); }

    int activeVoices (const DorrikProcessor& p)
    {
        int count = 0;
        for (const auto& v : p.engine.voices)
            count += v.active ? 1 : 0;
        return count;
    }

    // Looks for the note heard after transposing, not the key pressed, and gives the lowest
    // matching voice or -1.
    int voiceOf (const DorrikProcessor& p, int sounding)
    {
        for (int i = 0; i < 12; ++i)
            if (p.engine.voices[i].active && p.engine.voices[i].note == sounding)
                return i;
        return -1;
    }

    // Draws the generator n times from the given state.
    Dorrik::Rng advanced (Dorrik::Rng rng, int n)
    {
        // The generator came in by value, so the engine's own is not advanced by the comparison.
        while (n-- > 0)
            rng.next();
        return rng;
    }

    // The comparison with zero is exact: a body that has been excited and has nearly died away
    // does not count as still.
    bool stillBody (const Dorrik::Body& body)
    {
        for (int i = 0; i < 128; ++i)
            if (body.disp[i] != 0.0f || body.vel[i] != 0.0f)
                return false;
        return true;
    }
} // namespace

TEST (KeyState, EachKeyFollowsItsStateTable)
{
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> events;
        bool panicAfter;
        // The expected noteVoice[60], with -1 for a key that sounds nothing.
        int expectedMapping;
        bool expectedDeferred;
    };
    const Case cases[] {
        { "note-on maps", { on (60) }, false, 60, false },
        { "note-off unmaps", { on (60), off (60) }, false, -1, false },
        { "velocity 0 is a note-off", { on (60), on (60, 0) }, false, -1, false },
        { "pedal defers the note-off", { pedal (true), on (60), off (60) }, false, 60, true },
        { "pedal up releases deferred", { pedal (true), on (60), off (60), pedal (false) }, false, -1, false },
        { "pedal up leaves held keys mapped", { pedal (true), on (60), pedal (false) }, false, 60, false },
        { "note-on clears deferral", { pedal (true), on (60), off (60), on (60) }, false, 60, false },
        { "all notes off", { pedal (true), on (60), off (60), cc (123) }, false, -1, false },
        { "all sound off", { on (60), cc (120) }, false, -1, false },
        { "panic request", { pedal (true), on (60), off (60) }, true, -1, false },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case, and a block of its own for each message, so the key state
        // has to survive from block to block.
        ProcessorFixture f;
        for (const auto& m : c.events)
            send (*f, { m });
        if (c.panicAfter)
        {
            // A request is a counter that is raised; the empty block after it gives the processor
            // the chance to notice.
            ++f->panicRequests;
            send (*f, {});
        }
        EXPECT_EQ (f->noteVoice[60], c.expectedMapping) << c.what;
        EXPECT_EQ (f->deferred[60], c.expectedDeferred) << c.what;
    }
}

// The pedal is a physical position, so clearing the notes must not make the processor forget that
// it is down.
TEST (KeyState, PedalStaysDownThroughPanicAndAllNotesOff)
{
    ProcessorFixture f;
    send (*f, { pedal (true), cc (123), cc (120) });
    ++f->panicRequests;
    send (*f, {});
    EXPECT_TRUE (f->sustainDown);
}

// The setting counts octaves and the result is held within 0 to 127: key 120 up three octaves
// would be 156 and sounds 127, key 10 down three would be -26 and sounds 0.
TEST (KeyState, TransposeShiftsAndClampsTheSoundingNote)
{
    struct Case { int transpose; int key; int sounding; };
    const Case cases[] { { 1, 60, 72 }, { -1, 60, 48 }, { 3, 120, 127 }, { -3, 10, 0 } };
    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.setParam ("transpose", (float) c.transpose);
        send (*f, { on (c.key) });
        EXPECT_EQ (f->noteVoice[c.key], c.sounding) << c.transpose << " " << c.key;
        EXPECT_EQ (voiceOf (*f, c.sounding), 0);
    }
}

TEST (KeyState, NoteBytesOutsideMidiRangeAreIgnored)
{
    ProcessorFixture f;
    // A MIDI data byte ends at 127, and each of these messages carries one above it: a note-on, a
    // note-off and a pedal change.
    const juce::uint8 bad[][3] { { 0x90, 200, 100 }, { 0x80, 255, 0 }, { 0xb0, 64, 130 } };
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    for (const auto& bytes : bad)
        midi.addEvent (bytes, 3, 0);
    f->processBlock (buffer, midi);
    EXPECT_EQ (activeVoices (*f), 0);
    EXPECT_FALSE (f->sustainDown);
}

TEST (VoiceAllocation, SameKeyRestartsTheSameVoice)
{
    ProcessorFixture f;
    send (*f, { on (60) });
    const auto firstAge = f->engine.voices[0].age;
    const auto firstPhase = f->engine.voices[0].phase1;
    f.render (256);
    send (*f, { on (60, 50) });

    EXPECT_EQ (activeVoices (*f), 1);
    const auto& v = f->engine.voices[0];
    EXPECT_TRUE (v.gate);
    EXPECT_EQ (v.note, 60);
    // Ages count note starts, so a restart is exactly one later than the first start.
    EXPECT_EQ (v.age, firstAge + 1);
    EXPECT_EQ (v.ampStage, 0);
    EXPECT_FLOAT_EQ (v.velocity, 50.0f / 127.0f);
    EXPECT_NE (v.phase1, firstPhase);
}

// The note-off has to use the note stored at the note-on. Working it out again would give 72 with
// the new transpose and leave voice 0, playing 60, held. The voice stays active with its gate
// closed so that it can fade.
TEST (VoiceAllocation, TransposeChangedWhileHeldStillReleasesTheVoice)
{
    ProcessorFixture f;
    send (*f, { on (60) });
    f.setParam ("transpose", 1.0f);
    send (*f, { off (60) });
    EXPECT_TRUE (f->engine.voices[0].active);
    EXPECT_FALSE (f->engine.voices[0].gate);
    EXPECT_EQ (f->noteVoice[60], -1);
}

TEST (VoiceAllocation, ThirteenthKeyStealsTheOldestVoice)
{
    ProcessorFixture f;
    for (int k = 0; k < 12; ++k)
        send (*f, { on (40 + k) });
    ASSERT_EQ (activeVoices (*f), 12);
    // The keys fill the voices in order, so the first key holds voice 0 and is the oldest.
    EXPECT_EQ (voiceOf (*f, 40), 0);

    send (*f, { on (70) });
    EXPECT_EQ (voiceOf (*f, 70), 0);
    EXPECT_EQ (voiceOf (*f, 40), -1);

    // the first key's note-off finds no voice playing its note
    send (*f, { off (40) });
    for (const auto& v : f->engine.voices)
        EXPECT_TRUE (v.gate);
}

TEST (VoiceAllocation, StealingComparesAgesAsUnsigned)
{
    ProcessorFixture f;
    // The counter steps before an age is given: voice 0 gets 0xfffffffb, voice 4 gets 0xffffffff,
    // voice 5 gets 0 and voice 11 gets 6. A signed comparison would take voice 0 for the oldest.
    f->engine.voiceCounter = 0xfffffffau;
    for (int k = 0; k < 12; ++k)
        send (*f, { on (40 + k) });
    // ages wrapped past zero for the later voices; the smallest is stolen
    send (*f, { on (70) });
    EXPECT_EQ (f->engine.voices[5].note, 70);  // age 0 after the wrap
}

TEST (VoiceAllocation, PullNotesExciteNothingAndScheduleOneRelease)
{
    ProcessorFixture f;
    f.setParam ("hammer", 3.0f);
    f.setParam ("cContact", 0.0f);
    send (*f, {});  // settle the patch change
    // Copied after the settings have been applied, so that the draws counted below belong to the
    // note alone.
    const auto before = f->engine.rng;

    send (*f, { on (60) });
    EXPECT_EQ (f->engine.rng.state, advanced (before, 6).state);  // three scans, two phases, one position
    EXPECT_TRUE (stillBody (f->engine.a));
    EXPECT_TRUE (stillBody (f->engine.b));
    const auto& v = f->engine.voices[0];
    EXPECT_TRUE (v.pullActive);
    EXPECT_TRUE (v.pullHeld);

    // a second key sounding the same note shares the voice
    f.setParam ("transpose", 1.0f);
    // Key 48 raised an octave sounds 60, the note that key 60 started before the transpose
    // changed.
    send (*f, { on (48) });
    EXPECT_EQ (activeVoices (*f), 1);

    send (*f, { off (60) });
    EXPECT_TRUE (v.gate);
    EXPECT_FALSE (v.pullHeld);
    // A block without samples does not advance the clock, so it still reads as it did when the
    // note-off was handled.
    const double scheduled = f->engine.clock + (double) f->engine.pullRing;
    EXPECT_DOUBLE_EQ (v.releaseAt, scheduled);

    f.render (2048);
    // Time has moved on by 2048 samples, so a release scheduled again here would land later than
    // the first.
    send (*f, { off (48) });
    EXPECT_DOUBLE_EQ (v.releaseAt, scheduled);
}

// One draw fewer than for a pull note: with no strike there is no position to choose.
TEST (VoiceAllocation, StrikeLevelZeroDrawsNoPosition)
{
    ProcessorFixture f;
    f.setParam ("strike", 0.0f);
    send (*f, {});
    const auto before = f->engine.rng;
    send (*f, { on (60) });
    EXPECT_EQ (f->engine.rng.state, advanced (before, 5).state);
    EXPECT_TRUE (stillBody (f->engine.a));
    EXPECT_TRUE (stillBody (f->engine.b));
}

TEST (VoiceAllocation, StrikeTargetsExciteTheirBodies)
{
    struct Case { int target; bool a; bool b; };
    const Case cases[] { { 0, true, false }, { 1, false, true }, { 2, true, true } };
    for (const auto& c : cases)
    {
        ProcessorFixture f;
        f.setParam ("strikeTarget", (float) c.target);
        // Applies the new setting before the note, since a patch change stills the bodies.
        send (*f, {});
        send (*f, { on (60) });
        EXPECT_EQ (! stillBody (f->engine.a), c.a) << c.target;
        EXPECT_EQ (! stillBody (f->engine.b), c.b) << c.target;
    }
}

TEST (Requests, FiveStrikeRequestsGiveOneStrike)
{
    ProcessorFixture once, five;
    // Both processors start from the same generator state and get the same empty block, so one
    // strike each leaves them identical to the last bit.
    for (auto* f : { &once, &five })
        send (**f, {});
    ++once->strikeRequests;
    for (int i = 0; i < 5; ++i)
        ++five->strikeRequests;
    send (*once, {});
    send (*five, {});

    EXPECT_FALSE (stillBody (once->engine.a));
    EXPECT_EQ (once->engine.rng.state, five->engine.rng.state);
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_EQ (once->engine.a.disp[i], five->engine.a.disp[i]);
        EXPECT_EQ (once->engine.b.vel[i], five->engine.b.vel[i]);
    }
    // No request may be left over: another block draws nothing more.
    send (*five, {});
    EXPECT_EQ (once->engine.rng.state, five->engine.rng.state);
}

TEST (Requests, PatchChangeStillsBodiesAAndB)
{
    ProcessorFixture f;
    send (*f, { on (60) });
    f.render (1024);
    // The body must be moving first, or finding it still afterwards would prove nothing.
    ASSERT_FALSE (stillBody (f->engine.a));
    ++f->patchChanges;
    send (*f, {});
    EXPECT_TRUE (stillBody (f->engine.a));
    EXPECT_TRUE (stillBody (f->engine.b));
}

TEST (Requests, PanicSilencesVoices)
{
    ProcessorFixture f;
    send (*f, { on (60), on (64) });
    ++f->panicRequests;
    send (*f, {});
    EXPECT_EQ (activeVoices (*f), 0);
}
