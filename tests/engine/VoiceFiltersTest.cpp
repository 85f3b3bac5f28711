/*
 * Checks the filter coefficients the engine computes for a voice, and the filters that run on
 * them. The coefficient tests set engine fields, let voiceCoeffs fill a copy of a voice, then turn
 * the result back into hertz or samples to compare it with the expected tuning, key tracking and
 * limits. The sound tests hand a voice to a filter through lanes, call process once per sample and
 * judge a gain or exact values; store then hands the running state back to the voice. The comb
 * tests also own the delay buffer and pass the write index on each call.
 */
#include "engine/Engine.h"
#include "engine/VoiceFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Dorrik::Engine;
using Dorrik::Voice;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // An engine with a neutral envelope offset (e = 0) and its coefficients
    // set directly, the way apply leaves them.
    struct CoeffFixture : ::testing::Test
    {
        std::unique_ptr<Engine> engine = std::make_unique<Engine>();
        Voice voice;

        void SetUp() override
        {
            engine->sampleRate = 48000.0;
            // Long enough not to interfere with tuning: the lowest comb frequency expected here,
            // 30 Hz, needs 48000 / 30 = 1600 samples.
            engine->combLength = 4096;
            engine->envOctaves = 0.0f;
            engine->cutoffMod = 0.0f;
            // Note 60 is the centre of key tracking, where the cutoff passes through unshifted.
            voice.note = 60;
            voice.velocity = 1.0f;
            voice.fEnv = 0.0f;
        }

        // Works on a copy, so coefficients from one case never reach the next. The engine fields
        // it sets do persist, as do changes a test makes to the fixture's own voice.
        Voice coeffs (int type, float cutoffHz, int note = 60)
        {
            engine->filterType = type;
            engine->cutoffHz = cutoffHz;
            Voice v = voice;
            v.note = note;
            engine->voiceCoeffs (v);
            return v;
        }
    };

    // The lanes hold a pointer to the caller's voice, not a copy, so the voice must outlive them;
    // store writes through the same pointer.
    Dorrik::VoiceLanes<float> lanesOf (Voice& v)
    {
        Dorrik::VoiceLanes<float> lanes;
        lanes.v[0] = &v;
        return lanes;
    }

    // One voice's lines at the start of the comb buffer.
    void loadComb (Dorrik::CombFilter<float>& f, Voice& v, float* buffer, int length, float feedback, float norm)
    {
        f.load (lanesOf (v), buffer, length, [] (const Voice&) { return 0; }, feedback, 1.0f, norm);
    }

    // The tuning frequency a g = tan(pi F / sr) stands for.
    double tunedHz (double a1, double a2, double sr) { return std::atan (a2 / a1) * sr / pi; }

    // Since a2 = g × a1, the ratio a2 / a1 gives back g whatever the damping, and the tuning can
    // be checked apart from the resonance.
    double svfHz (const Voice& v, double sr) { return tunedHz (v.svfA1, v.svfA2, sr); }

    double formantHz (const Voice& v, int j, double sr) { return tunedHz (v.fmtA1[j], v.fmtA2[j], sr); }

    // A comb's frequency is one trip round its line: a delay of 1200 samples at 48 kHz is 40 Hz.
    double combHz (const Voice& v, double sr) { return sr / v.combDelayTarget; }

    // Steady-state gain of a stereo filter for a sine at hz: runs one second
    // to settle, then measures the peak over the next quarter second.
    template <typename Filter>
    double sineGain (Filter& f, double hz, double sr)
    {
        double peak = 0.0;
        // At 48 kHz the measured part is 12000 samples, which still holds 12.5 cycles of the
        // lowest sine used, 50 Hz, so a full peak falls inside it.
        const int settle = (int) sr, measure = (int) sr / 4;
        for (int i = 0; i < settle + measure; ++i)
        {
            const float x = (float) std::sin (2.0 * pi * hz * i / sr);
            float yL = 0, yR = 0;
            // Both channels get the same sine and just the left is measured. The filter keeps its
            // state afterwards, so each measurement needs a newly loaded one.
            f.process (x, x, yL, yR);
            if (i >= settle)
                peak = std::max (peak, (double) std::abs (yL));
        }
        return peak;
    }
} // namespace

