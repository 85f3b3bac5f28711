#include "engine/Engine.h"
#include "engine/Curves.h"
#include "engine/Float8.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

// Smoothed parameters jitter a little; rebuilding on that noise would be waste.
constexpr float radiusEpsilon = 0.00001f;
constexpr float positionEpsilon = 0.000001f;

bool differs (float x, float y, float eps) noexcept { return std::fabs (x - y) > eps; }

// lo × (hi / lo)^x with the quotient taken in single precision.
float expMap (float lo, float ratio, float x) noexcept { return lo * std::pow (ratio, x); }

// The C node facing direction (ux, uy): with phi = atan2 (uy, ux) + pi/2,
// plus 2 pi when negative, node (int) (phi / 2 pi * 128 + 0.5) mod 128.
int exactFacingNode (float ux, float uy) noexcept
{
    float phi = std::atan2 (uy, ux) + pi / 2.0f;
    if (phi < 0.0f)
        phi += twoPi;
    return static_cast<int> (phi / twoPi * 128.0f + 0.5f) % Body::numNodes;
}

// arctan on [0, 1] within 1.8e-6 rad of the true value (checked against every
// float there).
float roughAtan (float z) noexcept
{
    const float z2 = z * z;
    return z * (0.99997726f + z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f
                + z2 * (0.05265332f + z2 * -0.01172120f)))));
}

// The same node as exactFacingNode, found mostly without atan2: a rough
// angle, within 3e-6 rad, gives the node unless it lies within a thousandth
// of a node of the boundary between two (or is not finite); there the exact
// formula decides. Its own rounding moves the position by far less.
int facingNode (float ux, float uy) noexcept
{
    const float ax = std::fabs (ux), ay = std::fabs (uy);
    if (! (ax > 0.0f || ay > 0.0f))
        return exactFacingNode (ux, uy);

    float angle = ay > ax ? pi / 2.0f - roughAtan (ax / ay) : roughAtan (ay / ax);
    if (ux < 0.0f)
        angle = pi - angle;
    if (uy < 0.0f)
        angle = -angle;

    float phi = angle + pi / 2.0f;
    if (phi < 0.0f)
        phi += twoPi;
    const float position = phi / twoPi * 128.0f + 0.5f;
    const float within = position - std::floor (position);
    if (! (within > 0.001f && within < 0.999f))
        return exactFacingNode (ux, uy);
    return static_cast<int> (position) % Body::numNodes;
}

// Every node's displaced offset from Surface C (the bar's nearest point, or
// the disc's centre), its distance and how deep inside it lies.
struct PressGeometry
{
    float dx[Body::numNodes], dy[Body::numNodes], d[Body::numNodes], depth[Body::numNodes], w[Body::numNodes];
};

// Branch-free passes that vectorise, also in an AVX2 version. min (max (x,
// lo), hi) is std::clamp (x, lo, hi) to the bit, NaN included, and vectorises
// (the displacement's clamp only in a loop of its own).
DORRIK_AVX2_CLONES void pressGeometry (const Body& body, float cx, float cy, float r, bool bar, PressGeometry& g) noexcept
{
    constexpr int N = Body::numNodes;
    for (int i = 0; i < N; ++i)
        g.w[i] = std::min (std::max (body.disp[i], -3.0f), 3.0f);
    for (int i = 0; i < N; ++i)
    {
        const float offset = g.w[i] * 0.3f;
        g.dx[i] = body.nodeX[i] + offset * body.normX[i];
        g.dy[i] = body.nodeY[i] + offset * body.normY[i] - cy;
    }
    if (bar)
    {
        for (int i = 0; i < N; ++i)
        {
            g.w[i] = std::min (std::max (g.dx[i], cx - r), cx + r);
            g.dx[i] = g.dx[i] - g.w[i];
        }
    }
    else
    {
        for (int i = 0; i < N; ++i)
            g.dx[i] = g.dx[i] - cx;
    }
    const float reach = bar ? 0.05f : r;
    for (int i = 0; i < N; ++i)
    {
        g.d[i] = std::sqrt (g.dx[i] * g.dx[i] + g.dy[i] * g.dy[i]);
        g.depth[i] = reach - g.d[i];
    }
}
} // namespace

void Engine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    samplesPerStep = static_cast<float> (sampleRate / static_cast<double> (physicsRate));
    snapshotInterval = std::max (1, static_cast<int> (sampleRate / 60.0));
    combLength = static_cast<int> (sampleRate / 25.0) + 8;
    combBuffer.assign (static_cast<size_t> (24 * combLength), 0.0f);
    combWrite = 0;
}

