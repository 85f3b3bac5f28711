/*
 * Computes the motion of one body, along with its rest outline and the order in which its nodes
 * are scanned. In a time step, internal turns displacements into velocity changes, then integrate
 * moves the nodes and derives shape, peak, rms and level. The excitation methods write into the
 * same disp and vel. A string has its end nodes pinned at zero, while a ring wraps round and has
 * its mean removed.
 */
#include "engine/Body.h"
#include "engine/Float8.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Dorrik
{

namespace
{
// The summing loops take eight values a turn, so this has to stay a multiple of 8.
constexpr int N = Body::numNodes;
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;

// Eight running partial sums so the loop vectorises; the order is fixed, so
// the result is the same on every call.
inline float sum (const float* v) noexcept
{
    float acc[8] {};
    for (int i = 0; i < N; i += 8)
        for (int k = 0; k < 8; ++k)
            acc[k] += v[i + k];
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

inline float sumOfSquares (const float* v) noexcept
{
    float acc[8] {};
    for (int i = 0; i < N; i += 8)
        for (int k = 0; k < 8; ++k)
            acc[k] += v[i + k] * v[i + k];
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

// Compares the magnitudes' bit patterns, which order like the values (a NaN
// above everything), so the loop vectorises without fast-math.
inline float largestMagnitude (const float* v) noexcept
{
    std::int32_t acc[8] {};
    for (int i = 0; i < N; i += 8)
        for (int k = 0; k < 8; ++k)
        {
            std::int32_t bits;
            std::memcpy (&bits, v + i + k, sizeof (bits));
            bits &= 0x7fffffff;
            acc[k] = acc[k] < bits ? bits : acc[k];
        }
    std::int32_t top = 0;
    for (std::int32_t a : acc)
        top = top < a ? a : top;
    float p;
    std::memcpy (&p, &top, sizeof (p));
    return p;
}
} // namespace

Body::Body() noexcept
{
    for (int i = 0; i < N; ++i)
        path[i] = i;
    buildRestGeometry (*this);
}

void buildRestGeometry (Body& body) noexcept
{
    if (body.isString())
    {
        for (int i = 0; i < N; ++i)
        {
            // Divided by 127 so that the last node lands exactly on x + radius. The ring divides
            // by 128 instead, as its node 128 would be node 0 again.
            body.nodeX[i] = body.x - body.radius + 2.0f * body.radius * static_cast<float> (i) / 127.0f;
            body.nodeY[i] = body.y;
            body.normX[i] = 0.0f;
            body.normY[i] = 1.0f;
        }
        return;
    }

    for (int i = 0; i < N; ++i)
    {
        // The quarter turn back puts node 0 at (x, y - radius) and node 32 at (x + radius, y).
        const float theta = twoPi * static_cast<float> (i) / 128.0f - halfPi;
        const float cs = std::cos (theta), sn = std::sin (theta);
        body.nodeX[i] = body.x + body.radius * cs;
        body.nodeY[i] = body.y + body.radius * sn;
        body.normX[i] = cs;
        body.normY[i] = sn;
    }
}

void Body::buildPath() noexcept
{
    // Linear order, which is also what the default case keeps and what the scatter shuffle starts
    // from.
    for (int i = 0; i < N; ++i)
        path[i] = i;

    switch ((ScanPath) pathKind)
    {
        case ScanPath::leap:
            // 5 and 128 share no factor, so every node comes up once: 0, 5, ... 125, then 130
            // wraps to 2.
            for (int i = 0; i < N; ++i)
                path[i] = (5 * i) % N;
            break;

        case ScanPath::bounce:
            // Alternates between the two ends and works inwards: 0, 127, 1, 126, ... 63, 64.
            for (int k = 0; k < N / 2; ++k)
            {
                path[2 * k] = k;
                path[2 * k + 1] = N - 1 - k;
            }
            break;

        case ScanPath::scatter:
        {
            // The fixed seed gives the same shuffle on each call. Swapping entries keeps every
            // node in the path exactly once.
            std::uint32_t s = 777u;
            for (int n = N; n >= 2; --n)
            {
                s = s * 1664525u + 1013904223u;
                const int j = static_cast<int> (s % static_cast<std::uint32_t> (n));
                std::swap (path[n - 1], path[j]);
            }
            break;
        }

        default:
            break;
    }
}

void Body::excite (float pos, float strength, int type, Rng& rng) noexcept
{
    const bool str = isString();
    const float c = pos * (str ? 127.0f : 128.0f);
    // Width of the blow in nodes: 1 at hardness 1, 12 at hardness 0.
    const float w = (1.0f - hardness) * 11.0f + 1.0f;

    auto distance = [c, str] (int i)
    {
        float d = std::fabs (static_cast<float> (i) - c);
        // On a ring the shorter way round counts: from 126 to node 2 is 124 directly, but 4 across
        // the join.
        if (! str && d > 64.0f)
            d = 128.0f - d;
        return d;
    };

    if (type == indexOf (Hammer::pluck))
    {
        const float amp = 0.9f * strength;
        for (int i = 0; i < N; ++i)
        {
            const float tri = 1.0f - distance (i) / (2.5f * w);
            if (tri > 0.0f)
                disp[i] += amp * tri;
        }
    }
    else if (type == indexOf (Hammer::scrape))
    {
        for (int i = 0; i < N; ++i)
        {
            const float d = distance (i);
            const float u = rng.next();
            disp[i] += (2.0f * u - 1.0f) * 0.9f * strength * std::exp (-d * d / (18.0f * w * w));
        }
    }
    else
    {
        // The root is the highest natural frequency of the linear chain per step, so stiffer or
        // lighter bodies are struck faster. Any type other than pluck or scrape lands here, pull
        // included.
        const float amp = strength * std::sqrt ((4.0f * tension + springK) / mass) * 1.2f;
        for (int i = 0; i < N; ++i)
        {
            const float d = distance (i);
            vel[i] += amp * std::exp (-d * d / (2.0f * w * w));
        }
    }
}

void Body::pullTowards (float pos, float target) noexcept
{
    const bool str = isString();
    const float c = pos * (str ? 127.0f : 128.0f);
    const float w = (1.0f - hardness) * 6.0f + 1.5f;
    // At three widths the bell has fallen to about 0.011, so nodes further out are skipped.
    // Hardness 0.5 gives w = 4.5 and a reach of 14.
    const int reach = static_cast<int> (std::ceil (3.0f * w));
    const int first = static_cast<int> (std::floor (c)) - reach;
    const int last = static_cast<int> (std::ceil (c)) + reach;

    for (int k = first; k <= last; ++k)
    {
        int node = k;
        if (str)
        {
            if (k < 1 || k > N - 2)
                continue;
        }
        else
        {
            // The remainder of a negative number is negative in C++, hence the second wrap: -3
            // becomes 125.
            node = ((k % N) + N) % N;
        }

        const float off = static_cast<float> (k) - c;
        const float g = std::exp (-off * off / (2.0f * w * w));
        // Pull and damping fade together with g. At the centre, where g is 1, the velocity gains
        // 0.12 of the remaining distance and then keeps three quarters.
        vel[node] = (1.0f - 0.25f * g) * (vel[node] + (target - disp[node]) * 0.12f * g);
    }
}

// The node loops of internal and integrate, in functions of their own so
// that they also come in an AVX2 version.
namespace
{
DORRIK_AVX2_CLONES void springForces (Body& b) noexcept
{
    float* const disp = b.disp;
    float* const vel = b.vel;
    float* const velCopy = b.velCopy;
    // vel is updated in place, so damping reads this copy; otherwise a node would see its left
    // neighbour already changed.
    std::copy (vel, vel + N, velCopy);

    const float t = b.tension, k = b.springK, m = b.mass, ls = b.loss, hd = b.hiDamp, nl = b.nonlin, lim = b.nonlinLimit;

    auto node = [&] (int i, float dLeft, float dRight, float vLeft, float vRight)
    {
        const float dL = dLeft - disp[i], dR = dRight - disp[i];
        // Springs stiffen with the square of their stretch, up to lim: with nl = 2, a stretch of
        // 0.5 gives a factor of 1.5.
        const float sL = std::min (1.0f + nl * (dL * dL), lim);
        const float sR = std::min (1.0f + nl * (dR * dR), lim);
        const float f = t * (sL * dL + sR * dR) - k * disp[i];
        // ls slows all motion alike, while the hd term acts on velocity differences between
        // neighbours and so damps sharp ripples most.
        vel[i] += f / m - ls * velCopy[i] + hd * (vLeft - 2.0f * velCopy[i] + vRight);
    };

    // Interior nodes: no wrap, no branch, so the loop vectorises.
    for (int i = 1; i < N - 1; ++i)
        node (i, disp[i - 1], disp[i + 1], velCopy[i - 1], velCopy[i + 1]);

    if (b.isString())
    {
        node (0, 0.0f, disp[1], 0.0f, velCopy[1]);
        node (N - 1, disp[N - 2], 0.0f, velCopy[N - 2], 0.0f);
    }
    else
    {
        node (0, disp[N - 1], disp[1], velCopy[N - 1], velCopy[1]);
        node (N - 1, disp[N - 2], disp[0], velCopy[N - 2], velCopy[0]);
    }
}

// Moves the nodes, recentres a ring and takes the new shape; returns its peak
// and its sum of squares.
DORRIK_AVX2_CLONES void moveNodes (Body& b, float& p, float& q) noexcept
{
    float* const disp = b.disp;
    float* const vel = b.vel;
    for (int i = 0; i < N; ++i)
        disp[i] += vel[i];

    if (b.isString())
    {
        // The forces also reached the end nodes, so they are pinned again after each move.
        disp[0] = vel[0] = 0.0f;
        disp[N - 1] = vel[N - 1] = 0.0f;
    }
    else
    {
        // Springs between neighbours do not resist the whole ring shifting together, so that
        // shared part is taken out.
        const float meanDisp = sum (disp) / static_cast<float> (N);
        const float meanVel = sum (vel) / static_cast<float> (N);
        for (int i = 0; i < N; ++i)
        {
            disp[i] -= meanDisp;
            vel[i] -= meanVel;
        }
    }

    const float m = sum (disp) / static_cast<float> (N);
    std::copy (b.shape, b.shape + N, b.prevShape);
    for (int i = 0; i < N; ++i)
        b.shape[i] = disp[i] - m;

    p = largestMagnitude (b.shape);
    q = sumOfSquares (b.shape);
}
} // namespace

void Body::internal() noexcept
{
    springForces (*this);
}

void Body::integrate (float dt, float hold) noexcept
{
    float p, q;
    moveNodes (*this, p, q);

    // Written as a negation so that a NaN peak fails the test too. A runaway body is stopped dead
    // and level keeps its last value.
    if (! (p < 60.0f) || std::isnan (q))
    {
        clearMotion();
        return;
    }

    if (p > 2.5f)
    {
        // A soft limit on velocity: a peak of 4.5 scales it by 0.9, and from 6.5 up the factor
        // stays at 0.8.
        const float scale = 1.0f - std::min (0.2f, (p - 2.5f) * 0.05f);
        for (int i = 0; i < N; ++i)
            vel[i] *= scale;
    }

    peak = p;
    rms = std::sqrt (q / static_cast<float> (N));

    // A geometric blend: hold 0 gives a fixed 0.7, hold 1 gives 0.3 / rms, at most 12. With rms
    // 0.1, hold 1 aims for 3 and hold 0.5 for about 1.45.
    const float target = std::pow (std::min (12.0f, 0.3f / std::max (0.012f, rms)), hold)
                         * std::pow (0.7f, 1.0f - hold);
    // The exponential makes the approach to a steady target independent of how time is divided
    // into steps.
    level += (1.0f - std::exp (-4.0f * dt)) * (target - level);
}

// velCopy needs no clearing, since springForces refills it before reading.
void Body::clearMotion() noexcept
{
    std::fill (disp, disp + N, 0.0f);
    std::fill (vel, vel + N, 0.0f);
    std::fill (prevShape, prevShape + N, 0.0f);
    std::fill (shape, shape + N, 0.0f);
    peak = 0.0f;
    rms = 0.0f;
}

} // namespace Dorrik
