/*
 * Renders short blocks through a real engine and checks the samples, along with the engine and
 * voice fields they leave behind. Tests write voices, shapes and gains straight into the engine
 * instead of playing notes, so that expected values can be worked out by hand. The usual order is
 * a fresh engine, then held physics and a plain signal path, then test-specific settings, then
 * voices, since starting a voice computes its filter coefficients. Consecutive renders continue
 * from the same state, which lets a test stop just before and just after an event.
 */
#include "engine/Engine.h"
#include "engine/VoiceFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using Dorrik::Body;
using Dorrik::Engine;
using Dorrik::Voice;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    struct Stereo
    {
        std::vector<float> left, right;
    };

    // Takes a non-negative n, because the vector sizes cast it to size_t. Engine state carries
    // over between calls, so blocks of 79 and 1 samples cover the same ground as one of 80.
    Stereo renderBlock (Engine& e, int n)
    {
        Stereo out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        e.render (out.left.data(), out.right.data(), n);
        return out;
    }

    // Filling the previous and current shape alike makes any blend between them give f (i),
    // wherever the render stands between two steps. A plain function pointer accepts only lambdas
    // without captures.
    void setShape (Body& body, float (*f) (int))
    {
        for (int i = 0; i < Body::numNodes; ++i)
            body.shape[i] = body.prevShape[i] = f (i);
    }

    // An engine at 48 kHz with its default settings, nothing sounding.
    struct RenderFixture : ::testing::Test
    {
        std::unique_ptr<Engine> e = std::make_unique<Engine>();

        void SetUp() override { fresh(); }

        // A new engine, for each case of a table.
        void fresh()
        {
            // This destroys the previous engine, so a Voice reference obtained before the call
            // dangles; voices have to be started again after it.
            e = std::make_unique<Engine>();
            e->prepare (48000.0);
            e->panic();
            e->apply (Dorrik::Settings {});
        }

        // No physics step falls inside the next renders: the bodies keep the
        // shapes a test gives them and t stays near 0.
        void holdPhysics()
        {
            e->stepCounter = 0.0f;
            // The longest render under held physics is 48000 samples, so the counter never comes
            // near this interval.
            e->samplesPerStep = 1.0e9f;
        }

        // Mix A alone at unit gain, no Surface C, no warp, flat drive, and a
        // filter that passes everything (a state-variable notch at its
        // initial coefficients is the identity).
        void plainPath()
        {
            e->gainA = 1.0f;
            e->gainB = 0.0f;
            e->a.level = 1.0f;
            e->b.level = 1.0f;
            e->cLevelNow = 0.0f;
            e->warpNow = 0.0f;
            e->widthOffset = 0.0f;
            e->filterType = Dorrik::indexOf (Dorrik::FilterType::notch);
            // Unit drive does not bypass the saturation: the sum is still scaled by 0.35 and sent
            // through tanh. A shape of 0.5 therefore comes out as tanh (0.175).
            e->driveTrim = 1.0f;
            e->driveGain = 1.0f;
            e->driveMakeup = 1.0f;
            // Starting the volume on its target keeps the per-sample smoothing from changing the
            // level during a test.
            e->volume = e->volumeTarget = 1.0f;
        }

        // What a note-on leaves in a free voice.
        Voice& startVoice (int index, int note, float velocity)
        {
            Voice& v = e->voices[index];
            v = Voice {};
            v.active = true;
            v.gate = true;
            v.note = note;
            v.velocity = velocity;
            // Increment in cycles per sample: note 69 gives 440 / 48000, about 0.00917, and twelve
            // notes up doubles it.
            v.inc = (float) (440.0 * std::pow (2.0, (note - 69) / 12.0) / e->sampleRate);
            // A physics step derives these three from inc, the octaves and the drift. With physics
            // held they keep the plain note pitch.
            v.incA = v.incB = v.incC = v.inc;
            v.fAttacking = true;
            e->voiceCoeffs (v);
            // Read after voiceCoeffs, so the comb delay and its target start out equal.
            v.combDelay = v.combDelayTarget;
            return v;
        }

        // A voice that has finished its attack and holds at full level.
        Voice& heldVoice (int index, int note, float velocity)
        {
            Voice& v = startVoice (index, note, velocity);
            v.amp = 1.0f;
            v.ampStage = 1;
            // Sustain belongs to the engine, not the voice, so this changes it for the other
            // voices too. A test that needs another sustain must set it after calling this.
            e->sustain = 1.0f;
            return v;
        }

        // A held voice whose state-variable filter is the identity: at its
        // initial coefficients (1, 0, 0) the notch passes x unchanged.
        Voice& plainVoice (int index, int note, float velocity)
        {
            Voice& v = heldVoice (index, note, velocity);
            // A physics step recomputes the coefficients, so the identity lasts only while physics
            // is held.
            v.svfA1 = 1.0f;
            v.svfA2 = 0.0f;
            v.svfA3 = 0.0f;
            return v;
        }
    };

    // One cycle over 128 nodes, peaking at node 32 and lowest at node 96. One scan of the path is
    // then one period of a sine.
    float sineCycle (int i) { return (float) std::sin (2.0 * pi * i / 128.0); }

    // Magnitude of the Hann-windowed DFT of x at hz.
    double dftMagnitude (const std::vector<float>& x, size_t from, double hz, double sr)
    {
        double re = 0.0, im = 0.0;
        // from must not exceed x.size(), or the unsigned difference wraps. The result is not
        // normalised by n, so magnitudes compare only between calls with the same range.
        const size_t n = x.size() - from;
        for (size_t i = 0; i < n; ++i)
        {
            // The window fades both ends to zero, so a harmonic that does not fit a whole number
            // of cycles leaks little into the probes between harmonics.
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) n);
            re += w * x[from + i] * std::cos (2.0 * pi * hz * (double) i / sr);
            im -= w * x[from + i] * std::sin (2.0 * pi * hz * (double) i / sr);
        }
        return std::sqrt (re * re + im * im);
    }

    // Counts upward zero crossings and divides the cycles between the first and last by their
    // distance. Crossings are placed to whole samples, an error that shrinks as the span grows.
    double zeroCrossingHz (const std::vector<float>& x, size_t from, double sr)
    {
        int ups = 0;
        size_t first = 0, last = 0;
        for (size_t i = from + 1; i < x.size(); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                if (ups == 0)
                    first = i;
                last = i;
                ++ups;
            }
        // N crossings enclose N − 1 cycles. Fewer than two give 0, which fails a pitch comparison
        // and avoids dividing by zero.
        return ups > 1 ? (ups - 1) * sr / (double) (last - first) : 0.0;
    }
} // namespace

