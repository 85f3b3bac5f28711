/*
 * Checks how the engine turns user settings into the raw numbers it runs on, when it asks for
 * contact pairs to be rebuilt, and what a panic or a new sample rate resets. The conversion tests
 * feed tables of rows through one runner, which prepares an engine, applies one altered setting
 * and reads one field back. The geometry tests apply a baseline, lower the two re-pair flags,
 * change something and apply again, so that what they see comes from the second apply. The panic
 * test dirties state by hand and then separates what is cleared from what survives. Engine fields
 * are read and written directly, so renaming or rescaling one of them breaks tests here.
 */
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using Dorrik::Body;
using Dorrik::Engine;
using Dorrik::Settings;

namespace
{
// Node count of a body, used to compare whole node arrays.
constexpr int N = Body::numNodes;

// Starts each test with an engine that is prepared but has had no settings applied, so a test can
// still observe the first apply.
struct ApplyFixture : EngineTests::EngineFixture
{
    // Preparing comes first because prepare sizes the comb buffer; the panic test writes
    // combBuffer[100] without calling prepare itself.
    ApplyFixture()
    {
        engine->prepare (48000.0);
    }

    // Sets the baseline for tests of change: whatever flags the first apply leaves up are lowered
    // by hand, so a flag seen later was raised by a later apply.
    void applyAndLowerFlags()
    {
        engine->apply (settings);
        engine->rePairAB = false;
        engine->rePairC = false;
    }
};

// One table row: a setting to alter, a field to read and the value it should have. The two
// function pointers accept only lambdas without captures, so a row must carry its numbers as
// literals.
struct Conversion
{
    // Shown through SCOPED_TRACE when the row fails, since every row shares the same assertion
    // line.
    const char* name;
    void (*set) (Settings&);
    // Integer fields such as octave or filterType are cast to float by the getter so that they fit
    // the same row type.
    float (*get) (const Engine&);
    float expected;
    // Absolute, not relative. Zero demands an exact match and is used for values passed straight
    // through or switched to a fixed number.
    float tolerance;
};

// Runs the half-open range of rows. EXPECT_NEAR does not stop the loop, so one run reports every
// failing row.
void runConversions (const Conversion* begin, const Conversion* end)
{
    for (auto* c = begin; c != end; ++c)
    {
        SCOPED_TRACE (c->name);
        // A fresh engine and default settings for each row keep one row's change from leaking into
        // the next, and rows can be reordered freely.
        auto engine = std::make_unique<Engine>();
        // The rate is part of the expected values: 80 samples per step is 48000 / 600, and the
        // envelope coefficients depend on it too.
        engine->prepare (48000.0);
        Settings s;
        c->set (s);
        engine->apply (s);
        EXPECT_NEAR (c->get (*engine), c->expected, c->tolerance);
    }
}
} // namespace

// ---------------------------------------------------------------- conversion table

TEST (EngineApply, BodyConversions)
{
    // Rows at 0, 0.5 and 1 pin the curve as well as its ends. Tension is exponential, 0.004 ×
    // 112.5^t, so 0.5 gives 0.004 × 10.6066 = 0.0424264. Spring and nonlinear are squares: 0.15 ×
    // 0.25 = 0.0375 and 6 × 0.25 = 1.5. Radius is 0.35 at size 0 and 1.3 at size 1. The rows are
    // spread over bodies a, b and c, which also checks that bodies[0], [1] and [2] reach the right
    // one.
    const Conversion cases[] {
        { "tension 0", [] (Settings& s) { s.bodies[0].tension = 0.0f; }, [] (const Engine& e) { return e.a.tensionRaw; }, 0.004f, 1e-9f },
        // 0.004 × 112.49999 with the quotient in single precision.
        { "tension 1", [] (Settings& s) { s.bodies[0].tension = 1.0f; }, [] (const Engine& e) { return e.a.tensionRaw; }, 0.45f, 1e-8f },
        { "tension 0.5", [] (Settings& s) { s.bodies[1].tension = 0.5f; }, [] (const Engine& e) { return e.b.tensionRaw; }, 0.0424264f, 1e-7f },
        { "weight 0", [] (Settings& s) { s.bodies[0].weight = 0.0f; }, [] (const Engine& e) { return e.a.mass; }, 1.0f, 1e-7f },
        { "weight 1", [] (Settings& s) { s.bodies[2].weight = 1.0f; }, [] (const Engine& e) { return e.c.mass; }, 8.0f, 1e-6f },
        { "spring 1", [] (Settings& s) { s.bodies[0].spring = 1.0f; }, [] (const Engine& e) { return e.a.springK; }, 0.15f, 1e-8f },
        { "spring 0.5", [] (Settings& s) { s.bodies[0].spring = 0.5f; }, [] (const Engine& e) { return e.a.springK; }, 0.0375f, 1e-8f },
        { "sustain 0", [] (Settings& s) { s.bodies[0].sustain = 0.0f; }, [] (const Engine& e) { return e.a.loss; }, 0.06f, 1e-8f },
        { "sustain 1", [] (Settings& s) { s.bodies[0].sustain = 1.0f; }, [] (const Engine& e) { return e.a.loss; }, 0.00025f, 1e-9f },
        { "nonlinear 1", [] (Settings& s) { s.bodies[0].nonlinear = 1.0f; }, [] (const Engine& e) { return e.a.nonlin; }, 6.0f, 1e-6f },
        { "nonlinear 0.5", [] (Settings& s) { s.bodies[0].nonlinear = 0.5f; }, [] (const Engine& e) { return e.a.nonlin; }, 1.5f, 1e-6f },
        { "hidamp 1", [] (Settings& s) { s.bodies[0].hidamp = 1.0f; }, [] (const Engine& e) { return e.a.hiDamp; }, 0.2f, 1e-8f },
        { "hardness", [] (Settings& s) { s.bodies[1].hardness = 0.3f; }, [] (const Engine& e) { return e.b.hardness; }, 0.3f, 0.0f },
        { "octave", [] (Settings& s) { s.bodies[2].octave = -2; }, [] (const Engine& e) { return (float) e.c.octave; }, -2.0f, 0.0f },
        { "size 0", [] (Settings& s) { s.bodies[0].size = 0.0f; }, [] (const Engine& e) { return e.a.radius; }, 0.35f, 1e-7f },
        { "size 1", [] (Settings& s) { s.bodies[0].size = 1.0f; }, [] (const Engine& e) { return e.a.radius; }, 1.3f, 1e-7f },
    };
    runConversions (std::begin (cases), std::end (cases));
}

