// The per-sample voice filters as templates over the lane type. Included
// inside a namespace, without an include guard: by VoiceFilters.h in Dorrik,
// and by the voice loop again in a namespace compiled for AVX2, so that the
// eight-lane filters are AVX2 code throughout.

// The voices a filter runs for, one per lane; a null lane runs on zeros and
// is never stored back.
template <typename T>
struct VoiceLanes
{
    Voice* v[lanesOf<T>] {};
};

template <typename T, typename Field>
DORRIK_LANE_INLINE T gatherField (const VoiceLanes<T>& lanes, Field field) noexcept
{
    float x[lanesOf<T>];
    for (int j = 0; j < lanesOf<T>; ++j)
        x[j] = lanes.v[j] != nullptr ? field (*lanes.v[j]) : 0.0f;
    return loadLanes<T> (x);
}

template <typename T, typename Field>
DORRIK_LANE_INLINE void scatterField (const VoiceLanes<T>& lanes, T value, Field field) noexcept
{
    float x[lanesOf<T>];
    storeLanes (value, x);
    for (int j = 0; j < lanesOf<T>; ++j)
        if (lanes.v[j] != nullptr)
            field (*lanes.v[j]) = x[j];
}

// One channel of the topology-preserving state-variable filter.
template <typename T>
struct SvfOut
{
    T band, low;
};

template <typename T>
DORRIK_LANE_INLINE SvfOut<T> svfTick (T x, T& s1, T& s2, T a1, T a2, T a3) noexcept
{
    const T u = x - s2;
    const T band = a1 * s1 + a2 * u;
    const T low = s2 + a2 * s1 + a3 * u;
    s1 = T (2.0f) * band - s1;
    s2 = T (2.0f) * low - s2;
    return { band, low };
}

// LP, BP, HP and Notch share the state-variable core and differ in the output tap.
template <typename T, FilterType Type>
struct SvfFilter
{
    static_assert (Type >= FilterType::lowPass && Type <= FilterType::notch, "not a state-variable type");

    T a1, a2, a3, k;
    T l1, l2, r1, r2;

    DORRIK_LANE_INLINE void load (const VoiceLanes<T>& lanes, float svfK) noexcept
    {
        a1 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfA1; });
        a2 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfA2; });
        a3 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfA3; });
        k = T (svfK);
        l1 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfL[0]; });
        l2 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfL[1]; });
        r1 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfR[0]; });
        r2 = gatherField (lanes, [] (Voice& v) -> float& { return v.svfR[1]; });
    }

    DORRIK_LANE_INLINE void store (const VoiceLanes<T>& lanes) const noexcept
    {
        scatterField (lanes, l1, [] (Voice& v) -> float& { return v.svfL[0]; });
        scatterField (lanes, l2, [] (Voice& v) -> float& { return v.svfL[1]; });
        scatterField (lanes, r1, [] (Voice& v) -> float& { return v.svfR[0]; });
        scatterField (lanes, r2, [] (Voice& v) -> float& { return v.svfR[1]; });
    }

    DORRIK_LANE_INLINE T tap (T x, SvfOut<T> o) const noexcept
    {
        if constexpr (Type == FilterType::lowPass)
            return o.low;
        else if constexpr (Type == FilterType::bandPass)
            return k * o.band;
        else if constexpr (Type == FilterType::highPass)
            return x - k * o.band - o.low;
        else
            return x - k * o.band;
    }

    DORRIK_LANE_INLINE void process (T xL, T xR, T& yL, T& yR) noexcept
    {
        yL = tap (xL, svfTick (xL, l1, l2, a1, a2, a3));
        yR = tap (xR, svfTick (xR, r1, r2, a1, a2, a3));
    }
};

// Three parallel band-pass formants on the state-variable core.
template <typename T>
struct VowelFilter
{
    T a1[3], a2[3], a3[3];
    T weight[3];   // gain j × damping j, the order the output formula multiplies in
    T s[3][4];     // per formant: left s1, s2, then right s1, s2
    T outGain;

    DORRIK_LANE_INLINE void load (const VoiceLanes<T>& lanes, float vowelGain) noexcept
    {
        for (int j = 0; j < 3; ++j)
        {
            a1[j] = gatherField (lanes, [j] (Voice& v) -> float& { return v.fmtA1[j]; });
            a2[j] = gatherField (lanes, [j] (Voice& v) -> float& { return v.fmtA2[j]; });
            a3[j] = gatherField (lanes, [j] (Voice& v) -> float& { return v.fmtA3[j]; });
            weight[j] = gatherField (lanes, [j] (Voice& v) -> float& { return v.fmtGain[j]; })
                        * gatherField (lanes, [j] (Voice& v) -> float& { return v.fmtK[j]; });
            for (int i = 0; i < 4; ++i)
                s[j][i] = gatherField (lanes, [j, i] (Voice& v) -> float& { return v.fmtState[j][i]; });
        }
        outGain = T (vowelGain);
    }

    DORRIK_LANE_INLINE void store (const VoiceLanes<T>& lanes) const noexcept
    {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i)
                scatterField (lanes, s[j][i], [j, i] (Voice& v) -> float& { return v.fmtState[j][i]; });
    }

    DORRIK_LANE_INLINE void process (T xL, T xR, T& yL, T& yR) noexcept
    {
        const T bL0 = svfTick (xL, s[0][0], s[0][1], a1[0], a2[0], a3[0]).band;
        const T bL1 = svfTick (xL, s[1][0], s[1][1], a1[1], a2[1], a3[1]).band;
        const T bL2 = svfTick (xL, s[2][0], s[2][1], a1[2], a2[2], a3[2]).band;
        const T bR0 = svfTick (xR, s[0][2], s[0][3], a1[0], a2[0], a3[0]).band;
        const T bR1 = svfTick (xR, s[1][2], s[1][3], a1[1], a2[1], a3[1]).band;
        const T bR2 = svfTick (xR, s[2][2], s[2][3], a1[2], a2[2], a3[2]).band;
        yL = outGain * (weight[0] * bL0 + weight[1] * bL1 + weight[2] * bL2);
        yR = outGain * (weight[0] * bR0 + weight[1] * bR1 + weight[2] * bR2);
    }
};

