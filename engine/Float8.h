#pragma once

// Eight floats worked on together, one voice per lane, with AVX2 (GCC on
// x86-64; elsewhere the voice loop stays with Float4). Every function here is
// compiled for AVX2 and always inlined; only code compiled for AVX2 may call
// them, and only after hasAvx2() said yes. Like Float4, every lane does
// exactly the arithmetic a lone float would: the target enables no fused
// multiply-add, so nothing is contracted and the results are the same bits.

#include "engine/Float4.h"

#if ! defined(DORRIK_FLOAT4_SCALAR) && ! defined(DORRIK_NO_AVX2) && defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__)
 #define DORRIK_FLOAT8 1
 #include <immintrin.h>
 #define DORRIK_AVX2_INLINE __attribute__ ((target ("avx2"), always_inline)) inline
#else
 #define DORRIK_FLOAT8 0
#endif

// For plain loops that the compiler vectorises: a second version compiled
// for AVX2, picked when the program loads (GCC on x86-64 Linux). The loops'
// arithmetic per element and the order of their sums stay the same.
#if DORRIK_FLOAT8 && defined(__linux__)
 #define DORRIK_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define DORRIK_AVX2_CLONES
#endif

namespace Dorrik
{

// True when the processor and the system run AVX2 code.
bool hasAvx2() noexcept;

#if DORRIK_FLOAT8

// In a namespace of their own: the eight-lane code that uses them lives there
// too, so that argument-dependent lookup never brings in a four-lane or
// default-target counterpart.
namespace wide
{

struct Float8
{
    __m256 v;

    Float8() noexcept = default;
    DORRIK_AVX2_INLINE Float8 (__m256 x) noexcept : v (x) {}
    DORRIK_AVX2_INLINE Float8 (float x) noexcept : v (_mm256_set1_ps (x)) {}

    DORRIK_AVX2_INLINE static Float8 load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    DORRIK_AVX2_INLINE void store (float* p) const noexcept { _mm256_storeu_ps (p, v); }
};

struct Mask8
{
    __m256 m;
};

struct Int8
{
    __m256i v;

    DORRIK_AVX2_INLINE void store (int* p) const noexcept { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (p), v); }
};

DORRIK_AVX2_INLINE Float8 operator+ (Float8 a, Float8 b) noexcept { return _mm256_add_ps (a.v, b.v); }
DORRIK_AVX2_INLINE Float8 operator- (Float8 a, Float8 b) noexcept { return _mm256_sub_ps (a.v, b.v); }
DORRIK_AVX2_INLINE Float8 operator* (Float8 a, Float8 b) noexcept { return _mm256_mul_ps (a.v, b.v); }
DORRIK_AVX2_INLINE Float8 operator/ (Float8 a, Float8 b) noexcept { return _mm256_div_ps (a.v, b.v); }

// Ordered, non-signalling: false for NaN, as the plain comparisons are.
DORRIK_AVX2_INLINE Mask8 operator< (Float8 a, Float8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) }; }
DORRIK_AVX2_INLINE Mask8 operator<= (Float8 a, Float8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ) }; }
DORRIK_AVX2_INLINE Mask8 operator> (Float8 a, Float8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
DORRIK_AVX2_INLINE Mask8 operator>= (Float8 a, Float8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) }; }

DORRIK_AVX2_INLINE Mask8 operator& (Mask8 a, Mask8 b) noexcept { return { _mm256_and_ps (a.m, b.m) }; }
DORRIK_AVX2_INLINE Mask8 operator| (Mask8 a, Mask8 b) noexcept { return { _mm256_or_ps (a.m, b.m) }; }
DORRIK_AVX2_INLINE Mask8 andNot (Mask8 a, Mask8 b) noexcept { return { _mm256_andnot_ps (b.m, a.m) }; }

DORRIK_AVX2_INLINE Float8 select (Mask8 m, Float8 a, Float8 b) noexcept { return _mm256_blendv_ps (b.v, a.v, m.m); }
DORRIK_AVX2_INLINE Float8 keep (Mask8 m, Float8 x) noexcept { return _mm256_and_ps (m.m, x.v); }
DORRIK_AVX2_INLINE int bits (Mask8 m) noexcept { return _mm256_movemask_ps (m.m); }

DORRIK_AVX2_INLINE Mask8 maskFromBits (int b) noexcept
{
    const __m256i lane = _mm256_set_epi32 (128, 64, 32, 16, 8, 4, 2, 1);
    const __m256i set = _mm256_and_si256 (_mm256_set1_epi32 (b), lane);
    return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (set, lane)) };
}

DORRIK_AVX2_INLINE Int8 truncate (Float8 x) noexcept { return { _mm256_cvttps_epi32 (x.v) }; }
DORRIK_AVX2_INLINE Float8 toFloat (Int8 i) noexcept { return _mm256_cvtepi32_ps (i.v); }
DORRIK_AVX2_INLINE Int8 shiftLeft (Int8 i, int n) noexcept { return { _mm256_slli_epi32 (i.v, n) }; }

// rows[j] points at four floats (16-byte aligned); out[c] lane j = rows[j][c].
DORRIK_AVX2_INLINE void loadTransposed (const float* const rows[8], Float8 out[4]) noexcept
{
    __m256 r[4];
    for (int j = 0; j < 4; ++j)
        r[j] = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (rows[j])), _mm_load_ps (rows[j + 4]), 1);
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]);
    const __m256 t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]);
    const __m256 t3 = _mm256_unpackhi_ps (r[2], r[3]);
    out[0] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    out[1] = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    out[2] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    out[3] = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
}

