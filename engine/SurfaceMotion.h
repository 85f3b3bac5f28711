#pragma once

// Surface C's path: the two components of its offset from the path centre at
// a phase, before the path's turn and depth. The engine moves C by it and the
// stage draws the path with it.

#include <cmath>

namespace Dorrik
{

inline void surfaceMotionShape (int motion, double phase, double& g0, double& g1) noexcept
{
    constexpr double twoPi = 2.0 * 3.14159265358979323846;
    const double f = phase - std::floor (phase);
    const double j = twoPi * f;
    g0 = 0.0;
    g1 = 0.0;

    switch (motion)
    {
        case 1: g0 = std::sin (j); g1 = std::cos (j); break;
        case 2: g1 = std::sin (j); break;
        case 3: g1 = 2.0 * std::fabs (2.0 * f - 1.0) - 1.0; break;
        case 4: g0 = 0.5 * std::sin (2.0 * j); g1 = std::sin (j); break;
        case 5:
            // The whole phase, not its fraction, so the figure never repeats.
            g0 = 0.6 * std::sin (twoPi * 1.37 * phase + 2.0) + 0.4 * std::sin (twoPi * 3.13 * phase + 0.5);
            g1 = 0.6 * std::sin (twoPi * phase) + 0.4 * std::sin (twoPi * 2.71 * phase + 1.0);
            break;
        default: break;
    }
}

} // namespace Dorrik