TEST (EngineApply, GlobalConversions)
{
    // Several expected values are tied together. Comb norm is sqrt(1 - feedback²): feedback 0.35
    // gives sqrt(0.8775) = 0.93675 and 0.95 gives sqrt(0.0975) = 0.31225, so changing the feedback
    // range means changing both pairs. Inverting the envelope flips the sign of its octaves: 6 ×
    // 0.5 becomes -3. Attack 0 is 2 ms, or 96 samples, giving 1 - exp(-1/96) = 0.0103626. modAmt
    // maps 0..1 to -1..1, so 0.75 becomes 0.5.
    const Conversion cases[] {
        { "motion 0", [] (Settings& s) { s.motion = 0.0f; }, [] (const Engine& e) { return e.physicsRate; }, 120.0f, 1e-4f },
        { "motion 0.5", [] (Settings& s) { s.motion = 0.5f; }, [] (const Engine& e) { return e.physicsRate; }, 600.0f, 1e-3f },
        { "motion 1", [] (Settings& s) { s.motion = 1.0f; }, [] (const Engine& e) { return e.physicsRate; }, 3000.0f, 1e-3f },
        { "samples per step", [] (Settings& s) { s.motion = 0.5f; }, [] (const Engine& e) { return e.samplesPerStep; }, 80.0f, 1e-4f },
        { "range 0", [] (Settings& s) { s.range = 0.0f; }, [] (const Engine& e) { return e.range; }, 0.05f, 1e-8f },
        { "range 1", [] (Settings& s) { s.range = 1.0f; }, [] (const Engine& e) { return e.range; }, 0.6f, 1e-7f },
        { "swayRate 0", [] (Settings& s) { s.swayRate = 0.0f; }, [] (const Engine& e) { return e.swayHz; }, 0.03f, 1e-8f },
        { "swayRate 1", [] (Settings& s) { s.swayRate = 1.0f; }, [] (const Engine& e) { return e.swayHz; }, 2.0f, 1e-6f },
        { "cRange 1", [] (Settings& s) { s.cRange = 1.0f; }, [] (const Engine& e) { return e.cRange; }, 0.6f, 1e-7f },
        { "cSpeed 0", [] (Settings& s) { s.cSpeed = 0.0f; }, [] (const Engine& e) { return e.cSpeedHz; }, 0.02f, 1e-8f },
        { "cSpeed 1", [] (Settings& s) { s.cSpeed = 1.0f; }, [] (const Engine& e) { return e.cSpeedHz; }, 12.0f, 1e-5f },
        { "cSync 4 beats at 120", [] (Settings& s) { s.cSync = true; s.cDivBeats = 4.0f; }, [] (const Engine& e) { return e.cSpeedHz; }, 0.5f, 1e-7f },
        { "cSync floor of 0.25 beats", [] (Settings& s) { s.cSync = true; s.cDivBeats = 0.1f; }, [] (const Engine& e) { return e.cSpeedHz; }, 8.0f, 1e-6f },
        { "cSync at 90 bpm", [] (Settings& s) { s.cSync = true; s.cDivBeats = 1.0f; s.bpm = 90.0; }, [] (const Engine& e) { return e.cSpeedHz; }, 1.5f, 1e-7f },
        { "cDepth 1", [] (Settings& s) { s.cDepth = 1.0f; }, [] (const Engine& e) { return e.cDepth; }, 1.6f, 1e-7f },
        { "pullDepth 0", [] (Settings& s) { s.pullDepth = 0.0f; }, [] (const Engine& e) { return e.pullDepth; }, 0.3f, 1e-7f },
        { "pullDepth 1", [] (Settings& s) { s.pullDepth = 1.0f; }, [] (const Engine& e) { return e.pullDepth; }, 2.6f, 1e-6f },
        { "pullTime 0", [] (Settings& s) { s.pullTime = 0.0f; }, [] (const Engine& e) { return e.pullTime; }, 0.01f, 1e-8f },
        { "pullTime 1", [] (Settings& s) { s.pullTime = 1.0f; }, [] (const Engine& e) { return e.pullTime; }, 2.0f, 1e-6f },
        { "pullAuto below 0.01 releases on key-up", [] (Settings& s) { s.pullAuto = 0.0099f; }, [] (const Engine& e) { return e.pullAuto; }, 0.0f, 0.0f },
        { "pullAuto 0.01", [] (Settings& s) { s.pullAuto = 0.01f; }, [] (const Engine& e) { return e.pullAuto; }, 0.0312867f, 1e-7f },
        { "pullAuto 1", [] (Settings& s) { s.pullAuto = 1.0f; }, [] (const Engine& e) { return e.pullAuto; }, 2.0f, 1e-6f },
        { "pullRing 0", [] (Settings& s) { s.pullRing = 0.0f; }, [] (const Engine& e) { return e.pullRing; }, 0.1f, 1e-8f },
        { "pullRing 1", [] (Settings& s) { s.pullRing = 1.0f; }, [] (const Engine& e) { return e.pullRing; }, 8.0f, 1e-5f },
        { "cutoff 0", [] (Settings& s) { s.cutoff = 0.0f; }, [] (const Engine& e) { return e.cutoffHz; }, 120.0f, 1e-4f },
        { "cutoff 1", [] (Settings& s) { s.cutoff = 1.0f; }, [] (const Engine& e) { return e.cutoffHz; }, 18000.0f, 0.02f },
        { "svfK at res 0", [] (Settings& s) { s.res = 0.0f; }, [] (const Engine& e) { return e.svfK; }, 2.0f, 1e-7f },
        { "svfK at res 1", [] (Settings& s) { s.res = 1.0f; }, [] (const Engine& e) { return e.svfK; }, 0.1f, 1e-6f },
        { "res", [] (Settings& s) { s.res = 0.7f; }, [] (const Engine& e) { return e.res; }, 0.7f, 0.0f },
        { "comb feedback at res 0", [] (Settings& s) { s.res = 0.0f; }, [] (const Engine& e) { return e.combFeedback; }, 0.35f, 1e-7f },
        { "comb feedback at res 1", [] (Settings& s) { s.res = 1.0f; }, [] (const Engine& e) { return e.combFeedback; }, 0.95f, 1e-7f },
        { "comb norm at res 0", [] (Settings& s) { s.res = 0.0f; }, [] (const Engine& e) { return e.combNorm; }, 0.9367497f, 1e-6f },
        { "comb norm at res 1", [] (Settings& s) { s.res = 1.0f; }, [] (const Engine& e) { return e.combNorm; }, 0.3122499f, 1e-6f },
        { "drive trim at res 0", [] (Settings& s) { s.res = 0.0f; }, [] (const Engine& e) { return e.driveTrim; }, 1.0f, 1e-7f },
        { "drive trim at res 1", [] (Settings& s) { s.res = 1.0f; }, [] (const Engine& e) { return e.driveTrim; }, 0.8354841f, 1e-6f },
        { "envAmt 1", [] (Settings& s) { s.envAmt = 1.0f; }, [] (const Engine& e) { return e.envOctaves; }, 6.0f, 1e-6f },
        { "envAmt inverted", [] (Settings& s) { s.envAmt = 0.5f; s.envInvert = true; }, [] (const Engine& e) { return e.envOctaves; }, -3.0f, 1e-6f },
        { "envDecay 0", [] (Settings& s) { s.envDecay = 0.0f; }, [] (const Engine& e) { return e.envDecay; }, 0.05f, 1e-8f },
        { "envDecay 1", [] (Settings& s) { s.envDecay = 1.0f; }, [] (const Engine& e) { return e.envDecay; }, 3.0f, 1e-6f },
        { "drive 0 gain", [] (Settings& s) { s.drive = 0.0f; }, [] (const Engine& e) { return e.driveGain; }, 1.0f, 0.0f },
        { "drive 0 makeup", [] (Settings& s) { s.drive = 0.0f; }, [] (const Engine& e) { return e.driveMakeup; }, 1.0f, 0.0f },
        { "drive 1 gain", [] (Settings& s) { s.drive = 1.0f; }, [] (const Engine& e) { return e.driveGain; }, 9.0f, 1e-6f },
        { "drive 1 makeup", [] (Settings& s) { s.drive = 1.0f; }, [] (const Engine& e) { return e.driveMakeup; }, 0.2560765f, 1e-6f },
        { "hold", [] (Settings& s) { s.hold = 0.9f; }, [] (const Engine& e) { return e.hold; }, 0.9f, 0.0f },
        { "drift 1", [] (Settings& s) { s.drift = 1.0f; }, [] (const Engine& e) { return e.driftCents; }, 25.0f, 1e-5f },
        { "width 1", [] (Settings& s) { s.width = 1.0f; }, [] (const Engine& e) { return e.widthOffset; }, 0.5f, 1e-7f },
        { "attack 0", [] (Settings& s) { s.attack = 0.0f; }, [] (const Engine& e) { return e.attackCoef; }, 0.0103626f, 1e-6f },
        { "attack 1", [] (Settings& s) { s.attack = 1.0f; }, [] (const Engine& e) { return e.attackCoef; }, 1.04166e-5f, 1e-7f },
        { "release time 0", [] (Settings& s) { s.release = 0.0f; }, [] (const Engine& e) { return e.releaseTime; }, 0.02f, 1e-8f },
        { "release time 1", [] (Settings& s) { s.release = 1.0f; }, [] (const Engine& e) { return e.releaseTime; }, 5.0f, 1e-5f },
        { "release coef 0", [] (Settings& s) { s.release = 0.0f; }, [] (const Engine& e) { return e.releaseCoef; }, 0.9928383f, 1e-6f },
        { "decay coef 0", [] (Settings& s) { s.ampDecay = 0.0f; }, [] (const Engine& e) { return e.decayCoef; }, 0.9875778f, 1e-6f },
        { "ampSustain", [] (Settings& s) { s.ampSustain = 0.25f; }, [] (const Engine& e) { return e.sustain; }, 0.25f, 0.0f },
        { "fAttack 0.004 is instant", [] (Settings& s) { s.fAttack = 0.004f; }, [] (const Engine& e) { return e.fAttack; }, 0.0f, 0.0f },
        { "fAttack 0.005", [] (Settings& s) { s.fAttack = 0.005f; }, [] (const Engine& e) { return e.fAttack; }, 0.00104351f, 1e-8f },
        { "fAttack 1", [] (Settings& s) { s.fAttack = 1.0f; }, [] (const Engine& e) { return e.fAttack; }, 5.0f, 1e-5f },
        { "fSustain", [] (Settings& s) { s.fSustain = 0.4f; }, [] (const Engine& e) { return e.fSustain; }, 0.4f, 0.0f },
        { "fRelease 0", [] (Settings& s) { s.fRelease = 0.0f; }, [] (const Engine& e) { return e.fRelease; }, 0.02f, 1e-8f },
        { "fRelease 1", [] (Settings& s) { s.fRelease = 1.0f; }, [] (const Engine& e) { return e.fRelease; }, 5.0f, 1e-5f },
        { "filterType", [] (Settings& s) { s.filterType = 5; }, [] (const Engine& e) { return (float) e.filterType; }, 5.0f, 0.0f },
        { "modAmt 0", [] (Settings& s) { s.modAmt = 0.0f; }, [] (const Engine& e) { return e.modAmt; }, -1.0f, 0.0f },
        { "modAmt 0.75", [] (Settings& s) { s.modAmt = 0.75f; }, [] (const Engine& e) { return e.modAmt; }, 0.5f, 0.0f },
        { "modAttack 0", [] (Settings& s) { s.modAttack = 0.0f; }, [] (const Engine& e) { return e.modAttack; }, 0.005f, 1e-9f },
        { "modAttack 1", [] (Settings& s) { s.modAttack = 1.0f; }, [] (const Engine& e) { return e.modAttack; }, 10.0f, 1e-5f },
        { "modDecay 0", [] (Settings& s) { s.modDecay = 0.0f; }, [] (const Engine& e) { return e.modDecay; }, 0.02f, 1e-8f },
        { "modDecay 1", [] (Settings& s) { s.modDecay = 1.0f; }, [] (const Engine& e) { return e.modDecay; }, 10.0f, 1e-5f },
        { "modRelease 1", [] (Settings& s) { s.modRelease = 1.0f; }, [] (const Engine& e) { return e.modRelease; }, 10.0f, 1e-5f },
        { "modSustain", [] (Settings& s) { s.modSustain = 0.3f; }, [] (const Engine& e) { return e.modSustain; }, 0.3f, 0.0f },
        { "modDest", [] (Settings& s) { s.modDest = 10; }, [] (const Engine& e) { return (float) e.modDest; }, 10.0f, 0.0f },
    };
    // The paired rows around a threshold guard a jump. pullAuto gives exactly 0 at 0.0099 but 0.03
    // × (2 / 0.03)^0.01 = 0.0312867 at 0.01. fAttack gives 0 at 0.004 but 0.001 × 5000^0.005 =
    // 0.00104351 at 0.005. The curve is not shifted to start at the threshold.
    runConversions (std::begin (cases), std::end (cases));
}