TEST_F (RenderFixture, NothingHappensForAnEmptyOrNegativeCount)
{
    // Single floats serve as buffers because nothing may be written; the 7 would reveal even one
    // stored sample.
    float l = 7.0f, r = 7.0f;
    e->render (&l, &r, 0);
    e->render (&l, &r, -3);
    EXPECT_EQ (l, 7.0f);
    EXPECT_EQ (r, 7.0f);
    EXPECT_EQ (e->stepCounter, 0.0f);
    EXPECT_EQ (e->snapshotCounter, 0);
}

TEST_F (RenderFixture, ScannedSineSoundsAtTheNotesPitch)
{
    struct Case
    {
        int note;
        double hz;
    };
    const Case cases[] = { { 57, 220.0 }, { 69, 440.0 }, { 81, 880.0 }, { 60, 261.6256 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        fresh();
        holdPhysics();
        plainPath();
        setShape (e->a, sineCycle);
        heldVoice (0, c.note, 1.0f);
        const Stereo out = renderBlock (*e, 48000);
        // The first 0.1 s is skipped to let filter and DC blocker settle. The tolerance of 0.2
        // percent is about 3.5 cents, or 0.88 Hz at 440 Hz.
        EXPECT_NEAR (zeroCrossingHz (out.left, 4800, 48000.0), c.hz, c.hz * 0.002);
    }
}

// Unlike the held-shape tests, this one lets the physics run, so the ring moves while it is
// scanned and the steps keep updating the voice.
TEST_F (RenderFixture, StruckRingSoundsFiniteAndAtThePitch)
{
    struct Case
    {
        int note;
        double hz;
        int filterType;
    };
    const Case cases[] = {
        { 69, 440.0, Dorrik::indexOf (Dorrik::FilterType::lowPass) },
        { 57, 220.0, Dorrik::indexOf (Dorrik::FilterType::lowPass) },
        { 64, 329.6276, Dorrik::indexOf (Dorrik::FilterType::bandPass) },
        { 69, 440.0, Dorrik::indexOf (Dorrik::FilterType::vowel) },
        { 60, 261.6256, Dorrik::indexOf (Dorrik::FilterType::comb) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        fresh();
        Dorrik::Settings settings;
        settings.mix = 0.0f;      // A only
        settings.cLevel = 0.0f;
        // Drift would detune the scan and move its energy off the exact frequencies probed below.
        settings.drift = 0.0f;
        settings.cutoff = 1.0f;
        settings.res = 0.0f;
        settings.envAmt = 0.0f;
        settings.filterType = c.filterType;
        e->apply (settings);

        // Started after apply, so that its first coefficients come from the settings of this case.
        Voice& v = startVoice (0, c.note, 0.8f);
        v.scanA = 0.3f;
        e->a.excite (0.12f, 0.6f, 0, e->rng);

        const Stereo out = renderBlock (*e, 48000);
        double energy = 0.0;
        for (float x : out.left)
        {
            ASSERT_TRUE (std::isfinite (x));
            energy += (double) x * x;
        }
        // The RMS over the whole second must exceed 0.001, so the spectral ratios below cannot be
        // met by near silence.
        EXPECT_GT (std::sqrt (energy / 48000.0), 1e-3);

        // The scan repeats once per period: the energy lies on the harmonics
        // of the note, none between them (as an octave below would put it).
        double onHarmonics = 0.0, between = 0.0;
        // Steps in halves of the note's frequency: even m hits harmonics 1 to 6, odd m the
        // midpoints. For 440 Hz, m = 2 probes 440 and m = 3 probes 660. The first 0.2 s, with the
        // strike, is left out.
        for (int m = 1; m <= 12; ++m)
        {
            const double mag = dftMagnitude (out.left, 9600, 0.5 * m * c.hz, 48000.0);
            (m % 2 == 0 ? onHarmonics : between) += mag * mag;
        }
        EXPECT_GT (onHarmonics, 50.0 * between);
        const double fundamental = dftMagnitude (out.left, 9600, c.hz, 48000.0);
        EXPECT_GT (fundamental, 10.0 * dftMagnitude (out.left, 9600, 0.5 * c.hz, 48000.0));
    }
}

TEST_F (RenderFixture, WidthOffsetMovesTheRightChannelAlongThePath)
{
    // Node i + 64 holds exactly the negated value of node i, in A and in B.
    static const auto antisymmetric = [] (int i) { return i < 64 ? sineCycle (i) : -sineCycle (i - 64); };

    struct Case
    {
        float width, warp;
        float rightOverLeft;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f },
        { 0.0f, 0.5f, 1.0f },    // the left B value bends A for both channels alike
        { 0.5f, 0.0f, -1.0f },   // half a path on: the negated shapes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " " << c.warp);
        fresh();
        holdPhysics();
        plainPath();
        // The negation check relies on a path that keeps sign symmetry: the low-pass and the DC
        // blocker are linear and tanh is odd, so negated input gives negated output. Set before
        // the voices start, because their coefficients are computed then.
        e->filterType = Dorrik::indexOf (Dorrik::FilterType::lowPass);
        e->cutoffHz = 5000.0f;
        e->gainB = 0.5f;
        e->warpNow = c.warp;
        e->widthOffset = c.width;
        // antisymmetric is static, so the wrapping lambda needs no capture and still converts to
        // the function pointer setShape takes.
        setShape (e->a, [] (int i) { return antisymmetric (i); });
        // Three cycles per path keep the antisymmetry, since moving i by 64 moves 3i by 192, which
        // is 64 modulo 128. Node 10 reads 30 and node 74 reads 94.
        setShape (e->b, [] (int i) { return 0.25f * antisymmetric ((3 * i) % 128); });
        // Two voices with different pitch, level and start position make the relation hold for a
        // sum, not just for one scan.
        heldVoice (0, 62, 1.0f).scanA = 0.2f;
        heldVoice (1, 69, 0.5f).scanB = 0.7f;

        const Stereo out = renderBlock (*e, 4000);
        double peak = 0.0;
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            peak = std::max (peak, (double) std::abs (out.left[i]));
            if (c.rightOverLeft > 0.0f)
                ASSERT_EQ (out.right[i], out.left[i]) << i;
            else
                ASSERT_NEAR (out.right[i], -out.left[i], 2e-5) << i;
        }
        // Silence would satisfy both the equal and the negated comparison, so the output must also
        // be clearly audible.
        EXPECT_GT (peak, 0.05);
    }
}

