#pragma once

// The whole sound engine: three bodies, their contact lists, twelve voices and
// the control-rate state. Held by value in the processor and driven from the
// audio thread; it has no constructor, its members start at the values below.

#include "engine/Body.h"
#include "engine/Choices.h"
#include "engine/Pairs.h"
#include "engine/Rng.h"
#include "engine/Settings.h"
#include "engine/SharedRecords.h"
#include "engine/Voice.h"

#include <cstdint>
#include <vector>

namespace Dorrik
{

struct LfoState
{
    int shape = 0;
    int dest = 0;
    float rateHz = 1.0f;
    float fade = 0.0f;
    float amount = 0.0f;
    float phase = 0.0f;
    float held = 0.0f;
    float driftFrom = 0.0f;
    float driftTo = 0.0f;
};

// Plain copy of the editor's Bend, taken once per block.
struct BendCopy
{
    bool active = false;
    int body = 0;
    int point = 0;
    float amount = 0.0f;
};

class Engine
{
public:
    using Voice = Dorrik::Voice;

    static constexpr int numVoices = 12;

    SnapshotBuffer* view = nullptr;
    double sampleRate = 48000.0;
    Body a, b, c;
    Pairs ab, ac, bc;
    Rng rng { 12345u };
    Voice voices[numVoices];
    std::uint32_t voiceCounter = 0;
    float physicsRate = 600.0f;
    float samplesPerStep = 80.0f;
    float stepCounter = 0.0f;
    double clock = 0.0;
    float bTarget[2] { 0.85f, -0.75f };
    float aLast[2] { -0.45f, 0.2f };
    int contact = 1;
    int hammer = 0;
    int strikeTarget = 2;
    float couple = 0.5f;
    float range = 0.3f;
    float sway = 0.0f;
    float swayHz = 0.3f;
    float warp = 0.0f;
    float gainA = 0.707f, gainB = 0.707f;
    float strike = 0.6f;
    float strikePos = 0.12f;
    float pullDepth = 1.7f;
    float pullTime = 0.15f;
    float pullAuto = 0.0f;
    float pullRing = 1.2f;
    float cutoffHz = 4000.0f;
    float svfK = 1.6f;
    float driveTrim = 1.0f;
    float envOctaves = 1.5f;
    float envDecay = 0.4f;
    float driveGain = 1.5f;
    float driveMakeup = 1.0f;
    float hold = 0.5f;
    float driftCents = 4.0f;
    float widthOffset = 0.12f;
    float attackCoef = 0.01f;
    float releaseTime = 0.5f;
    float releaseCoef = 0.999f;
    float decayCoef = 0.9999f;
    float sustain = 1.0f;
    float fAttack = 0.0f;
    float fSustain = 0.0f;
    float fRelease = 0.2f;
    float mix = 0.45f;
    float res = 0.2f;
    float combFeedback = 0.7f;
    float combNorm = 0.7f;
    int filterType = 0;
    std::vector<float> combBuffer;
    int combLength = 4096;
    int combWrite = 0;
    float vowelGain = 1.7f;
    float combGain = 1.0f;
    LfoState lfo[2];
    float modSum[countOf<ModDest>()] {};
    float volumeTarget = 1.0f;
    float volume = 1.0f;
    int modDest = 0;
    float modAmt = 0.0f;
    float modAttack = 0.1f, modDecay = 0.5f;
    float modSustain = 1.0f;
    float modRelease = 0.5f;
    float modLevel = 0.0f;
    int modStage = 3;
    double phraseStart = 0.0;
    bool keysHeld = false;
    float physicsHz = 600.0f;
    float coupleNow = 0.5f, cCoupleNow = 0.5f, cLevelNow = 0.3f;
    float warpNow = 0.0f;
    float cutoffMod = 0.0f;
    float pitchFactor = 1.0f;
    bool rePairAB = true;
    float swayTimer = 0.0f;
    int hits = 0;
    int cPressed = 0;
    float cBase[2] { -1.45f, 0.95f };
    float cCouple = 0.5f;
    float cRange = 0.27f;
    float cSpeedHz = 0.2f;
    float cDepth = 0.64f;
    float cAngle = 0.0f;
    float cLevel = 0.3f;
    int cContact = 0;
    int cMotion = 1;
    bool cRetrig = false;
    double cPhase = 0.0;
    float cRePairTimer = 0.0f;
    bool rePairC = true;
    BendCopy bend;
    float dcL[2] {};
    float dcR[2] {};
    int snapshotInterval = 800;
    int snapshotCounter = 0;

    // Sizes the engine for a sample rate; allocates, so never on the audio thread.
    void prepare (double newSampleRate);

    void apply (const Settings& settings) noexcept;
    void panic() noexcept;

    // Applies Surface C to body as a solid bar or disc; returns the nodes it touches.
    int press (Body& body, float amount, float share) noexcept;

    void render (float* left, float* right, int n);
    void voiceCoeffs (Voice& voice);

private:
    void applyBody (Body& body, int index, const BodySettings& s) noexcept;

    void step() noexcept;
    void stepLfos (float dt, float& volumeFactor) noexcept;
    void stepModEnvelope (float dt, float& volumeFactor) noexcept;
    void stepModOutputs (float volumeFactor) noexcept;
    void stepBodyB (float dt) noexcept;
    void stepSurfaceC (float dt) noexcept;
    void stepCLists (float dt) noexcept;
    void stepBend() noexcept;
    void stepPulls (float dt) noexcept;
    void stepContacts() noexcept;

    // Per-voice drift, pitch and filter envelope at the end of every step.
    void updateVoicesAtStep();
    float stepDt = 0.0f;  // length of the step in progress; render sets it before step() for the voice update

    // voiceCoeffs' work that many voices or many steps share, kept while its
    // inputs stay the same.
    struct KnobOctaves
    {
        bool valid = false;
        float cutoffHz = 0.0f;
        float octaves = 0.0f;   // log2 (cutoffHz / 120)
        float combHz = 0.0f;    // the comb's tuning at note 60 with no envelope
    };
    struct FormantCoeffs
    {
        bool valid = false;
        float q = 0.0f, r = 0.0f, sr = 0.0f;
        float a1[3] {}, a2[3] {}, a3[3] {};
    };
    KnobOctaves knob;
    FormantCoeffs formantCoeffs;
};

} // namespace Dorrik
