#include "engine/Engine.h"
#include "engine/VoiceFilters.h"

#include <algorithm>
#include <cmath>

namespace Dorrik
{

namespace
{
    constexpr float pi = 3.14159265358979f;

    // Formant frequencies in Hz of the vowels a, e, i, o, u.
    constexpr float formants[5][3] = {
        { 730.0f, 1090.0f, 2440.0f },
        { 530.0f, 1840.0f, 2480.0f },
        { 270.0f, 2290.0f, 3010.0f },
        { 570.0f, 840.0f, 2410.0f },
        { 300.0f, 870.0f, 2240.0f },
    };

    // log2 150: the cutoff knob's span in octaves, 120 Hz .. 18 kHz.
    constexpr float knobOctaves = 7.2288f;
} // namespace

void Engine::voiceCoeffs (Voice& voice)
{
    const float sr = (float) sampleRate;
    const float e = (voice.velocity * 0.5f + 0.5f) * envOctaves * voice.fEnv + cutoffMod;

    Voice::CoeffInputs inputs;
    inputs.valid = true;
    inputs.filterType = filterType;
    inputs.note = voice.note;
    inputs.combLength = combLength;
    inputs.cutoffHz = cutoffHz;
    inputs.offset = e;
    inputs.res = res;
    inputs.svfK = svfK;
    inputs.sampleRate = sampleRate;
    if (inputs == voice.coeffInputs)
        return;
    const Voice::CoeffInputs previous = voice.coeffInputs;
    voice.coeffInputs = inputs;

    // The knob's octaves above 120 Hz change only with the cutoff.
    if (! knob.valid || knob.cutoffHz != cutoffHz)
    {
        knob.valid = true;
        knob.cutoffHz = cutoffHz;
        knob.octaves = std::log2 (cutoffHz / 120.0f);
        knob.combHz = 40.0f * std::pow (100.0f, knob.octaves / knobOctaves);
    }

    if (filterType == indexOf (FilterType::vowel))
    {
        const float q = std::clamp ((knob.octaves + e) / knobOctaves, 0.0f, 1.0f) * 4.0f;
        const float r = (1.0f - res) * 0.5f + 0.12f;

        // The formants do not follow the note: voices at one morph position
        // (no envelope, one modulation) share them.
        FormantCoeffs& fc = formantCoeffs;
        if (! fc.valid || fc.q != q || fc.r != r || fc.sr != sr)
        {
            fc.valid = true;
            fc.q = q;
            fc.r = r;
            fc.sr = sr;
            const int k = std::min ((int) q, 3);
            const float f = q - (float) k;
            for (int j = 0; j < 3; ++j)
            {
                float F = formants[k][j] * std::pow (formants[k + 1][j] / formants[k][j], f);
                F = std::min (F, 0.45f * sr);
                const float g = std::tan (pi * F / sr);
                fc.a1[j] = 1.0f / ((r + g) * g + 1.0f);
                fc.a2[j] = g * fc.a1[j];
                fc.a3[j] = g * fc.a2[j];
            }
        }

        for (int j = 0; j < 3; ++j)
        {
            voice.fmtA1[j] = fc.a1[j];
            voice.fmtA2[j] = fc.a2[j];
            voice.fmtA3[j] = fc.a3[j];
            voice.fmtK[j] = r;
        }

        // The gains follow the note alone.
        if (! (previous.valid && previous.filterType == indexOf (FilterType::vowel) && previous.note == voice.note))
        {
            const float h = std::pow (2.0f, -0.5f * (float) (voice.note - 60) / 12.0f);
            voice.fmtGain[0] = h;
            voice.fmtGain[1] = 0.6f * h;
            voice.fmtGain[2] = 0.35f * h;
        }
        return;
    }

    if (filterType == indexOf (FilterType::comb))
    {
        float fcomb = knob.combHz * std::pow (2.0f, e + (float) (voice.note - 60) / 12.0f);
        fcomb = std::clamp (fcomb, 30.0f, 8000.0f);
        voice.combDelayTarget = std::clamp (sr / fcomb, 2.0f, (float) (combLength - 4));
        return;
    }

    // LP, BP, HP, Notch (and any unknown type, which the voice loop filters as LP).
    float fc = cutoffHz * std::pow (2.0f, e + (float) (voice.note - 60) / 24.0f);
    fc = std::max (fc, 20.0f);
    fc = std::min (fc, 0.45f * sr);
    const float g = std::tan (pi * fc / sr);
    voice.svfA1 = 1.0f / (1.0f + g * (svfK + g));
    voice.svfA2 = g * voice.svfA1;
    voice.svfA3 = g * voice.svfA2;
}

} // namespace Dorrik