TEST_F (RenderFixture, SurfaceCIsReadOnlyWhenAudible)
{
    // A C shape full of NaN poisons the output the moment it is read.
    struct Case
    {
        float cLevelNow, cBodyLevel;
        bool read;
    };
    // Either factor at zero must skip the read altogether. Multiplying by a zero weight would not
    // be enough, as 0 × NaN is still NaN.
    const Case cases[] = {
        { 0.0f, 1.0f, false },
        { 0.5f, 0.0f, false },
        { 0.5f, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cLevelNow << " " << c.cBodyLevel);
        fresh();
        holdPhysics();
        plainPath();
        setShape (e->a, sineCycle);
        setShape (e->c, [] (int) { return std::nanf (""); });
        e->cLevelNow = c.cLevelNow;
        e->c.level = c.cBodyLevel;
        plainVoice (0, 60, 1.0f);
        const Stereo out = renderBlock (*e, 256);
        // NaN survives tanh and stays in recursive filter state, so the first left and the last
        // right sample are enough to show a read.
        EXPECT_EQ (std::isnan (out.left[0]), c.read);
        EXPECT_EQ (std::isnan (out.right[255]), c.read);
    }
}

TEST_F (RenderFixture, SurfaceCAddsWithItsWeight)
{
    holdPhysics();
    plainPath();
    e->gainA = 0.0f;
    setShape (e->c, [] (int) { return 0.01f; });
    e->cLevelNow = 0.5f;
    e->c.level = 2.0f;
    // Cancels the 0.35 scaling ahead of tanh, so the saturator sees the bare sum.
    e->driveTrim = 1.0f / 0.35f;
    plainVoice (0, 60, 1.0f);
    const Stereo out = renderBlock (*e, 1);
    // kC = 0.5 × 2 on a flat shape of 0.01 gives a sum of 0.01.
    EXPECT_NEAR (out.left[0], std::tanh (0.01), 1e-7);
}

