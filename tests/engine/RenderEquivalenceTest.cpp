// The voice loop renders a run of samples per voice with its filter chosen
// once; these tests hold it to the plain sample-by-sample loop, bit for bit.

#include "engine/Engine.h"
#include "engine/VoiceFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using Dorrik::Body;
using Dorrik::Engine;
using Dorrik::Voice;

namespace
{
    // ---- The plain loop: one sample at a time, every voice in turn. It has
    // no physics step, so it renders only spans in which none falls due.

    float readBody (const Body& body, float p, float t)
    {
        float x = p * 128.0f;
        // Written as a negation so that NaN also falls back to 0. Positions outside [0, 1) are not
        // wrapped: 1.5 gives 192 and reads the first node.
        if (! (x >= 0.0f && x < 128.0f))
            x = 0.0f;
        const int k = (int) x;
        const float f = x - (float) k;
        // The path is closed: p = 0.998046875 gives x = 127.75, a point three quarters of the way
        // from the last node back to the first.
        const int k1 = k == 127 ? 0 : k + 1;
        const int P = body.path[k], Q = body.path[k1];
        const float old = body.prevShape[P] + f * (body.prevShape[Q] - body.prevShape[P]);
        const float now = body.shape[P] + f * (body.shape[Q] - body.shape[P]);
        // Blends from the shape before the latest physics step to the one after it, t being the
        // fraction of the step interval that has passed.
        return old + (now - old) * t;
    }

    // Subtracts at most one cycle, so 0.9 + 0.3 becomes 0.2, while a position already outside the
    // range keeps its excess: 1.5 + 0.3 becomes 0.8.
    float plusWidth (float p, float width)
    {
        p = p + width;
        if (p >= 1.0f)
            p = p - 1.0f;
        return p;
    }

    // Negative positions pass through unchanged, so a scan at -0.25 climbs to 0 by its own
    // increments instead of jumping to 0.75.
    float reduced (float p) { return p >= 1.0f ? p - std::floor (p) : p; }

    void svfStep (float x, float& s1, float& s2, float a1, float a2, float a3, float& band, float& low)
    {
        // Both outputs are computed from the old s1 and s2, so the two states may be overwritten
        // only after band and low are known.
        const float u = x - s2;
        band = a1 * s1 + a2 * u;
        low = s2 + a2 * s1 + a3 * u;
        s1 = 2.0f * band - s1;
        s2 = 2.0f * low - s2;
    }

    // One filter step yields band and low, and each response is a mix of these with the input. The
    // caller passes the two-float state of a single channel, so left and right never share memory.
    float svfChannel (const Engine& e, Voice& v, float x, float* state)
    {
        float band, low;
        svfStep (x, state[0], state[1], v.svfA1, v.svfA2, v.svfA3, band, low);
        switch (e.filterType)
        {
            case 1: return e.svfK * band;
            case 2: return x - e.svfK * band - low;
            case 3: return x - e.svfK * band;
            default: return low;
        }
    }

    float vowelChannel (const Engine& e, Voice& v, float x, int channel)
    {
        float sum = 0.0f;
        for (int j = 0; j < 3; ++j)
        {
            float band, low;
            // Each formant keeps four floats: 0 and 1 for the left channel, 2 and 3 for the right.
            svfStep (x, v.fmtState[j][2 * channel], v.fmtState[j][2 * channel + 1],
                     v.fmtA1[j], v.fmtA2[j], v.fmtA3[j], band, low);
            const float term = v.fmtGain[j] * v.fmtK[j] * band;
            // The first term is assigned rather than added to 0, because 0 + -0 would lose the
            // sign of a negative zero.
            sum = j == 0 ? term : sum + term;
        }
        return e.vowelGain * sum;
    }

    float combChannel (Engine& e, Voice& v, int voiceIndex, float x, int channel)
    {
        float* line = e.combBuffer.data() + (size_t) (2 * voiceIndex + channel) * (size_t) e.combLength;
        float r = e.combWrite - v.combDelay;
        if (r < 0.0f)
            r += e.combLength;
        // A read position a hair below 0 can round to exactly combLength when the length is added,
        // which would index one past the end of the line.
        if (r >= e.combLength)
            r = 0.0f;
        const int i0 = (int) r;
        const int i1 = i0 + 1 == e.combLength ? 0 : i0 + 1;
        const float fraction = r - i0;
        const float d = line[i0] + fraction * (line[i1] - line[i0]);
        v.combDamp[channel] += 0.8f * (d - v.combDamp[channel]);
        // The damped echo and the input are written back together. The read above has to come
        // first, since this write replaces the oldest sample. The write index stays put here;
        // plainRender moves it once all voices are done.
        const float w = e.combFeedback * v.combDamp[channel] + x;
        line[e.combWrite] = w;
        return e.combGain * e.combNorm * w;
    }

