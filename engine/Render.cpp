// Rendering: physics steps scheduled by the sample clock; between two steps
// the voices scan the bodies, filter and envelope what they read, and the sum
// passes the drive and the DC blocker.
//
// The samples between two steps form a run in which the bodies, the gains and
// the filter type stay fixed, so each voice renders the whole run at once with
// its state in registers, and the filter type and the optional reads of C and
// the warp are chosen once per run. Adding the voices' runs in voice order
// gives every sample the same sum, in the same order, as going sample by sample.

#include "engine/Engine.h"
#include "engine/VoiceFilters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace Dorrik
{

namespace
{
    // Longest run rendered at once; bounds the stack buffers.
    constexpr int runMax = 64;

    // One body's shapes in scan order: for scan index k, the previous and the
    // current value of node path[k] and of the next node along the path, so
    // one read touches one 16-byte cell.
    struct ScanCell
    {
        float prev0, prev1, cur0, cur1;
    };

    struct ScanTable
    {
        ScanCell cells[Body::numNodes];

        void build (const Body& body) noexcept
        {
            for (int k = 0; k < Body::numNodes; ++k)
            {
                const int p = body.path[k];
                const int q = body.path[k == Body::numNodes - 1 ? 0 : k + 1];
                cells[k] = { body.prevShape[p], body.prevShape[q], body.shape[p], body.shape[q] };
            }
        }

        // Linear along the path, then from the previous step's shape to the
        // current one by t.
        float read (float pos, float t) const noexcept
        {
            float x = pos * 128.0f;
            if (! (x >= 0.0f && x < 128.0f))
                x = 0.0f;
            const int k = (int) x;
            const float f = x - (float) k;
            const ScanCell& c = cells[k];
            const float old = c.prev0 + f * (c.prev1 - c.prev0);
            const float now = c.cur0 + f * (c.cur1 - c.cur0);
            return old + (now - old) * t;
        }
    };

    inline float offsetPos (float pos, float offset) noexcept
    {
        const float p = pos + offset;
        return p >= 1.0f ? p - 1.0f : p;
    }

    // floor for the warp's sums, which stay far inside the int range (a scan
    // position plus a bounded shape value); std::floor may be a library call.
    inline float floorSmall (float x) noexcept
    {
        const float i = (float) (int) x;
        return i > x ? i - 1.0f : i;
    }

    inline float advance (float pos, float inc) noexcept
    {
        pos += inc;
        return pos >= 1.0f ? pos - (float) (int) pos : pos;
    }

    // What every voice of a run shares.
    struct Run
    {
        const float* t;
        int count;
        float kA, kB, kC, kW;
        float width;
        const ScanTable* a;
        const ScanTable* b;
        const ScanTable* c;
        float sustain, attackCoef, decayCoef, releaseCoef;
        int write;   // comb write index at the run's first sample
        int combLength;
        float* sumL;
        float* sumR;
    };

    // Renders one voice over a run into the sums; returns the index of the
    // sample at which its envelope ended it, or the run's length.
    template <bool ReadC, bool Warp, typename Filter>
    int runVoice (Voice& v, Filter& filter, const Run& r) noexcept
    {
        float amp = v.amp;
        int stage = v.ampStage;
        const bool gate = v.gate;
        const bool pulls = v.pullActive;
        float scanA = v.scanA, scanB = v.scanB, scanC = v.scanC;
        const float incA = v.incA, incB = v.incB, incC = v.incC;
        const float velocityGain = v.velocity * 0.6f + 0.4f;
        int write = r.write;

        int i = 0;
        bool ended = false;
        for (; i < r.count; ++i)
        {
            if (gate)
            {
                if (stage == 1)
                {
                    amp = r.sustain + (amp - r.sustain) * r.decayCoef;
                    if (r.sustain <= 0.0f && amp < 0.0001f && ! pulls)
                    {
                        ended = true;
                        break;
                    }
                }
                else
                {
                    // Aims at 1.5 so the attack reaches 1 in finite time.
                    amp += (1.5f - amp) * r.attackCoef;
                    if (amp >= 1.0f)
                    {
                        amp = 1.0f;
                        stage = 1;
                    }
                }
            }
            else
            {
                amp *= r.releaseCoef;
                if (amp < 0.0001f)
                {
                    ended = true;
                    break;
                }
            }

            const float t = r.t[i];
            const float bL = r.b->read (scanB, t);
            const float bR = r.b->read (offsetPos (scanB, r.width), t);

            float a0 = scanA;
            if constexpr (Warp)
            {
                const float w = scanA + r.kW * bL;
                a0 = w - floorSmall (w);
            }
            const float aL = r.a->read (a0, t);
            const float aR = r.a->read (offsetPos (a0, r.width), t);

            float xL = aL * r.kA + bL * r.kB;
            float xR = aR * r.kA + bR * r.kB;
            if constexpr (ReadC)
            {
                xL = xL + r.c->read (scanC, t) * r.kC;
                xR = xR + r.c->read (offsetPos (scanC, r.width), t) * r.kC;
            }

            float yL, yR;
            if constexpr (std::is_same_v<Filter, CombFilter>)
            {
                filter.process (xL, xR, yL, yR, write);
                if (++write >= r.combLength)
                    write = 0;
            }
            else
                filter.process (xL, xR, yL, yR);

            scanA = advance (scanA, incA);
            scanB = advance (scanB, incB);
            scanC = advance (scanC, incC);

            const float g = velocityGain * amp;
            r.sumL[i] += g * yL;
            r.sumR[i] += g * yR;
        }

        v.ampStage = stage;
        v.scanA = scanA;
        v.scanB = scanB;
        v.scanC = scanC;
        filter.store (v);
        if (ended)
        {
            v.active = false;
            v.amp = 0.0f;
        }
        else
            v.amp = amp;
        return i;
    }

    template <int Type>
    void loadFilter (SvfFilter<Type>& f, const Voice& v, Engine& e, int) noexcept { f.load (v, e.svfK); }

    void loadFilter (VowelFilter& f, const Voice& v, Engine& e, int) noexcept { f.load (v, e.vowelGain); }

    void loadFilter (CombFilter& f, const Voice& v, Engine& e, int index) noexcept
    {
        float* lines = e.combBuffer.data() + (size_t) (2 * index) * (size_t) e.combLength;
        f.load (v, lines, lines + e.combLength, e.combLength, e.combFeedback, e.combGain, e.combNorm);
    }

    // Runs every active voice in order; endAt[v] is where voice v stopped
    // sounding within the run (-1 when it was silent from the start).
    template <typename Filter, bool ReadC, bool Warp>
    void runVoices (Engine& e, const Run& r, int* endAt) noexcept
    {
        for (int v = 0; v < Engine::numVoices; ++v)
        {
            Voice& voice = e.voices[v];
            if (! voice.active)
            {
                endAt[v] = -1;
                continue;
            }
            Filter filter;
            loadFilter (filter, voice, e, v);
            endAt[v] = runVoice<ReadC, Warp> (voice, filter, r);
        }
    }

    template <typename Filter>
    void runVoicesOfType (Engine& e, const Run& r, int* endAt) noexcept
    {
        if (r.kC > 0.0f)
        {
            if (r.kW > 0.0f)
                runVoices<Filter, true, true> (e, r, endAt);
            else
                runVoices<Filter, true, false> (e, r, endAt);
        }
        else
        {
            if (r.kW > 0.0f)
                runVoices<Filter, false, true> (e, r, endAt);
            else
                runVoices<Filter, false, false> (e, r, endAt);
        }
    }

    // The shapes as the voices read them, rebuilt after every step and only
    // when some voice reads them.
    struct ScanTables
    {
        ScanTable a, b, c;
        bool abFresh = false;
        bool cFresh = false;

        void invalidate() noexcept { abFresh = cFresh = false; }
    };
} // namespace

void Engine::render (float* left, float* right, int n)
{
    if (n <= 0)
        return;

    ScanTables tables;
    float t[runMax], sumL[runMax], sumR[runMax];
    int endAt[numVoices];

    int s = 0;
    while (s < n)
    {
        // The step runs before the sample it falls on.
        stepCounter += 1.0f;
        if (stepCounter >= samplesPerStep)
        {
            stepCounter -= samplesPerStep;
            stepDt = 1.0f / physicsHz;
            step();
            tables.invalidate();
        }
        t[0] = stepCounter / samplesPerStep;

        // The following samples up to the next step join the run.
        int count = 1;
        const int most = std::min (runMax, n - s);
        while (count < most)
        {
            const float next = stepCounter + 1.0f;
            if (next >= samplesPerStep)
                break;
            stepCounter = next;
            t[count++] = stepCounter / samplesPerStep;
        }

        std::fill (sumL, sumL + count, 0.0f);
        std::fill (sumR, sumR + count, 0.0f);

        const bool anyActive = std::any_of (std::begin (voices), std::end (voices),
                                            [] (const Voice& v) { return v.active; });
        if (anyActive)
        {
            Run run;
            run.t = t;
            run.count = count;
            run.kA = gainA * a.level;
            run.kB = gainB * b.level;
            run.kC = cLevelNow * c.level;
            run.kW = warpNow * 0.3f * b.level;
            run.width = widthOffset;
            run.a = &tables.a;
            run.b = &tables.b;
            run.c = &tables.c;
            run.sustain = sustain;
            run.attackCoef = attackCoef;
            run.decayCoef = decayCoef;
            run.releaseCoef = releaseCoef;
            run.write = combWrite;
            run.combLength = combLength;
            run.sumL = sumL;
            run.sumR = sumR;

            if (! tables.abFresh)
            {
                tables.a.build (a);
                tables.b.build (b);
                tables.abFresh = true;
            }
            // Surface C is not read at all while it is silent.
            if (run.kC > 0.0f && ! tables.cFresh)
            {
                tables.c.build (c);
                tables.cFresh = true;
            }

            switch (filterType)
            {
                case filterBP: runVoicesOfType<SvfFilter<filterBP>> (*this, run, endAt); break;
                case filterHP: runVoicesOfType<SvfFilter<filterHP>> (*this, run, endAt); break;
                case filterNotch: runVoicesOfType<SvfFilter<filterNotch>> (*this, run, endAt); break;
                case filterVowel: runVoicesOfType<VowelFilter> (*this, run, endAt); break;
                case filterComb: runVoicesOfType<CombFilter> (*this, run, endAt); break;
                default: runVoicesOfType<SvfFilter<filterLP>> (*this, run, endAt); break;
            }
        }
        else
            std::fill (std::begin (endAt), std::end (endAt), -1);

        for (int i = 0; i < count; ++i)
        {
            volume += (volumeTarget - volume) * 0.003f;

            if (++combWrite >= combLength)
                combWrite = 0;

            const float gIn = driveTrim * 0.35f * volume;
            const float oL = std::tanh (sumL[i] * gIn * driveGain) * driveMakeup;
            const float oR = std::tanh (sumR[i] * gIn * driveGain) * driveMakeup;

            const float yL = oL - dcL[0] + 0.995f * dcL[1];
            const float yR = oR - dcR[0] + 0.995f * dcR[1];
            dcL[0] = oL;
            dcL[1] = yL;
            dcR[0] = oR;
            dcR[1] = yR;
            left[s + i] = yL;
            right[s + i] = yR;

            if (++snapshotCounter >= snapshotInterval)
            {
                snapshotCounter = 0;
                if (view != nullptr)
                {
                    ViewSnapshot& snap = view->writeTarget();
                    std::copy (std::begin (a.shape), std::end (a.shape), snap.shapeA);
                    std::copy (std::begin (b.shape), std::end (b.shape), snap.shapeB);
                    std::copy (std::begin (c.shape), std::end (c.shape), snap.shapeC);
                    snap.ax = a.x;
                    snap.ay = a.y;
                    snap.bx = b.x;
                    snap.by = b.y;
                    snap.cx = c.x;
                    snap.cy = c.y;
                    snap.physicsHz = physicsHz;
                    // Voices still sounding after this sample.
                    snap.voices = (int) std::count_if (std::begin (endAt), std::end (endAt),
                                                       [i] (int end) { return end > i; });
                    snap.hits = hits;
                    snap.links = ab.count;
                    snap.cTouching = cPressed;
                    view->publish();
                }
            }
        }

        s += count;
    }
}

void Engine::updateVoicesAtStep()
{
    const float dt = stepDt;
    const float now = (float) clock;
    const float decay = std::exp (-dt / envDecay);
    const float release = std::exp (-3.0f * dt / fRelease);

    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        // Two slow oscillators, 0.23 Hz and 0.091 Hz; A and B drift apart, C follows at half depth.
        const float d = (0.6f * std::sin (1.4451327f * now + v.phase1)
                         + 0.4f * std::sin (0.5717699f * now + v.phase2))
                        * driftCents;
        v.incA = v.inc * pitchFactor * std::pow (2.0f, (float) a.octave + d / 1200.0f);
        v.incB = v.inc * pitchFactor * std::pow (2.0f, (float) b.octave - d / 1200.0f);
        v.incC = v.inc * pitchFactor * std::pow (2.0f, (float) c.octave + 0.5f * d / 1200.0f);

        if (v.gate)
        {
            if (v.fAttacking)
            {
                v.fEnv += dt / std::max (fAttack, 0.0001f);
                if (v.fEnv >= 1.0f)
                {
                    v.fEnv = 1.0f;
                    v.fAttacking = false;
                }
            }
            else
                v.fEnv = fSustain + (v.fEnv - fSustain) * decay;
        }
        else
            v.fEnv *= release;

        voiceCoeffs (v);
    }
}

} // namespace Dorrik