// The counts follow from an amplitude that starts at 1 and is multiplied by 0.99 per sample when
// its target is 0: 0.99^916 is about 0.0001004, still sounding, and 0.99^917 about 0.0000994,
// ended.
TEST_F (RenderFixture, AmplitudeEnvelopeEndsVoices)
{
    struct Case
    {
        const char* what;
        float sustain;
        bool gate, pulls;
        int stillActiveAt, endedBy;   // samples; -1: never ends within 20000
    };
    // 0.99^917 is the first power of 0.99 below 0.0001.
    const Case cases[] = {
        { "sustain 0 ends a held note", 0.0f, true, false, 916, 917 },
        { "a pulling voice keeps sounding", 0.0f, true, true, 20000, -1 },
        { "a positive sustain holds", 0.3f, true, false, 20000, -1 },
        { "release ends a closed gate", 1.0f, false, false, 916, 917 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fresh();
        holdPhysics();
        plainPath();
        setShape (e->a, sineCycle);
        Voice& v = heldVoice (0, 60, 1.0f);
        // Has to follow heldVoice, which sets sustain to 1. In the release case it stays at 1,
        // showing that a closed gate falls to 0 regardless.
        e->sustain = c.sustain;
        e->decayCoef = 0.99f;
        e->releaseCoef = 0.99f;
        v.gate = c.gate;
        v.pullActive = c.pulls;

        renderBlock (*e, std::min (c.stillActiveAt, 20000));
        EXPECT_TRUE (v.active);
        if (c.endedBy < 0)
            continue;
        renderBlock (*e, c.endedBy - c.stillActiveAt);
        EXPECT_FALSE (v.active);
        // The amplitude is set to exactly 0 at the end, not left at the small remainder below the
        // threshold.
        EXPECT_EQ (v.amp, 0.0f);
    }
}

TEST_F (RenderFixture, AttackAimsAboveOneAndStopsThere)
{
    holdPhysics();
    plainPath();
    Voice& v = startVoice (0, 60, 1.0f);
    // Half the remaining distance per sample makes the two steps easy to follow. Aiming at 1.5
    // lets the attack reach 1 in finite time, where aiming at 1 would only approach it.
    e->attackCoef = 0.5f;
    renderBlock (*e, 1);
    EXPECT_FLOAT_EQ (v.amp, 0.75f);   // 0 + (1.5 − 0) × 0.5
    EXPECT_EQ (v.ampStage, 0);
    renderBlock (*e, 1);
    EXPECT_EQ (v.amp, 1.0f);          // 1.125 stops at 1
    EXPECT_EQ (v.ampStage, 1);
}

TEST_F (RenderFixture, VelocityScalesBetweenPointFourAndOne)
{
    struct Case
    {
        float velocity, gain;
    };
    const Case cases[] = { { 0.0f, 0.4f }, { 0.5f, 0.7f }, { 1.0f, 1.0f } };

    // Small levels keep the drive linear.
    const auto tiny = [] (int i) { return 0.001f * sineCycle (i); };
    // Filled by the first case, so velocity 0 must stay first in the table. It is usable as a
    // reference because the gain there is 0.4, not silence.
    std::vector<float> reference;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        fresh();
        holdPhysics();
        plainPath();
        setShape (e->a, tiny);
        heldVoice (0, 60, c.velocity);
        const Stereo out = renderBlock (*e, 2000);
        if (reference.empty())
        {
            ASSERT_EQ (c.velocity, 0.0f);
            reference = out.left;
        }
        double peak = 0.0;
        for (float x : reference)
            peak = std::max (peak, (double) std::abs (x));
        ASSERT_GT (peak, 1e-5);
        // The gain follows 0.4 + 0.6 × velocity, so velocity 0.5 must give 0.7 / 0.4 = 1.75 times
        // the reference. The tolerance scales with the peak because samples near zero crossings
        // are too small for a relative one.
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_NEAR (out.left[i], reference[i] * c.gain / 0.4, peak * 1e-4) << i;
    }
}

