// Rendering: physics steps scheduled by the sample clock; between two steps
// the voices scan the bodies, filter and envelope what they read, and the sum
// passes the drive and the DC blocker.
//
// The samples between two steps form a run in which the bodies, the gains and
// the filter type stay fixed. The active voices render a run in groups, one
// voice per lane, with their state in registers: groups of four (Float4), or
// of up to eight (Float8) where the processor has AVX2. The filter type and
// the optional reads of C and the warp are chosen once per run. Each lane does
// exactly the arithmetic of the plain per-sample loop and the lanes are added
// into the sum in voice order, so every sample comes out the same either way.
// The loop itself is in VoiceLoop.inl.

#include "engine/Engine.h"
#include "engine/Float8.h"
#include "engine/VoiceFilters.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

        // The shapes in path order, then four cells at a time. The linear
        // path (every factory sound's) reads the shapes where they lie.
        void build (const Body& body) noexcept
        {
            constexpr int N = Body::numNodes;
            alignas (16) float gathered[2][N + 4];
            const float* prev = body.prevShape;
            const float* cur = body.shape;
            if (! linear (body.path))
            {
                for (int k = 0; k < N; ++k)
                {
                    gathered[0][k] = body.prevShape[body.path[k]];
                    gathered[1][k] = body.shape[body.path[k]];
                }
                prev = gathered[0];
                cur = gathered[1];
            }

            for (int k = 0; k < N - 4; k += 4)
                store (k, Float4::load (prev + k), Float4::load (prev + k + 1), Float4::load (cur + k),
                       Float4::load (cur + k + 1));

            // The last four wrap to the first node.
            const float prevNext[4] { prev[N - 3], prev[N - 2], prev[N - 1], prev[0] };
            const float curNext[4] { cur[N - 3], cur[N - 2], cur[N - 1], cur[0] };
            store (N - 4, Float4::load (prev + N - 4), Float4::load (prevNext), Float4::load (cur + N - 4),
                   Float4::load (curNext));
        }

    private:
        static bool linear (const int* path) noexcept
        {
            int off = 0;
            for (int k = 0; k < Body::numNodes; ++k)
                off |= path[k] ^ k;
            return off == 0;
        }

        void store (int k, Float4 p, Float4 pNext, Float4 c, Float4 cNext) noexcept
        {
            Float4 pStep = pNext - p, cStep = cNext - c;
            transpose (p, pStep, c, cStep);
            p.store (&cells[k].prev);
            pStep.store (&cells[k + 1].prev);
            c.store (&cells[k + 2].prev);
            cStep.store (&cells[k + 3].prev);
        }
    };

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

    namespace narrow
    {
#include "engine/VoiceLoop.inl"
#include "engine/Tanh.inl"

        template <bool ReadC, bool Warp>
        void readRunPaired (const Run& r, ScanLanes<Float4>& s, float (*mixL)[4], float (*mixR)[4], bool tame,
                            std::bool_constant<ReadC>, std::bool_constant<Warp>) noexcept;
    } // namespace narrow
} // namespace

#if DORRIK_FLOAT8
 #pragma GCC push_options
 #pragma GCC target ("avx2")
// The eight-lane loop and its filters, every function of them AVX2 code.
namespace wide
{
namespace
{
#include "engine/VoiceFilters.inl"
#include "engine/VoiceLoop.inl"
#include "engine/Tanh.inl"