// Covers both ends of the resonance knob. The comb's output gain is sqrt(1 - feedback²), which
// falls as the feedback rises: 0.35 gives 0.937 and 0.95 gives 0.312.
TEST_F (CoeffFixture, ResonanceSetsDampingFeedbackAndFormantWidth)
{
    struct Case
    {
        float res, svfK, feedback, formantDamping;
    };
    const Case cases[] = {
        { 0.0f, 2.0f, 0.35f, 0.62f },
        { 1.0f, 0.1f, 0.95f, 0.12f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.res);
        Dorrik::Settings settings;
        settings.res = c.res;
        engine->apply (settings);
        EXPECT_NEAR (engine->svfK, c.svfK, 1e-6);
        EXPECT_NEAR (engine->combFeedback, c.feedback, 1e-6);
        EXPECT_NEAR (engine->combNorm, std::sqrt (1.0 - (double) c.feedback * c.feedback), 1e-6);

        // Formant damping is stored in the voice, not the engine, so res has to be in place before
        // coeffs runs. The three formants share one damping value.
        engine->res = c.res;
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::vowel), 1000.0f);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR (v.fmtK[j], c.formantDamping, 1e-6);
    }
}

// The three coefficients share the denominator 1 + g(k + g). Here g = 0.06554 and k = 0.7 make it
// 1.05018, so a1 = 0.9522, a2 = 0.0624 and a3 = 0.0041.
TEST_F (CoeffFixture, StateVariableCoefficientsFollowTheTopologyPreservingForm)
{
    engine->svfK = 0.7f;
    const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::lowPass), 1000.0f);
    const double g = std::tan (pi * 1000.0 / 48000.0);
    EXPECT_NEAR (v.svfA1, 1.0 / (1.0 + g * (0.7 + g)), 1e-6);
    EXPECT_NEAR (v.svfA2, g / (1.0 + g * (0.7 + g)), 1e-6);
    EXPECT_NEAR (v.svfA3, g * g / (1.0 + g * (0.7 + g)), 1e-6);
}

// The cutoff is multiplied by 2^((note - 60) / 24), then held between 20 Hz and 0.45 of the sample
// rate. Note 72 at 18 kHz would reach 25456 Hz and stops at 19845 Hz for a 44.1 kHz rate.
TEST_F (CoeffFixture, StateVariableCutoffTracksHalfTheKeyboardAndIsBounded)
{
    struct Case
    {
        double sampleRate;
        float cutoffHz;
        int note;
        double expectHz;
    };
    const Case cases[] = {
        { 48000.0, 1000.0f, 60, 1000.0 },
        { 48000.0, 1000.0f, 72, 1414.2136 },   // an octave up: half an octave brighter
        { 48000.0, 1000.0f, 48, 707.10678 },
        { 44100.0, 18000.0f, 60, 18000.0 },
        { 44100.0, 18000.0f, 72, 19845.0 },    // 0.45 of 44.1 kHz
        { 48000.0, 18000.0f, 127, 21600.0 },   // 0.45 of 48 kHz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectHz);
        engine->sampleRate = c.sampleRate;
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::bandPass), c.cutoffHz, c.note);
        EXPECT_NEAR (svfHz (v, c.sampleRate), c.expectHz, c.expectHz * 1e-4);
    }

    // Far below 20 Hz (an inverted envelope of four octaves) the cutoff stops at 20 Hz.
    engine->sampleRate = 48000.0;
    // Minus four octaves from the envelope and minus 2.5 from note 0 put 120 Hz at 120 × 2^-6.5,
    // about 1.3 Hz, well under the floor.
    engine->envOctaves = -4.0f;
    voice.fEnv = 1.0f;
    const Voice low = coeffs (Dorrik::indexOf (Dorrik::FilterType::highPass), 120.0f, 0);
    EXPECT_NEAR (svfHz (low, 48000.0), 20.0, 20.0 * 1e-4);
}

