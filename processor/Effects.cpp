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