TEST_F (RenderFixture, DriveSaturatesAFullScaleSum)
{
    struct Case
    {
        float driveTrim, driveMakeup;
        float expected;   // tanh(10 × 0.35 × driveTrim) × driveMakeup
    };
    // The trim acts before tanh and the makeup after it: the rows evaluate tanh (3.5) × 1 and tanh
    // (2.8) × 0.5, so swapping the two would show in the second.
    const Case cases[] = {
        { 1.0f, 1.0f, 0.99817790f },
        { 0.8f, 0.5f, 0.49631576f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.driveTrim);
        fresh();
        holdPhysics();
        plainPath();
        setShape (e->a, [] (int) { return 10.0f; });
        e->driveTrim = c.driveTrim;
        e->driveMakeup = c.driveMakeup;
        plainVoice (0, 60, 1.0f);
        const Stereo out = renderBlock (*e, 1);
        // The DC blocker passes the first sample unchanged.
        EXPECT_NEAR (out.left[0], c.expected, 1e-6);
        EXPECT_NEAR (out.right[0], c.expected, 1e-6);
    }
}

TEST_F (RenderFixture, DcBlockerLetsAConstantDecay)
{
    holdPhysics();
    plainPath();
    setShape (e->a, [] (int) { return 0.5f; });
    plainVoice (0, 60, 1.0f);
    const Stereo out = renderBlock (*e, 3000);
    // Computed in float like the render, because the last check compares it with the stored value
    // exactly.
    const float k = std::tanh (0.5f * 0.35f);
    EXPECT_NEAR (out.left[0], k, 1e-7);
    // For a constant input the difference between neighbouring inputs is zero after the first
    // sample, leaving only the feedback of 0.995 times the previous output.
    for (int i = 1; i < 1000; ++i)
        ASSERT_NEAR (out.left[i], 0.995f * out.left[i - 1], 1e-7) << i;
    EXPECT_LT (std::abs (out.left[2999]), k * 3.0e-7 * 1.01);   // 0.995^2999
    EXPECT_EQ (e->dcL[0], k);
}