// The offset in octaves is (0.5 × velocity + 0.5) × envOctaves × fEnv + cutoffMod. At velocity 0
// the second row gives 0.5 × 2 × 0.5 = 0.5 octave, so 1000 Hz becomes 1414 Hz; in the third the
// envelope is at rest and the modulation alone moves the cutoff.
TEST_F (CoeffFixture, EnvelopeOffsetScalesWithVelocityAndAddsModulation)
{
    struct Case
    {
        float velocity, envOctaves, fEnv, cutoffMod;
        double expectHz;
    };
    const Case cases[] = {
        { 1.0f, 2.0f, 0.5f, 0.0f, 2000.0 },   // (1 × 0.5 + 0.5) × 2 × 0.5 = 1 octave
        { 0.0f, 2.0f, 0.5f, 0.0f, 1414.2136 },  // half the envelope at velocity 0
        { 1.0f, 2.0f, 0.0f, -1.0f, 500.0 },
        { 1.0f, -2.0f, 1.0f, 0.0f, 250.0 },   // inverted envelope
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectHz);
        engine->envOctaves = c.envOctaves;
        engine->cutoffMod = c.cutoffMod;
        voice.velocity = c.velocity;
        voice.fEnv = c.fEnv;
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::lowPass), 1000.0f);
        EXPECT_NEAR (svfHz (v, 48000.0), c.expectHz, c.expectHz * 1e-4);
    }
}

// The cutoff is read as a logarithmic knob position: q = 4 × log2(cutoff / 120) / 7.2288, where
// 7.2288 is log2(18000 / 120). The whole part of q picks a row and the fraction blends towards the
// next. At the top, q = 4 must be taken as row 3 with fraction 1, because row 4 has no successor
// to blend with.
TEST_F (CoeffFixture, VowelWalksTheFormantRowsAcrossTheKnob)
{
    struct Case
    {
        float cutoffHz;
        double f1, f2, f3;
    };
    const Case cases[] = {
        { 120.0f, 730.0, 1090.0, 2440.0 },    // knob at 0: row 0 (a)
        { 18000.0f, 300.0, 870.0, 2240.0 },   // knob at 1: row 3 at fraction 1, exactly u
        { 60.0f, 730.0, 1090.0, 2440.0 },     // below the knob's range: held at a
        // halfway (q = 2): row 2 (i)
        { (float) (120.0 * std::pow (2.0, 7.2288 / 2.0)), 270.0, 2290.0, 3010.0 },
        // q = 0.5: geometric midpoint of a and e
        { (float) (120.0 * std::pow (2.0, 7.2288 / 8.0)), std::sqrt (730.0 * 530.0),
          std::sqrt (1090.0 * 1840.0), std::sqrt (2440.0 * 2480.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cutoffHz);
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::vowel), c.cutoffHz);
        EXPECT_NEAR (formantHz (v, 0, 48000.0), c.f1, c.f1 * 2e-4);
        EXPECT_NEAR (formantHz (v, 1, 48000.0), c.f2, c.f2 * 2e-4);
        EXPECT_NEAR (formantHz (v, 2, 48000.0), c.f3, c.f3 * 2e-4);
    }
}

