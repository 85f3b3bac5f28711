#pragma once

// Four floats worked on together, one voice per lane. SSE2 where the target
// has it (every x86-64), plain arrays elsewhere. Every lane does exactly the
// arithmetic a lone float would, in the same order, so the results are the
// same bits either way: no fused multiply-adds, no reordering.

#include <cmath>
#include <cstring>

// Inlines every call of a hot loop, so its lanes stay in registers.
#if defined(__GNUC__) || defined(__clang__)
 #define DORRIK_FLATTEN __attribute__ ((flatten))
#else
 #define DORRIK_FLATTEN
#endif

// For the small functions that take or return lanes by value: always inlined,
// so no lane value ever crosses a call. (GCC 12 clears the upper half of an
// eight-lane value returned from an AVX2 function that is not inlined.)
#if defined(__GNUC__) || defined(__clang__)
 #define DORRIK_LANE_INLINE __attribute__ ((always_inline)) inline
#elif defined(_MSC_VER)
 #define DORRIK_LANE_INLINE __forceinline
#else
 #define DORRIK_LANE_INLINE inline
#endif

#if ! defined(DORRIK_FLOAT4_SCALAR) && (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64))
 #define DORRIK_FLOAT4_SSE2 1
 #include <emmintrin.h>
#else
 #define DORRIK_FLOAT4_SSE2 0
#endif

namespace Dorrik
{

#if DORRIK_FLOAT4_SSE2

struct Float4
{
    __m128 v;

    Float4() noexcept = default;
    Float4 (__m128 x) noexcept : v (x) {}
    Float4 (float x) noexcept : v (_mm_set1_ps (x)) {}

    static Float4 load (const float* p) noexcept { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
};

struct Mask4
{
    __m128 m;
};

struct Int4
{
    __m128i v;

    void store (int* p) const noexcept { _mm_storeu_si128 (reinterpret_cast<__m128i*> (p), v); }
};

inline Float4 operator+ (Float4 a, Float4 b) noexcept { return _mm_add_ps (a.v, b.v); }
inline Float4 operator- (Float4 a, Float4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
inline Float4 operator* (Float4 a, Float4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
inline Float4 operator/ (Float4 a, Float4 b) noexcept { return _mm_div_ps (a.v, b.v); }

inline Mask4 operator< (Float4 a, Float4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline Mask4 operator<= (Float4 a, Float4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline Mask4 operator> (Float4 a, Float4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline Mask4 operator>= (Float4 a, Float4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }

inline Mask4 operator& (Mask4 a, Mask4 b) noexcept { return { _mm_and_ps (a.m, b.m) }; }
inline Mask4 operator| (Mask4 a, Mask4 b) noexcept { return { _mm_or_ps (a.m, b.m) }; }
// a and not b
inline Mask4 andNot (Mask4 a, Mask4 b) noexcept { return { _mm_andnot_ps (b.m, a.m) }; }

inline Float4 select (Mask4 m, Float4 a, Float4 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (m.m, a.v), _mm_andnot_ps (m.m, b.v));
}

// x where m is set, +0 elsewhere.
inline Float4 keep (Mask4 m, Float4 x) noexcept { return _mm_and_ps (m.m, x.v); }

// Bit j set when lane j is set.
inline int bits (Mask4 m) noexcept { return _mm_movemask_ps (m.m); }

inline Mask4 maskFromBits (int b) noexcept
{
    return { _mm_castsi128_ps (_mm_set_epi32 (b & 8 ? -1 : 0, b & 4 ? -1 : 0, b & 2 ? -1 : 0, b & 1 ? -1 : 0)) };
}

// Towards zero, as a cast to int does.
inline Int4 truncate (Float4 x) noexcept { return { _mm_cvttps_epi32 (x.v) }; }
inline Float4 toFloat (Int4 i) noexcept { return _mm_cvtepi32_ps (i.v); }
inline Int4 shiftLeft (Int4 i, int n) noexcept { return { _mm_slli_epi32 (i.v, n) }; }

// rows[j] points at four floats; returns them transposed: out[c] lane j = rows[j][c].
inline void loadTransposed (const float* const rows[4], Float4 out[4]) noexcept
{
    __m128 r0 = _mm_load_ps (rows[0]);
    __m128 r1 = _mm_load_ps (rows[1]);
    __m128 r2 = _mm_load_ps (rows[2]);
    __m128 r3 = _mm_load_ps (rows[3]);
    _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
}

// rows[j] points at two floats: first lane j = rows[j][0], second lane j = rows[j][1].
inline void loadPairs (const float* const rows[4], Float4& first, Float4& second) noexcept
{
    const __m128 a = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (rows[0])),
                                   reinterpret_cast<const __m64*> (rows[1]));
    const __m128 b = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (rows[2])),
                                   reinterpret_cast<const __m64*> (rows[3]));
    first = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    second = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
}

// Rows a, b, c, d become columns.
inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

inline Float4 magnitude (Float4 x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x.v); }

// std::min (a, b): b when b < a, else a.
inline Float4 lesser (Float4 a, Float4 b) noexcept { return _mm_min_ps (b.v, a.v); }

// The magnitude of mag (non-negative) with the sign of sign.
inline Float4 withSignOf (Float4 mag, Float4 sign) noexcept
{
    return _mm_or_ps (mag.v, _mm_and_ps (sign.v, _mm_set1_ps (-0.0f)));
}

// Butterflies of four lanes (a, b, c, d): (a + b, a - b, c + d, c - d) and
// (a + c, b + d, a - c, b - d). Adding a negated lane is exactly subtracting it.
inline Float4 pairSums (Float4 x) noexcept
{
    const __m128 lo = _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (2, 2, 0, 0));
    const __m128 hi = _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 3, 1, 1));
    return _mm_add_ps (lo, _mm_xor_ps (hi, _mm_set_ps (-0.0f, 0.0f, -0.0f, 0.0f)));
}

