/*
 * Turns the engine's raw output into the finished block and updates the meters. finishBlock()
 * applies trim, chorus, delay, reverb, volume, limiter and bypass fade in that order, so the
 * limiter also catches what the volume raises. It runs once per block or slice, after
 * prepareEffects() has set every unit to the sample rate.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
float decibelsToGain (float db)
{
    // -100 dB and below is true silence, not a tiny gain.
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}
} // namespace

void DorrikProcessor::prepareEffects()
{
    chorus.prepare (sampleRate);
    delay.prepare (sampleRate);
    reverb.prepare (sampleRate);
    limiter.prepare (sampleRate);
    // The lookahead is known only once the limiter is prepared.
    setLatencySamples (limiter.lookahead);
    bypassFade.prepare (sampleRate);

    volumeRamp.reset ((int) std::floor (0.05 * sampleRate));
    // Starts at the set volume, so playback does not fade in.
    volumeRamp.setCurrentAndTargetValue (decibelsToGain (finiteOr (*volumeValue, keptVolume)));
}

void DorrikProcessor::clearEffects()
{
    chorus.clear();
    delay.clear();
    reverb.clear();
    limiter.clear();
}

void DorrikProcessor::finishBlock (juce::AudioBuffer<float>& buffer, float* left, float* right, int numSamples)
{
    const int n = numSamples;

    const float trim = decibelsToGain (finiteOr (*trimValue, keptTrim));
    juce::FloatVectorOperations::multiply (left, trim, n);
    juce::FloatVectorOperations::multiply (right, trim, n);

    if (chorusOn)
        chorus.process (left, right, n, chorusRate, chorusDepth, chorusSpread, chorusMix);
    if (delayOn)
        delay.process (left, right, n, delaySync, delayPing, delayTime, delayDivBeats, lastBpm,
                       delayFeedback, delayTone, delayMix);
    if (reverbOn)
        reverb.process (left, right, n, reverbSize, reverbDamp, reverbPredelay, reverbMix);

    volumeRamp.setTargetValue (decibelsToGain (finiteOr (*volumeValue, keptVolume)));
    if (volumeRamp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = volumeRamp.getNextValue();
            left[i] *= v;
            right[i] *= v;
        }
    }
    else
    {
        const float v = volumeRamp.getTargetValue();
        juce::FloatVectorOperations::multiply (left, v, n);
        juce::FloatVectorOperations::multiply (right, v, n);
    }

    limiter.process (left, right, n);
    const bool heard = bypassFade.process (left, right, n, bypassing);
    // A fully muted block reports a gain of 1, meaning no reduction.
    limiterGain.exchange (heard ? limiter.minGain : 1.0f);

    const int channels = buffer.getNumChannels();
    if (channels == 1)
    {
        // In mono, right is scratch, so both sides are averaged into the one channel.
        juce::FloatVectorOperations::add (left, right, n);
        juce::FloatVectorOperations::multiply (left, 0.5f, n);
    }
    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, n);

    float peak = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, n));
    // The peak rises at once and falls by a tenth per call: 0.8 held against a new 0.5 gives 0.72.
    outputPeak.exchange (std::max (peak, outputPeak.load() * 0.9f));
}
