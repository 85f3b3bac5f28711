// One physics step: modulation, Surface C's motion, re-pairing, bending,
// pulls, contact forces and the bodies' own forces.

#include "engine/Engine.h"
#include "engine/SurfaceMotion.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
constexpr double piD = 3.14159265358979323846;
constexpr float pi = 3.14159265358979323846f;
constexpr float twoPi = 6.28318530717958647692f;

// Expects p in [0, 1) and returns a value from -1 to 1. Shapes start at different points: at p = 0
// the sine gives 0, the triangle -1 and the falling saw 1. The default case eases from driftFrom
// to driftTo with zero slope at both ends, so successive random targets join without a corner.
float lfoValue (const LfoState& l, float p) noexcept
{
    switch ((LfoShape) l.shape)
    {
        case LfoShape::sine: return std::sin (twoPi * p);
        case LfoShape::triangle: return 1.0f - 4.0f * std::fabs (p - 0.5f);
        case LfoShape::sawDown: return 1.0f - 2.0f * p;
        case LfoShape::sawUp: return 2.0f * p - 1.0f;
        case LfoShape::square: return p < 0.5f ? 1.0f : -1.0f;
        case LfoShape::sampleAndHold: return l.held;
        default: return l.driftFrom + (l.driftTo - l.driftFrom) * (3.0f - 2.0f * p) * p * p;
    }
}

// A depth applied to the volume scales it down towards 0 instead of adding.
float volumeScale (float depth, float unipolar) noexcept
{
    // With depth 0.5 the factor runs from 0.5 at unipolar 0 up to 1 at unipolar 1; with depth -0.5
    // it runs from 1 down to 0.5. For depths within -1 to 1 it never boosts or turns negative.
    return depth >= 0.0f ? 1.0f - depth * (1.0f - unipolar) : 1.0f + depth * unipolar;
}
} // namespace

void Engine::step() noexcept
{
    // This uses the rate left by the previous step; stepModOutputs changes physicsHz further down,
    // which takes effect from the next step.
    const float dt = 1.0f / physicsHz;

    clock += dt;

    keysHeld = false;
    for (const auto& voice : voices)
        keysHeld = keysHeld || (voice.active && voice.gate);

    // LFOs and the envelope add into modSum but multiply into volumeFactor, hence the neutral
    // starts of 0 and 1. Both must have run before stepModOutputs reads the totals.
    std::fill (std::begin (modSum), std::end (modSum), 0.0f);
    float volumeFactor = 1.0f;

    stepLfos (dt, volumeFactor);
    stepModEnvelope (dt, volumeFactor);
    stepModOutputs (volumeFactor);
    // B moves first because it can raise rePairC, and C moves before stepCLists, so C's pairs are
    // built from this step's positions.
    stepBodyB (dt);
    stepSurfaceC (dt);
    stepCLists (dt);
    stepBend();
    stepPulls (dt);
    stepContacts();

    // No body integrates until the contacts and all three internal passes are done, so none of
    // them sees one body already advanced and another not.
    a.internal();
    b.internal();
    c.internal();
    a.integrate (dt, hold);
    b.integrate (dt, hold);
    c.integrate (dt, hold);

    updateVoicesAtStep();
}

void Engine::stepLfos (float dt, float& volumeFactor) noexcept
{
    for (auto& l : lfo)
    {
        float p = l.phase + l.rateHz * dt;
        // A phase of exactly 0 counts as a cycle start, so an LFO starting there draws its random
        // value on the first step instead of after a full period.
        bool newCycle = l.phase == 0.0f;
        if (p >= 1.0f)
        {
            p -= std::floor (p);
            newCycle = true;
        }
        l.phase = p;

        if (newCycle)
        {
            // The old target becomes the new start, which keeps drift continuous. The draw happens
            // for every shape, so changing shape does not shift the random sequence.
            l.driftFrom = l.driftTo;
            l.driftTo = 2.0f * rng.next() - 1.0f;
            if (l.shape == indexOf (LfoShape::sampleAndHold))
                l.held = l.driftTo;
        }

        const float y = lfoValue (l, p);

        float depth = l.amount;
        // The fade-in is linear in seconds since the phrase began: with a fade of 2, half a second
        // in gives a quarter of the depth.
        if (l.fade > 0.0f)
            depth *= std::min (1.0f, static_cast<float> ((clock - phraseStart) / static_cast<double> (l.fade)));

        // This also guards the modSum index. The phase has already advanced, so an LFO without a
        // destination keeps running.
        if (l.dest < indexOf (ModDest::cutoff) || l.dest > indexOf (ModDest::physicsRate) || depth == 0.0f)
            continue;

        if (l.dest == indexOf (ModDest::volume))
            volumeFactor *= volumeScale (depth, (y + 1.0f) / 2.0f);
        else
            modSum[l.dest] += depth * y;
    }
}