// Checks both LFOs by mixing indices 0 and 1 across the rows, so a conversion wired to one LFO
// alone would fail.
TEST (EngineApply, LfoConversions)
{
    // At 120 bpm there are 2 beats a second, so 0.01 beats would ask for 200 Hz; the row expects
    // 32 Hz, which is 2 / 0.0625. Fade has a threshold at 0.01: just below it the result is
    // exactly 0, and at it the curve gives 0.05 × 200^0.01 = 0.0527206. Amount is bipolar, with 0
    // meaning -1.
    const Conversion cases[] {
        { "rate 0", [] (Settings& s) { s.lfo[0].rate = 0.0f; }, [] (const Engine& e) { return e.lfo[0].rateHz; }, 0.02f, 1e-8f },
        { "rate 1", [] (Settings& s) { s.lfo[1].rate = 1.0f; }, [] (const Engine& e) { return e.lfo[1].rateHz; }, 20.0f, 1e-5f },
        // 1/16T is 1/6 beat: 2 beats per second × 6.
        { "sync 1/16T at 120 bpm", [] (Settings& s) { s.lfo[0].sync = true; s.lfo[0].divBeats = 1.0f / 6.0f; }, [] (const Engine& e) { return e.lfo[0].rateHz; }, 12.0f, 1e-5f },
        { "sync floor caps at 32 Hz", [] (Settings& s) { s.lfo[1].sync = true; s.lfo[1].divBeats = 0.01f; }, [] (const Engine& e) { return e.lfo[1].rateHz; }, 32.0f, 0.0f },
        { "sync 4 beats at 120 bpm", [] (Settings& s) { s.lfo[0].sync = true; s.lfo[0].divBeats = 4.0f; }, [] (const Engine& e) { return e.lfo[0].rateHz; }, 0.5f, 0.0f },
        { "fade below 0.01 is off", [] (Settings& s) { s.lfo[0].fade = 0.0099f; }, [] (const Engine& e) { return e.lfo[0].fade; }, 0.0f, 0.0f },
        { "fade 1", [] (Settings& s) { s.lfo[0].fade = 1.0f; }, [] (const Engine& e) { return e.lfo[0].fade; }, 10.0f, 1e-5f },
        { "fade 0.01", [] (Settings& s) { s.lfo[0].fade = 0.01f; }, [] (const Engine& e) { return e.lfo[0].fade; }, 0.0527206f, 1e-6f },
        { "amount 0", [] (Settings& s) { s.lfo[0].amount = 0.0f; }, [] (const Engine& e) { return e.lfo[0].amount; }, -1.0f, 0.0f },
        { "amount 1", [] (Settings& s) { s.lfo[1].amount = 1.0f; }, [] (const Engine& e) { return e.lfo[1].amount; }, 1.0f, 0.0f },
        { "shape", [] (Settings& s) { s.lfo[1].shape = 6; }, [] (const Engine& e) { return (float) e.lfo[1].shape; }, 6.0f, 0.0f },
        { "dest", [] (Settings& s) { s.lfo[0].dest = 9; }, [] (const Engine& e) { return (float) e.lfo[0].dest; }, 9.0f, 0.0f },
    };
    runConversions (std::begin (cases), std::end (cases));
}

