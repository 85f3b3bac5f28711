// `processor_bench --digest`: renders the full-chain scene of every factory
// preset (10 s) and prints a digest of each output's bits and its peak, so
// that a speed change can be shown to leave the sound as it was: run it
// before and after, and compare.

#include "FullChainScene.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

int printRenderDigests()
{
    constexpr int seconds = 10;

    for (int preset = 0; preset < 20; ++preset)
    {
        FullChainScene scene (preset);
        std::uint64_t digest = 1469598103934665603ull;   // FNV-1a over the samples' bits
        float peak = 0.0f;
        for (int b = 0; b < seconds * FullChainScene::blocksPerSecond; ++b)
        {
            scene.next();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < FullChainScene::block; ++i)
                {
                    const float x = scene.buffer.getSample (ch, i);
                    std::uint32_t bits;
                    std::memcpy (&bits, &x, sizeof bits);
                    digest = (digest ^ bits) * 1099511628211ull;
                    peak = std::max (peak, std::abs (x));
                }
        }
        std::printf ("%2d %-20s %016llx peak %.6f\n", preset, scene.processor->getProgramName (preset).toRawUTF8(),
                     (unsigned long long) digest, (double) peak);
    }
    return 0;
}
