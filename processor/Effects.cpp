#include "processor/Effects.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
void zero (std::vector<float>& buf)
{
    std::fill (buf.begin(), buf.end(), 0.0f);
}
} // namespace

void Chorus::prepare (double sr)
{
    sampleRate = sr;
    const auto size = (size_t) (int) (0.05 * sr) + 4;
    bufL.assign (size, 0.0f);
    bufR.assign (size, 0.0f);
    writeL = writeR = 0;
    phase = 0.0f;
}

DORRIK_AVX2_CLONES void Chorus::modulations (const float* ph, int count, float* m0, float* m1, float* m2, float* m3) noexcept
{
    // The tap offsets 3.14159, 1.5708 and 4.7124 rad, in cycles.
    constexpr float o1 = 3.14159f / 6.28318531f;
    constexpr float o2 = 1.5708f / 6.28318531f;
    constexpr float o3 = 4.7124f / 6.28318531f;

    for (int j = 0; j < count; ++j)
    {
        m0[j] = 0.5f * sinCycles (ph[j]) + 0.5f;
        m1[j] = 0.5f * sinCycles (ph[j] + o1) + 0.5f;
        m2[j] = 0.5f * sinCycles (ph[j] + o2) + 0.5f;
        m3[j] = 0.5f * sinCycles (ph[j] + o3) + 0.5f;
    }
}

void Chorus::clear()
{
    zero (bufL);
    zero (bufR);
    phase = 0.0f;
}

void Delay::prepare (double sr)
{
    sampleRate = sr;
    const auto size = (size_t) (int) (2.6 * sr) + 4;
    bufL.assign (size, 0.0f);
    bufR.assign (size, 0.0f);
    writeL = writeR = 0;
    current = lpL = lpR = 0.0f;
}

void Delay::clear()
{
    zero (bufL);
    zero (bufR);
    current = lpL = lpR = 0.0f;
}

void Reverb::prepare (double sr)
{
    static constexpr float seconds[8] { 0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0531f, 0.0593f, 0.0679f, 0.0731f };

    sampleRate = sr;
    preBuf.assign ((size_t) (int) (0.11 * sr) + 4, 0.0f);
    preWrite = 0;
    for (int k = 0; k < 8; ++k)
    {
        lineLength[k] = (float) sr * seconds[k] * 1.4f;
        lines[(size_t) k].buf.assign ((size_t) (int) (lineLength[k] + 64.0f) + 4, 0.0f);
        lines[(size_t) k].pos = 0;
        damp[k] = 0.0f;
        modPhase[k] = 0.0f;
    }
}

void Reverb::clear()
{
    zero (preBuf);
    for (auto& line : lines)
        zero (line.buf);
    std::fill (std::begin (damp), std::end (damp), 0.0f);
    std::fill (std::begin (modPhase), std::end (modPhase), 0.0f);
}

void Limiter::prepare (double sr)
{
    lookahead = std::max (8, (int) std::round (0.0015 * sr));
    attack = (float) (1.0 - std::exp (-1.0 / (lookahead / 5.0)));
    release = (float) std::exp (-1.0 / (0.12 * sr));
    delayL.assign ((size_t) lookahead, 0.0f);
    delayR.assign ((size_t) lookahead, 0.0f);
    window.assign ((size_t) lookahead, 0.0f);
    suffixMax.assign ((size_t) lookahead + 1, 0.0f);
    writeIndex = 0;
    gain = 1.0f;
    resetPeaks();
}

void Limiter::clear()
{
    zero (delayL);
    zero (delayR);
    zero (window);
    writeIndex = 0;
    gain = 1.0f;
    resetPeaks();
}

void Limiter::resetPeaks()
{
    zero (suffixMax);
    prefixMax = 0.0f;
}

} // namespace Dorrik
