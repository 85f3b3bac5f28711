#pragma once

// One of the engine's twelve voices: scan positions, envelopes, filter
// coefficients and state, and the pull it may drive. Plain fixed-size data so
// the engine can reset a voice by assigning a default-constructed one.

#include <cstdint>

namespace Dorrik
{

struct Voice
{
    bool active = false;
    bool gate = false;
    int note = -1;
    float scanA = 0.0f, scanB = 0.0f, scanC = 0.0f;
    float inc = 0.0f;
    float incA = 0.0f, incB = 0.0f, incC = 0.0f;
    float amp = 0.0f;
    float velocity = 0.0f;
    float fEnv = 0.0f;
    float phase1 = 0.0f, phase2 = 0.0f;
    int ampStage = 0;
    bool fAttacking = false;
    float svfA1 = 1.0f, svfA2 = 0.0f, svfA3 = 0.0f;
    float svfL[2] {};
    float svfR[2] {};
    float fmtA1[3] {};
    float fmtA2[3] {};
    float fmtA3[3] {};
    float fmtK[3] {};
    float fmtGain[3] {};
    float fmtState[3][4] {};  // per formant: left s1, s2, then right s1, s2
    float combDelay = 100.0f, combDelayTarget = 100.0f;
    float combDamp[2] {};
    std::uint32_t age = 0;
    double releaseAt = -1.0;
    bool pullActive = false;
    bool pullHeld = false;
    float pullPos = 0.0f;
    float pullDepth = 0.0f;
    float pullRamp = 0.0f;
    float pullElapsed = 0.0f;

    // What the filter coefficients were last computed from: while it stays
    // the same (a settled envelope, no cutoff modulation) voiceCoeffs has
    // nothing to do.
    struct CoeffInputs
    {
        bool valid = false;
        int filterType = 0;
        int note = 0;
        int combLength = 0;
        float cutoffHz = 0.0f, offset = 0.0f, res = 0.0f, svfK = 0.0f;
        double sampleRate = 0.0;

        bool operator== (const CoeffInputs& o) const noexcept
        {
            return valid && o.valid && filterType == o.filterType && note == o.note && combLength == o.combLength
                   && cutoffHz == o.cutoffHz && offset == o.offset && res == o.res && svfK == o.svfK
                   && sampleRate == o.sampleRate;
        }
    };
    CoeffInputs coeffInputs;
};

} // namespace Dorrik