inline Float4 halfSums (Float4 x) noexcept
{
    const __m128 lo = _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (1, 0, 1, 0));
    const __m128 hi = _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 2, 3, 2));
    return _mm_add_ps (lo, _mm_xor_ps (hi, _mm_set_ps (-0.0f, -0.0f, 0.0f, 0.0f)));
}

inline Int4 int4 (int x) noexcept { return { _mm_set1_epi32 (x) }; }
inline Int4 loadInts (const int* p) noexcept { return { _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)) }; }
inline Int4 operator+ (Int4 a, Int4 b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
inline Mask4 operator< (Int4 a, Int4 b) noexcept { return { _mm_castsi128_ps (_mm_cmplt_epi32 (a.v, b.v)) }; }
inline Mask4 operator> (Int4 a, Int4 b) noexcept { return { _mm_castsi128_ps (_mm_cmpgt_epi32 (a.v, b.v)) }; }

// i where m is clear, 0 where it is set.
inline Int4 zeroWhere (Mask4 m, Int4 i) noexcept { return { _mm_andnot_si128 (_mm_castps_si128 (m.m), i.v) }; }

inline Int4 operator- (Int4 a, Int4 b) noexcept { return { _mm_sub_epi32 (a.v, b.v) }; }
inline Mask4 operator== (Int4 a, Int4 b) noexcept { return { _mm_castsi128_ps (_mm_cmpeq_epi32 (a.v, b.v)) }; }

// The bits of the lanes as ints, and back.
inline Int4 asInts (Float4 x) noexcept { return { _mm_castps_si128 (x.v) }; }
inline Float4 asFloats (Int4 i) noexcept { return _mm_castsi128_ps (i.v); }
inline Int4 select (Mask4 m, Int4 a, Int4 b) noexcept { return asInts (select (m, asFloats (a), asFloats (b))); }

// x in every lane, as ints for lanes like those of the first argument.
inline Int4 intsLike (Float4, int x) noexcept { return int4 (x); }

#else

struct Float4
{
    float v[4];

    Float4() noexcept = default;
    Float4 (float x) noexcept : v { x, x, x, x } {}

    static Float4 load (const float* p) noexcept
    {
        Float4 r;
        for (int j = 0; j < 4; ++j)
            r.v[j] = p[j];
        return r;
    }

    void store (float* p) const noexcept
    {
        for (int j = 0; j < 4; ++j)
            p[j] = v[j];
    }
};

struct Mask4
{
    bool m[4];
};

struct Int4
{
    int v[4];

    void store (int* p) const noexcept
    {
        for (int j = 0; j < 4; ++j)
            p[j] = v[j];
    }
};

#define DORRIK_FLOAT4_LANES(expr) \
    for (int j = 0; j < 4; ++j)   \
        r.v[j] = expr;            \
    return r;

inline Float4 operator+ (Float4 a, Float4 b) noexcept { Float4 r; DORRIK_FLOAT4_LANES (a.v[j] + b.v[j]) }
inline Float4 operator- (Float4 a, Float4 b) noexcept { Float4 r; DORRIK_FLOAT4_LANES (a.v[j] - b.v[j]) }
inline Float4 operator* (Float4 a, Float4 b) noexcept { Float4 r; DORRIK_FLOAT4_LANES (a.v[j] * b.v[j]) }
inline Float4 operator/ (Float4 a, Float4 b) noexcept { Float4 r; DORRIK_FLOAT4_LANES (a.v[j] / b.v[j]) }
inline Int4 truncate (Float4 x) noexcept { Int4 r; DORRIK_FLOAT4_LANES ((int) x.v[j]) }
inline Float4 toFloat (Int4 i) noexcept { Float4 r; DORRIK_FLOAT4_LANES ((float) i.v[j]) }
inline Int4 shiftLeft (Int4 i, int n) noexcept { Int4 r; DORRIK_FLOAT4_LANES (i.v[j] << n) }

#undef DORRIK_FLOAT4_LANES
#define DORRIK_MASK4_LANES(expr) \
    Mask4 r;                     \
    for (int j = 0; j < 4; ++j)  \
        r.m[j] = expr;           \
    return r;

inline Mask4 operator< (Float4 a, Float4 b) noexcept { DORRIK_MASK4_LANES (a.v[j] < b.v[j]) }
inline Mask4 operator<= (Float4 a, Float4 b) noexcept { DORRIK_MASK4_LANES (a.v[j] <= b.v[j]) }
inline Mask4 operator> (Float4 a, Float4 b) noexcept { DORRIK_MASK4_LANES (a.v[j] > b.v[j]) }
inline Mask4 operator>= (Float4 a, Float4 b) noexcept { DORRIK_MASK4_LANES (a.v[j] >= b.v[j]) }
inline Mask4 operator& (Mask4 a, Mask4 b) noexcept { DORRIK_MASK4_LANES (a.m[j] && b.m[j]) }
inline Mask4 operator| (Mask4 a, Mask4 b) noexcept { DORRIK_MASK4_LANES (a.m[j] || b.m[j]) }
inline Mask4 andNot (Mask4 a, Mask4 b) noexcept { DORRIK_MASK4_LANES (a.m[j] && ! b.m[j]) }
inline Mask4 maskFromBits (int b) noexcept { DORRIK_MASK4_LANES (((b >> j) & 1) != 0) }

#undef DORRIK_MASK4_LANES

inline Float4 select (Mask4 m, Float4 a, Float4 b) noexcept
{
    Float4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = m.m[j] ? a.v[j] : b.v[j];
    return r;
}

inline Float4 keep (Mask4 m, Float4 x) noexcept
{
    Float4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = m.m[j] ? x.v[j] : 0.0f;
    return r;
}

inline int bits (Mask4 m) noexcept
{
    int b = 0;
    for (int j = 0; j < 4; ++j)
        b |= m.m[j] ? 1 << j : 0;
    return b;
}

inline void loadTransposed (const float* const rows[4], Float4 out[4]) noexcept
{
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < 4; ++j)
            out[c].v[j] = rows[j][c];
}

