/*
 * Gathers three body records, two LFO records and the shared controls into one plain aggregate,
 * with a default on each value, so a default-constructed Settings is already a complete patch.
 * Nothing here checks or clamps a value, and the whole-number choices are bare ints rather than
 * enum types, so whoever fills the struct has to keep them in range.
 */
#pragma once

// One block's engine settings: the parameters' plain values, filled by the
// processor and turned into coefficients by Engine::apply.

namespace Dorrik
{

struct BodySettings
{
    float tension = 0.5f;
    float weight = 0.4f;
    float sustain = 0.85f;
    float spring = 0.0f;
    float nonlinear = 0.5f;
    float hidamp = 0.25f;
    float hardness = 0.5f;
    float size = 0.68f;
    int topology = 0;
    int path = 0;
    int octave = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct LfoSettings
{
    int shape = 0;
    int dest = 0;
    float rate = 0.4f;
    float divBeats = 1.0f;
    // Engine::stepLfos divides elapsed time by its fade only when that is above 0; at 0 the LFO
    // has full depth at once.
    float fade = 0.0f;
    float amount = 0.5f;
    bool sync = false;
};

struct Settings
{
    BodySettings bodies[3];
    float motion = 0.5f;
    int contact = 1;
    float couple = 0.5f;
    float range = 0.45f;
    float sway = 0.0f;
    float swayRate = 0.4f;
    float warp = 0.0f;
    float mix = 0.45f;
    int cContact = 0;
    int cMotion = 1;
    float cCouple = 0.5f;
    float cRange = 0.4f;
    float cSpeed = 0.35f;
    float cDivBeats = 4.0f;
    float cDepth = 0.4f;
    float cAngle = 0.0f;
    float cLevel = 0.3f;
    bool cSync = false;
    bool cRetrig = false;
    double bpm = 120.0;
    float strike = 0.6f;
    float strikePos = 0.12f;
    int strikeTarget = 2;
    int hammer = 0;
    float pullDepth = 0.6f;
    float pullTime = 0.35f;
    // Engine::stepPulls lets a held pull go by itself only while its pullAuto is above 0.
    float pullAuto = 0.0f;
    float pullRing = 0.55f;
    float cutoff = 0.75f;
    float res = 0.2f;
    float envAmt = 0.25f;
    float envDecay = 0.4f;
    float drive = 0.2f;
    float hold = 0.5f;
    float drift = 0.2f;
    float width = 0.35f;
    float attack = 0.05f;
    float release = 0.5f;
    float ampDecay = 0.5f;
    float ampSustain = 1.0f;
    float fAttack = 0.0f;
    float fSustain = 0.0f;
    float fRelease = 0.4f;
    int filterType = 0;
    bool envInvert = false;
    LfoSettings lfo[2];
    float modAttack = 0.5f;
    float modDecay = 0.5f;
    float modSustain = 1.0f;
    float modRelease = 0.5f;
    float modAmt = 0.5f;
    int modDest = 0;
};

} // namespace Dorrik
