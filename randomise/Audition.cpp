#include "randomise/Audition.h"

#include "engine/Float8.h"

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

    // With an output, each block renders straight into its place there; the
    // scratch buffer serves only renders that keep nothing.
    juce::AudioBuffer<float> scratch (2, out != nullptr ? 0 : blockSize);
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

        if (out != nullptr)
        {
            juce::AudioBuffer<float> block (out->getArrayOfWritePointers(), 2, s, m);
            block.clear();
            processor.processBlock (block, midi);
        }
        else
        {
            scratch.setSize (2, m, false, false, true);
            scratch.clear();
            processor.processBlock (scratch, midi);
        }
    }
}

// Sums run in eight interleaved lanes, added up at the end: the same figures
// to float precision as one running sum, without waiting on each addition.
namespace
{
    constexpr int lanes = 8;

    double total (const double (&lane)[lanes])
    {
        return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    }

    DORRIK_AVX2_CLONES double sumOfSquares (const float* x, int length)
    {
        double lane[lanes] {};
        int i = 0;
        for (; i + lanes <= length; i += lanes)
            for (int k = 0; k < lanes; ++k)
                lane[k] += (double) x[i + k] * (double) x[i + k];
        for (; i < length; ++i)
            lane[0] += (double) x[i] * (double) x[i];
        return total (lane);
    }
    // One pass over a channel: finiteness, peak, and the sums of samples,
    // squares and squared first differences (none before the first sample).
    struct ChordSums
    {
        double sum[lanes] {}, squares[lanes] {}, differences[lanes] {};
        float peak[lanes] {};
        int finite[lanes] { 1, 1, 1, 1, 1, 1, 1, 1 };

        DORRIK_AVX2_CLONES void add (const float* x, int n)
        {
            auto take = [&] (int k, int i)
            {
                const float a = std::abs (x[i]);
                finite[k] &= (int) (a <= std::numeric_limits<float>::max());
                peak[k] = std::max (peak[k], a);
                sum[k] += x[i];
                squares[k] += (double) x[i] * (double) x[i];
                const double d = i > 0 ? x[i] - x[i - 1] : 0.0f;
                differences[k] += d * d;
            };

            int i = 0;
            for (; i < std::min (lanes, n); ++i)
                take (i, i);
            for (; i + lanes <= n; i += lanes)
                for (int k = 0; k < lanes; ++k)
                {
                    const float v = x[i + k];
                    const float a = std::abs (v);
                    finite[k] &= (int) (a <= std::numeric_limits<float>::max());
                    peak[k] = std::max (peak[k], a);
                    sum[k] += v;
                    squares[k] += (double) v * (double) v;
                    const double d = v - x[i + k - 1];
                    differences[k] += d * d;
                }
            for (; i < n; ++i)
                take (0, i);
        }
    };
} // namespace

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
    for (int k = 0; k < blocks; ++k)
    {
        double sums[2] {};
        for (int ch = 0; ch < 2; ++ch)
            if (channels[ch] != nullptr)
                sums[ch] = sumOfSquares (channels[ch] + k * loudnessBlock, loudnessBlock);
        energy[(size_t) k] = (sums[0] + sums[1]) / (2.0 * loudnessBlock);
    }

    // Written as comparisons so that a block that is not a number never
    // becomes the loudest, nor is kept.
    double loudest = 0.0;
    for (const double e : energy)
        if (e > loudest)
            loudest = e;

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

    ChordSums sums;
    for (int ch = 0; ch < std::min (2, chord.getNumChannels()); ++ch)
        sums.add (chord.getReadPointer (ch), n);
    const auto& [sum, squares, differences, peak, finite] = sums;

    if (std::any_of (finite, finite + lanes, [] (int f) { return f == 0; }))
    {
        measure.ok = false;
        return measure;
    }

    const float p = *std::max_element (peak, peak + lanes);
    const double q = total (squares);
    measure.dc = n > 0 ? (float) (total (sum) / (2.0 * n)) : 0.0f;
    measure.peakDb = p > 0.0f ? std::max ((float) (20.0 * std::log10 ((double) p)), floorDb) : floorDb;
    measure.brightHz = q > 1e-12 ? (float) (std::sqrt (total (differences) / q) * 7639.437268410977) : 0.0f;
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
