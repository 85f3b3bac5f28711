#pragma once

// The engine's random generator: a 32-bit linear congruential generator, so a
// render from the same seed draws the same values on every platform.

#include <cstdint>

namespace Dorrik
{

struct Rng
{
    std::uint32_t state = 12345u;

    // A value in [0, 1]; exactly 1 only when the float conversion rounds the
    // state up to 2^32.
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float> (state) * (1.0f / 4294967296.0f);
    }
};

} // namespace Dorrik