// Stage 0 rises linearly over modAttack seconds, stage 1 decays towards the sustain level, and
// later stages fall towards 0. After modDecay seconds about 5% of the distance to sustain is left
// (e^-3); after modRelease seconds about 0.1% of the level is left (e^-6.9).
void Engine::stepModEnvelope (float dt, float& volumeFactor) noexcept
{
    if (keysHeld)
    {
        if (modStage == 0)
        {
            modLevel += dt / modAttack;
            if (modLevel >= 1.0f)
            {
                modLevel = 1.0f;
                modStage = 1;
            }
        }
        else if (modStage == 1)
        {
            modLevel = modSustain + (modLevel - modSustain) * std::exp (-3.0f * dt / modDecay);
        }
        else
        {
            // Only a new phrase restarts the envelope.
            modLevel *= std::exp (-6.9f * dt / modRelease);
        }
    }
    else
    {
        modStage = 3;
        modLevel *= std::exp (-6.9f * dt / modRelease);
    }

    if (modDest < indexOf (ModDest::cutoff) || modDest > indexOf (ModDest::physicsRate) || modAmt == 0.0f)
        return;

    if (modDest == indexOf (ModDest::volume))
        volumeFactor *= volumeScale (modAmt, modLevel);
    else
        modSum[modDest] += modAmt * modLevel;
}

void Engine::stepModOutputs (float volumeFactor) noexcept
{
    const float* m = modSum;

    volumeTarget = volumeFactor;
    // Voice filters add this to an exponent of 2, so a sum of 1 opens the cutoff by four octaves.
    cutoffMod = 4.0f * m[indexOf (ModDest::cutoff)];
    // Multiplying by the magnitude squares the amount but keeps its sign, giving finer control
    // near 0: 0.5 raises pitch by a quarter octave, -1 lowers it by a whole one.
    pitchFactor = std::pow (2.0f, std::fabs (m[indexOf (ModDest::pitch)]) * m[indexOf (ModDest::pitch)]);

    // Equal-power crossfade: the squared gains add up to 1, and a mix of 0.5 gives both about
    // 0.707.
    const float q = std::max (0.0f, mix + 0.5f * m[indexOf (ModDest::mix)]);
    const float theta = q < 1.0f ? q * pi / 2.0f : pi / 2.0f;
    gainA = std::cos (theta);
    gainB = std::sin (theta);

    warpNow = std::clamp (warp + 0.6f * m[indexOf (ModDest::warp)], 0.0f, 1.0f);
    // Starts from the unmodulated physicsRate, so modulation cannot build up from step to step.
    // The lower bound also keeps the divisions by physicsHz finite.
    physicsHz = std::clamp (physicsRate * std::pow (2.0f, m[indexOf (ModDest::physicsRate)]), 120.0f, 3000.0f);
    coupleNow = std::clamp (couple + 0.5f * m[indexOf (ModDest::coupling)], 0.0f, 1.0f);
    cCoupleNow = std::clamp (cCouple + 0.5f * m[indexOf (ModDest::cStrength)], 0.0f, 1.0f);
    cLevelNow = std::clamp (cLevel + 0.5f * m[indexOf (ModDest::cLevel)], 0.0f, 1.0f);
    samplesPerStep = static_cast<float> (sampleRate / static_cast<double> (physicsHz));
}

void Engine::stepBodyB (float dt) noexcept
{
    swayTimer += dt;

    // While B sways, its geometry and pairs are refreshed about 60 times a second rather than on
    // every step; rePairAB forces it at once.
    if (! (rePairAB || (sway > 0.0f && swayTimer > 1.0f / 60.0f)))
        return;

    float px = bTarget[0], py = bTarget[1];
    if (sway > 0.0f)
    {
        // B swings along the line from A's centre through its set position.
        const float dx = bTarget[0] - a.x, dy = bTarget[1] - a.y;
        // The floor avoids dividing by zero when B's set position lies on A's centre; dx and dy
        // are then 0 and B stays put.
        const float len = std::max (std::sqrt (dx * dx + dy * dy), 0.000001f);
        const float swing = sway * 0.6f * std::sin (static_cast<float> (clock) * swayHz * twoPi);
        px += dx / len * swing;
        py += dy / len * swing;
    }

    if (std::fabs (px - b.x) > 0.000001f || std::fabs (py - b.y) > 0.000001f)
    {
        b.x = px;
        b.y = py;
        buildRestGeometry (b);
    }

    if (contact != indexOf (Contact::off))
        buildPairs (a, b, range, ab);
    else
        ab.count = 0;

    // C's list against B depends on where B is, so it has to be rebuilt too.
    rePairC = true;
    rePairAB = false;
    swayTimer = 0.0f;
}