// The note scales the three gains by 2^(-(note - 60) / 24) and leaves the formant frequencies
// alone, so the vowel stays the same across the keyboard. Note 72 gives gains of 0.707, 0.424 and
// 0.247.
TEST_F (CoeffFixture, VowelFormantsIgnoreTheNoteButTheGainsFollowIt)
{
    struct Case
    {
        int note;
        double h;
    };
    const Case cases[] = {
        { 60, 1.0 },
        { 72, 0.70710678 },   // an octave up: 2^-0.5
        { 36, 2.0 },          // two octaves down: 2^1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::vowel), 120.0f, c.note);
        EXPECT_NEAR (v.fmtGain[0], c.h, 1e-5);
        EXPECT_NEAR (v.fmtGain[1], 0.6 * c.h, 1e-5);
        EXPECT_NEAR (v.fmtGain[2], 0.35 * c.h, 1e-5);
        EXPECT_NEAR (formantHz (v, 0, 48000.0), 730.0, 730.0 * 2e-4);
    }
}

// The limit applies to each formant separately: the third is pulled down to 2250 Hz while the
// first keeps its 270 Hz.
TEST_F (CoeffFixture, VowelFormantIsHeldBelowTheNyquistMargin)
{
    // At 5 kHz the top formant of i (3010 Hz) lies above 0.45 × sr = 2250 Hz.
    engine->sampleRate = 5000.0;
    const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::vowel), (float) (120.0 * std::pow (2.0, 7.2288 / 2.0)));
    EXPECT_NEAR (formantHz (v, 2, 5000.0), 2250.0, 2250.0 * 1e-4);
    EXPECT_NEAR (formantHz (v, 0, 5000.0), 270.0, 270.0 * 2e-4);
}

// The knob's ends give 40 Hz and 4000 Hz at note 60, and the note multiplies that by 2^((note -
// 60) / 12), twice the tracking in octaves of the state-variable cutoff. The result is then held
// within 30 to 8000 Hz: note 84 at the top asks for 16000 Hz and gets 8000 Hz.
TEST_F (CoeffFixture, CombTunesAcrossTheKnobWithFullKeyTracking)
{
    struct Case
    {
        double sampleRate;
        float cutoffHz;
        int note;
        double expectHz;
    };
    const Case cases[] = {
        { 48000.0, 120.0f, 60, 40.0 },
        { 48000.0, 18000.0f, 60, 4000.0 },
        { 48000.0, 120.0f, 72, 80.0 },       // an octave up doubles the comb frequency
        { 48000.0, 18000.0f, 72, 8000.0 },
        { 48000.0, 18000.0f, 84, 8000.0 },   // held at 8 kHz
        { 48000.0, 120.0f, 48, 30.0 },       // 20 Hz held at 30 Hz
        { 44100.0, 120.0f, 60, 40.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectHz);
        engine->sampleRate = c.sampleRate;
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::comb), c.cutoffHz, c.note);
        EXPECT_NEAR (combHz (v, c.sampleRate), c.expectHz, c.expectHz * 2e-4);
    }
}

// The frequency limits alone don't keep the delay inside the buffer, as they know nothing of the
// line's length or a low sample rate. A second clamp holds the delay between 2 samples and
// combLength - 4.
TEST_F (CoeffFixture, CombDelayIsClampedToTheLine)
{
    struct Case
    {
        double sampleRate;
        int combLength;
        float cutoffHz;
        int note;
        float expectDelay;
    };
    const Case cases[] = {
        { 8000.0, 328, 18000.0f, 72, 2.0f },     // 8000 / 8000 = 1 sample: held at 2
        { 48000.0, 500, 120.0f, 48, 496.0f },    // 48000 / 30 = 1600: held at length − 4
        { 48000.0, 1928, 120.0f, 60, 1200.0f },  // within the line: as computed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectDelay);
        engine->sampleRate = c.sampleRate;
        engine->combLength = c.combLength;
        const Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::comb), c.cutoffHz, c.note);
        EXPECT_NEAR (v.combDelayTarget, c.expectDelay, c.expectDelay * 1e-5);
    }
}

