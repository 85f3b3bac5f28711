// tanh of every lane (Float4 or Float8), step for step the classic tanhf and
// expm1f that GNU libc uses, the branches turned into selects: every float
// gives the same bits as std::tanh there, and within a few ulps of any other
// library's. Included inside a namespace, without an include guard, like
// VoiceLoop.inl, so that the eight-lane version is AVX2 code throughout.

// expm1 for the arguments tanh passes it: within (-2, 0] or [2, 44).
template <typename V>
DORRIK_LANE_INLINE V expm1Lanes (V x) noexcept
{
    const V one = 1.0f;
    const auto hx = asInts (magnitude (x));
    const auto negative = asInts (x) < intsLike (x, 0);

    // x = k ln2 + xr - c, with k = +-1 within 1.5 ln2 and rounded beyond;
    // within 0.5 ln2 no reduction (k = 0).
    const auto reduced = hx > intsLike (x, 0x3eb17218);
    const auto near = hx < intsLike (x, 0x3f851592);
    const auto far = truncate (V (1.4426950216e+00f) * x + select (negative, V (-0.5f), V (0.5f)));
    auto k = select (near, select (negative, intsLike (x, -1), intsLike (x, 1)), far);
    const V t = toFloat (k);
    const V hi = x - t * V (6.9313812256e-01f);
    const V lo = t * V (9.0580006145e-06f);
    const V xReduced = hi - lo;
    const V c = select (reduced, (hi - xReduced) - lo, V (0.0f));
    const V xr = select (reduced, xReduced, x);
    k = select (reduced, k, intsLike (x, 0));

    const V hfx = V (0.5f) * xr;
    const V hxs = xr * hfx;
    const V r1 = one + hxs * (V (-3.3333335072e-02f) + hxs * (V (1.5873016091e-03f)
                 + hxs * (V (-7.9365076090e-05f) + hxs * (V (4.0082177293e-06f) + hxs * V (-2.0109921195e-07f)))));
    const V tt = V (3.0f) - r1 * hfx;
    V e = hxs * ((r1 - tt) / (V (6.0f) - xr * tt));
    const V whenZero = xr - (xr * e - hxs);

    e = xr * (e - c) - c;
    e = e - hxs;
    const V whenMinusOne = V (0.5f) * (xr - e) - V (0.5f);
    const V whenOne = select (xr < V (-0.25f), V (-2.0f) * (e - (xr + V (0.5f))), one + V (2.0f) * (xr - e));

    // The rest scale by 2^k through the exponent bits.
    const auto exponent = shiftLeft (k, 23);
    const V twoToMinusK = asFloats (shiftLeft (intsLike (x, 127) - k, 23));
    const V whenFar = asFloats (asInts (one - (e - xr)) + exponent) - one;
    const V whenSmall = asFloats (asInts ((one - twoToMinusK) - (e - xr)) + exponent);
    const V whenLarge = asFloats (asInts ((xr - (e + twoToMinusK)) + one) + exponent);

    const auto isFar = (k < intsLike (x, -1)) | (k > intsLike (x, 56));
    const auto isSmall = (k > intsLike (x, 1)) & (k < intsLike (x, 23));
    V y = select (isSmall, whenSmall, whenLarge);
    y = select (isFar, whenFar, y);
    y = select (k == intsLike (x, 1), whenOne, y);
    y = select (k == intsLike (x, -1), whenMinusOne, y);
    y = select (k == intsLike (x, 0), whenZero, y);

    // Below 2^-25 expm1 (x) is x.
    return select (hx < intsLike (x, 0x33000000), x, y);
}

template <typename V>
DORRIK_LANE_INLINE V tanhLanes (V x) noexcept
{
    const V one = 1.0f, two = 2.0f;
    const auto ix = asInts (magnitude (x));
    const V ax = magnitude (x);

    const auto atLeastOne = ix > intsLike (x, 0x3f7fffff);
    const V t = expm1Lanes (select (atLeastOne, two * ax, V (-2.0f) * ax));
    V z = select (atLeastOne, one - two / (t + two), (V (-1.0f) * t) / (t + two));

    // From 22 on (infinity included) tanh is 1 in float.
    z = select (ix < intsLike (x, 0x41b00000), z, one);
    z = select (asInts (x) < intsLike (x, 0), V (-1.0f) * z, z);

    // Below 2^-55 (zero included) x (1 + x); NaN stays NaN.
    z = select (ix < intsLike (x, 0x24000000), x * (one + x), z);
    return select (ix > intsLike (x, 0x7f800000), x + x, z);
}

// tanh in place of count floats; the array has room for a whole last group.
template <typename V>
void tanhInPlace (float* x, int count) noexcept
{
    for (int i = 0; i < count; i += lanesOf<V>)
        tanhLanes (V::load (x + i)).store (x + i);
}