    // The reads of a group of four voices, two samples at a time: lanes 0-3
    // hold the voices at sample i, lanes 4-7 the same voices at sample i + 1.
    // scans holds the positions of A, B, C and their increments, four each.
    // Every lane advances its positions sample by sample, so each gets the
    // arithmetic of the four-lane loop.
    template <bool ReadC, bool Warp, bool Tame>
    void readRunInPairs (const Run& r, float (*scans)[4], float (*mixL)[4], float (*mixR)[4]) noexcept
    {
        const Float8 kA = r.kA, kB = r.kB, kC = r.kC, kW = r.kW, width = r.width;
        const ScanTable& tableA = *r.a;
        const ScanTable& tableB = *r.b;
        const ScanTable& tableC = *r.c;
        const auto both = [] (const float* four) { return Float8 (_mm256_broadcast_ps (reinterpret_cast<const __m128*> (four))); };
        const Float8 incA = both (scans[3]), incB = both (scans[4]), incC = both (scans[5]);

        // Lanes 4-7 start a sample ahead.
        const Mask8 ahead { _mm256_castsi256_ps (_mm256_set_epi32 (-1, -1, -1, -1, 0, 0, 0, 0)) };
        Float8 scanA = both (scans[0]), scanB = both (scans[1]), scanC = both (scans[2]);
        scanA = select (ahead, advance (scanA, incA, Tame), scanA);
        scanB = select (ahead, advance (scanB, incB, Tame), scanB);
        scanC = select (ahead, advance (scanC, incC, Tame), scanC);

        const int count = r.count;
        for (int i = 0; i < count; i += 2)
        {
            const float tNext = i + 1 < count ? r.t[i + 1] : r.t[i];
            const Float8 t = _mm256_set_m128 (_mm_set1_ps (tNext), _mm_set1_ps (r.t[i]));
            const Float8 bL = readScan (tableB, scanB, t, ! Tame);
            const Float8 bR = readScan (tableB, offsetPos (scanB, width), t, ! Tame);

            Float8 a0 = scanA;
            if constexpr (Warp)
            {
                const Float8 w = scanA + kW * bL;
                a0 = w - floorOf (w);
            }
            const Float8 aL = readScan (tableA, a0, t, ! Tame || Warp);
            const Float8 aR = readScan (tableA, offsetPos (a0, width), t, ! Tame || Warp);

            Float8 xL = aL * kA + bL * kB;
            Float8 xR = aR * kA + bR * kB;
            if constexpr (ReadC)
            {
                xL = xL + readScan (tableC, scanC, t, ! Tame) * kC;
                xR = xR + readScan (tableC, offsetPos (scanC, width), t, ! Tame) * kC;
            }
            // Samples i and i + 1 (for an odd count one past the run; the
            // arrays have room for it).
            xL.store (mixL[i]);
            xR.store (mixR[i]);

            if (i + 1 >= count)
            {
                // Odd count: lanes 4-7 hold the positions past the run.
                alignas (32) float at[3][8];
                scanA.store (at[0]);
                scanB.store (at[1]);
                scanC.store (at[2]);
                for (int k = 0; k < 3; ++k)
                    std::copy (at[k] + 4, at[k] + 8, scans[k]);
                return;
            }
            scanA = advance (advance (scanA, incA, Tame), incA, Tame);
            scanB = advance (advance (scanB, incB, Tame), incB, Tame);
            scanC = advance (advance (scanC, incC, Tame), incC, Tame);
        }

        // Even count: lanes 0-3 hold the positions past the run.
        alignas (32) float at[3][8];
        scanA.store (at[0]);
        scanB.store (at[1]);
        scanC.store (at[2]);
        for (int k = 0; k < 3; ++k)
            std::copy (at[k], at[k] + 4, scans[k]);
    }
} // namespace
} // namespace wide
 #pragma GCC pop_options
#endif

namespace
{
    // The four-lane loop's reads, handed to AVX2 two samples at a time.
    template <bool ReadC, bool Warp>
    void narrow::readRunPaired (const Run& r, ScanLanes<Float4>& s, float (*mixL)[4], float (*mixR)[4], bool tame,
                                std::bool_constant<ReadC>, std::bool_constant<Warp>) noexcept
    {
#if DORRIK_FLOAT8
        alignas (16) float scans[6][4];
        s.a.store (scans[0]);
        s.b.store (scans[1]);
        s.c.store (scans[2]);
        s.incA.store (scans[3]);
        s.incB.store (scans[4]);
        s.incC.store (scans[5]);
        if (tame)
            wide::readRunInPairs<ReadC, Warp, true> (r, scans, mixL, mixR);
        else
            wide::readRunInPairs<ReadC, Warp, false> (r, scans, mixL, mixR);
        s.a = Float4::load (scans[0]);
        s.b = Float4::load (scans[1]);
        s.c = Float4::load (scans[2]);
#else
        if (tame)
            readRun<Float4, ReadC, Warp, true> (r, s, mixL, mixR);
        else
            readRun<Float4, ReadC, Warp, false> (r, s, mixL, mixR);
#endif
    }