// Tuned feedback delay per channel on each voice's two comb lines, with a
// one-pole low-pass inside the loop and a delay that glides to its target.
template <typename T>
struct CombFilter
{
    static constexpr int lanes = lanesOf<T>;
    using Ints = decltype (truncate (T (0.0f)));

    float* buffer = nullptr;
    alignas (32) int lineAt[lanes] {};   // each lane's left line in buffer; its right line follows
    Ints lines {};                       // lineAt, as lanes
    bool writes[lanes] {};               // a lane without a voice, or whose voice ended, leaves the lines alone
    int length = 0;
    T delay, target;
    T dampL, dampR;
    T feedback;
    T outGain;   // combGain × combNorm

    // combBuffer holds every voice's lines; index gives a voice's number.
    template <typename IndexOf>
    DORRIK_LANE_INLINE void load (const VoiceLanes<T>& voices, float* combBuffer, int combLength, IndexOf index,
               float combFeedback, float combGain, float combNorm) noexcept
    {
        int first = 0;
        for (int j = lanes - 1; j >= 0; --j)
            if (voices.v[j] != nullptr)
                first = index (*voices.v[j]);
        buffer = combBuffer;
        for (int j = 0; j < lanes; ++j)
        {
            // An empty lane reads a real line (harmlessly) and writes nowhere.
            const int v = voices.v[j] != nullptr ? index (*voices.v[j]) : first;
            lineAt[j] = 2 * v * combLength;
            writes[j] = voices.v[j] != nullptr;
        }
        lines = loadIntsLike (T (0.0f), lineAt);
        length = combLength;
        delay = gatherField (voices, [] (Voice& v) -> float& { return v.combDelay; });
        target = gatherField (voices, [] (Voice& v) -> float& { return v.combDelayTarget; });
        dampL = gatherField (voices, [] (Voice& v) -> float& { return v.combDamp[0]; });
        dampR = gatherField (voices, [] (Voice& v) -> float& { return v.combDamp[1]; });
        feedback = T (combFeedback);
        outGain = T (combGain * combNorm);
    }

    DORRIK_LANE_INLINE void store (const VoiceLanes<T>& voices) const noexcept
    {
        scatterField (voices, delay, [] (Voice& v) -> float& { return v.combDelay; });
        scatterField (voices, dampL, [] (Voice& v) -> float& { return v.combDamp[0]; });
        scatterField (voices, dampR, [] (Voice& v) -> float& { return v.combDamp[1]; });
    }

    void stopWriting (int lane) noexcept { writes[lane] = false; }

    // write is the engine's shared write index for this sample.
    DORRIK_LANE_INLINE void process (T xL, T xR, T& yL, T& yR, int write) noexcept
    {
        delay = delay + (target - delay) * T (0.002f);

        T r = T ((float) write) - delay;
        r = select (r < T (0.0f), r + T ((float) length), r);
        // A read a hair behind index 0 can round up to the line's length; that
        // point is index 0 itself.
        r = select (r >= T ((float) length), T (0.0f), r);

        const auto whole = truncate (r);
        const T frac = r - toFloat (whole);
        alignas (32) int at[lanes];
        storeInts (whole + lines, at);

        // Each lane's two neighbouring points in each line, in one load per
        // line unless some lane reads its line's last point and then its first.
        T aL, bL, aR, bR;
        if (bits (r >= T ((float) (length - 1))) == 0)
        {
            const float* rows[lanes];
            for (int j = 0; j < lanes; ++j)
                rows[j] = buffer + at[j];
            loadPairs (rows, aL, bL);
            for (int j = 0; j < lanes; ++j)
                rows[j] += length;
            loadPairs (rows, aR, bR);
        }
        else
        {
            alignas (32) float lo[2][lanes], hi[2][lanes];
            for (int j = 0; j < lanes; ++j)
            {
                const int next = at[j] - lineAt[j] + 1 == length ? 1 - length : 1;
                lo[0][j] = buffer[at[j]];
                hi[0][j] = buffer[at[j] + next];
                lo[1][j] = buffer[at[j] + length];
                hi[1][j] = buffer[at[j] + length + next];
            }
            aL = loadLanes<T> (lo[0]);
            bL = loadLanes<T> (hi[0]);
            aR = loadLanes<T> (lo[1]);
            bR = loadLanes<T> (hi[1]);
        }
        const T wL = channel (aL, bL, frac, xL, dampL);
        const T wR = channel (aR, bR, frac, xR, dampR);

        alignas (32) float outL[lanes], outR[lanes];
        storeLanes (wL, outL);
        storeLanes (wR, outR);
        for (int j = 0; j < lanes; ++j)
            if (writes[j])
            {
                float* const line = buffer + lineAt[j] + write;
                line[0] = outL[j];
                line[length] = outR[j];
            }
        yL = outGain * wL;
        yR = outGain * wR;
    }

private:
    // The line's next value from the two points read around the delay.
    DORRIK_LANE_INLINE T channel (T a, T b, T frac, T x, T& damp) noexcept
    {
        const T d = a + frac * (b - a);
        damp = damp + T (0.8f) * (d - damp);
        return feedback * damp + x;
    }
};
