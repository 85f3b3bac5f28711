#include "randomise/Audition.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Dorrik::Randomise
{

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int loudnessBlock = 2400;
    constexpr float floorDb = -100.0f;
    constexpr float targetDb = -18.0f;

    using Events = std::vector<std::tuple<double, int, bool>>;

    void panicAndPreRoll (DorrikProcessor& lab)
    {
        for (int i = 0; i < 2; ++i)
        {
            ++lab.panicRequests;
            renderInto (lab, 0.05, {}, nullptr);
        }
    }

    float round01 (float x) { return std::round (x * 10.0f) / 10.0f; }
    float clampTrim (float x) { return juce::jlimit (-18.0f, 18.0f, x); }
} // namespace

void renderInto (DorrikProcessor& processor, double seconds, Events events, juce::AudioBuffer<float>* out)
{
    const int n = seconds > 0.0 ? (int) std::min (seconds * rate, (double) std::numeric_limits<int>::max()) : 0;

    if (out != nullptr && (out->getNumChannels() != 2 || out->getNumSamples() != n))
        out->setSize (2, n);

    std::stable_sort (events.begin(), events.end(),
                      [] (const auto& x, const auto& y) { return std::get<0> (x) < std::get<0> (y); });

    juce::AudioBuffer<float> scratch (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize ((size_t) std::max<size_t> (64, events.size() * 8));
    size_t next = 0;

    for (int s = 0; s < n; s += blockSize)
    {
        const int m = std::min (blockSize, n - s);

        midi.clear();
        // Times compare in double, so a far-off event never overflows an int.
        for (; next < events.size(); ++next)
        {
            const auto& [time, note, on] = events[next];
            const double t = std::trunc (time * rate);
            if (! (t < (double) (s + m)))
                break;
            const juce::uint8 message[3] { (juce::uint8) (on ? 0x90 : 0x80),
                                           (juce::uint8) (note & 0x7f),
                                           (juce::uint8) (on ? 100 : 0) };
            midi.addEvent (message, 3, (int) std::max (0.0, t - (double) s));
        }

        scratch.setSize (2, m, false, false, true);
        scratch.clear();
        processor.processBlock (scratch, midi);

        if (out != nullptr)
            for (int ch = 0; ch < 2; ++ch)
                out->copyFrom (ch, s, scratch, ch, 0, m);
    }
}

float gatedDb (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int blocks = n / loudnessBlock;
    if (blocks < 1 || buffer.getNumChannels() < 1)
        return floorDb;

    // A missing second channel reads as silence.
    const float* channels[2] { buffer.getReadPointer (0),
                               buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr };

    std::vector<double> energy ((size_t) blocks);
    double loudest = 0.0;
    for (int k = 0; k < blocks; ++k)
    {
        double sum = 0.0;
        for (const float* x : channels)
            if (x != nullptr)
                for (int i = k * loudnessBlock; i < (k + 1) * loudnessBlock; ++i)
                    sum += (double) x[i] * (double) x[i];
        energy[(size_t) k] = sum / (2.0 * loudnessBlock);
        // Written as a comparison so that a block that is not a number never
        // becomes the loudest, nor is kept below.
        if (energy[(size_t) k] > loudest)
            loudest = energy[(size_t) k];
    }

    const double gate = 0.001 * loudest;
    double kept = 0.0;
    int count = 0;
    for (const double e : energy)
        if (e > gate)
        {
            kept += e;
            ++count;
        }

    if (count == 0)
        return floorDb;
    return (float) (10.0 * std::log10 (kept / count + 1e-20));
}

Measure measureRenders (const juce::AudioBuffer<float>& chord, const juce::AudioBuffer<float>& note)
{
    Measure measure;
    const int n = chord.getNumSamples();
    const int channels = std::min (2, chord.getNumChannels());

    double sum = 0.0, squares = 0.0, differences = 0.0;
    float peak = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = chord.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
        {
            if (! std::isfinite (x[i]))
            {
                Measure broken;
                broken.ok = false;
                return broken;
            }
            sum += x[i];
            squares += (double) x[i] * (double) x[i];
            if (i > 0)
            {
                const double d = x[i] - x[i - 1];
                differences += d * d;
            }
            peak = std::max (peak, std::abs (x[i]));
        }
    }

    measure.dc = n > 0 ? (float) (sum / (2.0 * n)) : 0.0f;
    measure.peakDb = peak > 0.0f ? std::max ((float) (20.0 * std::log10 ((double) peak)), floorDb) : floorDb;
    measure.brightHz = squares > 1e-12 ? (float) (std::sqrt (differences / squares) * 7639.437268410977) : 0.0f;
    measure.loudDb = (gatedDb (chord) + gatedDb (note)) * 0.5f;
    return measure;
}

Measure audition (DorrikProcessor& lab, const std::map<juce::String, float>& params, bool keepTrim)
{
    auto heard = params;
    if (! keepTrim)
        heard["trim"] = 0.0f;

    std::vector<std::pair<juce::RangedAudioParameter*, float>> settings;
    settings.reserve (heard.size());
    for (const auto& [id, value] : heard)
        if (auto* parameter = lab.apvts.getParameter (id))
            settings.emplace_back (parameter, value);

    // A value that is not a number is a broken sound: it is not heard, since
    // some settings would carry it through every later panic of the lab.
    if (std::any_of (settings.begin(), settings.end(), [] (const auto& s) { return std::isnan (s.second); }))
    {
        Measure broken;
        broken.ok = false;
        return broken;
    }

    // Plain writes, no gestures: nothing hosts the lab.
    for (const auto& [parameter, value] : settings)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    juce::AudioBuffer<float> chord, note;

    panicAndPreRoll (lab);
    renderInto (lab, 6.0,
                { { 0.05, 48, true }, { 3.05, 48, false }, { 0.05, 55, true }, { 3.05, 55, false },
                  { 0.05, 60, true }, { 3.05, 60, false }, { 0.05, 64, true }, { 3.05, 64, false } },
                &chord);

    panicAndPreRoll (lab);
    renderInto (lab, 6.0, { { 0.05, 60, true }, { 3.05, 60, false } }, &note);

    return measureRenders (chord, note);
}

bool levelThroughLimiter (Result& result, const Reaudition& reaudition)
{
    auto trim = clampTrim (round01 (targetDb - result.measure.loudDb));
    result.params["trim"] = trim;

    if (result.measure.peakDb + trim < -4.0f)
        return true;

    for (int pass = 1; pass <= 3; ++pass)
    {
        const auto heard = reaudition (result.params);
        // A sound that blows up at this level is never taken.
        if (! heard.ok)
            return false;

        const float error = targetDb - heard.loudDb;
        if (pass == 3)
            return std::abs (error) < 2.0f;
        if (std::abs (error) < 1.0f)
            return true;

        trim = clampTrim (round01 (trim + error));
        result.params["trim"] = trim;
    }
    return false;
}

bool levelThroughLimiter (DorrikProcessor& lab, Result& result)
{
    return levelThroughLimiter (result, [&lab] (const std::map<juce::String, float>& params)
                                { return audition (lab, params, true); });
}

} // namespace Dorrik::Randomise
