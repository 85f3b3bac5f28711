// The voice loop over a run, as templates over the lane type (Float4 or
// Float8). Included inside a namespace, without an include guard: once for
// four lanes, and once more in a namespace compiled for AVX2 for eight, so
// that the eight-lane loop is AVX2 code throughout. Uses ScanTable, Run and
// runMax from the including file.

// Linear along the path, then from the previous step's shape to the
// current one by t; a position outside [0, 1) reads the first node.
// Unchecked, the position must lie within [0, 1).
template <typename V>
DORRIK_LANE_INLINE V readScan (const ScanTable& table, V pos, V t, bool checked) noexcept
{
    constexpr int lanes = lanesOf<V>;
    V x = pos * V (128.0f);
    if (checked)
        x = keep ((x >= V (0.0f)) & (x < V (128.0f)), x);
    const auto k = truncate (x);
    const V f = x - toFloat (k);
    alignas (32) int offset[lanes];   // in bytes: the cells are 16 bytes
    shiftLeft (k, 4).store (offset);
    const char* const base = reinterpret_cast<const char*> (table.cells);
    const float* rows[lanes];
    for (int j = 0; j < lanes; ++j)
        rows[j] = reinterpret_cast<const float*> (base + (unsigned) offset[j]);
    V c[4];
    loadTransposed (rows, c);
    const V old = c[0] + f * c[1];
    const V now = c[2] + f * c[3];
    return old + (now - old) * t;
}

// Subtracting +0 leaves any position as it is, so "minus 1 when it
// reaches 1" needs no select.
template <typename V>
DORRIK_LANE_INLINE V offsetPos (V pos, V offset) noexcept
{
    const V p = pos + offset;
    return p - keep (p >= V (1.0f), V (1.0f));
}

template <typename V>
DORRIK_LANE_INLINE V floorOf (V x) noexcept
{
    const V i = toFloat (truncate (x));
    return i - keep (i > x, V (1.0f));
}

// Past 1 a scan position loses its integer part. With position and
// increment both below 1 (small) that part is 1.
template <typename V>
DORRIK_LANE_INLINE V advance (V pos, V inc, bool small) noexcept
{
    const V p = pos + inc;
    if (small)
        return p - keep (p >= V (1.0f), V (1.0f));
    return select (p >= V (1.0f), p - toFloat (truncate (p)), p);
}

template <typename V>
constexpr int allLanes = (1 << lanesOf<V>) - 1;

template <typename V>
DORRIK_LANE_INLINE bool withinUnit (V x) noexcept { return bits ((x >= V (0.0f)) & (x < V (1.0f))) == allLanes<V>; }

template <typename V, typename Field>
DORRIK_LANE_INLINE auto laneFlags (const VoiceLanes<V>& lanes, Field flag) noexcept
{
    int b = 0;
    for (int j = 0; j < lanesOf<V>; ++j)
        if (lanes.v[j] != nullptr && flag (*lanes.v[j]))
            b |= 1 << j;
    return maskFromBits (b);
}

template <typename V>
DORRIK_LANE_INLINE float lane (V x, int j) noexcept
{
    alignas (32) float a[lanesOf<V>];
    x.store (a);
    return a[j];
}

// sum[i] += lane 0, then lane 1, 2 and so on of contrib[i]: the voices
// add in their own order. A silent lane holds +0, which changes no sum (a
// sum that starts at +0 never becomes -0).
template <int Lanes>
void addLanesInOrder (float* sum, const float (*contrib)[Lanes], int count) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Float4 s = Float4::load (sum + i);
        for (int first = 0; first < Lanes; first += 4)
        {
            const float* const rows[4] = { contrib[i] + first, contrib[i + 1] + first,
                                           contrib[i + 2] + first, contrib[i + 3] + first };
            Float4 lanes[4];
            loadTransposed (rows, lanes);
            s = s + lanes[0] + lanes[1] + lanes[2] + lanes[3];
        }
        s.store (sum + i);
    }
    for (; i < count; ++i)
        for (int j = 0; j < Lanes; ++j)
            sum[i] = sum[i] + contrib[i][j];
}

template <typename V, FilterType Type>
struct FilterOf
{
    using type = SvfFilter<V, Type>;
};

template <typename V>
struct FilterOf<V, FilterType::vowel>
{
    using type = VowelFilter<V>;
};

template <typename V>
struct FilterOf<V, FilterType::comb>
{
    using type = CombFilter<V>;
};

template <typename V, FilterType Type>
void loadFilter (SvfFilter<V, Type>& f, const VoiceLanes<V>& lanes, Engine& e) noexcept { f.load (lanes, e.svfK); }

template <typename V>
void loadFilter (VowelFilter<V>& f, const VoiceLanes<V>& lanes, Engine& e) noexcept { f.load (lanes, e.vowelGain); }

template <typename V>
void loadFilter (CombFilter<V>& f, const VoiceLanes<V>& lanes, Engine& e) noexcept
{
    const Voice* const first = e.voices;
    f.load (lanes, e.combBuffer.data(), e.combLength, [first] (const Voice& v) { return (int) (&v - first); },
            e.combFeedback, e.combGain, e.combNorm);
}