TEST_F (RenderFixture, VolumeFollowsItsTargetSmoothly)
{
    holdPhysics();
    plainPath();
    e->volume = 1.0f;
    e->volumeTarget = 0.0f;
    renderBlock (*e, 1);
    // Each sample closes 0.003 of the gap to the target. The 1 + 999 samples give the same
    // 0.997^1000, about 0.05, as a single block would.
    EXPECT_FLOAT_EQ (e->volume, 0.997f);
    renderBlock (*e, 999);
    EXPECT_NEAR (e->volume, std::pow (0.997, 1000.0), 1e-5);
}

TEST_F (RenderFixture, PublishesViewsAtTheInterval)
{
    auto view = std::make_unique<SnapshotBuffer>();
    // The engine gets a raw pointer and the test keeps ownership, so the buffer has to outlive the
    // renders that publish to it.
    e->view = view.get();
    e->snapshotInterval = 10;
    holdPhysics();
    plainPath();
    setShape (e->a, sineCycle);
    setShape (e->b, [] (int i) { return 0.01f * (float) i; });
    e->a.x = 0.25f;
    e->c.y = -0.5f;
    e->physicsHz = 777.0f;
    e->hits = 3;
    e->ab.count = 42;
    e->cPressed = 5;

    // Released voices at 0.7 per sample end once below 0.0001: from 1 at the
    // 26th sample, from 0.00025 at the 3rd, from 0.025 at the 16th, from
    // 0.003 at the 10th.
    e->releaseCoef = 0.7f;
    // The only voice here with an open gate; at sustain 1 it counts in each of the views.
    heldVoice (0, 60, 1.0f);
    heldVoice (4, 64, 1.0f).gate = false;
    Voice& early = heldVoice (7, 67, 1.0f);
    early.gate = false;
    early.amp = 0.00025f;
    Voice& late = heldVoice (8, 71, 1.0f);
    late.gate = false;
    late.amp = 0.025f;
    Voice& onTheView = heldVoice (9, 72, 1.0f);   // ends at the 10th sample itself
    onTheView.gate = false;
    onTheView.amp = 0.003f;

    ViewSnapshot got;
    // read returns true only when a view has arrived since the last read, hence false here before
    // any render and again at the end.
    EXPECT_FALSE (view->read (got));
    renderBlock (*e, 10);
    ASSERT_TRUE (view->read (got));
    EXPECT_EQ (e->snapshotCounter, 0);
    EXPECT_FALSE (early.active);
    EXPECT_FALSE (onTheView.active);
    // Voices 0, 4 and 8 remain. The voice ending on the tenth sample is already gone, so envelopes
    // advance before the view is taken.
    EXPECT_EQ (got.voices, 3);   // released but sounding voices count; the ended one not
    EXPECT_EQ (std::memcmp (got.shapeA, e->a.shape, sizeof (got.shapeA)), 0);
    EXPECT_EQ (std::memcmp (got.shapeB, e->b.shape, sizeof (got.shapeB)), 0);
    EXPECT_EQ (got.ax, 0.25f);
    EXPECT_EQ (got.cy, -0.5f);
    EXPECT_EQ (got.physicsHz, 777.0f);
    EXPECT_EQ (got.hits, 3);
    EXPECT_EQ (got.links, 42);
    EXPECT_EQ (got.cTouching, 5);

    renderBlock (*e, 10);
    ASSERT_TRUE (view->read (got));
    // The second view falls on sample 20, after voice 8 ended at 16 and before voice 4 ends at 26.
    EXPECT_EQ (got.voices, 2);
    EXPECT_FALSE (late.active);

    // Two views within one block: the reader gets the newer.
    e->hits = 9;
    // Covers samples 21 to 45 with views at 30 and 40, leaving 5 on the counter. Voice 4 has ended
    // by then, so one voice is left.
    renderBlock (*e, 25);
    ASSERT_TRUE (view->read (got));
    EXPECT_EQ (got.hits, 9);
    EXPECT_EQ (got.voices, 1);
    EXPECT_EQ (e->snapshotCounter, 5);
    EXPECT_FALSE (view->read (got));
}