    // Changes the engine it is given just as a real render would, so callers hand it a copy.
    // Within a sample the order matters: the step fraction and volume first, then the voices, then
    // the shared comb index, and finally drive and DC removal on the summed voices.
    void plainRender (Engine& e, float* left, float* right, int n)
    {
        for (int s = 0; s < n; ++s)
        {
            e.stepCounter += 1.0f;
            // Returns from this function alone when it fails. The rich scene starts at 3 of 5000
            // samples, so 3000 samples end at 3003, well short of a step.
            ASSERT_LT (e.stepCounter, e.samplesPerStep) << "the plain loop cannot step";
            const float t = e.stepCounter / e.samplesPerStep;

            const float kA = e.gainA * e.a.level;
            const float kB = e.gainB * e.b.level;
            const float kC = e.cLevelNow * e.c.level;
            const float kW = e.warpNow * 0.3f * e.b.level;

            // Closes 0.3 % of the remaining distance per sample: from 0.5 towards 1 the first
            // value is 0.5015.
            e.volume += (e.volumeTarget - e.volume) * 0.003f;

            float L = 0.0f, R = 0.0f;
            // Voices are summed in index order, as float addition in another order could round
            // differently.
            for (int vi = 0; vi < Engine::numVoices; ++vi)
            {
                Voice& v = e.voices[vi];
                if (! v.active)
                    continue;

                bool ends = false;
                if (v.gate && v.ampStage == 1)
                {
                    v.amp = e.sustain + (v.amp - e.sustain) * e.decayCoef;
                    // A held voice can end only when it decays to silence, that is with sustain at
                    // 0, and a pull keeps even that one alive.
                    ends = e.sustain <= 0.0f && v.amp < 0.0001f && ! v.pullActive;
                }
                else if (v.gate && v.ampStage == 0)
                {
                    // Aiming at 1.5 makes the level cross 1 at a definite sample instead of
                    // creeping up to it. With a coefficient of 0.3 it goes 0.45, 0.765, 0.9855,
                    // then 1.14, which is cut to 1.
                    v.amp += (1.5f - v.amp) * e.attackCoef;
                    if (v.amp >= 1.0f)
                    {
                        v.amp = 1.0f;
                        v.ampStage = 1;
                    }
                }
                else if (! v.gate)
                {
                    // A pull does not save a released voice, and release applies in either stage,
                    // so an attack cut short fades from the level it had reached.
                    v.amp *= e.releaseCoef;
                    ends = v.amp < 0.0001f;
                }
                // Ending skips the rest of the sample: the voice adds no output, and its scan and
                // filter states stay as the previous sample left them.
                if (ends)
                {
                    v.active = false;
                    v.amp = 0.0f;
                    continue;
                }

                // B is read before A because its left value bends A's position, and that one bent
                // position then serves both channels.
                const float bL = readBody (e.b, v.scanB, t);
                const float bR = readBody (e.b, plusWidth (v.scanB, e.widthOffset), t);
                float a0 = v.scanA;
                // Without warp the position is left unwrapped, which matters outside [0, 1): 1.5
                // reads the first node, whereas wrapping would turn it into 0.5.
                if (kW > 0.0f)
                {
                    const float x = v.scanA + kW * bL;
                    a0 = x - std::floor (x);
                }
                const float aL = readBody (e.a, a0, t);
                const float aR = readBody (e.a, plusWidth (a0, e.widthOffset), t);
                float xL = aL * kA + bL * kB;
                float xR = aR * kA + bR * kB;
                // Skips the reads when C is silent, yet scanC still advances below, so C's
                // position is right whenever its level comes back.
                if (kC > 0.0f)
                {
                    xL = xL + readBody (e.c, v.scanC, t) * kC;
                    xR = xR + readBody (e.c, plusWidth (v.scanC, e.widthOffset), t) * kC;
                }

                float yL, yR;
                if (e.filterType == Dorrik::indexOf (Dorrik::FilterType::vowel))
                {
                    yL = vowelChannel (e, v, xL, 0);
                    yR = vowelChannel (e, v, xR, 1);
                }
                else if (e.filterType == Dorrik::indexOf (Dorrik::FilterType::comb))
                {
                    // Glides once per sample, ahead of both channels; doing it inside combChannel
                    // would move the delay twice and give left and right different delays.
                    v.combDelay += (v.combDelayTarget - v.combDelay) * 0.002f;
                    yL = combChannel (e, v, vi, xL, 0);
                    yR = combChannel (e, v, vi, xR, 1);
                }
                else
                {
                    yL = svfChannel (e, v, xL, v.svfL);
                    yR = svfChannel (e, v, xR, v.svfR);
                }

                // Positions advance after the reads, so the first sample of a span uses the scan
                // values exactly as they were set.
                v.scanA = reduced (v.scanA + v.incA);
                v.scanB = reduced (v.scanB + v.incB);
                v.scanC = reduced (v.scanC + v.incC);

                // Velocity scales the level from 0.4 at 0 up to 1 at full, so the softest note is
                // still heard.
                L += (v.velocity * 0.6f + 0.4f) * v.amp * yL;
                R += (v.velocity * 0.6f + 0.4f) * v.amp * yR;
            }

            // All the comb lines share this index, so it moves once per sample, after every voice
            // has written, and also when no voice is active.
            e.combWrite += 1;
            if (e.combWrite == e.combLength)
                e.combWrite = 0;

            const float gIn = e.driveTrim * 0.35f * e.volume;
            const float oL = std::tanh (L * gIn * e.driveGain) * e.driveMakeup;
            const float oR = std::tanh (R * gIn * e.driveGain) * e.driveMakeup;
            // Removes DC: slot 0 holds the previous input and slot 1 the previous output, and both
            // are replaced only after this line has used them.
            const float yL = oL - e.dcL[0] + 0.995f * e.dcL[1];
            const float yR = oR - e.dcR[0] + 0.995f * e.dcR[1];
            e.dcL[0] = oL;
            e.dcL[1] = yL;
            e.dcR[0] = oR;
            e.dcR[1] = yR;
            left[s] = yL;
            right[s] = yR;

            e.snapshotCounter += 1;
            if (e.snapshotCounter == e.snapshotInterval)
                e.snapshotCounter = 0;
        }
    }