// A group's scan positions and their increments per sample.
template <typename V>
struct ScanLanes
{
    V a, b, c, incA, incB, incC;
};

// What every sample of the run reads and mixes, lane j of sample i at
// mix[i][j]; leaves the positions past the run. No sample waits on another's
// reads, so they overlap. With Tame every position and increment lies within
// [0, 1), so the reads need no range check (but the warped one).
template <typename V, bool ReadC, bool Warp, bool Tame>
void readRun (const Run& r, ScanLanes<V>& s, float (*mixL)[lanesOf<V>], float (*mixR)[lanesOf<V>]) noexcept
{
    const V kA = r.kA, kB = r.kB, kC = r.kC, kW = r.kW, width = r.width;
    const ScanTable& tableA = *r.a;
    const ScanTable& tableB = *r.b;
    const ScanTable& tableC = *r.c;
    V scanA = s.a, scanB = s.b, scanC = s.c;
    const V incA = s.incA, incB = s.incB, incC = s.incC;

    for (int i = 0; i < r.count; ++i)
    {
        const V t = r.t[i];
        const V bL = readScan (tableB, scanB, t, ! Tame);
        const V bR = readScan (tableB, offsetPos (scanB, width), t, ! Tame);

        V a0 = scanA;
        if constexpr (Warp)
        {
            const V w = scanA + kW * bL;
            a0 = w - floorOf (w);
        }
        const V aL = readScan (tableA, a0, t, ! Tame || Warp);
        const V aR = readScan (tableA, offsetPos (a0, width), t, ! Tame || Warp);

        V xL = aL * kA + bL * kB;
        V xR = aR * kA + bR * kB;
        if constexpr (ReadC)
        {
            xL = xL + readScan (tableC, scanC, t, ! Tame) * kC;
            xR = xR + readScan (tableC, offsetPos (scanC, width), t, ! Tame) * kC;
        }
        xL.store (mixL[i]);
        xR.store (mixR[i]);

        scanA = advance (scanA, incA, Tame);
        scanB = advance (scanB, incB, Tame);
        scanC = advance (scanC, incC, Tame);
    }
    s.a = scanA;
    s.b = scanB;
    s.c = scanC;
}

