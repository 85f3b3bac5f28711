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

    // Renders n samples in blocks with the sorted events and hands every
    // block, once rendered, to observe (left, right, samples).
    template <typename Observe>
    void render (DorrikProcessor& processor, int n, const Events& events, juce::AudioBuffer<float>* out, Observe&& observe)
    {
        // With an output, each block renders straight into its place there;
        // the scratch buffer serves only renders that keep nothing.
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

            juce::AudioBuffer<float> block;
            if (out != nullptr)
                block.setDataToReferTo (out->getArrayOfWritePointers(), 2, s, m);
            else
            {
                scratch.setSize (2, m, false, false, true);
                block.setDataToReferTo (scratch.getArrayOfWritePointers(), 2, 0, m);
            }
            block.clear();
            processor.processBlock (block, midi);
            observe (block.getReadPointer (0), block.getReadPointer (1), m);
        }
    }

    int samplesIn (double seconds)
    {
        return seconds > 0.0 ? (int) std::min (seconds * rate, (double) std::numeric_limits<int>::max()) : 0;
    }

    void sortByTime (Events& events)
    {
        std::stable_sort (events.begin(), events.end(),
                          [] (const auto& x, const auto& y) { return std::get<0> (x) < std::get<0> (y); });
    }

    // Sums run in eight interleaved lanes, sample i in lane i % 8, added up at
    // the end: the same figures to float precision as one running sum,
    // without waiting on each addition, and the same bits however the samples
    // arrive in pieces.
    constexpr int lanes = 8;

    double total (const double (&lane)[lanes])
    {
        return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
    }

    // Gated loudness of a stereo signal fed in order: the energy of every
    // whole 50 ms block, the gate applied at the end.
    class LoudnessMeter
    {
    public:
        explicit LoudnessMeter (int samples) { energies.reserve ((size_t) (samples / loudnessBlock)); }

        // right may be null: silence.
        void add (const float* left, const float* right, int count)
        {
            while (count > 0)
            {
                const int part = std::min (count, loudnessBlock - filled);
                addSquares (left, part, filled, squares[0]);
                if (right != nullptr)
                    addSquares (right, part, filled, squares[1]);
                left += part;
                right = right != nullptr ? right + part : nullptr;
                count -= part;
                filled += part;

                if (filled == loudnessBlock)
                {
                    energies.push_back ((total (squares[0]) + total (squares[1])) / (2.0 * loudnessBlock));
                    std::fill (&squares[0][0], &squares[0][0] + 2 * lanes, 0.0);
                    filled = 0;
                }
            }
        }

        float db() const
        {
            // Written as comparisons so that a block that is not a number
            // never becomes the loudest, nor is kept.
            double loudest = 0.0;
            for (const double e : energies)
                if (e > loudest)
                    loudest = e;

            const double gate = 0.001 * loudest;
            double kept = 0.0;
            int count = 0;
            for (const double e : energies)
                if (e > gate)
                {
                    kept += e;
                    ++count;
                }

            if (count == 0)
                return floorDb;
            return std::max ((float) (10.0 * std::log10 (kept / count + 1e-20)), floorDb);
        }

    private:
        // x[0] is sample `at` of the block.
        DORRIK_AVX2_CLONES static void addSquares (const float* x, int count, int at, double (&lane)[lanes])
        {
            int i = 0;
            for (; i < count && (at + i) % lanes != 0; ++i)
                lane[(at + i) % lanes] += (double) x[i] * (double) x[i];
            for (; i + lanes <= count; i += lanes)
                for (int k = 0; k < lanes; ++k)
                    lane[k] += (double) x[i + k] * (double) x[i + k];
            for (; i < count; ++i)
                lane[(at + i) % lanes] += (double) x[i] * (double) x[i];
        }

        std::vector<double> energies;
        double squares[2][lanes] {};
        int filled = 0;
    };

    // The chord's finiteness, peak, and sums of samples, squares and squared
    // first differences (none before a channel's first sample), fed in order.
    class ChordMeter
    {
    public:
        void add (const float* left, const float* right, int count)
        {
            channels[0].add (left, count, at, peak, finite);
            if (right != nullptr)
                channels[1].add (right, count, at, peak, finite);
            at += count;
        }

        bool isFinite() const
        {
            return std::all_of (finite, finite + lanes, [] (int f) { return f != 0; });
        }

        float largest() const { return *std::max_element (peak, peak + lanes); }
        double sum() const { return total (channels[0].sum) + total (channels[1].sum); }
        double squares() const { return total (channels[0].squares) + total (channels[1].squares); }
        double differences() const { return total (channels[0].differences) + total (channels[1].differences); }

    private:
        struct Channel
        {
            double sum[lanes] {}, squares[lanes] {}, differences[lanes] {};
            float last = 0.0f;

            // x[0] is sample `at` of the channel.
            DORRIK_AVX2_CLONES void add (const float* x, int count, int at, float (&peak)[lanes], int (&finite)[lanes])
            {
                auto take = [&] (int i, float previous)
                {
                    const int k = (at + i) % lanes;
                    const float v = x[i];
                    const float a = std::abs (v);
                    finite[k] &= (int) (a <= std::numeric_limits<float>::max());
                    peak[k] = std::max (peak[k], a);
                    sum[k] += v;
                    squares[k] += (double) v * (double) v;
                    const double d = at + i > 0 ? v - previous : 0.0f;
                    differences[k] += d * d;
                };

                if (count <= 0)
                    return;
                int i = 0;
                take (i++, last);
                for (; i < count && (at + i) % lanes != 0; ++i)
                    take (i, x[i - 1]);
                for (; i + lanes <= count; i += lanes)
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
                for (; i < count; ++i)
                    take (i, x[i - 1]);
                last = x[count - 1];
            }
        };

        Channel channels[2];
        float peak[lanes] {};
        int finite[lanes] { 1, 1, 1, 1, 1, 1, 1, 1 };
        int at = 0;
    };

    Measure measure (const ChordMeter& chord, int samples, const LoudnessMeter& chordLoudness, const LoudnessMeter& noteLoudness)
    {
        Measure m;
        if (! chord.isFinite())
        {
            m.ok = false;
            return m;
        }

        const float p = chord.largest();
        const double q = chord.squares();
        m.dc = samples > 0 ? (float) (chord.sum() / (2.0 * samples)) : 0.0f;
        m.peakDb = p > 0.0f ? std::max ((float) (20.0 * std::log10 ((double) p)), floorDb) : floorDb;
        m.brightHz = q > 1e-12 ? (float) (std::sqrt (chord.differences() / q) * 7639.437268410977) : 0.0f;
        m.loudDb = (chordLoudness.db() + noteLoudness.db()) * 0.5f;
        return m;
    }

    // Only channels 0 and 1 are read; a missing one reads as silence.
    const float* channel (const juce::AudioBuffer<float>& buffer, int index)
    {
        return buffer.getNumChannels() > index ? buffer.getReadPointer (index) : nullptr;
    }
} // namespace