// rows[j] points at two floats: first lane j = rows[j][0], second lane j = rows[j][1].
DORRIK_AVX2_INLINE void loadPairs (const float* const rows[8], Float8& first, Float8& second) noexcept
{
    __m128 q[4];
    for (int k = 0; k < 4; ++k)
        q[k] = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (rows[2 * k])),
                             reinterpret_cast<const __m64*> (rows[2 * k + 1]));
    const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (q[0]), q[2], 1);
    const __m256 y = _mm256_insertf128_ps (_mm256_castps128_ps256 (q[1]), q[3], 1);
    first = _mm256_shuffle_ps (x, y, _MM_SHUFFLE (2, 0, 2, 0));
    second = _mm256_shuffle_ps (x, y, _MM_SHUFFLE (3, 1, 3, 1));
}

DORRIK_AVX2_INLINE Float8 magnitude (Float8 x) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x.v); }

// std::min (a, b): b when b < a, else a.
DORRIK_AVX2_INLINE Float8 lesser (Float8 a, Float8 b) noexcept { return _mm256_min_ps (b.v, a.v); }

// The magnitude of mag (non-negative) with the sign of sign.
DORRIK_AVX2_INLINE Float8 withSignOf (Float8 mag, Float8 sign) noexcept
{
    return _mm256_or_ps (mag.v, _mm256_and_ps (sign.v, _mm256_set1_ps (-0.0f)));
}

// The butterflies of Float4 within each half of four lanes.
DORRIK_AVX2_INLINE Float8 pairSums (Float8 x) noexcept
{
    const __m256 lo = _mm256_shuffle_ps (x.v, x.v, _MM_SHUFFLE (2, 2, 0, 0));
    const __m256 hi = _mm256_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 3, 1, 1));
    return _mm256_add_ps (lo, _mm256_xor_ps (hi, _mm256_set_ps (-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f)));
}

DORRIK_AVX2_INLINE Float8 halfSums (Float8 x) noexcept
{
    const __m256 lo = _mm256_shuffle_ps (x.v, x.v, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 hi = _mm256_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 2, 3, 2));
    return _mm256_add_ps (lo, _mm256_xor_ps (hi, _mm256_set_ps (-0.0f, -0.0f, 0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f)));
}

// (a + b, a - b) of the halves a (lanes 0-3) and b (lanes 4-7); b + a is
// a + b to the bit.
DORRIK_AVX2_INLINE Float8 crossSums (Float8 x) noexcept
{
    const __m256 swapped = _mm256_permute2f128_ps (x.v, x.v, 1);
    return _mm256_add_ps (swapped, _mm256_xor_ps (x.v, _mm256_set_ps (-0.0f, -0.0f, -0.0f, -0.0f, 0.0f, 0.0f, 0.0f, 0.0f)));
}

DORRIK_AVX2_INLINE Int8 int8 (int x) noexcept { return { _mm256_set1_epi32 (x) }; }
DORRIK_AVX2_INLINE Int8 loadInts (const int* p) noexcept { return { _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)) }; }
DORRIK_AVX2_INLINE Int8 operator+ (Int8 a, Int8 b) noexcept { return { _mm256_add_epi32 (a.v, b.v) }; }
DORRIK_AVX2_INLINE Mask8 operator< (Int8 a, Int8 b) noexcept { return { _mm256_castsi256_ps (_mm256_cmpgt_epi32 (b.v, a.v)) }; }
DORRIK_AVX2_INLINE Mask8 operator> (Int8 a, Int8 b) noexcept { return { _mm256_castsi256_ps (_mm256_cmpgt_epi32 (a.v, b.v)) }; }

// i where m is clear, 0 where it is set.
DORRIK_AVX2_INLINE Int8 zeroWhere (Mask8 m, Int8 i) noexcept { return { _mm256_andnot_si256 (_mm256_castps_si256 (m.m), i.v) }; }

DORRIK_AVX2_INLINE Int8 operator- (Int8 a, Int8 b) noexcept { return { _mm256_sub_epi32 (a.v, b.v) }; }
DORRIK_AVX2_INLINE Mask8 operator== (Int8 a, Int8 b) noexcept { return { _mm256_castsi256_ps (_mm256_cmpeq_epi32 (a.v, b.v)) }; }

// The bits of the lanes as ints, and back.
DORRIK_AVX2_INLINE Int8 asInts (Float8 x) noexcept { return { _mm256_castps_si256 (x.v) }; }
DORRIK_AVX2_INLINE Float8 asFloats (Int8 i) noexcept { return _mm256_castsi256_ps (i.v); }
DORRIK_AVX2_INLINE Int8 select (Mask8 m, Int8 a, Int8 b) noexcept { return asInts (select (m, asFloats (a), asFloats (b))); }

// x in every lane, as ints for lanes like those of the first argument.
DORRIK_AVX2_INLINE Int8 intsLike (Float8, int x) noexcept { return int8 (x); }
DORRIK_AVX2_INLINE Int8 loadIntsLike (Float8, const int* p) noexcept { return loadInts (p); }

template <typename T>
DORRIK_AVX2_INLINE T loadLanes (const float* p) noexcept { return T::load (p); }
DORRIK_AVX2_INLINE void storeLanes (Float8 x, float* p) noexcept { x.store (p); }
DORRIK_AVX2_INLINE void storeInts (Int8 i, int* p) noexcept { i.store (p); }

} // namespace wide

template <>
inline constexpr int lanesOf<wide::Float8> = 8;

#endif

} // namespace Dorrik