    // The active voices in order, in groups of four, or of eight where AVX2
    // runs them; endAt[v] is where voice v stopped sounding within the run
    // (-1 when it was silent from the start).
    template <FilterType Type, bool ReadC, bool Warp>
    void runVoices (Engine& e, const Run& r, int* endAt, bool eightLanes) noexcept
    {
        int number[Engine::numVoices];
        int active = 0;
        for (int v = 0; v < Engine::numVoices; ++v)
        {
            endAt[v] = -1;
            if (e.voices[v].active)
                number[active++] = v;
        }

        int done = 0;
#if DORRIK_FLOAT8
        // Five voices or more fill eight lanes better than two groups of four.
        if (eightLanes && active - done > 4)
        {
            wide::VoiceLanes<wide::Float8> group;
            const int filled = std::min (8, active - done);
            for (int j = 0; j < filled; ++j)
                group.v[j] = &e.voices[number[done + j]];
            int ends[8];
            wide::runGroup<wide::Float8, Type, ReadC, Warp> (e, group, r, ends);
            for (int j = 0; j < filled; ++j)
                endAt[number[done + j]] = ends[j];
            done += filled;
        }
#endif
        while (done < active)
        {
            VoiceLanes<Float4> group;
            const int filled = std::min (4, active - done);
            for (int j = 0; j < filled; ++j)
                group.v[j] = &e.voices[number[done + j]];
            int ends[4];
            if (eightLanes)
                narrow::runGroup<Float4, Type, ReadC, Warp, true> (e, group, r, ends);
            else
                narrow::runGroup<Float4, Type, ReadC, Warp> (e, group, r, ends);
            for (int j = 0; j < filled; ++j)
                endAt[number[done + j]] = ends[j];
            done += filled;
        }
    }

    template <FilterType Type>
    void runVoicesOfType (Engine& e, const Run& r, int* endAt) noexcept
    {
        const bool eightLanes = hasAvx2();
        if (r.kC > 0.0f)
        {
            if (r.kW > 0.0f)
                runVoices<Type, true, true> (e, r, endAt, eightLanes);
            else
                runVoices<Type, true, false> (e, r, endAt, eightLanes);
        }
        else
        {
            if (r.kW > 0.0f)
                runVoices<Type, false, true> (e, r, endAt, eightLanes);
            else
                runVoices<Type, false, false> (e, r, endAt, eightLanes);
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
    // The sums have room past the run for the last group of tanh lanes.
    float t[runMax];
    alignas (32) float sumL[runMax + 8], sumR[runMax + 8];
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

            switch ((FilterType) filterType)
            {
                case FilterType::bandPass: runVoicesOfType<FilterType::bandPass> (*this, run, endAt); break;
                case FilterType::highPass: runVoicesOfType<FilterType::highPass> (*this, run, endAt); break;
                case FilterType::notch: runVoicesOfType<FilterType::notch> (*this, run, endAt); break;
                case FilterType::vowel: runVoicesOfType<FilterType::vowel> (*this, run, endAt); break;
                case FilterType::comb: runVoicesOfType<FilterType::comb> (*this, run, endAt); break;
                default: runVoicesOfType<FilterType::lowPass> (*this, run, endAt); break;
            }
        }
        else
            std::fill (std::begin (endAt), std::end (endAt), -1);

        // The drive's input as the volume glides, then its tanh in lanes.
        float level = volume;
        for (int i = 0; i < count; ++i)
        {
            level += (volumeTarget - level) * 0.003f;
            const float gIn = driveTrim * 0.35f * level;
            sumL[i] = sumL[i] * gIn * driveGain;
            sumR[i] = sumR[i] * gIn * driveGain;
        }
        volume = level;
        for (int i = count; i < ((count + 7) & ~7); ++i)
            sumL[i] = sumR[i] = 0.0f;
#if DORRIK_FLOAT8
        if (hasAvx2())
        {
            wide::tanhInPlace<wide::Float8> (sumL, count);
            wide::tanhInPlace<wide::Float8> (sumR, count);
        }
        else
#endif
        {
            narrow::tanhInPlace<Float4> (sumL, count);
            narrow::tanhInPlace<Float4> (sumR, count);
        }

        // The blockers' state in locals: the output stores cannot touch them.
        float inL = dcL[0], outL = dcL[1], inR = dcR[0], outR = dcR[1];
        const float makeup = driveMakeup;
        for (int i = 0; i < count; ++i)
        {
            if (++combWrite >= combLength)
                combWrite = 0;

            const float oL = sumL[i] * makeup;
            const float oR = sumR[i] * makeup;

            const float yL = oL - inL + 0.995f * outL;
            const float yR = oR - inR + 0.995f * outR;
            inL = oL;
            outL = yL;
            inR = oR;
            outR = yR;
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
        dcL[0] = inL;
        dcL[1] = outL;
        dcR[0] = inR;
        dcR[1] = outR;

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
