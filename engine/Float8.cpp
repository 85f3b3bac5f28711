#include "engine/Float8.h"

namespace Dorrik
{

namespace
{
    bool detectAvx2() noexcept
    {
#if DORRIK_FLOAT8
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
#else
        return false;
#endif
    }

    // Settled when the program loads, so the audio thread never waits on it.
    const bool avx2 = detectAvx2();
} // namespace

bool hasAvx2() noexcept
{
    return avx2;
}

} // namespace Dorrik