// Each filter type writes its own group of coefficients and leaves the others as they were. After
// a change of type, the new type's group is therefore stale until voiceCoeffs has run again.
TEST_F (CoeffFixture, OnlyTheCurrentTypesCoefficientsChange)
{
    const Voice fresh = voice;
    const Voice svf = coeffs (Dorrik::indexOf (Dorrik::FilterType::notch), 2000.0f);
    EXPECT_EQ (svf.fmtA1[0], fresh.fmtA1[0]);
    EXPECT_EQ (svf.combDelayTarget, fresh.combDelayTarget);

    const Voice comb = coeffs (Dorrik::indexOf (Dorrik::FilterType::comb), 2000.0f);
    EXPECT_EQ (comb.svfA1, fresh.svfA1);
    EXPECT_EQ (comb.fmtA1[0], fresh.fmtA1[0]);
    EXPECT_EQ (comb.combDelay, fresh.combDelay);  // the voice loop glides it

    const Voice vowel = coeffs (Dorrik::indexOf (Dorrik::FilterType::vowel), 2000.0f);
    EXPECT_EQ (vowel.svfA1, fresh.svfA1);
    EXPECT_EQ (vowel.combDelayTarget, fresh.combDelayTarget);
}

// Sines through the state-variable taps, cutoff 1 kHz at 48 kHz.
TEST_F (CoeffFixture, StateVariableTapsShapeTheSpectrum)
{
    // The damping for a resonance of 0.2, which is 1.62.
    engine->svfK = 2.0f - 1.9f * 0.2f;
    // One set of coefficients serves all the cases, since the taps differ in how they mix the same
    // two states. The voice is never stored to, so every filter loaded from it starts at rest.
    Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::lowPass), 1000.0f);

    struct Case
    {
        int type;
        double hz, minGain, maxGain;
    };
    const Case cases[] = {
        { Dorrik::indexOf (Dorrik::FilterType::lowPass), 50.0, 0.98, 1.02 },
        { Dorrik::indexOf (Dorrik::FilterType::lowPass), 12000.0, 0.0, 0.02 },
        { Dorrik::indexOf (Dorrik::FilterType::highPass), 50.0, 0.0, 0.01 },
        { Dorrik::indexOf (Dorrik::FilterType::highPass), 12000.0, 0.98, 1.02 },
        { Dorrik::indexOf (Dorrik::FilterType::bandPass), 1000.0, 0.99, 1.01 },   // unity at the centre
        { Dorrik::indexOf (Dorrik::FilterType::bandPass), 50.0, 0.0, 0.1 },
        { Dorrik::indexOf (Dorrik::FilterType::bandPass), 12000.0, 0.0, 0.15 },
        { Dorrik::indexOf (Dorrik::FilterType::notch), 1000.0, 0.0, 0.01 },
        { Dorrik::indexOf (Dorrik::FilterType::notch), 50.0, 0.98, 1.02 },
        { Dorrik::indexOf (Dorrik::FilterType::notch), 12000.0, 0.98, 1.02 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " at " << c.hz << " Hz");
        double gain = 0.0;
        // The filter type is a template parameter, so the type number from the table has to be
        // mapped to a separate instantiation; notch takes the default branch.
        switch (c.type)
        {
            case Dorrik::indexOf (Dorrik::FilterType::lowPass): { Dorrik::SvfFilter<float, Dorrik::FilterType::lowPass> f; f.load (lanesOf (v), engine->svfK); gain = sineGain (f, c.hz, 48000.0); break; }
            case Dorrik::indexOf (Dorrik::FilterType::bandPass): { Dorrik::SvfFilter<float, Dorrik::FilterType::bandPass> f; f.load (lanesOf (v), engine->svfK); gain = sineGain (f, c.hz, 48000.0); break; }
            case Dorrik::indexOf (Dorrik::FilterType::highPass): { Dorrik::SvfFilter<float, Dorrik::FilterType::highPass> f; f.load (lanesOf (v), engine->svfK); gain = sineGain (f, c.hz, 48000.0); break; }
            default: { Dorrik::SvfFilter<float, Dorrik::FilterType::notch> f; f.load (lanesOf (v), engine->svfK); gain = sineGain (f, c.hz, 48000.0); break; }
        }
        EXPECT_GE (gain, c.minGain);
        EXPECT_LE (gain, c.maxGain);
    }
}