    // ---- Scenes

    struct Lcg
    {
        std::uint32_t s;
        float next() // -1..1
        {
            s = s * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly. Divided by 2^23 and lowered by 1 they run from
            // -1 to 0.99999988, never reaching 1.
            return (float) (s >> 8) / 8388608.0f - 1.0f;
        }
    };

    // Every kind of voice the loop meets: attacking, held, released, ending,
    // pulling, at the wrapping edge of its scan, faster than one cycle per
    // sample; shapes read along three different paths; filter states and
    // comb lines already ringing; a comb write index about to wrap.
    std::unique_ptr<Engine> richScene (int filterType, bool withC, bool warp, bool sustainZero = false)
    {
        // Prepare, panic and apply run before the fields are set by hand, so the values written
        // below are the ones the render starts from.
        auto e = std::make_unique<Engine>();
        e->prepare (48000.0);
        e->panic();
        Dorrik::Settings settings;
        settings.filterType = filterType;
        settings.res = 0.6f;
        settings.cutoff = 0.5f;
        settings.envAmt = 0.3f;
        e->apply (settings);

        Lcg rng { 99u + (std::uint32_t) filterType };
        Body* bodies[] = { &e->a, &e->b, &e->c };
        const int paths[] = { 3, 1, 2 };
        for (int i = 0; i < 3; ++i)
        {
            bodies[i]->pathKind = paths[i];
            // The path has to be rebuilt after pathKind changes, since reads go through the path
            // array.
            bodies[i]->buildPath();
            for (int k = 0; k < 128; ++k)
            {
                bodies[i]->shape[k] = rng.next();
                // The previous shape differs from the current one, so a wrong blend between them
                // shows up in the samples.
                bodies[i]->prevShape[k] = rng.next();
            }
        }
        e->a.level = 1.3f;
        e->b.level = 0.8f;
        e->c.level = 1.1f;
        e->gainA = 0.6f;
        e->gainB = 0.8f;
        e->cLevelNow = withC ? 0.4f : 0.0f;
        e->warpNow = warp ? 0.7f : 0.0f;
        e->widthOffset = 0.3f;
        e->volume = 0.5f;
        e->volumeTarget = 1.0f;
        e->driveGain = 2.3f;
        e->driveTrim = 0.9f;
        e->driveMakeup = 0.6f;
        e->dcL[0] = 0.1f;
        e->dcL[1] = -0.05f;
        e->dcR[0] = -0.2f;
        e->dcR[1] = 0.03f;
        // At sustain 0 the attacking voice reaches 1 and fades out within one run.
        e->sustain = sustainZero ? 0.0f : 0.6f;
        // With the fast values the attacking voice needs 4 samples to reach 1 and 88 more to fall
        // below 0.0001 (0.9^88 = 0.000094), so it ends early in the span.
        e->decayCoef = sustainZero ? 0.9f : 0.9995f;
        e->attackCoef = sustainZero ? 0.3f : 0.01f;
        e->releaseCoef = 0.998f;
        e->stepCounter = 3.0f;
        e->samplesPerStep = 5000.0f;
        for (float& x : e->combBuffer)
            x = 0.2f * rng.next();
        // The index wraps after 100 samples, inside the first render call.
        e->combWrite = e->combLength - 100;

        struct VoiceSpec
        {
            int index, note;
            float velocity, amp;
            int stage;
            bool gate, pulls;
            float scanA, incScale;
        };
        const VoiceSpec specs[] = {
            { 0, 48, 0.2f, 0.0f, 0, true, false, 0.1f, 1.0f },      // attacking
            { 1, 60, 1.0f, 0.9f, 1, true, false, 0.5f, 1.0f },      // decaying towards sustain
            { 2, 72, 0.7f, 0.5f, 1, false, false, 0.9f, 1.0f },     // released
            { 3, 65, 0.5f, 0.0002f, 1, false, false, 0.3f, 1.0f },  // ends within the span
            { 6, 100, 0.9f, 1.0f, 1, true, false, 1.0f, 1.0f },     // scan exactly at 1
            { 7, 84, 0.4f, 1.0f, 1, true, false, 0.99999994f, 150.0f },  // more than a cycle per sample
            { 9, 52, 0.6f, 1.0f, 1, true, false, 1.5f, 1.0f },      // outside [0, 1): reads the first node
            { 10, 55, 0.6f, 1.0f, 1, true, false, -0.25f, 1.0f },   // likewise, until it climbs past 0
            { 11, 40, 0.6f, 0.3f, 1, true, true, 0.7f, 1.0f },      // pulling
        };
        for (const auto& sp : specs)
        {
            Voice& v = e->voices[sp.index];
            // Starting from a fresh Voice keeps anything left in the slot out of the scene.
            v = Voice {};
            v.active = true;
            v.gate = sp.gate;
            v.pullActive = sp.pulls;
            v.note = sp.note;
            v.velocity = sp.velocity;
            v.amp = sp.amp;
            v.ampStage = sp.stage;
            // The increment is in cycles per sample: note 69 gives 440 / 48000 = 0.00917.
            v.inc = (float) (440.0 * std::pow (2.0, (sp.note - 69) / 12.0) / 48000.0);
            // For note 84 the scale of 150 makes this 3.3 cycles per sample, so wrapping has to
            // take off whole cycles with floor, not a single 1.
            v.incA = v.inc * 1.01f * sp.incScale;
            v.incB = v.inc * 0.5f * sp.incScale;
            v.incC = v.inc * 2.02f * sp.incScale;
            v.scanA = sp.scanA;
            v.scanB = 0.5f * (rng.next() + 1.0f);
            v.scanC = 0.5f * (rng.next() + 1.0f);
            v.fEnv = 0.5f * (rng.next() + 1.0f);
            // Called once note, increment and filter envelope are in place, and before the next
            // line, which starts the delay 20 % above the target left here.
            e->voiceCoeffs (v);
            v.combDelay = v.combDelayTarget * 1.2f;   // still gliding
            v.svfL[0] = 0.1f * rng.next();
            v.svfL[1] = 0.1f * rng.next();
            v.svfR[0] = 0.1f * rng.next();
            v.svfR[1] = 0.1f * rng.next();
            for (auto& formant : v.fmtState)
                for (float& x : formant)
                    x = 0.1f * rng.next();
            v.combDamp[0] = 0.1f * rng.next();
            v.combDamp[1] = 0.1f * rng.next();
        }
        return e;
    }

