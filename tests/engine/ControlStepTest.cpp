/*
 * Checks what one physics step of the engine does: its timing, LFOs, mod envelope, modulation
 * targets, placing and pairing of the bodies, bends, pulls and contacts. A test fills settings,
 * calls start for a fresh engine, writes engine fields directly where it needs an exact state, and
 * then runs single steps with stepOnce. This order matters, because start replaces the engine and
 * loses earlier direct writes. Settings changed later take effect through apply. Random draws are
 * counted by comparing the engine's generator state with advance, counted from 12345.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using Dorrik::Body;
using Dorrik::Engine;
using Dorrik::Settings;

namespace
{
constexpr int N = Body::numNodes;
constexpr float pi = 3.14159265358979323846f;

// Gives the generator state after a number of draws, so a test can tell how many values the engine
// used: advance (12345u, 3) is the state after three draws from a fresh start.
std::uint32_t advance (std::uint32_t state, int draws)
{
    for (int k = 0; k < draws; ++k)
        state = state * 1664525u + 1013904223u;
    return state;
}

// A prepared engine with the layout's positions, no contacts and no voices.
struct StepFixture : EngineTests::EngineFixture
{
    // renderSamples does no bounds check, so a test must not ask for more than 8192 samples at
    // once.
    std::vector<float> left = std::vector<float> (8192), right = std::vector<float> (8192);

    StepFixture()
    {
        // Contacts, LFO destinations and the mod envelope's destination start switched off, so a
        // test turns on only what it examines and nothing else moves its numbers.
        settings.contact = 0;
        settings.cContact = 0;
        settings.lfo[0].dest = 0;
        settings.lfo[1].dest = 0;
        settings.modDest = 0;
    }

    // Makes a new engine each time, so the cases of a loop can't influence one another. A test
    // that needs to keep the running state calls apply on the existing engine instead.
    void start (double rate = 48000.0)
    {
        engine = std::make_unique<Engine>();
        engine->prepare (rate);
        engine->panic();
        engine->apply (settings);
    }

    void renderSamples (int n) { engine->render (left.data(), right.data(), n); }

    // Exactly one physics step (and one sample).
    void stepOnce()
    {
        // Filling the counter to a full interval makes the next sample trigger a step. That sample
        // is counted too, so the step leaves 1 in the counter, not 0.
        engine->stepCounter = engine->samplesPerStep;
        renderSamples (1);
    }

    void steps (int n)
    {
        for (int k = 0; k < n; ++k)
            stepOnce();
    }

    // LFO 1 as a steady modulation source: a slow square stays at +1 for
    // its first half cycle, so its slot receives exactly `amount`.
    void modulate (int dest, float amount)
    {
        // Writes to the engine and not to settings, and leaves the phase alone, so a test can set
        // the phase itself. At 0.02 Hz the first half cycle lasts 25 s, or 15000 steps at 600 Hz,
        // and a fade of 0 gives full depth at once.
        engine->lfo[0].shape = 4;
        engine->lfo[0].dest = dest;
        engine->lfo[0].amount = amount;
        engine->lfo[0].rateHz = 0.02f;
        engine->lfo[0].fade = 0.0f;
    }

    void holdKey()
    {
        // Marks a key as held without playing a note: an active voice with an open gate keeps the
        // mod envelope out of its release.
        engine->voices[0].active = true;
        engine->voices[0].gate = true;
    }
};
} // namespace

// ---------------------------------------------------------------- scheduling

TEST_F (StepFixture, StepsRunOnTheSampleTheyFallOn)
{
    struct Case { double rate; int samples; int steps; float remainder; };
    // The default rate is 600 steps per second, which makes 48000 / 600 = 80 samples per step.
    // Each remainder is the samples rendered minus the steps' lengths, for example 221 - 3 × 73.5
    // = 0.5.
    const Case cases[] {
        { 48000.0, 79, 0, 79.0f }, { 48000.0, 80, 1, 0.0f }, { 48000.0, 159, 1, 79.0f }, { 48000.0, 160, 2, 0.0f },
        // 73.5 samples per step: the half sample carries over.
        { 44100.0, 73, 0, 73.0f }, { 44100.0, 74, 1, 0.5f }, { 44100.0, 146, 1, 72.5f },
        { 44100.0, 147, 2, 0.0f }, { 44100.0, 220, 2, 73.0f }, { 44100.0, 221, 3, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.samples << " samples");
        start (c.rate);
        renderSamples (c.samples);
        EXPECT_NEAR (engine->clock, c.steps / 600.0, 1e-9);
        EXPECT_NEAR (engine->stepCounter, c.remainder, 1e-4f);
    }
}

TEST_F (StepFixture, BlockSplitsDoNotMoveSteps)
{
    start();
    renderSamples (30);
    // 30 + 49 = 79 samples fall one short of a step. The count carries over between render calls,
    // so the single sample after them triggers it.
    renderSamples (49);
    EXPECT_EQ (engine->clock, 0.0);
    renderSamples (1);
    EXPECT_NEAR (engine->clock, 1.0 / 600.0, 1e-9);
    // Rendering zero samples must be accepted and must not advance anything.
    renderSamples (0);
    EXPECT_NEAR (engine->clock, 1.0 / 600.0, 1e-9);
}

TEST_F (StepFixture, StepLengthIsTheRateOfThePreviousStep)
{
    start();
    modulate (10, 1.0f);  // physics rate × 2
    // The first step advances the clock by the old length, 1/600 s, and only then sets the new
    // rate. The doubled rate, 48000 / 1200 = 40 samples, is therefore first felt in the step after
    // it.
    stepOnce();
    EXPECT_NEAR (engine->clock, 1.0 / 600.0, 1e-9);
    EXPECT_NEAR (engine->physicsHz, 1200.0f, 1e-2f);
    EXPECT_NEAR (engine->samplesPerStep, 40.0f, 1e-4f);
    stepOnce();
    EXPECT_NEAR (engine->clock, 1.0 / 600.0 + 1.0 / 1200.0, 1e-9);
}

// A block's apply leaves the interval the last step made, unless the physics
// rate itself changed: that one takes effect at once.
TEST_F (StepFixture, ABlockStartKeepsTheModulatedStepLength)
{
    // A slow square at full depth on the physics rate: rate × 2.
    settings.lfo[0].shape = 4;
    settings.lfo[0].dest = 10;
    settings.lfo[0].rate = 0.0f;
    settings.lfo[0].amount = 1.0f;
    start();
    stepOnce();
    ASSERT_NEAR (engine->samplesPerStep, 40.0f, 1e-4f);

    // The settings still describe 600 Hz without modulation, so an apply that recomputed the
    // interval from them would put it back to 80 samples.
    engine->apply (settings);
    EXPECT_NEAR (engine->samplesPerStep, 40.0f, 1e-4f);
    // The counter goes from 1 to 39, still short of 40; one more sample completes the interval.
    renderSamples (38);   // the step left one sample into the interval
    EXPECT_NEAR (engine->clock, 1.0 / 600.0, 1e-9);
    renderSamples (1);
    EXPECT_NEAR (engine->clock, 1.0 / 600.0 + 1.0 / 1200.0, 1e-9);

    // This changes the unmodulated rate itself, so the interval becomes 48000 / 120 = 400 samples
    // right away, without waiting for a step.
    settings.motion = 0.0f;   // 120 Hz
    engine->apply (settings);
    EXPECT_NEAR (engine->samplesPerStep, 400.0f, 1e-3f);
}

// ---------------------------------------------------------------- LFOs

TEST_F (StepFixture, LfoShapes)
{
    struct Case { const char* name; int shape; float p; float y; };
    // The triangle is 1 - 4 × |p - 0.5|, the falling saw 1 - 2p and the rising saw 2p - 1. For the
    // drift at 0.25 the weight is 2.5 × 0.0625 = 0.15625, which gives -0.5 + 0.8 × 0.15625 =
    // -0.375. A shape number that isn't known behaves as the drift.
    const Case cases[] {
        { "sine", 0, 0.25f, 1.0f },
        { "sine", 0, 0.75f, -1.0f },
        { "triangle", 1, 0.25f, 0.0f },
        { "triangle", 1, 0.5f, 1.0f },
        { "saw down", 2, 0.25f, 0.5f },
        { "saw up", 3, 0.25f, -0.5f },
        { "square below half", 4, 0.45f, 1.0f },
        { "square from half on", 4, 0.55f, -1.0f },
        { "sample and hold", 5, 0.3f, 0.35f },
        // from + (to - from) × (3 - 2p) × p²
        { "drift halfway", 6, 0.5f, -0.1f },
        { "drift at 0.25", 6, 0.25f, -0.375f },
        { "unknown shape drifts", 9, 0.5f, -0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " at " << c.p);
        start();
        modulate (1, 1.0f);
        auto& l = engine->lfo[0];
        l.shape = c.shape;
        l.rateHz = 60.0f;               // 0.1 per step at 600 Hz
        // A step advances the phase before it reads the shape, so the phase is set one step early.
        l.phase = c.p - 0.1f;
        // The held and drift values are set by hand. They survive because this LFO doesn't wrap
        // during the step and so draws nothing new.
        l.held = 0.35f;
        l.driftFrom = -0.5f;
        l.driftTo = 0.3f;
        stepOnce();
        EXPECT_NEAR (l.phase, c.p, 1e-6f);
        // At amount 1 the cutoff slot spans 4 octaves either way, so the shape's value appears
        // multiplied by 4.
        EXPECT_NEAR (engine->cutoffMod, 4.0f * c.y, 2e-5f);
        // Only LFO 2, reset by panic, starts a cycle and draws.
        EXPECT_EQ (engine->rng.state, advance (12345u, 1));
    }
}

TEST_F (StepFixture, SquareAtExactlyHalfIsLow)
{
    start();
    modulate (1, 1.0f);
    engine->lfo[0].phase = 0.25f;
    // 150 / 600 = 0.25, so the phase should land on 0.5 with no rounding. The ASSERT_EQ confirms
    // this before the output is judged, as the point is which half owns the boundary.
    engine->lfo[0].rateHz = 150.0f;
    stepOnce();
    ASSERT_EQ (engine->lfo[0].phase, 0.5f);
    EXPECT_EQ (engine->cutoffMod, -4.0f);
}

TEST_F (StepFixture, FastLfoWrapsByItsIntegerPart)
{
    start();
    modulate (1, 1.0f);
    engine->lfo[0].shape = 3;
    engine->lfo[0].rateHz = 1450.0f;  // 2.41667 cycles per step
    stepOnce();
    EXPECT_NEAR (engine->lfo[0].phase, 0.416667f, 1e-5f);
    // The phase goes from 0.41667 to 2.83333 and keeps only the fraction. The step passes two
    // cycle boundaries yet draws only one new value.
    stepOnce();
    EXPECT_NEAR (engine->lfo[0].phase, 0.833333f, 1e-5f);
    EXPECT_NEAR (engine->cutoffMod, 4.0f * (2.0f * 0.833333f - 1.0f), 1e-4f);
    // Both LFOs start a cycle at the first step, LFO 1 again at the second.
    EXPECT_EQ (engine->rng.state, advance (12345u, 3));
}

TEST_F (StepFixture, PanicMakesBothLfosDrawAFreshValue)
{
    start();
    engine->lfo[0].shape = 5;
    engine->lfo[0].rateHz = 1.0f;
    engine->lfo[1].rateHz = 1.0f;

    stepOnce();
    // LFO 1 draws first and LFO 2 second, so the first number of the sequence belongs to LFO 1.
    const std::uint32_t afterFirst = advance (12345u, 2);
    ASSERT_EQ (engine->rng.state, afterFirst);
    const float u1 = static_cast<float> (advance (12345u, 1)) * (1.0f / 4294967296.0f);
    // One draw serves as both the new held value and the new drift target, while the drift's
    // starting point takes over the previous target, here 0.
    EXPECT_EQ (engine->lfo[0].held, 2.0f * u1 - 1.0f);
    EXPECT_EQ (engine->lfo[0].driftTo, engine->lfo[0].held);
    EXPECT_EQ (engine->lfo[1].driftFrom, 0.0f);

    // Eleven steps at 1 Hz cover only 11/600 of a cycle, so neither LFO wraps and no values are
    // drawn.
    steps (10);
    EXPECT_EQ (engine->rng.state, afterFirst);
    const float held = engine->lfo[0].held;
    const float drift1 = engine->lfo[1].driftTo;

    // Panic itself leaves the held value alone and only makes the next step start a new cycle. The
    // drift then sets out from its old target, so its output doesn't start from an unrelated
    // value.
    engine->panic();
    EXPECT_EQ (engine->lfo[0].held, held);
    stepOnce();
    EXPECT_EQ (engine->rng.state, advance (12345u, 4));
    EXPECT_NE (engine->lfo[0].held, held);
    EXPECT_EQ (engine->lfo[0].driftFrom, held);
    EXPECT_EQ (engine->lfo[1].driftFrom, drift1);
}

TEST_F (StepFixture, LfoFadesInFromThePhraseStart)
{
    start();
    modulate (1, 1.0f);
    engine->lfo[0].fade = 1.0f;
    engine->phraseStart = 0.0;
    // The clock is set one step early, because the step advances it before the fade is computed.
    // Half a second after the phrase start, a fade of 1 s has reached 0.5.
    engine->clock = 0.5 - 1.0 / 600.0;
    stepOnce();
    EXPECT_NEAR (engine->cutoffMod, 4.0f * 0.5f, 1e-5f);

    // Well past the fade time the factor stays at 1 and doesn't keep growing.
    engine->clock = 3.0;
    stepOnce();
    EXPECT_NEAR (engine->cutoffMod, 4.0f, 1e-6f);
}

TEST_F (StepFixture, DestinationOffAndZeroDepthDoNothing)
{
    // Valid destinations start at 1, so 0 means off; 11 and -1 lie outside the range and must be
    // ignored rather than used as an index into modSum.
    for (int dest : { 0, 11, -1 })
    {
        start();
        modulate (dest, 1.0f);
        stepOnce();
        for (float m : engine->modSum)
            EXPECT_EQ (m, 0.0f);
        EXPECT_EQ (engine->volumeTarget, 1.0f);
    }
}

// ---------------------------------------------------------------- volume

TEST_F (StepFixture, VolumeModulationIsAFactor)
{
    struct Case { const char* name; float amount; float phase; float volume; };
    // A positive depth a turns the volume down as the LFO falls: 1 - a × (1 - u), with u from 0
    // (low) to 1 (high). A negative depth turns it down as the LFO rises: 1 - |a| × u. Half depth
    // at the silencing end therefore gives 0.5, and the factor doesn't go above 1.
    const Case cases[] {
        { "full depth, LFO high", 1.0f, 0.1f, 1.0f },
        { "full depth, LFO low", 1.0f, 0.6f, 0.0f },
        { "half depth, LFO low", 0.5f, 0.6f, 0.5f },
        { "negative depth, LFO high", -1.0f, 0.1f, 0.0f },
        { "negative depth, LFO low", -1.0f, 0.6f, 1.0f },
        { "negative half depth, LFO high", -0.5f, 0.1f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        start();
        modulate (3, c.amount);
        engine->lfo[0].phase = c.phase;
        stepOnce();
        EXPECT_NEAR (engine->volumeTarget, c.volume, 1e-6f);
        // Volume acts as a factor of its own, so destination 3 adds nothing to the summed
        // modulation slots.
        for (float m : engine->modSum)
            EXPECT_EQ (m, 0.0f);
    }
}

TEST_F (StepFixture, ModEnvelopeVolumeEdges)
{
    // modAmt 1 with level 0, and -1 with level 1, both silence.
    settings.modDest = 3;
    // The setting runs from 0 to 1 and stands for a depth of 2 × modAmt - 1: 1 gives full positive
    // depth, 0 full negative depth and 0.75 gives 0.5.
    settings.modAmt = 1.0f;
    start();
    stepOnce();
    EXPECT_EQ (engine->modLevel, 0.0f);
    EXPECT_EQ (engine->volumeTarget, 0.0f);

    settings.modAmt = 0.0f;
    start();
    holdKey();
    // The envelope is put into its decay with sustain at 1, so with a key held it stays at exactly
    // 1 through the step.
    engine->modStage = 1;
    engine->modLevel = 1.0f;
    engine->modSustain = 1.0f;
    stepOnce();
    EXPECT_EQ (engine->modLevel, 1.0f);
    EXPECT_EQ (engine->volumeTarget, 0.0f);
}

TEST_F (StepFixture, VolumeFactorsMultiply)
{
    settings.modDest = 3;
    settings.modAmt = 0.75f;  // 0.5
    start();
    modulate (3, 0.5f);       // LFO high: factor 1
    engine->lfo[1].shape = 4;
    engine->lfo[1].dest = 3;
    engine->lfo[1].amount = 0.5f;
    engine->lfo[1].rateHz = 0.02f;
    // The three factors are 0.5 from the envelope, 1 from LFO 1 and 0.5 from LFO 2; their product
    // is 0.25.
    engine->lfo[1].phase = 0.6f;  // low: factor 0.5
    stepOnce();
    // Mod envelope at level 0: 1 - 0.5 × (1 - 0) = 0.5.
    EXPECT_NEAR (engine->volumeTarget, 0.25f, 1e-6f);
}

// ---------------------------------------------------------------- mod envelope

TEST_F (StepFixture, ModEnvelopeStages)
{
    start();
    holdKey();
    engine->modStage = 0;
    engine->modLevel = 0.0f;
    // The attack is linear: a step of 1/600 s out of an attack of 1/240 s adds 240 / 600 = 0.4.
    engine->modAttack = 1.0f / 240.0f;  // 0.4 per step
    engine->modSustain = 0.5f;
    engine->modDecay = 0.1f;

    stepOnce();
    EXPECT_NEAR (engine->modLevel, 0.4f, 1e-6f);
    EXPECT_EQ (engine->modStage, 0);
    stepOnce();
    EXPECT_NEAR (engine->modLevel, 0.8f, 1e-6f);
    stepOnce();
    // The third step would reach 1.2, so the level is held at 1 and the stage changes to decay,
    // which begins with the following step.
    EXPECT_EQ (engine->modLevel, 1.0f);
    EXPECT_EQ (engine->modStage, 1);
    stepOnce();
    // The level approaches the sustain value by exp(-3 × dt / decay), and dt / decay is (1/600) /
    // 0.1 = 1/60.
    EXPECT_NEAR (engine->modLevel, 0.5f + 0.5f * std::exp (-3.0f / 60.0f), 1e-6f);

    // Keys up: released for good.
    engine->voices[0].gate = false;
    const float before = engine->modLevel;
    stepOnce();
    EXPECT_EQ (engine->modStage, 3);
    // The release multiplies by exp(-6.9 × dt / release), so after one full release time about a
    // thousandth of the level is left. It starts from the current level, not from the sustain
    // value.
    EXPECT_NEAR (engine->modLevel, before * std::exp (-6.9f / 600.0f / engine->modRelease), 1e-6f);

    // A held key does not restart a released envelope.
    engine->voices[0].gate = true;
    const float released = engine->modLevel;
    stepOnce();
    EXPECT_EQ (engine->modStage, 3);
    EXPECT_LT (engine->modLevel, released);
}

TEST_F (StepFixture, KeysHeldFollowsOpenGatesOfActiveVoices)
{
    struct Case { bool active, gate, held; };
    const Case cases[] { { true, true, true }, { true, false, false }, { false, true, false } };
    for (const auto& c : cases)
    {
        start();
        // The flag starts out wrong on purpose, so the test passes only if the step recomputes it
        // from the voices. Voice 7 shows that the search goes beyond the first voice.
        engine->keysHeld = ! c.held;
        engine->voices[7].active = c.active;
        engine->voices[7].gate = c.gate;
        stepOnce();
        EXPECT_EQ (engine->keysHeld, c.held);
    }
}

// ---------------------------------------------------------------- modulation outputs

TEST_F (StepFixture, ModulationOutputs)
{
    // The lambdas capture nothing, so they convert to plain function pointers and each row can
    // name the engine field it checks.
    struct Case { const char* name; int dest; float amount; float (*get) (const Engine&); float expected; float tolerance; };
    // The mix gains are cos and sin of mix × pi / 2, so their squares add up to 1: at 0.45 they
    // are 0.7604 and 0.6494. Pitch uses the amount times its own size, so 0.5 gives 0.25 octave
    // but 1.0 gives a whole one. Coupling, C strength and C level add half the amount, as in 0.5 +
    // 0.2 × 0.5 = 0.6, and warp adds 0.6 of it: 0.2 + 0.5 × 0.6 = 0.5.
    const Case cases[] {
        { "no modulation: mix A", 0, 0.0f, [] (const Engine& e) { return e.gainA; }, 0.7604060f, 1e-6f },
        { "no modulation: mix B", 0, 0.0f, [] (const Engine& e) { return e.gainB; }, 0.6494480f, 1e-6f },
        { "cutoff by 2 octaves", 1, 0.5f, [] (const Engine& e) { return e.cutoffMod; }, 2.0f, 1e-6f },
        { "pitch down a quarter octave", 2, -0.5f, [] (const Engine& e) { return e.pitchFactor; }, 0.8408964f, 1e-6f },
        { "pitch up a quarter octave", 2, 0.5f, [] (const Engine& e) { return e.pitchFactor; }, 1.1892071f, 1e-6f },
        { "pitch up an octave", 2, 1.0f, [] (const Engine& e) { return e.pitchFactor; }, 2.0f, 1e-6f },
        { "mix saturates at B: A", 4, 1.0f, [] (const Engine& e) { return e.gainA; }, 0.0f, 1e-6f },
        { "mix saturates at B: B", 4, 1.0f, [] (const Engine& e) { return e.gainB; }, 1.0f, 1e-6f },
        { "mix floors at A: A", 4, -1.0f, [] (const Engine& e) { return e.gainA; }, 1.0f, 1e-6f },
        { "mix floors at A: B", 4, -1.0f, [] (const Engine& e) { return e.gainB; }, 0.0f, 1e-6f },
        { "coupling", 5, 0.2f, [] (const Engine& e) { return e.coupleNow; }, 0.6f, 1e-6f },
        { "coupling clamps at 1", 5, 1.0f, [] (const Engine& e) { return e.coupleNow; }, 1.0f, 0.0f },
        { "coupling clamps at 0", 5, -1.0f, [] (const Engine& e) { return e.coupleNow; }, 0.0f, 0.0f },
        { "C strength", 6, 0.4f, [] (const Engine& e) { return e.cCoupleNow; }, 0.7f, 1e-6f },
        { "C level clamps at 0", 8, -1.0f, [] (const Engine& e) { return e.cLevelNow; }, 0.0f, 0.0f },
        { "C level", 8, 0.2f, [] (const Engine& e) { return e.cLevelNow; }, 0.4f, 1e-6f },
        { "warp", 9, 0.5f, [] (const Engine& e) { return e.warpNow; }, 0.5f, 1e-6f },
        { "warp clamps at 0", 9, -1.0f, [] (const Engine& e) { return e.warpNow; }, 0.0f, 0.0f },
        { "physics rate doubles", 10, 1.0f, [] (const Engine& e) { return e.physicsHz; }, 1200.0f, 1e-2f },
        { "physics rate halves", 10, -1.0f, [] (const Engine& e) { return e.samplesPerStep; }, 160.0f, 1e-3f },
    };

    settings.mix = 0.45f;
    settings.couple = 0.5f;
    settings.cCouple = 0.5f;
    settings.cLevel = 0.3f;
    settings.warp = 0.2f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The upward mix cases start from 0.6 and the downward ones from 0.45, so that the
        // modulation reaches the end of the range in both directions.
        settings.mix = c.dest == 4 && c.amount > 0.0f ? 0.6f : 0.45f;
        start();
        modulate (c.dest, c.amount);
        stepOnce();
        EXPECT_NEAR (c.get (*engine), c.expected, c.tolerance);
    }
}

TEST_F (StepFixture, PhysicsRateIsClamped)
{
    struct Case { float motion; float amount; float hz; };
    // The limits apply after modulation. Motion 0 already means 120 Hz, so halving it would give
    // 60 Hz, and the rate is held at 120; at the other end it is held at 3000.
    const Case cases[] { { 1.0f, 1.0f, 3000.0f }, { 0.0f, -1.0f, 120.0f } };
    for (const auto& c : cases)
    {
        settings.motion = c.motion;
        start();
        modulate (10, c.amount);
        stepOnce();
        EXPECT_EQ (engine->physicsHz, c.hz);
    }
}

// ---------------------------------------------------------------- body B and the A-B list

TEST_F (StepFixture, FirstStepPlacesBAndBuildsTheList)
{
    settings.contact = 1;
    start();
    // B is placed by the first step and not by apply, so it is still at the origin here.
    EXPECT_EQ (engine->b.x, 0.0f);
    stepOnce();
    EXPECT_EQ (engine->b.x, 0.85f);
    EXPECT_EQ (engine->b.y, -0.75f);
    EXPECT_GT (engine->ab.count, 0);
    // The request for pairing is cleared once the list has been built, so later steps don't build
    // it again without need.
    EXPECT_FALSE (engine->rePairAB);
}

TEST_F (StepFixture, ContactOffEmptiesTheList)
{
    settings.contact = 1;
    start();
    stepOnce();
    ASSERT_GT (engine->ab.count, 0);
    settings.contact = 0;
    // The pairs of the previous mode must not outlive it; the step after the change has to empty
    // the list.
    engine->apply (settings);
    stepOnce();
    EXPECT_EQ (engine->ab.count, 0);
}

TEST_F (StepFixture, WithoutSwayBNeverMovesAndTheListIsNeverRebuilt)
{
    settings.contact = 1;
    start();
    stepOnce();
    // A marker value: building the list writes its sums again, so as long as 999 is still there no
    // rebuild has happened. The tests below use the same trick.
    engine->ab.sumA[0] = 999.0f;
    const float bx = engine->b.x, by = engine->b.y;
    steps (1000);
    EXPECT_EQ (engine->ab.sumA[0], 999.0f);
    EXPECT_EQ (engine->b.x, bx);
    EXPECT_EQ (engine->b.y, by);
}

TEST_F (StepFixture, SwaySwingsBAlongTheLineFromA)
{
    settings.contact = 1;
    settings.sway = 0.5f;
    settings.swayRate = 1.0f;  // 2 Hz
    settings.motion = 0.6f;    // 827.8 Hz: 1/60 s is 13.8 steps
    start();
    // This step makes the first placement and list, so the count of steps below begins at a
    // rebuild.
    stepOnce();

    int rebuilds = 0, stepsSince = 0;
    for (int k = 0; k < 200; ++k)
    {
        engine->ab.sumA[0] = 999.0f;
        stepOnce();
        ++stepsSince;
        if (engine->ab.sumA[0] == 999.0f)
            continue;

        // Rebuilt once more than 1/60 s has passed.
        EXPECT_EQ (stepsSince, 14);
        stepsSince = 0;
        ++rebuilds;

        // The direction from A's centre (-0.45, 0.2) to B's base (0.85, -0.75), divided by its
        // length below, so the swing is a distance along that line.
        const float dx = 0.85f + 0.45f, dy = -0.75f - 0.2f;
        const float len = std::sqrt (dx * dx + dy * dy);
        // The depth is 0.6 × sway and the rate 2 Hz. B is moved only in the steps that rebuild the
        // list, which is why its position is compared only then, with the clock as the step left
        // it.
        const float swing = 0.5f * 0.6f * std::sin (static_cast<float> (engine->clock) * 2.0f * 2.0f * pi);
        EXPECT_NEAR (engine->b.x, 0.85f + dx / len * swing, 1e-5f);
        EXPECT_NEAR (engine->b.y, -0.75f + dy / len * swing, 1e-5f);
        EXPECT_NEAR (engine->b.nodeY[0], engine->b.y - engine->b.radius, 1e-5f);
    }
    // 200 steps hold 14 full intervals of 14 steps, 196 in all; the last four fall short of
    // another.
    EXPECT_EQ (rebuilds, 14);
}

// ---------------------------------------------------------------- Surface C

TEST_F (StepFixture, SurfaceCMotions)
{
    // Base (-1.45, 0.95), depth 1.6 × 0.4 = 0.64; the speed is held at 0 so
    // the phase stays where it is put.
    struct Case { const char* name; int motion; double phase; float angle; float g0, g1; };
    // g1 moves C horizontally and g0 vertically, in units of the depth. A quarter of the orbit
    // gives y = 0.95 + 0.64 = 1.59 with x unchanged; the figure 8 at 0.125 gives sin(45°) = 0.7071
    // across and half of sin(90°) up. Wander differs from the others in using phases above 1, so
    // 2.0 is not the same as 0.
    const Case cases[] {
        { "still", 0, 0.3, 0.0f, 0.0f, 0.0f },
        { "above five is still", 7, 0.3, 0.0f, 0.0f, 0.0f },
        { "orbit start", 1, 0.0, 0.0f, 0.0f, 1.0f },
        { "orbit quarter", 1, 0.25, 0.0f, 1.0f, 0.0f },
        { "sweep quarter", 2, 0.25, 0.0f, 0.0f, 1.0f },
        { "bounce start", 3, 0.0, 0.0f, 0.0f, 1.0f },
        { "bounce quarter", 3, 0.25, 0.0f, 0.0f, 0.0f },
        { "bounce half", 3, 0.5, 0.0f, 0.0f, -1.0f },
        { "figure 8", 4, 0.125, 0.0f, 0.5f, 0.7071068f },
        { "wander uses the whole phase", 5, 2.0, 0.0f, 0.5532372f, -0.1908376f },
        { "wander", 5, 2.3, 0.0f, 0.5085524f, 0.8214072f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.cMotion = c.motion;
        settings.cAngle = c.angle;
        start();
        engine->cSpeedHz = 0.0f;
        engine->cPhase = c.phase;
        stepOnce();
        EXPECT_NEAR (engine->c.x, -1.45f + 0.64f * c.g1, 1e-6f);
        EXPECT_NEAR (engine->c.y, 0.95f + 0.64f * c.g0, 1e-6f);
    }
}

TEST_F (StepFixture, SurfaceCAngleRotatesTheMotion)
{
    struct Case { int motion; double phase; float angle; float dx, dy; };
    // The angle setting counts half turns: 0.5 is 90 degrees counter-clockwise and 1.0 is 180.
    // Turning (1, 0) by 90 degrees gives (0, 1), and turning (0, 1) gives (-1, 0), which is the
    // orbit at a quarter.
    const Case cases[] {
        { 2, 0.25, 0.5f, 0.0f, 0.64f },     // sweep turned upright
        { 1, 0.0, 0.5f, 0.0f, 0.64f },      // orbit starts at angle α
        { 1, 0.25, 0.5f, -0.64f, 0.0f },
        { 2, 0.25, 1.0f, -0.64f, 0.0f },
    };
    for (const auto& c : cases)
    {
        settings.cMotion = c.motion;
        settings.cAngle = c.angle;
        start();
        engine->cSpeedHz = 0.0f;
        engine->cPhase = c.phase;
        stepOnce();
        EXPECT_NEAR (engine->c.x, -1.45f + c.dx, 1e-6f);
        EXPECT_NEAR (engine->c.y, 0.95f + c.dy, 1e-6f);
    }
}

TEST_F (StepFixture, SurfaceCMovesItsNodesWithIt)
{
    settings.cMotion = 1;
    start();
    const float radius = engine->c.radius;
    steps (37);
    const Body& c = engine->c;
    // The node arrays have to follow the centre, not just x and y: node 0 stays one radius below
    // it and node 32 one radius to its right.
    EXPECT_NEAR (c.nodeX[0], c.x, 1e-5f);
    EXPECT_NEAR (c.nodeY[0], c.y - radius, 1e-5f);
    EXPECT_NEAR (c.nodeX[32], c.x + radius, 1e-5f);
}

TEST_F (StepFixture, SurfaceCPhaseAdvancesWithSpeedAndItsModulation)
{
    struct Case { float amount; double perStep; };
    // The speed is multiplied by 4 to the power of the amount, so 0.5 doubles 0.6 Hz to 1.2 Hz and
    // -0.5 halves it to 0.3 Hz.
    const Case cases[] { { 0.0f, 0.6 / 600.0 }, { 0.5f, 1.2 / 600.0 }, { -0.5f, 0.3 / 600.0 } };
    for (const auto& c : cases)
    {
        start();
        engine->cSpeedHz = 0.6f;
        modulate (7, c.amount);
        steps (3);
        EXPECT_NEAR (engine->cPhase, 3.0 * c.perStep, 1e-8);
    }

    start();
    engine->cSpeedHz = 0.0f;
    // A large phase is brought back by whole turns and keeps its fraction, so the place in the
    // cycle stays the same and a double doesn't lose precision as it grows.
    engine->cPhase = 1000000.75;
    stepOnce();
    EXPECT_NEAR (engine->cPhase, 0.75, 1e-9);
}

TEST_F (StepFixture, StillSurfaceCStaysAtItsBaseAndIsPairedOnlyOnRequest)
{
    settings.cMotion = 0;
    settings.cContact = 1;
    // This puts C on A's centre, so that their nodes are close enough to give a list with pairs in
    // it.
    settings.bodies[2].x = -0.45f;
    settings.bodies[2].y = 0.2f;
    start();
    stepOnce();
    EXPECT_EQ (engine->c.x, -0.45f);
    EXPECT_EQ (engine->c.y, 0.2f);
    EXPECT_GT (engine->ac.count, 0);
    engine->ac.sumA[0] = 999.0f;
    // A still surface is paired once after the start. During these 200 steps neither its position
    // nor its list is touched.
    steps (200);
    EXPECT_EQ (engine->c.x, -0.45f);
    EXPECT_EQ (engine->ac.sumA[0], 999.0f);

    // Setting the flag is the one way shown here to have a still surface paired again without
    // restarting.
    engine->rePairC = true;
    stepOnce();
    EXPECT_NE (engine->ac.sumA[0], 999.0f);
}

TEST_F (StepFixture, MovingSurfaceCIsRepairedEvery240thOfASecond)
{
    settings.cMotion = 1;
    settings.cContact = 1;
    start();
    stepOnce();
    int rebuilds = 0;
    for (int k = 0; k < 30; ++k)
    {
        // The marker is set again before each step, so each rebuild is counted once; the
        // comparison below adds 1 when it is gone.
        engine->bc.sumA[0] = 999.0f;
        stepOnce();
        rebuilds += engine->bc.sumA[0] != 999.0f;
    }
    // 1/240 s is 2.5 steps at 600 Hz: every third step.
    EXPECT_EQ (rebuilds, 10);
}

TEST_F (StepFixture, OtherContactModesEmptyTheCLists)
{
    // Only the bond, mode 1, works from pair lists. The other modes have to empty them, or the old
    // bonds would go on acting.
    for (int mode : { 0, 2, 3 })
    {
        settings.cContact = 1;
        settings.bodies[2].x = -0.45f;
        start();
        stepOnce();
        ASSERT_GT (engine->ac.count, 0);
        settings.cContact = mode;
        engine->apply (settings);
        stepOnce();
        EXPECT_EQ (engine->ac.count, 0);
        EXPECT_EQ (engine->bc.count, 0);
        // The request is cleared even though there was nothing to build, so it doesn't stay
        // pending.
        EXPECT_FALSE (engine->rePairC);
    }
}

// ---------------------------------------------------------------- bend

TEST_F (StepFixture, BendReach)
{
    struct Case { int topology; int body; int first, last; };
    // The bend sits at node 2 and reaches 12 nodes to each side: 2 + 12 = 14 and 2 - 12 = -10,
    // which on a ring wraps to 118.
    const Case cases[] {
        { 0, 0, 118, 14 },   // a ring wraps: 118..127 and 0..14
        { 1, 0, 1, 14 },     // a string does not; its end stays pinned
        { 0, 1, 118, 14 },
        { 1, 2, 1, 14 },
        { 0, 5, 118, 14 },   // any other body index bends A
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "topology " << c.topology << " body " << c.body);
        for (auto& b : settings.bodies)
        {
            b.topology = c.topology;
            // High damping passes velocity between neighbours, so it is off here to keep the edge
            // of the reach sharp.
            b.hidamp = 0.0f;
        }
        start();
        engine->bend = { true, c.body, 2, 1.0f };
        stepOnce();

        const Body& body = c.body == 2 ? engine->c : (c.body == 1 ? engine->b : engine->a);
        // When first is greater than last the range runs through node 0, so a node belongs to it
        // if it satisfies either bound instead of both.
        auto touched = [&] (int j) { return c.first > c.last ? (j >= c.first || j <= c.last) : (j >= c.first && j <= c.last); };
        // Untouched nodes share one velocity (a ring's mean removal shifts them all alike).
        const float rest = body.vel[60];
        for (int j = 0; j < N; ++j)
        {
            // Node 0 of a string is within the reach but pinned, so neither branch checks it.
            if (touched (j))
            {
                EXPECT_NE (body.vel[j], rest) << j;
            }
            else if (! (c.topology == 1 && j == 0))
            {
                EXPECT_EQ (body.vel[j], rest) << j;
            }
        }
    }
}

TEST_F (StepFixture, InactiveBendDoesNothing)
{
    start();
    // The node and amount are the same as in the test above, so only the flag keeps the bend from
    // acting.
    engine->bend = { false, 0, 2, 1.0f };
    steps (3);
    for (int j = 0; j < N; ++j)
        ASSERT_EQ (engine->a.vel[j], 0.0f);
}

// ---------------------------------------------------------------- pulls

TEST_F (StepFixture, PullVoicesPullTheirTarget)
{
    struct Case { int target; bool a, b; };
    // Target 0 pulls A, 1 pulls B and 2 pulls both; a body that isn't the target must stay exactly
    // at rest.
    const Case cases[] { { 0, true, false }, { 1, false, true }, { 2, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target);
        settings.strikeTarget = c.target;
        settings.pullTime = 0.0f;  // 0.01 s
        start();
        auto& v = engine->voices[3];
        v.active = v.gate = true;
        v.pullActive = v.pullHeld = true;
        v.pullPos = 0.5f;
        v.pullDepth = 1.0f;
        stepOnce();

        // The ramp grows by the step's length over the pull time, (1/600) / 0.01 = 1/6.
        EXPECT_NEAR (v.pullRamp, 1.0f / 6.0f, 1e-6f);
        EXPECT_NEAR (v.pullElapsed, 1.0f / 600.0f, 1e-7f);
        // Position 0.5 is node 64 on a ring. The displacement is already positive after one step,
        // so the pull acts before the bodies are moved.
        EXPECT_EQ (engine->a.disp[64] > 0.0f, c.a);
        EXPECT_EQ (engine->b.disp[64] > 0.0f, c.b);
    }
}

TEST_F (StepFixture, PullRampsToItsDepthAndEndsWhenLetGo)
{
    settings.strikeTarget = 0;
    settings.pullTime = 0.0f;
    start();
    auto& v = engine->voices[0];
    v.active = v.gate = true;
    v.pullActive = v.pullHeld = true;
    v.pullPos = 0.25f;
    v.pullDepth = 1.0f;
    // Six steps of 1/6 complete the ramp; the seventh shows that it stops at exactly 1.
    steps (7);
    EXPECT_EQ (v.pullRamp, 1.0f);

    // Letting go ends the pull on the next step, but the key's gate stays open, as the two are
    // separate states.
    v.pullHeld = false;
    stepOnce();
    EXPECT_FALSE (v.pullActive);
    EXPECT_TRUE (v.gate);
}

TEST_F (StepFixture, AutomaticPullRelease)
{
    start();
    // One step has taken 0.00167 s, less than 0.003, and two have taken 0.00333 s. The second step
    // therefore only lets go of the pull, and the third ends it, just as after a release by hand.
    engine->pullAuto = 0.003f;
    auto& v = engine->voices[0];
    v.active = v.gate = true;
    v.pullActive = v.pullHeld = true;
    stepOnce();
    EXPECT_TRUE (v.pullHeld);
    stepOnce();  // 0.00333 s elapsed
    EXPECT_FALSE (v.pullHeld);
    EXPECT_TRUE (v.pullActive);
    stepOnce();
    EXPECT_FALSE (v.pullActive);
}

TEST_F (StepFixture, ScheduledReleaseClosesTheGate)
{
    struct Case { bool active; double releaseAt; bool gate; double after; };
    // After one step the clock stands at 0.00167 s, past 0.001 but not 0.01. A release that has
    // been carried out is reset to -1, which means none is scheduled, so a negative time must not
    // count as already past. An inactive voice keeps both its gate and its schedule.
    const Case cases[] {
        { true, 0.001, false, -1.0 },
        { true, 0.01, true, 0.01 },
        { false, 0.001, true, 0.001 },
        { true, -1.0, true, -1.0 },
    };
    for (const auto& c : cases)
    {
        start();
        auto& v = engine->voices[11];
        v.active = c.active;
        v.gate = true;
        v.releaseAt = c.releaseAt;
        stepOnce();
        EXPECT_EQ (v.gate, c.gate);
        EXPECT_EQ (v.releaseAt, c.after);
    }
}

// ---------------------------------------------------------------- contacts in the step

TEST_F (StepFixture, CollisionsAndPressesAreCounted)
{
    struct Case { const char* name; int contact, cContact; int hits, pressed; };
    const Case cases[] {
        // B on top of A: its 128 coincident pairs all collide.
        { "A-B collide", 2, 0, 128, 0 },
        { "A-B bond counts no hits", 1, 0, 0, 0 },
        // C as a disc of radius 1.3 around A: every node of A is inside.
        { "C collide", 0, 2, 0, 128 },
        { "C press", 0, 3, 0, 128 },
        { "C bond presses nothing", 0, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.contact = c.contact;
        settings.cContact = c.cContact;
        settings.cMotion = 0;
        // With range 0 only nodes at the same place pair up, one partner for each, which gives 128
        // pairs rather than several per node.
        settings.range = 0.0f;
        settings.bodies[2].size = 1.0f;
        settings.bodies[2].x = -0.45f;
        settings.bodies[2].y = 0.2f;
        if (c.contact == 0)
        {
            // B is moved far away and made small so that none of its nodes lie inside C; the 128
            // pressed nodes are then A's alone.
            settings.bodies[1].x = 2.0f;
            settings.bodies[1].y = -2.0f;
            settings.bodies[1].size = 0.1f;
        }
        else
        {
            // With the same settings as A, each node of B falls exactly on the node of A with the
            // same number.
            settings.bodies[1] = settings.bodies[0];
        }
        start();
        stepOnce();
        EXPECT_EQ (engine->hits, c.hits);
        EXPECT_EQ (engine->cPressed, c.pressed);
    }
}

TEST_F (StepFixture, BondedBodiesShareMotion)
{
    settings.contact = 1;
    settings.couple = 1.0f;
    start();
    // The list is built by a step, so it exists before A is struck and can carry the motion from
    // the start.
    stepOnce();
    ASSERT_GT (engine->ab.count, 0);
    Dorrik::Rng rng;
    engine->a.excite (0.3f, 1.0f, 0, rng);
    steps (100);
    EXPECT_GT (engine->b.peak, 0.0f);

    // The same strike without the bond is the counterpart: B stays at exactly 0, so the motion
    // seen above came through the A-B list.
    settings.contact = 0;
    start();
    engine->a.excite (0.3f, 1.0f, 0, rng);
    steps (100);
    EXPECT_EQ (engine->b.peak, 0.0f);
}