void Engine::applyBody (Body& body, int index, const BodySettings& s) noexcept
{
    body.tensionRaw = expMap (0.004f, 0.45f / 0.004f, s.tension);
    body.mass = std::pow (2.0f, 3.0f * s.weight);
    body.springK = 0.15f * s.spring * s.spring;
    body.loss = expMap (0.06f, 1.0f / 240.0f, s.sustain);
    body.nonlin = 6.0f * s.nonlinear * s.nonlinear;
    body.hiDamp = 0.2f * s.hidamp * s.hidamp;
    body.hardness = s.hardness;
    body.octave = s.octave;

    // Keep (4 × tension × stiffening + springK) / mass within 3 so the explicit
    // step stays stable.
    const float headroom = 3.0f * body.mass - body.springK;
    if ((4.0f * body.tensionRaw + body.springK) / body.mass <= 3.0f)
        body.tension = body.tensionRaw;
    else
        body.tension = headroom > 0.0f ? headroom / 4.0f : 0.0f;
    body.nonlinLimit = body.tension > 0.0f ? std::max (1.0f, headroom / (4.0f * body.tension)) : 1.0f;

    bool rebuild = false;

    if (s.topology != body.topology)
    {
        body.topology = s.topology;
        body.clearMotion();
        rebuild = true;
    }

    const float radius = Curves::bodyRadius (s.size);
    if (differs (radius, body.radius, radiusEpsilon))
    {
        body.radius = radius;
        rebuild = true;
    }

    if (s.path != body.pathKind)
    {
        body.pathKind = s.path;
        body.buildPath();
    }

    if (index == 0)
    {
        // A starts at the origin while aLast starts at the layout's default, so
        // A's own position is compared too: the first apply always places it.
        if (differs (s.x, aLast[0], positionEpsilon) || differs (s.y, aLast[1], positionEpsilon)
            || differs (s.x, body.x, positionEpsilon) || differs (s.y, body.y, positionEpsilon))
        {
            aLast[0] = body.x = s.x;
            aLast[1] = body.y = s.y;
            rebuild = true;
        }
    }
    else if (index == 1)
    {
        if (differs (s.x, bTarget[0], positionEpsilon) || differs (s.y, bTarget[1], positionEpsilon))
        {
            bTarget[0] = s.x;
            bTarget[1] = s.y;
            rePairAB = true;
        }
    }
    else
    {
        cBase[0] = s.x;
        cBase[1] = s.y;
    }

    if (rebuild)
    {
        buildRestGeometry (body);
        rePairAB = true;
        rePairC = true;
    }
}

void Engine::apply (const Settings& s) noexcept
{
    applyBody (a, 0, s.bodies[0]);
    applyBody (b, 1, s.bodies[1]);
    applyBody (c, 2, s.bodies[2]);

    const float sr = static_cast<float> (sampleRate);

    // The step sets the length of the interval in progress from the modulated
    // rate; a block start cuts it only when the rate itself has changed, so
    // the steps fall on the same samples however the host cuts the blocks.
    const float newPhysicsRate = std::pow (25.0f, s.motion) * 120.0f;
    if (newPhysicsRate != physicsRate)
    {
        physicsRate = newPhysicsRate;
        samplesPerStep = static_cast<float> (sampleRate / static_cast<double> (physicsRate));
    }

    if (s.contact != contact)
    {
        contact = s.contact;
        rePairAB = true;
    }
    couple = s.couple;

    const float newRange = Curves::pairRange (s.range);
    if (differs (newRange, range, positionEpsilon))
    {
        range = newRange;
        rePairAB = true;
    }

    if ((s.sway > 0.0f) != (sway > 0.0f))
        rePairAB = true;
    sway = s.sway;
    swayHz = expMap (0.03f, 2.0f / 0.03f, s.swayRate);
    warp = s.warp;
    mix = s.mix;

    if (s.cContact != cContact)
    {
        cContact = s.cContact;
        rePairC = true;
    }
    cCouple = s.cCouple;

    const float newCRange = Curves::pairRange (s.cRange);
    if (differs (newCRange, cRange, positionEpsilon))
    {
        cRange = newCRange;
        rePairC = true;
    }

    cMotion = s.cMotion;
    const float beatsPerSecond = static_cast<float> (s.bpm / 60.0);
    cSpeedHz = s.cSync ? beatsPerSecond / std::max (s.cDivBeats, 0.25f)
                       : std::pow (600.0f, s.cSpeed) * 0.02f;
    cDepth = 1.6f * s.cDepth;
    cRetrig = s.cRetrig;
    cAngle = s.cAngle;
    cLevel = s.cLevel;

    strike = s.strike;
    strikePos = s.strikePos;
    hammer = s.hammer;
    strikeTarget = s.strikeTarget;
    pullDepth = 2.3f * s.pullDepth + 0.3f;
    pullTime = std::pow (200.0f, s.pullTime) * 0.01f;
    pullAuto = s.pullAuto < 0.01f ? 0.0f : expMap (0.03f, 2.0f / 0.03f, s.pullAuto);
    pullRing = std::pow (80.0f, s.pullRing) * 0.1f;

    cutoffHz = std::pow (150.0f, s.cutoff) * 120.0f;
    svfK = 2.0f - 1.9f * s.res;
    res = s.res;
    combFeedback = 0.6f * s.res + 0.35f;
    combNorm = std::sqrt (1.0f - combFeedback * combFeedback);
    driveTrim = std::pow (svfK / 2.0f, 0.06f);
    envOctaves = s.envInvert ? -(6.0f * s.envAmt) : 6.0f * s.envAmt;
    envDecay = Curves::filterDecayTime (s.envDecay);
    driveGain = 8.0f * s.drive * s.drive + 1.0f;
    driveMakeup = 1.0f / std::pow (driveGain, 0.62f);
    hold = s.hold;
    driftCents = 25.0f * s.drift * s.drift;
    widthOffset = 0.5f * s.width;

    const float attackTime = Curves::attackTime (s.attack);
    attackCoef = 1.0f - std::exp (-1.0f / (attackTime * sr));
    releaseTime = Curves::releaseTime (s.release);
    releaseCoef = std::exp (-6.9f / (releaseTime * sr));
    decayCoef = std::exp (-3.0f / (Curves::ampDecayTime (s.ampDecay) * sr));
    sustain = s.ampSustain;
    fAttack = Curves::filterAttackTime (s.fAttack);
    fSustain = s.fSustain;
    fRelease = Curves::releaseTime (s.fRelease);
    filterType = s.filterType;

    for (int n = 0; n < 2; ++n)
    {
        const LfoSettings& in = s.lfo[n];
        LfoState& out = lfo[n];
        out.shape = in.shape;
        out.dest = in.dest;
        out.rateHz = in.sync ? beatsPerSecond / std::max (in.divBeats, 0.0625f)
                             : std::pow (1000.0f, in.rate) * 0.02f;
        out.fade = in.fade < 0.01f ? 0.0f : std::pow (200.0f, in.fade) * 0.05f;
        out.amount = 2.0f * in.amount - 1.0f;
    }

    modDest = s.modDest;
    modAmt = 2.0f * s.modAmt - 1.0f;
    modAttack = Curves::modAttackTime (s.modAttack);
    modDecay = Curves::modDecayTime (s.modDecay);
    modSustain = s.modSustain;
    modRelease = Curves::modDecayTime (s.modRelease);
}