TEST_F (RenderFixture, PublishingWithoutAViewStillWrapsTheCounter)
{
    e->view = nullptr;
    e->snapshotInterval = 800;
    renderBlock (*e, 805);
    // 805 − 800 = 5: the counter wraps without a view too, so one attached later finds it within
    // the interval.
    EXPECT_EQ (e->snapshotCounter, 5);
}

TEST_F (RenderFixture, StepRunsOnTheSampleItFallsOn)
{
    // 600 Hz at 48 kHz: every 80th sample, before the sample is produced.
    ASSERT_EQ (e->samplesPerStep, 80.0f);
    // The clock moves only when a step runs, so comparing it tells whether one fell inside a
    // block.
    const double clock0 = e->clock;
    renderBlock (*e, 79);
    EXPECT_EQ (e->clock, clock0);
    EXPECT_EQ (e->stepCounter, 79.0f);
    renderBlock (*e, 1);
    EXPECT_GT (e->clock, clock0);
    EXPECT_EQ (e->stepCounter, 0.0f);

    // A fractional interval keeps its remainder.
    e->stepCounter = 0.0f;
    e->samplesPerStep = 2.5f;
    const double clock1 = e->clock;
    renderBlock (*e, 3);   // steps at the third sample, leaving 0.5
    // The interval is subtracted instead of the counter being cleared: 3 − 2.5 = 0.5. The next
    // step then falls on the fifth sample, which keeps the average at 2.5.
    EXPECT_EQ (e->stepCounter, 0.5f);
    EXPECT_GT (e->clock, clock1);
}

