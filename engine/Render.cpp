// Rendering: physics steps scheduled by the sample clock; between two steps
// the voices scan the bodies, filter and envelope what they read, and the sum
// passes the drive and the DC blocker.
//
// The samples between two steps form a run in which the bodies, the gains and
// the filter type stay fixed. The active voices render a run four at a time,
// one per lane of a Float4, with their state in registers; the filter type and
// the optional reads of C and the warp are chosen once per run. Each lane does
// exactly the arithmetic of the plain per-sample loop and the lanes are added
// into the sum in voice order, so every sample comes out the same.

#include "engine/Engine.h"
#include "engine/VoiceFilters.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
    // Longest run rendered at once; bounds the stack buffers.
    constexpr int runMax = 128;

    // One body's shapes in scan order: for scan index k, the previous and the
    // current value of node path[k] and the differences to the next node along
    // the path (the same subtraction the read would make), so one read
    // touches one 16-byte cell.
    struct alignas (16) ScanCell
    {
        float prev, prevStep, cur, curStep;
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
                cells[k] = { body.prevShape[p], body.prevShape[q] - body.prevShape[p],
                             body.shape[p], body.shape[q] - body.shape[p] };
            }
        }

        // Linear along the path, then from the previous step's shape to the
        // current one by t; a position outside [0, 1) reads the first node.
        // Unchecked, the position must lie within [0, 1).
        Float4 read (Float4 pos, Float4 t, bool checked) const noexcept
        {
            Float4 x = pos * Float4 (128.0f);
            if (checked)
                x = keep ((x >= Float4 (0.0f)) & (x < Float4 (128.0f)), x);
            const Int4 k = truncate (x);
            const Float4 f = x - toFloat (k);
            int offset[4];   // in bytes: the cells are 16 bytes
            shiftLeft (k, 4).store (offset);
            const char* const base = reinterpret_cast<const char*> (cells);
            const float* const rows[4] = { reinterpret_cast<const float*> (base + (unsigned) offset[0]),
                                           reinterpret_cast<const float*> (base + (unsigned) offset[1]),
                                           reinterpret_cast<const float*> (base + (unsigned) offset[2]),
                                           reinterpret_cast<const float*> (base + (unsigned) offset[3]) };
            Float4 c[4];
            loadTransposed (rows, c);
            const Float4 old = c[0] + f * c[1];
            const Float4 now = c[2] + f * c[3];
            return old + (now - old) * t;
        }
    };

    // Subtracting +0 leaves any position as it is, so "minus 1 when it
    // reaches 1" needs no select.
    inline Float4 offsetPos (Float4 pos, Float4 offset) noexcept
    {
        const Float4 p = pos + offset;
        return p - keep (p >= Float4 (1.0f), Float4 (1.0f));
    }

    inline Float4 floorOf (Float4 x) noexcept
    {
        const Float4 i = toFloat (truncate (x));
        return i - keep (i > x, Float4 (1.0f));
    }

    // Past 1 a scan position loses its integer part. With position and
    // increment both below 1 (small) that part is 1.
    inline Float4 advance (Float4 pos, Float4 inc, bool small) noexcept
    {
        const Float4 p = pos + inc;
        if (small)
            return p - keep (p >= Float4 (1.0f), Float4 (1.0f));
        return select (p >= Float4 (1.0f), p - toFloat (truncate (p)), p);
    }

    inline bool withinUnit (Float4 x) noexcept { return bits ((x >= Float4 (0.0f)) & (x < Float4 (1.0f))) == 15; }

    using Lanes = VoiceLanes<Float4>;

    template <typename Field>
    Mask4 laneFlags (const Lanes& lanes, Field flag) noexcept
    {
        int b = 0;
        for (int j = 0; j < 4; ++j)
            if (lanes.v[j] != nullptr && flag (*lanes.v[j]))
                b |= 1 << j;
        return maskFromBits (b);
    }

    inline float lane (Float4 x, int j) noexcept
    {
        float a[4];
        x.store (a);
        return a[j];
    }

    // sum[i] += lane 0, then lane 1, 2 and 3 of contrib[i]: the voices add in
    // their own order. A silent lane holds +0, which changes no sum (a sum
    // that starts at +0 never becomes -0).
    inline void addLanesInOrder (float* sum, const float (*contrib)[4], int count) noexcept
    {
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const float* const rows[4] = { contrib[i], contrib[i + 1], contrib[i + 2], contrib[i + 3] };
            Float4 lanes[4];
            loadTransposed (rows, lanes);
            const Float4 s = Float4::load (sum + i) + lanes[0] + lanes[1] + lanes[2] + lanes[3];
            s.store (sum + i);
        }
        for (; i < count; ++i)
            sum[i] = sum[i] + contrib[i][0] + contrib[i][1] + contrib[i][2] + contrib[i][3];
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

    template <int Type>
    struct FilterOf
    {
        using type = SvfFilter<Float4, Type>;
    };

    template <>
    struct FilterOf<filterVowel>
    {
        using type = VowelFilter<Float4>;
    };

    template <>
    struct FilterOf<filterComb>
    {
        using type = CombFilter<Float4>;
    };

    template <int Type>
    void loadFilter (SvfFilter<Float4, Type>& f, const Lanes& lanes, Engine& e) noexcept { f.load (lanes, e.svfK); }

    void loadFilter (VowelFilter<Float4>& f, const Lanes& lanes, Engine& e) noexcept { f.load (lanes, e.vowelGain); }

    void loadFilter (CombFilter<Float4>& f, const Lanes& lanes, Engine& e) noexcept
    {
        const Voice* const first = e.voices;
        f.load (lanes, e.combBuffer.data(), e.combLength, [first] (const Voice& v) { return (int) (&v - first); },
                e.combFeedback, e.combGain, e.combNorm);
    }

    // Renders up to four voices, one per lane, over a run into the sums, in
    // lane order. endAt[lane] becomes the sample at which the amplitude
    // envelope ended that lane's voice, or the run's length.
    template <int Type, bool ReadC, bool Warp>
    void runGroup (Engine& e, const Lanes& lanes, const Run& r, int* endAt) noexcept
    {
        typename FilterOf<Type>::type filter;
        loadFilter (filter, lanes, e);

        const float* const tRun = r.t;
        const int count = r.count;
        const Float4 kA = r.kA, kB = r.kB, kC = r.kC, kW = r.kW, width = r.width;
        const ScanTable& tableA = *r.a;
        const ScanTable& tableB = *r.b;
        const ScanTable& tableC = *r.c;
        const Float4 sustain = r.sustain, attackCoef = r.attackCoef;
        const Float4 decayCoef = r.decayCoef, releaseCoef = r.releaseCoef;
        const bool sustainEnds = r.sustain <= 0.0f;
        float* const sumL = r.sumL;
        float* const sumR = r.sumR;

        Float4 amp = gatherField (lanes, [] (Voice& v) -> float& { return v.amp; });
        Mask4 stage1 = laneFlags (lanes, [] (const Voice& v) { return v.ampStage == 1; });
        const Mask4 gate = laneFlags (lanes, [] (const Voice& v) { return v.gate; });
        // A held voice at sustain 0 ends when quiet, unless it pulls a body.
        const Mask4 mayFade = sustainEnds ? andNot (gate, laneFlags (lanes, [] (const Voice& v) { return v.pullActive; }))
                                          : maskFromBits (0);
        Float4 scanA = gatherField (lanes, [] (Voice& v) -> float& { return v.scanA; });
        Float4 scanB = gatherField (lanes, [] (Voice& v) -> float& { return v.scanB; });
        Float4 scanC = gatherField (lanes, [] (Voice& v) -> float& { return v.scanC; });
        const Float4 incA = gatherField (lanes, [] (Voice& v) -> float& { return v.incA; });
        const Float4 incB = gatherField (lanes, [] (Voice& v) -> float& { return v.incB; });
        const Float4 incC = gatherField (lanes, [] (Voice& v) -> float& { return v.incC; });
        const Float4 velocityGain = gatherField (lanes, [] (Voice& v) -> float& { return v.velocity; })
                                    * Float4 (0.6f) + Float4 (0.4f);

        Lanes alive = lanes;
        Mask4 aliveMask = laneFlags (lanes, [] (const Voice&) { return true; });
        for (int j = 0; j < 4; ++j)
            endAt[j] = count;

        const auto envelope = [&] (int i)
        {
            const Float4 decayed = sustain + (amp - sustain) * decayCoef;
            Float4 attacked = amp + (Float4 (1.5f) - amp) * attackCoef;
            const Float4 released = amp * releaseCoef;

            // Aims at 1.5 so the attack reaches 1 in finite time.
            const Mask4 reached = andNot (gate, stage1) & (attacked >= Float4 (1.0f));
            attacked = select (reached, Float4 (1.0f), attacked);

            const Mask4 ends = ((mayFade & stage1 & (decayed < Float4 (0.0001f)))
                                | andNot (released < Float4 (0.0001f), gate))
                               & aliveMask;
            amp = select (gate, select (stage1, decayed, attacked), released);
            stage1 = stage1 | reached;

            if (const int endBits = bits (ends))
            {
                // Rare: the lane's voice stops here, as it stood before this sample.
                for (int j = 0; j < 4; ++j)
                    if (endBits & (1 << j))
                    {
                        Voice& v = *alive.v[j];
                        v.active = false;
                        v.amp = 0.0f;
                        if (bits (stage1) & (1 << j))
                            v.ampStage = 1;
                        v.scanA = lane (scanA, j);
                        v.scanB = lane (scanB, j);
                        v.scanC = lane (scanC, j);
                        Lanes one;
                        one.v[j] = &v;
                        filter.store (one);
                        if constexpr (Type == filterComb)
                            filter.stopWriting (j);
                        alive.v[j] = nullptr;
                        endAt[j] = i;
                    }
                aliveMask = andNot (aliveMask, ends);
                amp = keep (aliveMask, amp);
            }
        };

        // Positions and increments within [0, 1) keep every scan position
        // there: its reads need no range check and its advance no integer
        // part. Only a voice started at exactly 1, or an increment of a cycle
        // per sample or more, takes the checked path. The warped A position
        // is always checked: it can wrap to exactly 1.
        const bool tame = withinUnit (scanA) && withinUnit (scanB) && withinUnit (scanC)
                          && withinUnit (incA) && withinUnit (incB) && withinUnit (incC);
        const bool checked = ! tame;

        // Every voice held past its attack and none fading out: only the decay
        // towards sustain runs, and no voice can end.
        const int aliveBits = bits (aliveMask);
        const bool steady = (bits (gate & stage1) & aliveBits) == aliveBits && (bits (mayFade) & aliveBits) == 0;

        alignas (16) float contribL[runMax][4];
        alignas (16) float contribR[runMax][4];

        int write = r.write;
        for (int i = 0; i < count; ++i)
        {
            if (steady)
                amp = sustain + (amp - sustain) * decayCoef;
            else
                envelope (i);

            const Float4 t = tRun[i];
            const Float4 bL = tableB.read (scanB, t, checked);
            const Float4 bR = tableB.read (offsetPos (scanB, width), t, checked);

            Float4 a0 = scanA;
            if constexpr (Warp)
            {
                const Float4 w = scanA + kW * bL;
                a0 = w - floorOf (w);
            }
            const Float4 aL = tableA.read (a0, t, checked || Warp);
            const Float4 aR = tableA.read (offsetPos (a0, width), t, checked || Warp);

            Float4 xL = aL * kA + bL * kB;
            Float4 xR = aR * kA + bR * kB;
            if constexpr (ReadC)
            {
                xL = xL + tableC.read (scanC, t, checked) * kC;
                xR = xR + tableC.read (offsetPos (scanC, width), t, checked) * kC;
            }

            Float4 yL, yR;
            if constexpr (Type == filterComb)
            {
                filter.process (xL, xR, yL, yR, write);
                if (++write >= r.combLength)
                    write = 0;
            }
            else
                filter.process (xL, xR, yL, yR);

            scanA = advance (scanA, incA, tame);
            scanB = advance (scanB, incB, tame);
            scanC = advance (scanC, incC, tame);

            const Float4 g = velocityGain * amp;
            keep (aliveMask, g * yL).store (contribL[i]);
            keep (aliveMask, g * yR).store (contribR[i]);
        }

        addLanesInOrder (sumL, contribL, count);
        addLanesInOrder (sumR, contribR, count);

        scatterField (alive, amp, [] (Voice& v) -> float& { return v.amp; });
        scatterField (alive, scanA, [] (Voice& v) -> float& { return v.scanA; });
        scatterField (alive, scanB, [] (Voice& v) -> float& { return v.scanB; });
        scatterField (alive, scanC, [] (Voice& v) -> float& { return v.scanC; });
        const int stageBits = bits (stage1);
        for (int j = 0; j < 4; ++j)
            if (alive.v[j] != nullptr && (stageBits & (1 << j)))
                alive.v[j]->ampStage = 1;
        filter.store (alive);
    }

    // The active voices in order, four to a group; endAt[v] is where voice v
    // stopped sounding within the run (-1 when it was silent from the start).
    template <int Type, bool ReadC, bool Warp>
    void runVoices (Engine& e, const Run& r, int* endAt) noexcept
    {
        Lanes group;
        int number[4] {};
        int filled = 0;
        const auto flush = [&]
        {
            int ends[4];
            runGroup<Type, ReadC, Warp> (e, group, r, ends);
            for (int j = 0; j < filled; ++j)
                endAt[number[j]] = ends[j];
            group = Lanes {};
            filled = 0;
        };

        for (int v = 0; v < Engine::numVoices; ++v)
        {
            endAt[v] = -1;
            if (! e.voices[v].active)
                continue;
            group.v[filled] = &e.voices[v];
            number[filled] = v;
            if (++filled == 4)
                flush();
        }
        if (filled > 0)
            flush();
    }

    template <int Type>
    void runVoicesOfType (Engine& e, const Run& r, int* endAt) noexcept
    {
        if (r.kC > 0.0f)
        {
            if (r.kW > 0.0f)
                runVoices<Type, true, true> (e, r, endAt);
            else
                runVoices<Type, true, false> (e, r, endAt);
        }
        else
        {
            if (r.kW > 0.0f)
                runVoices<Type, false, true> (e, r, endAt);
            else
                runVoices<Type, false, false> (e, r, endAt);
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
                case filterBP: runVoicesOfType<filterBP> (*this, run, endAt); break;
                case filterHP: runVoicesOfType<filterHP> (*this, run, endAt); break;
                case filterNotch: runVoicesOfType<filterNotch> (*this, run, endAt); break;
                case filterVowel: runVoicesOfType<filterVowel> (*this, run, endAt); break;
                case filterComb: runVoicesOfType<filterComb> (*this, run, endAt); break;
                default: runVoicesOfType<filterLP> (*this, run, endAt); break;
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
