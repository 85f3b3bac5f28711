// Offline auditions in the lab processor, per factory preset.
//
// Audition: one audition (two panicked pre-rolls, a 6 s chord, two more,
// a 6 s note, the measures) of the preset's sound at trim 0, wall time per call.
// AuditionVsPlain: the same audition and, on the same processor, a plain
// processBlock render of the same 12.2 s with the same notes and panics into
// one block-sized buffer, alternated; overheadPct = audition / plain - 1.
// Level/preset/lower: levelThroughLimiter of the preset's sound after its
// audition at trim 0, the loudness claimed `lower` dB below the measured one
// (12: the level drives the peak into the limiter and the levelling
// re-auditions). reauditions and reached: what one call did.

#include "randomise/Audition.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
    using Clock = std::chrono::steady_clock;

    struct Lab
    {
        DorrikProcessor live;
        DorrikProcessor& lab = live.getLab();
        std::map<juce::String, float> params;

        explicit Lab (int preset)
        {
            lab.setCurrentProgram (preset);
            params = Dorrik::Randomise::current (lab).params;
        }
    };

    // The audition's render with nothing around it: the MIDI of every block
    // made beforehand, one reused buffer, no copy and no measure.
    struct PlainRender
    {
        DorrikProcessor& processor;
        juce::AudioBuffer<float> buffer { 2, 512 };
        juce::MidiBuffer none;
        std::vector<juce::MidiBuffer> chord, note;

        explicit PlainRender (DorrikProcessor& p) : processor (p)
        {
            chord.resize (563);
            note.resize (563);
            for (const int n : { 48, 55, 60, 64 })
            {
                chord[4].addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 352);
                chord[285].addEvent (juce::MidiMessage::noteOff (1, n, (juce::uint8) 0), 480);
            }
            note[4].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 352);
            note[285].addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 0), 480);
        }

        void render (int samples, std::vector<juce::MidiBuffer>* events)
        {
            for (int s = 0, b = 0; s < samples; s += 512, ++b)
            {
                buffer.setSize (2, std::min (512, samples - s), false, false, true);
                buffer.clear();
                processor.processBlock (buffer, events != nullptr ? (*events)[(size_t) b] : none);
            }
        }

        void run()
        {
            for (auto* events : { &chord, &note })
            {
                for (int i = 0; i < 2; ++i)
                {
                    ++processor.panicRequests;
                    render (2400, nullptr);
                }
                render (288000, events);
            }
        }
    };

    void Audition (benchmark::State& state)
    {
        Lab lab ((int) state.range (0));
        for (auto _ : state)
            benchmark::DoNotOptimize (Dorrik::Randomise::audition (lab.lab, lab.params, false));
        state.SetLabel (lab.lab.getProgramName ((int) state.range (0)).toStdString());
    }

    // The measures alone, on two 6 s renders of noise.
    void Measures (benchmark::State& state)
    {
        juce::AudioBuffer<float> chord (2, 288000), note (2, 288000);
        juce::Random random (1);
        for (auto* b : { &chord, &note })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 288000; ++i)
                    b->setSample (ch, i, random.nextFloat() - 0.5f);
        for (auto _ : state)
            benchmark::DoNotOptimize (Dorrik::Randomise::measureRenders (chord, note));
    }

    void Plain (benchmark::State& state)
    {
        Lab lab ((int) state.range (0));
        PlainRender plain (lab.lab);
        for (auto _ : state)
            plain.run();
        state.SetLabel (lab.lab.getProgramName ((int) state.range (0)).toStdString());
    }

    void AuditionVsPlain (benchmark::State& state)
    {
        Lab lab ((int) state.range (0));
        PlainRender plain (lab.lab);
        double auditionSeconds = 0.0, plainSeconds = 0.0;
        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            plain.run();
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize (Dorrik::Randomise::audition (lab.lab, lab.params, false));
            const auto t2 = Clock::now();
            plainSeconds += std::chrono::duration<double> (t1 - t0).count();
            auditionSeconds += std::chrono::duration<double> (t2 - t1).count();
        }
        const auto n = (double) state.iterations();
        state.SetLabel (lab.lab.getProgramName ((int) state.range (0)).toStdString());
        state.counters["auditionMs"] = auditionSeconds / n * 1000.0;
        state.counters["plainMs"] = plainSeconds / n * 1000.0;
        state.counters["overheadPct"] = (auditionSeconds / plainSeconds - 1.0) * 100.0;
    }

    void Level (benchmark::State& state)
    {
        Lab lab ((int) state.range (0));
        Dorrik::Randomise::Result sound;
        sound.params = lab.params;
        sound.measure = Dorrik::Randomise::audition (lab.lab, lab.params, false);
        sound.measure.loudDb -= (float) state.range (1);

        // How many re-auditions one call makes (outside the timing).
        int reauditions = 0;
        auto counted = sound;
        const bool reached = Dorrik::Randomise::levelThroughLimiter (counted, [&] (const std::map<juce::String, float>& p)
                                                {
                                                    ++reauditions;
                                                    return Dorrik::Randomise::audition (lab.lab, p, true);
                                                });

        for (auto _ : state)
        {
            auto result = sound;
            benchmark::DoNotOptimize (Dorrik::Randomise::levelThroughLimiter (lab.lab, result));
        }
        state.SetLabel (lab.lab.getProgramName ((int) state.range (0)).toStdString());
        state.counters["reauditions"] = reauditions;
        state.counters["reached"] = reached ? 1 : 0;
    }
} // namespace