inline void loadPairs (const float* const rows[4], Float4& first, Float4& second) noexcept
{
    for (int j = 0; j < 4; ++j)
    {
        first.v[j] = rows[j][0];
        second.v[j] = rows[j][1];
    }
}

inline void transpose (Float4& a, Float4& b, Float4& c, Float4& d) noexcept
{
    Float4* const rows[4] = { &a, &b, &c, &d };
    Float4 t[4];
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 4; ++j)
            t[j].v[r] = rows[r]->v[j];
    for (int r = 0; r < 4; ++r)
        *rows[r] = t[r];
}

inline Float4 magnitude (Float4 x) noexcept
{
    Float4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = std::fabs (x.v[j]);
    return r;
}

inline Float4 lesser (Float4 a, Float4 b) noexcept
{
    Float4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = b.v[j] < a.v[j] ? b.v[j] : a.v[j];
    return r;
}

inline Float4 withSignOf (Float4 mag, Float4 sign) noexcept
{
    Float4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = std::copysign (mag.v[j], sign.v[j]);
    return r;
}

inline Float4 pairSums (Float4 x) noexcept
{
    Float4 r;
    r.v[0] = x.v[0] + x.v[1];
    r.v[1] = x.v[0] - x.v[1];
    r.v[2] = x.v[2] + x.v[3];
    r.v[3] = x.v[2] - x.v[3];
    return r;
}