void Engine::stepSurfaceC (float dt) noexcept
{
    // The phase runs on past 1 because motion 5 reads the whole value. Speed modulation of 1
    // quadruples the rate.
    cPhase += static_cast<double> (std::pow (2.0f, 2.0f * modSum[indexOf (ModDest::cSpeed)]) * cSpeedHz * dt);
    if (cPhase > 1000000.0)
        cPhase -= std::floor (cPhase);

    double g0, g1;
    surfaceMotionShape (cMotion, cPhase, g0, g1);

    // cAngle counts half turns: at 0, g1 moves C along x and g0 along y; at 0.5 the path is turned
    // by 90 degrees.
    const double alpha = static_cast<double> (cAngle) * piD;
    const double ca = std::cos (alpha), sa = std::sin (alpha);
    const double depth = static_cast<double> (cDepth);
    const float nx = static_cast<float> (static_cast<double> (cBase[0]) + depth * (ca * g1 - sa * g0));
    const float ny = static_cast<float> (static_cast<double> (cBase[1]) + depth * (sa * g1 + ca * g0));

    if (std::fabs (nx - c.x) >= 0.0000001f || std::fabs (ny - c.y) >= 0.0000001f)
    {
        // Moving C translates its nodes; the geometry is not rebuilt.
        const float dx = nx - c.x, dy = ny - c.y;
        for (int i = 0; i < Body::numNodes; ++i)
        {
            c.nodeX[i] += dx;
            c.nodeY[i] += dy;
        }
        c.x = nx;
        c.y = ny;
    }
}

void Engine::stepCLists (float dt) noexcept
{
    cRePairTimer += dt;

    if (cContact == indexOf (CContact::bond))
    {
        // A moving C rebuilds its lists at most 240 times a second; a still one only on request.
        if (rePairC || (cMotion != indexOf (CMotion::still) && cRePairTimer >= 1.0f / 240.0f))
        {
            buildPairs (a, c, cRange, ac);
            buildPairs (b, c, cRange, bc);
            cRePairTimer = 0.0f;
            rePairC = false;
        }
    }
    else
    {
        ac.count = 0;
        bc.count = 0;
        rePairC = false;
    }
}

void Engine::stepBend() noexcept
{
    if (! bend.active)
        return;

    Body& body = bend.body == 2 ? c : (bend.body == 1 ? b : a);
    const bool ring = ! body.isString();

    for (int j = 0; j < Body::numNodes; ++j)
    {
        int d = std::abs (j - bend.point);
        // On a ring the distance is taken the shorter way round, so a bend near node 0 also
        // reaches the last nodes.
        if (ring && d >= 65)
            d = Body::numNodes - d;
        // At 12 nodes the weight is already down to e^-9, about 0.0001.
        if (d > 12)
            continue;

        const float g = std::exp (-static_cast<float> (d * d) / 16.0f);
        // A damped spring on velocity: at the grabbed point, where g is 1, it adds 12% of the
        // remaining distance and then keeps 75% of the result.
        body.vel[j] = (1.0f - 0.25f * g) * (body.vel[j] + (bend.amount - body.disp[j]) * 0.12f * g);
    }
}

void Engine::stepPulls (float dt) noexcept
{
    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        // A negative releaseAt means nothing is scheduled. This comes before the pull test so
        // voices without a pull are released too; keysHeld notices on the next step.
        if (voice.releaseAt >= 0.0 && clock >= voice.releaseAt)
        {
            voice.gate = false;
            voice.releaseAt = -1.0;
        }

        if (! voice.pullActive)
            continue;

        voice.pullElapsed += dt;

        if (! voice.pullHeld)
        {
            // Letting go ends the pull here. An automatic release only clears pullHeld, so this
            // branch finishes it one step later, with no force applied in either step.
            voice.pullActive = false;
        }
        else if (pullAuto > 0.0f && voice.pullElapsed >= pullAuto)
        {
            voice.pullHeld = false;
        }
        else
        {
            voice.pullRamp = std::min (1.0f, voice.pullRamp + dt / pullTime);
            // Eases the ramp in and out: a quarter of the way through pullTime, s is about 0.16,
            // and halfway it is 0.5.
            const float s = (3.0f - 2.0f * voice.pullRamp) * voice.pullRamp * voice.pullRamp;
            const float target = voice.pullDepth * s;

            if (strikeTarget == indexOf (StrikeTarget::b))
            {
                b.pullTowards (voice.pullPos, target);
            }
            else if (strikeTarget == indexOf (StrikeTarget::a))
            {
                a.pullTowards (voice.pullPos, target);
            }
            else
            {
                a.pullTowards (voice.pullPos, target);
                b.pullTowards (voice.pullPos, target);
            }
        }
    }
}

void Engine::stepContacts() noexcept
{
    hits = 0;
    if (contact == indexOf (Contact::bond))
        bondForces (ab, a, b, coupleNow);
    else if (contact == indexOf (Contact::collide))
        hits = collideForces (ab, a, b, coupleNow);

    cPressed = 0;
    if (cContact == indexOf (CContact::bond))
    {
        bondForces (ac, a, c, cCoupleNow);
        bondForces (bc, b, c, cCoupleNow);
    }
    else if (cContact == indexOf (CContact::collide))
    {
        // Collide and press differ only in the last argument. Neither can rely on ac or bc, which
        // stepCLists empties outside bond mode.
        cPressed = press (a, cCoupleNow, 1.0f) + press (b, cCoupleNow, 1.0f);
    }
    else if (cContact == indexOf (CContact::press))
    {
        cPressed = press (a, cCoupleNow, 0.5f) + press (b, cCoupleNow, 0.5f);
    }
}

} // namespace Dorrik