// Runs a single sample so that the state can be worked out by hand. The right input is -0.5 times
// the left, so swapped or mixed channels would show in the stored values.
TEST (SvfFilter, StoreHandsBackTheRunningState)
{
    Voice v;
    // Handy round values: a2 is 0.125 × a1 and a3 is 0.125 × a2.
    v.svfA1 = 0.8f;
    v.svfA2 = 0.1f;
    v.svfA3 = 0.0125f;
    Dorrik::SvfFilter<float, Dorrik::FilterType::lowPass> f;
    f.load (lanesOf (v), 1.0f);
    float yL = 0, yR = 0;
    f.process (1.0f, -0.5f, yL, yR);
    f.store (lanesOf (v));

    // One step from rest: u = x, band = a2 x, low = a3 x, s1 = 2 band, s2 = 2 low.
    EXPECT_FLOAT_EQ (yL, 0.0125f);
    EXPECT_FLOAT_EQ (v.svfL[0], 0.2f);
    EXPECT_FLOAT_EQ (v.svfL[1], 0.025f);
    EXPECT_FLOAT_EQ (v.svfR[0], -0.1f);
    EXPECT_FLOAT_EQ (v.svfR[1], -0.0125f);
}

TEST_F (CoeffFixture, VowelPassesItsFormantsAndDamsTheGapsAbove)
{
    engine->res = 0.2f;
    Voice v = coeffs (Dorrik::indexOf (Dorrik::FilterType::vowel), 120.0f);   // a: 730, 1090, 2440 Hz
    // Two instances, because the first measurement leaves its filter ringing at 730 Hz, which
    // could leak into the second.
    Dorrik::VowelFilter<float> at, above;
    at.load (lanesOf (v), 1.7f);
    above.load (lanesOf (v), 1.7f);
    const double gainAt = sineGain (at, 730.0, 48000.0);
    // 9000 Hz lies far above the highest formant of this vowel, 2440 Hz, so all three bands are on
    // their falling side.
    const double gainAbove = sineGain (above, 9000.0, 48000.0);
    EXPECT_GT (gainAt, 1.5);    // the first formant alone passes at 1.7 × its gain of 1
    EXPECT_LT (gainAbove, 0.5);
    EXPECT_GT (gainAt, 5.0 * gainAbove);
}

namespace
{
    // A voice's two comb lines and a guard cell after them: a read past the
    // left line's end would pick up the right line's first cell, one past
    // the right line's end the guard.
    struct CombLines
    {
        static constexpr int length = 1772;   // a 44.1 kHz line
        // Far larger than the ±1 the test puts in the lines, so even a small share of it in an
        // output is obvious.
        static constexpr float guard = 1000.0f;
        std::vector<float> cells = std::vector<float> (2 * length + 1, 0.0f);

        CombLines() { cells[2 * length] = guard; }

        float* left() { return cells.data(); }
        float* right() { return cells.data() + length; }
    };
} // namespace