    // Exact equality is intended. For the longer filter states a few elements stand in for the
    // rest, mostly the last one of the right channel. EXPECT lets every differing voice and field
    // be reported in one run.
    void expectSameVoices (const Engine& x, const Engine& y)
    {
        for (int i = 0; i < Engine::numVoices; ++i)
        {
            SCOPED_TRACE (i);
            const Voice& a = x.voices[i];
            const Voice& b = y.voices[i];
            EXPECT_EQ (a.active, b.active);
            EXPECT_EQ (a.amp, b.amp);
            EXPECT_EQ (a.ampStage, b.ampStage);
            EXPECT_EQ (a.scanA, b.scanA);
            EXPECT_EQ (a.scanB, b.scanB);
            EXPECT_EQ (a.scanC, b.scanC);
            EXPECT_EQ (a.fEnv, b.fEnv);
            EXPECT_EQ (a.incA, b.incA);
            EXPECT_EQ (a.svfA1, b.svfA1);
            EXPECT_EQ (a.svfL[0], b.svfL[0]);
            EXPECT_EQ (a.svfR[1], b.svfR[1]);
            EXPECT_EQ (a.fmtState[2][3], b.fmtState[2][3]);
            EXPECT_EQ (a.combDelay, b.combDelay);
            EXPECT_EQ (a.combDamp[1], b.combDamp[1]);
        }
    }

