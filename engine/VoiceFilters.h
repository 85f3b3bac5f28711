#pragma once

// Per-sample voice filters, for one voice (T = float) or four voices at once
// (T = Float4, one voice per lane). A filter copies its voices' coefficients
// and state into locals with load(), runs process() per sample and hands the
// state back with store(), so a run of samples keeps everything in registers.
// The voice loop picks the filter by type once per run, never per sample.
//
// The filters themselves are in VoiceFilters.inl, included here and once more
// by the voice loop inside a namespace compiled for AVX2.

#include "engine/Choices.h"
#include "engine/Float4.h"
#include "engine/Voice.h"

#include <cstddef>

namespace Dorrik
{

// ---- Scalar counterparts of the Float4 operations, so one source serves both.

inline float select (bool m, float a, float b) noexcept { return m ? a : b; }
inline int bits (bool m) noexcept { return m ? 1 : 0; }
inline int truncate (float x) noexcept { return (int) x; }
inline float toFloat (int i) noexcept { return (float) i; }
inline void storeInts (int i, int* p) noexcept { p[0] = i; }
inline void storeInts (Int4 i, int* p) noexcept { i.store (p); }

// Ints from p, as many as the lanes of the first argument.
inline int loadIntsLike (float, const int* p) noexcept { return p[0]; }
inline Int4 loadIntsLike (Float4, const int* p) noexcept { return loadInts (p); }

#include "engine/VoiceFilters.inl"

} // namespace Dorrik