// Renders up to four (Float4) or eight (Float8) voices, one per lane, over
// a run into the sums, in lane order. endAt[lane] becomes the sample at
// which the amplitude envelope ended that lane's voice, or the run's length.
//
// Paired: the reads go to readRunPaired, found where the group's lane type
// lives (the four-lane loop hands them to AVX2 two samples at a time).
template <typename V, FilterType Type, bool ReadC, bool Warp, bool Paired = false>
DORRIK_FLATTEN void runGroup (Engine& e, const VoiceLanes<V>& lanes, const Run& r, int* endAt) noexcept
{
    constexpr int laneCount = lanesOf<V>;
    using Lanes = VoiceLanes<V>;
    using Mask = decltype (V (0.0f) < V (0.0f));

    typename FilterOf<V, Type>::type filter;
    loadFilter (filter, lanes, e);

    const int count = r.count;
    const V sustain = r.sustain, attackCoef = r.attackCoef;
    const V decayCoef = r.decayCoef, releaseCoef = r.releaseCoef;
    const bool sustainEnds = r.sustain <= 0.0f;
    float* const sumL = r.sumL;
    float* const sumR = r.sumR;

    V amp = gatherField (lanes, [] (Voice& v) -> float& { return v.amp; });
    Mask stage1 = laneFlags (lanes, [] (const Voice& v) { return v.ampStage == 1; });
    const Mask gate = laneFlags (lanes, [] (const Voice& v) { return v.gate; });
    // A held voice at sustain 0 ends when quiet, unless it pulls a body.
    const Mask mayFade = sustainEnds ? andNot (gate, laneFlags (lanes, [] (const Voice& v) { return v.pullActive; }))
                                      : maskFromBits (0);
    V scanA = gatherField (lanes, [] (Voice& v) -> float& { return v.scanA; });
    V scanB = gatherField (lanes, [] (Voice& v) -> float& { return v.scanB; });
    V scanC = gatherField (lanes, [] (Voice& v) -> float& { return v.scanC; });
    const V incA = gatherField (lanes, [] (Voice& v) -> float& { return v.incA; });
    const V incB = gatherField (lanes, [] (Voice& v) -> float& { return v.incB; });
    const V incC = gatherField (lanes, [] (Voice& v) -> float& { return v.incC; });
    const V velocityGain = gatherField (lanes, [] (Voice& v) -> float& { return v.velocity; })
                                * V (0.6f) + V (0.4f);

    Lanes alive = lanes;
    Mask aliveMask = laneFlags (lanes, [] (const Voice&) { return true; });
    for (int j = 0; j < laneCount; ++j)
        endAt[j] = count;

    // Positions and increments within [0, 1) keep every scan position
    // there: its reads need no range check and its advance no integer
    // part. Only a voice started at exactly 1, or an increment of a cycle
    // per sample or more, takes the checked path. The warped A position
    // is always checked: it can wrap to exactly 1.
    const bool tame = withinUnit (scanA) && withinUnit (scanB) && withinUnit (scanC)
                      && withinUnit (incA) && withinUnit (incB) && withinUnit (incC);

    // Where the run starts, for a voice that ends within it.
    const V scanA0 = scanA, scanB0 = scanB, scanC0 = scanC;

    const auto envelope = [&] (int i)
    {
        const V decayed = sustain + (amp - sustain) * decayCoef;
        V attacked = amp + (V (1.5f) - amp) * attackCoef;
        const V released = amp * releaseCoef;

        // Aims at 1.5 so the attack reaches 1 in finite time.
        const Mask reached = andNot (gate, stage1) & (attacked >= V (1.0f));
        attacked = select (reached, V (1.0f), attacked);

        const Mask ends = ((mayFade & stage1 & (decayed < V (0.0001f)))
                            | andNot (released < V (0.0001f), gate))
                           & aliveMask;
        amp = select (gate, select (stage1, decayed, attacked), released);
        stage1 = stage1 | reached;

        if (const int endBits = bits (ends))
        {
            // Rare: the lane's voice stops here, as it stood before this sample.
            for (int j = 0; j < laneCount; ++j)
                if (endBits & (1 << j))
                {
                    Voice& v = *alive.v[j];
                    v.active = false;
                    v.amp = 0.0f;
                    if (bits (stage1) & (1 << j))
                        v.ampStage = 1;
                    // Its scan positions as they stood at this sample.
                    V a = scanA0, b = scanB0, c = scanC0;
                    for (int k = 0; k < i; ++k)
                    {
                        a = advance (a, incA, tame);
                        b = advance (b, incB, tame);
                        c = advance (c, incC, tame);
                    }
                    v.scanA = lane (a, j);
                    v.scanB = lane (b, j);
                    v.scanC = lane (c, j);
                    Lanes one;
                    one.v[j] = &v;
                    filter.store (one);
                    if constexpr (Type == FilterType::comb)
                        filter.stopWriting (j);
                    alive.v[j] = nullptr;
                    endAt[j] = i;
                }
            aliveMask = andNot (aliveMask, ends);
            amp = keep (aliveMask, amp);
        }
    };

    // Every voice held past its attack and none fading out: only the decay
    // towards sustain runs, and no voice can end.
    const int aliveBits = bits (aliveMask);
    const bool steady = (bits (gate & stage1) & aliveBits) == aliveBits && (bits (mayFade) & aliveBits) == 0;

    // First what every sample reads and mixes, then, in order, the envelope
    // and the filter.
    alignas (32) float mixL[runMax][laneCount];
    alignas (32) float mixR[runMax][laneCount];
    ScanLanes<V> scans { scanA, scanB, scanC, incA, incB, incC };
    if constexpr (Paired)
        readRunPaired (r, scans, mixL, mixR, tame, std::bool_constant<ReadC> {}, std::bool_constant<Warp> {});
    else if (tame)
        readRun<V, ReadC, Warp, true> (r, scans, mixL, mixR);
    else
        readRun<V, ReadC, Warp, false> (r, scans, mixL, mixR);
    scanA = scans.a;
    scanB = scans.b;
    scanC = scans.c;

    alignas (32) float contribL[runMax][laneCount];
    alignas (32) float contribR[runMax][laneCount];

    int write = r.write;
    for (int i = 0; i < count; ++i)
    {
        if (steady)
            amp = sustain + (amp - sustain) * decayCoef;
        else
            envelope (i);

        V yL, yR;
        if constexpr (Type == FilterType::comb)
        {
            filter.process (V::load (mixL[i]), V::load (mixR[i]), yL, yR, write);
            if (++write >= r.combLength)
                write = 0;
        }
        else
            filter.process (V::load (mixL[i]), V::load (mixR[i]), yL, yR);

        const V g = velocityGain * amp;
        keep (aliveMask, g * yL).store (contribL[i]);
        keep (aliveMask, g * yR).store (contribR[i]);
    }

    addLanesInOrder<laneCount> (sumL, contribL, count);
    addLanesInOrder<laneCount> (sumR, contribR, count);

    scatterField (alive, amp, [] (Voice& v) -> float& { return v.amp; });
    scatterField (alive, scanA, [] (Voice& v) -> float& { return v.scanA; });
    scatterField (alive, scanB, [] (Voice& v) -> float& { return v.scanB; });
    scatterField (alive, scanC, [] (Voice& v) -> float& { return v.scanC; });
    const int stageBits = bits (stage1);
    for (int j = 0; j < laneCount; ++j)
        if (alive.v[j] != nullptr && (stageBits & (1 << j)))
            alive.v[j]->ampStage = 1;
    filter.store (alive);
}