void renderInto (DorrikProcessor& processor, double seconds, Events events, juce::AudioBuffer<float>* out)
{
    const int n = samplesIn (seconds);
    if (out != nullptr && (out->getNumChannels() != 2 || out->getNumSamples() != n))
        out->setSize (2, n);

    sortByTime (events);
    render (processor, n, events, out, [] (const float*, const float*, int) {});
}

float gatedDb (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    if (n < loudnessBlock || buffer.getNumChannels() < 1)
        return floorDb;

    LoudnessMeter meter (n);
    meter.add (channel (buffer, 0), channel (buffer, 1), n);
    return meter.db();
}

Measure measureRenders (const juce::AudioBuffer<float>& chord, const juce::AudioBuffer<float>& note)
{
    const int n = chord.getNumSamples();
    ChordMeter chordMeter;
    LoudnessMeter chordLoudness (n), noteLoudness (note.getNumSamples());

    if (chord.getNumChannels() >= 1)
    {
        chordMeter.add (channel (chord, 0), channel (chord, 1), n);
        chordLoudness.add (channel (chord, 0), channel (chord, 1), n);
    }
    if (note.getNumChannels() >= 1)
        noteLoudness.add (channel (note, 0), channel (note, 1), note.getNumSamples());

    return measure (chordMeter, n, chordLoudness, noteLoudness);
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

    // The two renders are measured block by block as they come, while
    // each block is still at hand; nothing of them is kept.
    constexpr int samples = 288000;
    ChordMeter chord;
    LoudnessMeter chordLoudness (samples), noteLoudness (samples);

    Events chordNotes { { 0.05, 48, true }, { 3.05, 48, false }, { 0.05, 55, true }, { 3.05, 55, false },
                        { 0.05, 60, true }, { 3.05, 60, false }, { 0.05, 64, true }, { 3.05, 64, false } };
    sortByTime (chordNotes);
    panicAndPreRoll (lab);
    render (lab, samples, chordNotes, nullptr, [&] (const float* left, const float* right, int count)
            {
                chord.add (left, right, count);
                chordLoudness.add (left, right, count);
            });

    Events singleNote { { 0.05, 60, true }, { 3.05, 60, false } };
    sortByTime (singleNote);
    panicAndPreRoll (lab);
    render (lab, samples, singleNote, nullptr, [&] (const float* left, const float* right, int count)
            { noteLoudness.add (left, right, count); });

    return measure (chord, samples, chordLoudness, noteLoudness);
}

bool levelThroughLimiter (Result& result, const Reaudition& reaudition)
{
    auto trim = clampTrim (round01 (targetLoudnessDb - result.measure.loudDb));
    result.params["trim"] = trim;

    if (result.measure.peakDb + trim < -4.0f)
        return true;

    for (int pass = 1; pass <= 3; ++pass)
    {
        const auto heard = reaudition (result.params);
        // A sound that blows up at this level is never taken.
        if (! heard.ok)
            return false;

        const float error = targetLoudnessDb - heard.loudDb;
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
