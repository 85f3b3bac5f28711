// The effects' lane helpers as templates over the lane type (Float4 or
// Float8). Included inside a namespace, without an include guard: once for
// four lanes, and once more in a namespace compiled for AVX2 for eight. Each
// lane does exactly the arithmetic of the plain version, in the same order.

// sinCycles of each lane.
template <typename V>
DORRIK_LANE_INLINE V sinCycles (V x) noexcept
{
    const V r = x - toFloat (truncate (x + V (0.5f)));
    const V a = magnitude (r);
    const V folded = withSignOf (lesser (a, V (0.5f) - a), r);

    const V y = folded * V (6.28318531f);
    const V y2 = y * y;
    return y * (V (1.0f) + y2 * (V (-1.66666667e-1f) + y2 * (V (8.33333333e-3f) + y2 * (V (-1.98412698e-4f)
                 + y2 * (V (2.75573192e-6f) + y2 * V (-2.50521084e-8f))))));
}

// interpolatedRead of several buffers at once, one per lane, each with its
// length: where to read and by how much to interpolate.
template <typename V>
struct ReadPoints
{
    alignas (32) int lo[lanesOf<V>];
    alignas (32) int hi[lanesOf<V>];
    V frac;
    bool wraps;   // some lane reads its buffer's last sample, then its first
};

// last is each length minus one.
template <typename V, typename Ints>
DORRIK_LANE_INLINE void readPoints (V pos, V length, Ints last, ReadPoints<V>& r) noexcept
{
    for (auto before = pos < V (0.0f); bits (before) != 0; before = pos < V (0.0f))
        pos = select (before, pos + length, pos);
    pos = select (pos >= length, pos - length, pos);

    Ints i = truncate (pos);
    i = zeroWhere ((i < intsLike (pos, 0)) | (i > last), i);

    V f = pos - toFloat (i);
    f = select (f < V (0.0f), V (0.0f), select (f > V (1.0f), V (1.0f), f));

    Ints j = i + intsLike (pos, 1);
    const auto past = j > last;
    j = zeroWhere (past, j);

    i.store (r.lo);
    j.store (r.hi);
    r.frac = f;
    r.wraps = bits (past) != 0;
}

// The interpolated reads of the buffers, one per lane, at the points.
template <typename V>
DORRIK_LANE_INLINE V interpolatedReads (const float* const* buffers, const ReadPoints<V>& points) noexcept
{
    constexpr int lanes = lanesOf<V>;
    V a, b;
    if (! points.wraps)
    {
        // Each lane's two samples are neighbours.
        const float* rows[lanes];
        for (int k = 0; k < lanes; ++k)
            rows[k] = buffers[k] + (unsigned) points.lo[k];
        loadPairs (rows, a, b);
    }
    else
    {
        alignas (32) float lo[lanes], hi[lanes];
        for (int k = 0; k < lanes; ++k)
        {
            lo[k] = buffers[k][(unsigned) points.lo[k]];
            hi[k] = buffers[k][(unsigned) points.hi[k]];
        }
        a = V::load (lo);
        b = V::load (hi);
    }
    return a + (b - a) * points.frac;
}