    void expectSameSamples (const std::vector<float>& x, const std::vector<float>& y)
    {
        // Checked first so that the loop cannot read past the end of the second vector. The
        // assertion in the loop stops at the first difference instead of reporting thousands.
        ASSERT_EQ (x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (x[i], y[i]) << "first difference at sample " << i;
    }

    // Indexed by filter type, so the order must follow the type numbers.
    const char* const typeNames[] = { "LP", "BP", "HP", "Notch", "Vowel", "Comb" };
} // namespace

TEST (RenderEquivalence, MatchesThePlainLoopForEveryFilterAndPath)
{
    constexpr int n = 3000;
    // The pieces add up to 3000, and the early cuts leave the later calls starting at uneven
    // offsets.
    const int pieces[] = { 1000, 1, 63, 64, 65, 807, 1000 };   // several calls, runs cut anywhere

    for (int type = 0; type < 6; ++type)
        for (bool withC : { false, true })
            for (bool warp : { false, true })
                for (bool sustainZero : { false, true })
            {
                SCOPED_TRACE (testing::Message() << typeNames[type] << (withC ? " with C" : "")
                                                 << (warp ? " warped" : "") << (sustainZero ? " sustain 0" : ""));
                auto fast = richScene (type, withC, warp, sustainZero);
                // Copied before either engine renders, so both start from the same voices, filter
                // states and comb lines.
                auto plain = std::make_unique<Engine> (*fast);

                std::vector<float> fl (n), fr (n), pl (n), pr (n);
                int at = 0;
                for (int piece : pieces)
                {
                    fast->render (fl.data() + at, fr.data() + at, piece);
                    at += piece;
                }
                ASSERT_EQ (at, n);
                plainRender (*plain, pl.data(), pr.data(), n);

                expectSameSamples (fl, pl);
                expectSameSamples (fr, pr);
                expectSameVoices (*fast, *plain);
                EXPECT_FALSE (fast->voices[3].active);   // the ending voice did end
                if (sustainZero)
                {
                    // Held voices fade out too; the attacking one after its attack.
                    EXPECT_FALSE (fast->voices[0].active);
                    EXPECT_EQ (fast->voices[0].ampStage, 1);
                    EXPECT_TRUE (fast->voices[11].active);   // it pulls
                }
                EXPECT_EQ (fast->combWrite, plain->combWrite);
                EXPECT_EQ (fast->volume, plain->volume);
                EXPECT_EQ (fast->dcR[1], plain->dcR[1]);
                // Comparing the whole buffer also catches a write to the wrong line or place that
                // has not been heard yet.
                EXPECT_EQ (fast->combBuffer, plain->combBuffer);
            }
}

// With the physics running (and its rate modulated, so steps fall at uneven
// intervals), how a span is cut into render calls changes nothing.
TEST (RenderEquivalence, BlockSizeDoesNotChangeTheSound)
{
    struct Case
    {
        int filterType;
        float motion;   // physics rate
    };
    const Case cases[] = {
        { Dorrik::indexOf (Dorrik::FilterType::lowPass), 0.5f }, { Dorrik::indexOf (Dorrik::FilterType::bandPass), 1.0f }, { Dorrik::indexOf (Dorrik::FilterType::highPass), 0.0f },
        { Dorrik::indexOf (Dorrik::FilterType::notch), 0.3f }, { Dorrik::indexOf (Dorrik::FilterType::vowel), 0.5f }, { Dorrik::indexOf (Dorrik::FilterType::comb), 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (typeNames[c.filterType]);
        auto whole = std::make_unique<Engine>();
        whole->prepare (44100.0);
        whole->panic();
        Dorrik::Settings settings;
        settings.filterType = c.filterType;
        settings.motion = c.motion;
        settings.warp = 0.4f;
        settings.cLevel = 0.6f;
        settings.lfo[0].dest = 10;      // physics rate
        settings.lfo[0].amount = 0.9f;
        settings.lfo[0].rate = 0.7f;
        settings.lfo[1].dest = 1;       // cutoff
        settings.lfo[1].amount = 0.2f;
        whole->apply (settings);
        // Excitation is given whole->rng, so it has to happen before the copy below for both
        // engines to go on with the same generator state.
        whole->a.excite (0.12f, 0.6f, 0, whole->rng);
        whole->b.excite (0.4f, 0.6f, 1, whole->rng);
        for (int i = 0; i < 4; ++i)
        {
            Voice& v = whole->voices[i * 3];
            v.active = true;
            // The third of the four voices, in slot 6, is released; the others are held.
            v.gate = i != 2;
            v.amp = 0.2f * (float) i;
            v.note = 45 + 7 * i;
            v.velocity = 0.25f * (float) i;
            v.inc = (float) (440.0 * std::pow (2.0, (v.note - 69) / 12.0) / 44100.0);
            v.scanA = 0.1f * (float) i;
            v.fAttacking = true;
            v.phase1 = (float) i;
            whole->voiceCoeffs (v);
            // Here the delay starts on its target, unlike in the rich scene, where it is still
            // gliding.
            v.combDelay = v.combDelayTarget;
        }
        auto pieces = std::make_unique<Engine> (*whole);

        constexpr int n = 20000;
        std::vector<float> wl (n), wr (n), pl (n), pr (n);
        whole->render (wl.data(), wr.data(), n);
        int at = 0, size = 1;
        while (at < n)
        {
            // The size rule gives values from 1 to 131 and never 0, so the loop always moves on;
            // the last piece is trimmed to end exactly at n.
            const int piece = std::min (size, n - at);
            pieces->render (pl.data() + at, pr.data() + at, piece);
            at += piece;
            size = size * 7 % 131 + 1;   // 1, 8, 57, 6, 43, ...
        }

        expectSameSamples (wl, pl);
        expectSameSamples (wr, pr);
        expectSameVoices (*whole, *pieces);
        // Equal clocks and step counters show that both engines stand at the same point between
        // physics steps.
        EXPECT_EQ (whole->clock, pieces->clock);
        EXPECT_EQ (whole->stepCounter, pieces->stepCounter);

        // Two silent renders would also be equal, so the output must carry some energy for the
        // comparison to mean anything.
        double energy = 0.0;
        for (float x : wl)
            energy += (double) x * x;
        EXPECT_GT (energy, 1e-3);
    }
}

// A warp that bends the A position a hair below 0 wraps it to exactly 1,
// which reads the first node of the path.
TEST (RenderEquivalence, WarpOntoExactlyOneReadsTheFirstNode)
{
    for (int type : { Dorrik::indexOf (Dorrik::FilterType::lowPass), Dorrik::indexOf (Dorrik::FilterType::comb) })
    {
        SCOPED_TRACE (typeNames[type]);
        auto fast = richScene (type, false, true);
        // Both of B's shapes are flat at one value, so every read of B gives exactly -1e-9
        // whatever the position or step fraction.
        for (int k = 0; k < 128; ++k)
            fast->b.shape[k] = fast->b.prevShape[k] = -1.0e-9f;
        // With the scan at 0 the bend alone decides the sign of A's position; this holds for the
        // first sample, before the increments move it on.
        for (auto& v : fast->voices)
            v.scanA = 0.0f;
        const float kW = fast->warpNow * 0.3f * fast->b.level;
        const float w = 0.0f + kW * -1.0e-9f;
        // Guards the premise: kW = 0.7 × 0.3 × 0.8 = 0.168, so w is about -1.7e-10 and its floor
        // is -1. The sum w + 1 rounds to 1, because floats just below 1 are about 6e-8 apart.
        ASSERT_EQ (w - std::floor (w), 1.0f);
        auto plain = std::make_unique<Engine> (*fast);

        std::vector<float> fl (64), fr (64), pl (64), pr (64);
        fast->render (fl.data(), fr.data(), 64);
        plainRender (*plain, pl.data(), pr.data(), 64);
        expectSameSamples (fl, pl);
        expectSameSamples (fr, pr);
    }
}