TEST_F (RenderFixture, StepUpdatesEachVoicesPitchAndFilterEnvelope)
{
    e->driftCents = 0.0f;
    e->a.octave = 1;
    e->b.octave = -1;
    e->c.octave = 2;
    e->cutoffHz = 1000.0f;
    e->envOctaves = 1.0f;
    e->fAttack = 0.0f;
    e->fSustain = 0.5f;
    e->envDecay = 0.1f;
    e->fRelease = 0.05f;
    e->filterType = Dorrik::indexOf (Dorrik::FilterType::lowPass);

    Voice& v = startVoice (0, 60, 1.0f);
    // A round increment makes the octave factors plain to see: +1 doubles it, −1 halves it and +2
    // multiplies it by 4.
    v.inc = 0.01f;
    renderBlock (*e, 80);   // one step of 1/600 s

    EXPECT_FLOAT_EQ (v.incA, 0.02f);
    EXPECT_FLOAT_EQ (v.incB, 0.005f);
    EXPECT_FLOAT_EQ (v.incC, 0.04f);

    // An instant attack reaches 1 at the first step; the cutoff follows.
    EXPECT_EQ (v.fEnv, 1.0f);
    EXPECT_FALSE (v.fAttacking);
    // The ratio of the two coefficients is tan (pi × cutoff / rate), so atan recovers the cutoff.
    // A full envelope over one octave raises 1000 Hz to 2000 Hz.
    EXPECT_NEAR (std::atan (v.svfA2 / v.svfA1) * 48000.0 / pi, 2000.0, 0.5);

    renderBlock (*e, 80);
    // Decay closes the gap to the sustain of 0.5, not to zero. The factor applies once per step,
    // so it depends on the step length of 1/600 s.
    EXPECT_NEAR (v.fEnv, 0.5 + 0.5 * 0.98347145, 1e-6);   // exp(−(1/600) / 0.1)

    v.gate = false;
    const float before = v.fEnv;
    renderBlock (*e, 80);
    // Release heads for 0 whatever the sustain. The factor 3 means the envelope falls to e^−3,
    // about 5 percent, within fRelease.
    EXPECT_NEAR (v.fEnv, before * 0.90483742, 1e-6);       // exp(−3 × (1/600) / 0.05)
}

TEST_F (RenderFixture, FilterAttackRisesByTheStepLength)
{
    e->fAttack = 0.05f;
    Voice& v = startVoice (0, 60, 1.0f);
    renderBlock (*e, 3 * 80);
    // The attack is linear: each step adds (1/600) / 0.05, about 0.033, so three give 0.1 and the
    // voice is still attacking.
    EXPECT_NEAR (v.fEnv, 3.0 / 600.0 / 0.05, 1e-5);
    EXPECT_TRUE (v.fAttacking);
}

TEST_F (RenderFixture, DriftPullsAAndBApartAndCFollowsAtHalfDepth)
{
    e->driftCents = 25.0f;
    Voice& v = startVoice (0, 60, 1.0f);
    v.inc = 0.01f;
    // A sine is flat around its crest, so the little the oscillators advance during the step
    // hardly changes the depth.
    v.phase1 = v.phase2 = (float) (pi / 2.0);   // both oscillators near their crest
    renderBlock (*e, 80);

    // A goes up and B down by the same number of cents, so their ratio spans twice the drift and
    // is halved here. Opposite shifts also leave the product at inc squared, 0.0001.
    const double d = std::log2 ((double) v.incA / v.incB) * 1200.0 / 2.0;
    EXPECT_NEAR (d, 25.0, 0.05);
    EXPECT_NEAR ((double) v.incA * v.incB, 1e-4, 1e-9);
    EXPECT_NEAR (std::log2 ((double) v.incC / v.inc) * 1200.0, d / 2.0, 1e-3);
}

TEST_F (RenderFixture, ReleasedVoicesAreLeftAlone)
{
    // This voice was never started, so active stays false while its fields hold recognisable
    // values. The 200 samples include steps at 80 and 160, and neither may touch the envelope,
    // scan position or increment.
    Voice& v = e->voices[3];
    v.note = 50;
    v.fEnv = 0.7f;
    v.scanA = 0.4f;
    renderBlock (*e, 200);
    EXPECT_EQ (v.fEnv, 0.7f);
    EXPECT_EQ (v.scanA, 0.4f);
    EXPECT_EQ (v.incA, 0.0f);
}