// Repeats the shortest attack and release at 96 kHz, because the tables run at 48 kHz and would
// not notice a rate fixed in the code.
TEST (EngineApply, SampleRateEntersTheEnvelopeCoefficients)
{
    auto engine = std::make_unique<Engine>();
    engine->prepare (96000.0);
    Settings s;
    s.attack = 0.0f;
    s.release = 0.0f;
    engine->apply (s);
    // Attack 0 lasts 0.002 s, which is 192 samples here. The coefficient is a per-sample approach
    // fraction, one minus the exponential, unlike release.
    EXPECT_NEAR (engine->attackCoef, 1.0f - std::exp (-1.0f / 192.0f), 1e-6f);
    // Release 0 lasts 0.02 s, which is 1920 samples. The coefficient is a per-sample multiplier,
    // and since exp(-6.9) is about 0.001 the level falls by roughly 60 dB over the release time.
    EXPECT_NEAR (engine->releaseCoef, std::exp (-6.9f / 1920.0f), 1e-6f);
    // 96000 / 600, so this also relies on the default motion giving 600 steps a second.
    EXPECT_NEAR (engine->samplesPerStep, 160.0f, 1e-3f);
}

// ---------------------------------------------------------------- stability

TEST (EngineApply, StabilityRule)
{
    // The first three numbers are settings in their 0..1 units, though two rows go past 1 on
    // purpose; the last two are the resulting engine values.
    struct Case { const char* name; float tension, weight, spring; float tensionOut, limit; };
    // The rule keeps 4 × tension + spring at or below 3 × mass. Tension is cut to (3 × mass -
    // springK) / 4, not below 0, and the limit is that ceiling divided by the tension in use. With
    // spring 1: (3 - 0.15) / 4 = 0.7125, and 0.7125 / 0.45 = 1.5833. Tension 2 asks for about 50.6
    // and is cut to 0.75, leaving a limit of 1. Spring 5 gives 0.15 × 25 = 3.75, more than 3, so
    // tension becomes 0 and the limit is still 1 instead of 0 / 0.
    const Case cases[] {
        // Inside the parameter ranges tension is never limited.
        { "stiffest light body", 1.0f, 0.0f, 0.0f, 0.45f, 1.6666667f },
        { "stiffest with spring", 1.0f, 0.0f, 1.0f, 0.45f, 1.5833334f },
        { "heavy", 1.0f, 1.0f, 0.0f, 0.45f, 13.333334f },
        // Beyond them the rule holds the step stable.
        { "too stiff", 2.0f, 0.0f, 0.0f, 0.75f, 1.0f },
        { "spring beyond three times the mass", 2.0f, 0.0f, 5.0f, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // No prepare here: apply has to work out tension and its limit on an engine that has not
        // been given a sample rate.
        auto engine = std::make_unique<Engine>();
        Settings s;
        s.bodies[0].tension = c.tension;
        s.bodies[0].weight = c.weight;
        s.bodies[0].spring = c.spring;
        engine->apply (s);
        EXPECT_NEAR (engine->a.tension, c.tensionOut, 1e-6f);
        EXPECT_NEAR (engine->a.nonlinLimit, c.limit, 1e-5f);
    }
}

// Walks the ends and middle of three settings, 27 combinations, to show that the limiter stays
// idle within the normal ranges and that full stiffening still respects the bound of 3.
TEST (EngineApply, UnstiffenedLoadNeverExceedsOnePointNineFiveInRange)
{
    for (float tension : { 0.0f, 0.5f, 1.0f })
        for (float weight : { 0.0f, 0.5f, 1.0f })
            for (float spring : { 0.0f, 0.5f, 1.0f })
            {
                auto engine = std::make_unique<Engine>();
                Settings s;
                s.bodies[1].tension = tension;
                s.bodies[1].weight = weight;
                s.bodies[1].spring = spring;
                engine->apply (s);
                const Body& b = engine->b;
                // The tightest corner is tension 1, weight 0, spring 1: (4 × 0.45 + 0.15) / 1 =
                // 1.95. It sits on the bound with no tolerance, so even a slight rise in the top
                // tension or spring, or a lower minimum mass, fails here.
                EXPECT_LE ((4.0f * b.tensionRaw + b.springK) / b.mass, 1.95f);
                // Exact equality: 1.95 is well under 3, so the limiter must pass the raw value
                // through unchanged.
                EXPECT_EQ (b.tension, b.tensionRaw);
                // Stiffening multiplies tension by at most nonlinLimit, which brings the load up
                // to 3 itself; the small allowance covers float rounding.
                EXPECT_LE ((4.0f * b.tension * b.nonlinLimit + b.springK) / b.mass, 3.0f + 1e-5f);
            }
}

// ---------------------------------------------------------------- flags and geometry

TEST_F (ApplyFixture, FirstApplyPlacesBodyAAtItsDefaultPosition)
{
    // Uses the fixture's settings untouched and does not lower flags, since the very first
    // placement is the subject.
    engine->apply (settings);
    EXPECT_EQ (engine->a.x, -0.45f);
    EXPECT_EQ (engine->a.y, 0.2f);
    // Radius is 0.95 × size + 0.35 with a size of 0.68, giving 0.996.
    const float radius = 0.95f * 0.68f + 0.35f;
    EXPECT_NEAR (engine->a.nodeX[0], -0.45f, 1e-6f);
    // On a ring, node 0 lies at the centre's y minus the radius, and node 32 is a quarter turn on,
    // at x plus the radius. Code that indexes nodes by angle depends on this start and direction.
    EXPECT_NEAR (engine->a.nodeY[0], 0.2f - radius, 1e-6f);
    EXPECT_NEAR (engine->a.nodeX[32], -0.45f + radius, 1e-6f);
}

// Applying unchanged settings must be free of side effects, or each repeated call would ask for
// the pairs to be rebuilt.
TEST_F (ApplyFixture, ApplyingTwiceRaisesNothing)
{
    applyAndLowerFlags();
    // A full copy of the body, taken so that the node positions can be compared bit for bit after
    // the second apply.
    Body before = engine->a;
    engine->apply (settings);
    EXPECT_FALSE (engine->rePairAB);
    EXPECT_FALSE (engine->rePairC);
    EXPECT_EQ (engine->cBase[0], -1.45f);
    EXPECT_EQ (engine->cBase[1], 0.95f);
    EXPECT_TRUE (std::equal (before.nodeX, before.nodeX + N, engine->a.nodeX));
}

// Maps each kind of change to the flags it must raise. A's position and a size or shape change on
// any of the bodies tested raise both; B's position raises the A–B flag alone; C's position raises
// neither.
TEST_F (ApplyFixture, ChangesRaiseTheirFlags)
{
    struct Case { const char* name; void (*change) (Settings&); bool ab, c; };
    // The noise rows fix a dead band: 5e-7 on range or position and 5e-6 on size must be ignored,
    // while 0.01 on range or position must count.
    const Case cases[] {
        { "contact", [] (Settings& s) { s.contact = 2; }, true, false },
        { "range", [] (Settings& s) { s.range += 0.01f; }, true, false },
        { "range within noise", [] (Settings& s) { s.range += 0.0000005f; }, false, false },
        { "sway switched on", [] (Settings& s) { s.sway = 0.3f; }, true, false },
        { "B's position", [] (Settings& s) { s.bodies[1].x += 0.01f; }, true, false },
        { "B's position within noise", [] (Settings& s) { s.bodies[1].y += 0.0000005f; }, false, false },
        { "C contact", [] (Settings& s) { s.cContact = 1; }, false, true },
        { "C range", [] (Settings& s) { s.cRange = 0.9f; }, false, true },
        { "C position", [] (Settings& s) { s.bodies[2].x = 0.5f; }, false, false },
        { "A's position", [] (Settings& s) { s.bodies[0].y = 0.3f; }, true, true },
        { "A's size", [] (Settings& s) { s.bodies[0].size = 0.9f; }, true, true },
        { "size within noise", [] (Settings& s) { s.bodies[0].size += 0.000005f; }, false, false },
        { "B's shape", [] (Settings& s) { s.bodies[1].topology = 1; }, true, true },
        { "C's size", [] (Settings& s) { s.bodies[2].size = 0.5f; }, true, true },
        { "path", [] (Settings& s) { s.bodies[0].path = 2; }, false, false },
        { "coefficients", [] (Settings& s) { s.bodies[0].tension = 0.9f; s.couple = 0.9f; s.cutoff = 0.1f; }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Replaces the fixture's engine so that each case compares against its own baseline, not
        // the previous case's settings.
        engine = std::make_unique<Engine>();
        engine->prepare (48000.0);
        Settings s = settings;
        // Sway must start at 0, because the sway row tests the step from off to on.
        s.sway = 0.0f;
        engine->apply (s);
        engine->rePairAB = engine->rePairC = false;
        c.change (s);
        engine->apply (s);
        EXPECT_EQ (engine->rePairAB, c.ab);
        EXPECT_EQ (engine->rePairC, c.c);
    }
}

// Sway counts as a switch for pairing: moving from 0.3 to 0.6 raises nothing, while crossing to 0
// does. The first check leaves the flag down, so the last one can only be satisfied by the final
// apply.
TEST_F (ApplyFixture, SwayStayingAboveZeroRaisesNothing)
{
    settings.sway = 0.3f;
    applyAndLowerFlags();
    settings.sway = 0.6f;
    engine->apply (settings);
    EXPECT_FALSE (engine->rePairAB);
    settings.sway = 0.0f;
    engine->apply (settings);
    EXPECT_TRUE (engine->rePairAB);
}

// A new shape invalidates motion held per node, so apply itself must zero it, with no wait for a
// physics step.
TEST_F (ApplyFixture, RingToStringClearsMotionAtOnce)
{
    applyAndLowerFlags();
    // Each array gets its own index, so a clear that misses one array is caught by its own check.
    engine->a.disp[10] = engine->a.vel[11] = engine->a.shape[12] = engine->a.prevShape[13] = 0.5f;
    engine->a.peak = engine->a.rms = 0.5f;
    engine->a.level = 2.0f;

    settings.bodies[0].topology = 1;
    engine->apply (settings);

    const Body& a = engine->a;
    EXPECT_EQ (a.topology, 1);
    EXPECT_EQ (a.disp[10], 0.0f);
    EXPECT_EQ (a.vel[11], 0.0f);
    EXPECT_EQ (a.shape[12], 0.0f);
    EXPECT_EQ (a.prevShape[13], 0.0f);
    EXPECT_EQ (a.peak, 0.0f);
    EXPECT_EQ (a.rms, 0.0f);
    // Level is not part of the motion and must survive the change of shape.
    EXPECT_EQ (a.level, 2.0f);
    const float radius = 0.95f * 0.68f + 0.35f;
    // A string runs horizontally from x minus the radius, so node 64 keeps the centre's y exactly
    // and its normal points along y.
    EXPECT_NEAR (a.nodeX[0], -0.45f - radius, 1e-6f);
    EXPECT_EQ (a.nodeY[64], 0.2f);
    EXPECT_EQ (a.normY[64], 1.0f);
}

// The counterpart to the shape change: resizing moves the nodes but must keep the displacement, so
// a sounding body is not silenced.
TEST_F (ApplyFixture, SizeOnlyRebuildsGeometry)
{
    applyAndLowerFlags();
    engine->a.disp[10] = 0.5f;
    settings.bodies[0].size = 1.0f;
    engine->apply (settings);
    EXPECT_EQ (engine->a.disp[10], 0.5f);
    EXPECT_NEAR (engine->a.radius, 1.3f, 1e-6f);
    EXPECT_NEAR (engine->a.nodeY[0], 0.2f - 1.3f, 1e-6f);
}

// Checks the stored kind and one entry of the path table, so updating the kind without rebuilding
// the table would fail.
TEST_F (ApplyFixture, PathChangeRebuildsThePath)
{
    applyAndLowerFlags();
    settings.bodies[1].path = 1;
    engine->apply (settings);
    EXPECT_EQ (engine->b.pathKind, 1);
    EXPECT_EQ (engine->b.path[1], 5);
}

// Apply records B's new place in bTarget and leaves the body and its nodes where they are. The A–B
// flag still goes up, although nothing has moved yet.
TEST_F (ApplyFixture, BodyBNeverMovesInsideApply)
{
    applyAndLowerFlags();
    const float bx = engine->b.x, by = engine->b.y;
    const float node0 = engine->b.nodeX[0];
    settings.bodies[1].x = 1.5f;
    settings.bodies[1].y = -1.0f;
    engine->apply (settings);
    EXPECT_EQ (engine->b.x, bx);
    EXPECT_EQ (engine->b.y, by);
    EXPECT_EQ (engine->b.nodeX[0], node0);
    EXPECT_EQ (engine->bTarget[0], 1.5f);
    EXPECT_EQ (engine->bTarget[1], -1.0f);
    EXPECT_TRUE (engine->rePairAB);
}

// C's setting is the base of its position, not the position itself, so apply may change cBase but
// not c.x.
TEST_F (ApplyFixture, SurfaceCPositionOnlySetsTheBase)
{
    applyAndLowerFlags();
    const float cx = engine->c.x;
    settings.bodies[2].x = 1.0f;
    settings.bodies[2].y = -1.0f;
    engine->apply (settings);
    EXPECT_EQ (engine->c.x, cx);
    EXPECT_EQ (engine->cBase[0], 1.0f);
    EXPECT_EQ (engine->cBase[1], -1.0f);
}

// ---------------------------------------------------------------- panic

TEST_F (ApplyFixture, PanicResetsVoicesAndMotionButKeepsTheRest)
{
    applyAndLowerFlags();
    Engine& e = *engine;
    e.voiceCounter = 42;
    for (auto& v : e.voices)
    {
        v.active = v.gate = true;
        v.note = 60;
        v.age = 17;
        // Age goes back to 0 per voice, while the engine-wide voiceCounter set above must keep its
        // 42.
        v.svfA1 = 0.3f;
        v.combDelay = 7.0f;
        v.releaseAt = 3.0;
        v.pullActive = true;
        v.amp = 0.5f;
    }
    for (Body* body : { &e.a, &e.b, &e.c })
    {
        body->disp[3] = body->vel[3] = body->shape[3] = body->prevShape[3] = 0.5f;
        // Given a different value from the other arrays because it is expected to survive the
        // panic.
        body->velCopy[3] = 0.25f;
        body->peak = body->rms = 0.5f;
        body->level = 3.0f;
    }
    e.cPhase = 0.7;
    e.modLevel = 0.8f;
    e.modStage = 1;
    e.keysHeld = true;
    e.lfo[0].phase = e.lfo[1].phase = 0.4f;
    e.lfo[0].held = 0.3f;
    e.lfo[1].driftTo = -0.2f;
    e.dcL[0] = e.dcL[1] = e.dcR[0] = e.dcR[1] = 0.1f;
    e.clock = 5.0;
    e.stepCounter = 12.0f;
    e.modSum[1] = 0.4f;
    e.volume = 0.6f;
    // Within bounds only because the fixture's prepare sized the buffer to 24 × 1928 samples.
    e.combBuffer[100] = 0.9f;
    e.rng.state = 999u;
    e.ab.count = 33;
    const float cx = e.c.x;

    e.panic();

    EXPECT_EQ (e.voiceCounter, 42u);
    for (const auto& v : e.voices)
    {
        EXPECT_FALSE (v.active);
        EXPECT_FALSE (v.gate);
        EXPECT_EQ (v.note, -1);
        EXPECT_EQ (v.age, 0u);
        EXPECT_EQ (v.amp, 0.0f);
        // Reset values are not all zero: svfA1 returns to 1, both comb delays to 100, note to -1
        // and releaseAt to -1. Clearing a voice by filling it with zeros would break these.
        EXPECT_EQ (v.svfA1, 1.0f);
        EXPECT_EQ (v.combDelay, 100.0f);
        EXPECT_EQ (v.combDelayTarget, 100.0f);
        EXPECT_EQ (v.releaseAt, -1.0);
        EXPECT_FALSE (v.pullActive);
    }
    for (const Body* body : { &e.a, &e.b, &e.c })
    {
        EXPECT_EQ (body->disp[3], 0.0f);
        EXPECT_EQ (body->vel[3], 0.0f);
        EXPECT_EQ (body->shape[3], 0.0f);
        EXPECT_EQ (body->prevShape[3], 0.0f);
        EXPECT_EQ (body->peak, 0.0f);
        EXPECT_EQ (body->rms, 0.0f);
        // Level and velCopy stay as they were, while the other arrays and the meters go to zero.
        EXPECT_EQ (body->level, 3.0f);
        EXPECT_EQ (body->velCopy[3], 0.25f);
    }
    EXPECT_EQ (e.cPhase, 0.0);
    EXPECT_EQ (e.modLevel, 0.0f);
    // The modulation envelope's resting stage is 3, not 0, and it must go with modLevel 0.
    EXPECT_EQ (e.modStage, 3);
    EXPECT_FALSE (e.keysHeld);
    EXPECT_EQ (e.lfo[0].phase, 0.0f);
    EXPECT_EQ (e.lfo[1].phase, 0.0f);
    EXPECT_EQ (e.dcL[0], 0.0f);
    EXPECT_EQ (e.dcR[1], 0.0f);

    // From here on the values must be the ones written before the panic. Of each LFO only the
    // phase restarts; held and driftTo carry on.
    EXPECT_EQ (e.clock, 5.0);
    EXPECT_EQ (e.stepCounter, 12.0f);
    EXPECT_EQ (e.lfo[0].held, 0.3f);
    EXPECT_EQ (e.lfo[1].driftTo, -0.2f);
    EXPECT_EQ (e.modSum[1], 0.4f);
    EXPECT_EQ (e.volume, 0.6f);
    EXPECT_EQ (e.combBuffer[100], 0.9f);
    EXPECT_EQ (e.rng.state, 999u);
    EXPECT_EQ (e.ab.count, 33);
    EXPECT_EQ (e.c.x, cx);
}

// ---------------------------------------------------------------- prepare

TEST (EnginePrepare, SizesForTheSampleRate)
{
    struct Case { double rate; int interval, combLength; float samplesPerStep; };
    // The interval is rate / 60, so 44100 gives 735, and at 30 Hz it must still be 1 rather than
    // 0. Comb length is the whole part of rate / 25 plus 8: 48000 gives 1920 + 8, and 30 gives 1 +
    // 8 = 9. Samples per step may fall below one: 30 / 600 = 0.05.
    const Case cases[] { { 48000.0, 800, 1928, 80.0f }, { 44100.0, 735, 1772, 73.5f }, { 30.0, 1, 9, 0.05f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto engine = std::make_unique<Engine>();
        // A non-zero write position shows that prepare rewinds it; left alone it could point past
        // the end of a shorter buffer, such as the 9-sample one.
        engine->combWrite = 5;
        engine->prepare (c.rate);
        EXPECT_EQ (engine->sampleRate, c.rate);
        EXPECT_EQ (engine->snapshotInterval, c.interval);
        EXPECT_EQ (engine->combLength, c.combLength);
        EXPECT_EQ (engine->combBuffer.size(), static_cast<size_t> (24 * c.combLength));
        EXPECT_EQ (engine->combWrite, 0);
        EXPECT_NEAR (engine->samplesPerStep, c.samplesPerStep, 1e-4f);
    }
}