void Engine::panic() noexcept
{
    for (auto& voice : voices)
        voice = Voice {};

    a.clearMotion();
    b.clearMotion();
    c.clearMotion();

    cPhase = 0.0;
    modLevel = 0.0f;
    modStage = 3;
    keysHeld = false;
    lfo[0].phase = 0.0f;
    lfo[1].phase = 0.0f;
    dcL[0] = dcL[1] = 0.0f;
    dcR[0] = dcR[1] = 0.0f;
}

int Engine::press (Body& body, float amount, float share) noexcept
{
    if (amount * 0.3f <= 0.0f)
        return 0;

    const float cx = c.x, cy = c.y, r = c.radius;
    const bool bar = c.isString();
    constexpr int N = Body::numNodes;

    // First every node's offset from C and how deep it lies, in passes that
    // vectorise; the forces touch only the nodes inside, and they change
    // nothing these passes read.
    PressGeometry g;
    pressGeometry (body, cx, cy, r, bar, g);
    const float* const dxs = g.dx;
    const float* const dys = g.dy;
    const float* const ds = g.d;
    const float* const depths = g.depth;
    const float* const ws = g.w;

    // The pressed nodes in order, listed without a branch per node.
    int pressed[N];
    int count = 0;
    for (int i = 0; i < N; ++i)
    {
        pressed[count] = i;
        count += depths[i] <= 0.0f ? 0 : 1;
    }

    for (int n = 0; n < count; ++n)
    {
        const int i = pressed[n];
        const float depth = depths[i];

        const float dx = dxs[i], dy = dys[i], d = ds[i];
        float ux, uy;
        int k;

        if (bar)
        {
            if (d > 0.000001f)
            {
                ux = dx / d;
                uy = dy / d;
            }
            else
            {
                ux = 0.0f;
                uy = body.normY[i] >= 0.0f ? 1.0f : -1.0f;
            }

            // The bar's pinned ends never take the reaction.
            k = static_cast<int> (std::clamp ((ws[i] - (cx - r)) / (2.0f * r) * 127.0f + 0.5f, 1.0f, 126.0f));
        }
        else
        {
            if (d > 0.000001f)
            {
                ux = dx / d;
                uy = dy / d;
            }
            else
            {
                ux = body.normX[i];
                uy = body.normY[i];
            }

            k = facingNode (ux, uy);
        }

        const float force = std::min (0.6f, depth) * amount;
        body.vel[i] += (body.normX[i] * ux + body.normY[i] * uy) * force / body.mass;
        c.vel[k] -= (c.normX[k] * ux + c.normY[k] * uy) * force * share / c.mass;
    }

    return count;
}

} // namespace Dorrik