inline Float4 halfSums (Float4 x) noexcept
{
    Float4 r;
    r.v[0] = x.v[0] + x.v[2];
    r.v[1] = x.v[1] + x.v[3];
    r.v[2] = x.v[0] - x.v[2];
    r.v[3] = x.v[1] - x.v[3];
    return r;
}

inline Int4 int4 (int x) noexcept { return { { x, x, x, x } }; }

inline Int4 loadInts (const int* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }

inline Int4 operator+ (Int4 a, Int4 b) noexcept
{
    Int4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = a.v[j] + b.v[j];
    return r;
}

inline Mask4 operator< (Int4 a, Int4 b) noexcept
{
    Mask4 r;
    for (int j = 0; j < 4; ++j)
        r.m[j] = a.v[j] < b.v[j];
    return r;
}

inline Mask4 operator> (Int4 a, Int4 b) noexcept
{
    Mask4 r;
    for (int j = 0; j < 4; ++j)
        r.m[j] = a.v[j] > b.v[j];
    return r;
}

inline Int4 zeroWhere (Mask4 m, Int4 i) noexcept
{
    Int4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = m.m[j] ? 0 : i.v[j];
    return r;
}

inline Int4 operator- (Int4 a, Int4 b) noexcept
{
    Int4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = (int) ((unsigned) a.v[j] - (unsigned) b.v[j]);
    return r;
}

inline Mask4 operator== (Int4 a, Int4 b) noexcept
{
    Mask4 r;
    for (int j = 0; j < 4; ++j)
        r.m[j] = a.v[j] == b.v[j];
    return r;
}

inline Int4 asInts (Float4 x) noexcept
{
    Int4 r;
    std::memcpy (r.v, x.v, sizeof (r.v));
    return r;
}

inline Float4 asFloats (Int4 i) noexcept
{
    Float4 r;
    std::memcpy (r.v, i.v, sizeof (r.v));
    return r;
}

inline Int4 select (Mask4 m, Int4 a, Int4 b) noexcept
{
    Int4 r;
    for (int j = 0; j < 4; ++j)
        r.v[j] = m.m[j] ? a.v[j] : b.v[j];
    return r;
}

inline Int4 intsLike (Float4, int x) noexcept { return int4 (x); }

#endif

// ---- Lanes of a plain float or a Float4, so one filter source serves both.

template <typename T>
constexpr int lanesOf = 1;

template <>
inline constexpr int lanesOf<Float4> = 4;

inline float loadLanes (const float* p, float*) noexcept { return p[0]; }

inline void loadPairs (const float* const rows[1], float& first, float& second) noexcept
{
    first = rows[0][0];
    second = rows[0][1];
}
inline Float4 loadLanes (const float* p, Float4*) noexcept { return Float4::load (p); }

template <typename T>
T loadLanes (const float* p) noexcept
{
    return loadLanes (p, static_cast<T*> (nullptr));
}

inline void storeLanes (float x, float* p) noexcept { p[0] = x; }
inline void storeLanes (Float4 x, float* p) noexcept { x.store (p); }

} // namespace Dorrik