BENCHMARK (Audition)->DenseRange (0, 19)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (Measures)->Unit (benchmark::kMillisecond);
BENCHMARK (Plain)->DenseRange (0, 19)->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (AuditionVsPlain)->DenseRange (0, 19)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (Level)->ArgsProduct ({ benchmark::CreateDenseRange (0, 19, 1), { 0, 12 } })->Unit (benchmark::kMillisecond)->MinTime (1.0);

// AuditionDigest (run once, alone: --benchmark_filter=AuditionDigest) prints
// each preset's audition measures on a fresh lab, bit for bit, and a digest
// of the audition's renders: speed work must leave every line as it was.
namespace
{
void printAuditionDigests()
{
    for (int preset = 0; preset < 20; ++preset)
    {
        Lab lab (preset);
        const auto m = Dorrik::Randomise::audition (lab.lab, lab.params, false);

        // The same renders again, kept, on a second fresh lab.
        Lab again (preset);
        auto* trim = again.lab.apvts.getParameter ("trim");
        trim->setValueNotifyingHost (trim->convertTo0to1 (0.0f));
        juce::AudioBuffer<float> chord, note;
        for (auto* out : { &chord, &note })
        {
            for (int i = 0; i < 2; ++i)
            {
                ++again.lab.panicRequests;
                Dorrik::Randomise::renderInto (again.lab, 0.05, {}, nullptr);
            }
            std::vector<std::tuple<double, int, bool>> events;
            for (const int n : out == &chord ? std::vector<int> { 48, 55, 60, 64 } : std::vector<int> { 60 })
            {
                events.emplace_back (0.05, n, true);
                events.emplace_back (3.05, n, false);
            }
            Dorrik::Randomise::renderInto (again.lab, 6.0, events, out);
        }
        juce::uint64 digest = 1469598103934665603ull;
        for (const auto* b : { &chord, &note })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < b->getNumSamples(); ++i)
                {
                    juce::uint32 bits;
                    const float x = b->getSample (ch, i);
                    std::memcpy (&bits, &x, 4);
                    digest = (digest ^ bits) * 1099511628211ull;
                }
        const auto again2 = Dorrik::Randomise::measureRenders (chord, note);
        std::printf ("%2d %-20s ok %d loud %.9g peak %.9g dc %.9g bright %.9g | renders %016llx same %d\n", preset,
                     lab.lab.getProgramName (preset).toRawUTF8(), m.ok, m.loudDb, m.peakDb, m.dc, m.brightHz,
                     (unsigned long long) digest,
                     again2.loudDb == m.loudDb && again2.peakDb == m.peakDb && again2.dc == m.dc && again2.brightHz == m.brightHz);
    }
}

void AuditionDigest (benchmark::State& state)
{
    for (auto _ : state)
        printAuditionDigests();
}
} // namespace

BENCHMARK (AuditionDigest)->Iterations (1)->Unit (benchmark::kSecond);