// A read position just below zero is wrapped by adding the length, and float rounding can then
// land it on the length itself, one past the last cell. It must count as index 0. Otherwise the
// left channel would read the right line's -1 and the right channel the guard.
TEST (CombFilter, ReadAHairBehindIndexZeroStaysOnTheLine)
{
    CombLines lines;
    lines.left()[0] = 1.0f;
    lines.right()[0] = -1.0f;

    // 100 − 100.00005 + 1772 rounds to exactly 1772 in float.
    Voice v;
    v.combDelay = 100.00005f;
    v.combDelayTarget = 100.00005f;
    // Confirms the setup really hits the rounding case. Floats near 1772 are about 0.00012 apart,
    // so a shortfall of 0.00005 disappears; with a larger one the test would pass without reaching
    // the edge.
    ASSERT_EQ ((float) 100 - v.combDelay + (float) CombLines::length, (float) CombLines::length);

    Dorrik::CombFilter<float> f;
    loadComb (f, v, lines.cells.data(), CombLines::length, 0.5f, 1.0f);
    float yL = 0, yR = 0;
    // Silent input leaves the echo as the sole source of output. Delay and target are equal, so
    // the read position doesn't glide.
    f.process (0.0f, 0.0f, yL, yR, 100);

    // Index 0 read whole: damp = 0.8 × 1, w = 0.5 × 0.8.
    EXPECT_FLOAT_EQ (yL, 0.4f);
    EXPECT_FLOAT_EQ (yR, -0.4f);
    // The guard must also survive the write that process makes.
    EXPECT_EQ (lines.cells[2 * CombLines::length], CombLines::guard);
}

TEST (CombFilter, ImpulseReturnsAfterTheDelayThroughTheLoopLowPass)
{
    constexpr int length = 64;
    std::vector<float> cells (2 * length, 0.0f);
    Voice v;
    v.combDelay = 10.0f;
    v.combDelayTarget = 10.0f;
    Dorrik::CombFilter<float> f;
    loadComb (f, v, cells.data(), length, 0.5f, 0.8f);

    std::vector<float> out;
    for (int i = 0; i < 40; ++i)
    {
        float yL = 0, yR = 0;
        // The caller supplies the write index and must advance it by one cell per sample, wrapping
        // at the line's length; the delay is counted back from it.
        f.process (i == 0 ? 1.0f : 0.0f, 0.0f, yL, yR, i % length);
        out.push_back (yL);
        // The right input is silent, so an exact zero here shows that the left line's echo doesn't
        // cross over.
        EXPECT_EQ (yR, 0.0f);
    }
    EXPECT_FLOAT_EQ (out[0], 0.8f);             // the dry impulse, scaled by the output gain
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ (out[i], 0.0f) << i;
    EXPECT_FLOAT_EQ (out[10], 0.8f * 0.5f * 0.8f);    // feedback × (0.8 × the echo)
    EXPECT_FLOAT_EQ (out[11], 0.8f * 0.5f * 0.16f);   // the loop low-pass lets the rest through
    EXPECT_GT (out[20], 0.0f);                   // second echo
}

// Each sample closes 0.002 of the remaining gap, so the gap halves about every 350 samples and the
// delay never jumps.
TEST (CombFilter, DelayGlidesTowardsItsTarget)
{
    std::vector<float> cells (2 * 256, 0.0f);
    Voice v;
    v.combDelay = 100.0f;
    v.combDelayTarget = 50.0f;
    Dorrik::CombFilter<float> f;
    loadComb (f, v, cells.data(), 256, 0.5f, 1.0f);
    float yL, yR;
    f.process (0.0f, 0.0f, yL, yR, 0);
    // The gliding delay is read from the voice after store, which copies the filter's running
    // value back.
    f.store (lanesOf (v));
    EXPECT_FLOAT_EQ (v.combDelay, 99.9f);   // 100 + (50 − 100) × 0.002
    for (int i = 1; i < 20000; ++i)
        f.process (0.0f, 0.0f, yL, yR, i % 256);
    f.store (lanesOf (v));
    // Floats near 50 are about 3.8e-6 apart, so once the gap is under roughly 0.00095 a step of
    // 0.002 times the gap can round away and the glide stops just short. The tolerance allows for
    // that.
    EXPECT_NEAR (v.combDelay, 50.0f, 1e-3);
    EXPECT_EQ (v.combDelayTarget, 50.0f);
}
