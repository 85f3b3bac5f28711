/*
 * Tests the chorus, delay and reverb units on their own, without a processor. Most tests prepare a
 * fresh unit, send an impulse, a steady level or a test signal through run in blocks of 512, and
 * compare the result in place with hand-derived numbers. For chorus and reverb there are also
 * plain one-sample-at-a-time versions of the formulas, which the units must match within a small
 * tolerance. Units keep their buffers and phases between blocks, so the order of process calls
 * matters and a reused unit carries its past along.
 */
#include "processor/Effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using Stereo = std::pair<std::vector<float>, std::vector<float>>;

Stereo silence (int n)
{
    return { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
}

// Runs a block processor over the whole signal in blocks of 512.
void run (Stereo& s, const std::function<void (float*, float*, int)>& process)
{
    // The left channel sets the length, and the right must match it. Processing is in place, so
    // the input is gone afterwards: 4800 samples make nine full blocks and one of 192.
    const int n = (int) s.first.size();
    for (int start = 0; start < n; start += 512)
        process (s.first.data() + start, s.second.data() + start, std::min (512, n - start));
}

int firstAbove (const std::vector<float>& x, float threshold)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    // -1 stands for a signal that stays at or below the threshold throughout.
    return -1;
}

// Looks at the half-open span from..to, so adjoining windows share no sample. The caller keeps
// both ends inside the vector.
float peakIn (const std::vector<float>& x, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[(size_t) i]));
    return peak;
}
} // namespace

TEST (EffectsMath, InterpolatedReadWrapsAndInterpolates)
{
    // Entries rise by 10, so inside the buffer the result is ten times the position. Across the
    // seam it falls from 30 back to 0: -4.25 wraps to 3.75 and gives 30 x 0.25 = 7.5.
    const float buf[] { 0.0f, 10.0f, 20.0f, 30.0f };
    struct Case { float pos; float expected; };
    const Case cases[] {
        { 1.5f, 15.0f },
        { 3.0f, 30.0f },
        { 3.5f, 15.0f },   // between the last and the first entry
        { -0.5f, 15.0f },
        { 4.0f, 0.0f },    // one length past the end wraps once
        { -4.25f, 7.5f },
        { -9.0f, 30.0f },  // several lengths before the start
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (Dorrik::interpolatedRead (buf, 4, c.pos), c.expected) << c.pos;
}

TEST (EffectsMath, FastSineStaysWithinFloatRounding)
{
    float worst = 0.0f;
    // Covers 0 to 2.2 cycles, which includes the wrap at whole cycles.
    for (int i = 0; i < 220000; ++i)
    {
        const float x = (float) i * 1.0e-5f;
        // The reference uses the already rounded float x, so only the error of the sine itself is
        // measured, not that of the argument.
        const double exact = std::sin (6.283185307179586 * (double) x);
        worst = std::max (worst, (float) std::abs (Dorrik::sinCycles (x) - exact));
    }
    EXPECT_LT (worst, 3.0e-7f);
}

TEST (Chorus, MixBalancesDryAndWet)
{
    // A steady input reads the same through every tap, so the wet path is the input times 1.25.
    struct Case { float mix; float expected; };
    // Dry and wet follow cosine and sine of mix x 90 degrees. At 0.5 both are 0.70711, which gives
    // 0.70711 x (1 + 1.25) = 1.59099.
    const Case cases[] { { 0.0f, 1.0f }, { 1.0f, 1.25f }, { 0.5f, 1.59099f } };
    for (const auto& c : cases)
    {
        Dorrik::Chorus chorus;
        chorus.prepare (48000.0);
        // Long enough for the slowest tap, about 700 samples at these settings, to fill with the
        // steady input before the last sample is read.
        auto s = silence (4800);
        std::fill (s.first.begin(), s.first.end(), 1.0f);
        std::fill (s.second.begin(), s.second.end(), 1.0f);
        run (s, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 0.35f, 0.5f, 0.8f, c.mix); });
        EXPECT_NEAR (s.first.back(), c.expected, 1.0e-4f) << c.mix;
        EXPECT_NEAR (s.second.back(), c.expected, 1.0e-4f) << c.mix;
    }
}

TEST (Chorus, MixOneIsOnlyTheDelayedTaps)
{
    // No depth, no spread: the left impulse leaves through the 9 ms tap, the sample
    // just written counting as the first of them.
    Dorrik::Chorus chorus;
    chorus.prepare (48000.0);
    auto s = silence (1000);
    s.first[0] = 1.0f;
    run (s, [&] (float* l, float* r, int n) { chorus.process (l, r, n, 0.35f, 0.0f, 0.0f, 1.0f); });
    EXPECT_NEAR (s.first[0], 0.0f, 1.0e-6f);
    // 9 ms is 432 samples. Counting the sample just written as the first puts the impulse at index
    // 431.
    EXPECT_EQ (firstAbove (s.first, 1.0e-6f), 431);
    // One of four taps carries the impulse, so the mid signal is 0.25, and 0.25 x 1.25 = 0.3125.
    // With no spread the right side gets the same.
    EXPECT_NEAR (s.first[431], 0.3125f, 1.0e-5f);
    EXPECT_NEAR (s.second[431], 0.3125f, 1.0e-5f);
}

namespace
{
// Settings for one or more passes through a delay. The defaults give free-running time at its 10
// ms minimum, no feedback and a fully wet output, so a test changes just the fields it is about.
struct DelayRun
{
    bool sync = false, ping = false;
    float time = 0.0f, divBeats = 0.75f;
    double bpm = 120.0;
    float feedback = 0.0f, tone = 1.0f, mix = 1.0f;

    void operator() (Dorrik::Delay& delay, Stereo& s) const
    {
        run (s, [&] (float* l, float* r, int n)
             { delay.process (l, r, n, sync, ping, time, divBeats, bpm, feedback, tone, mix); });
    }
};
} // namespace

TEST (Delay, RepeatTimes)
{
    struct Case { const char* what; bool sync; double bpm; float beats; float time; int samples; };
    // Synced times are beats x 60 / bpm seconds: 0.25 beats at 120 bpm is 0.125 s, or 6000
    // samples. Tempo is held at 20 bpm or more and the time at 2.5 s or less; the 0.72 samples of
    // the million-bpm case are raised to 2. Free time is 10 ms x 200^time, from 480 to 96000
    // samples.
    const Case cases[] {
        { "quarter beat at 120 bpm", true, 120.0, 0.25f, 0.0f, 6000 },
        { "quarter beat at 20 bpm", true, 20.0, 0.25f, 0.0f, 36000 },
        { "tempo below the floor", true, 10.0, 0.25f, 0.0f, 36000 },
        { "four beats at 60 bpm held at 2.5 s", true, 60.0, 4.0f, 0.0f, 120000 },
        { "at least two samples", true, 1.0e6, 0.25f, 0.0f, 2 },
        { "free time at its minimum", false, 120.0, 4.0f, 0.0f, 480 },
        { "free time at its maximum", false, 120.0, 4.0f, 1.0f, 96000 },
    };
    for (const auto& c : cases)
    {
        Dorrik::Delay delay;
        delay.prepare (48000.0);
        auto s = silence (c.samples + 100);
        s.first[0] = 1.0f;
        s.second[0] = 1.0f;
        DelayRun settings;
        settings.sync = c.sync;
        settings.bpm = c.bpm;
        settings.divBeats = c.beats;
        settings.time = c.time;
        settings(delay, s);

        // A fully wet repeat comes out at 1.1 times the input.
        EXPECT_NEAR (s.first[(size_t) c.samples], 1.1f, 1.0e-6f) << c.what;
        EXPECT_NEAR (s.second[(size_t) c.samples], 1.1f, 1.0e-6f) << c.what;
        // Removes the expected repeat, so that the peak over the rest shows there is neither a dry
        // impulse nor a second or smeared repeat.
        s.first[(size_t) c.samples] = 0.0f;
        EXPECT_LT (peakIn (s.first, 0, (int) s.first.size()), 1.0e-6f) << c.what;
    }
}

TEST (Delay, TimeGlidesAfterTheFirstBlock)
{
    Dorrik::Delay delay;
    delay.prepare (48000.0);
    auto s = silence (512);
    DelayRun settings;
    settings(delay, s);
    // The first block after prepare takes the set time at once, as there is no earlier time to
    // glide from.
    EXPECT_FLOAT_EQ (delay.current, 480.0f);

    settings.time = 1.0f;
    settings(delay, s);
    // After 512 samples the time must have left the old value without having reached the new one.
    EXPECT_GT (delay.current, 480.0f);
    EXPECT_LT (delay.current, 96000.0f);
}

TEST (Delay, PingPongAlternatesFromTheLeft)
{
    // The second repeat has passed the tone filter once: its first sample is
    // 0.5 x (1 - c) x 0.95 x 1.1, with c = exp (-2 pi 800 x 20^tone / 48000).
    struct Case { float tone; float second; };
    const Case cases[] { { 0.0f, 0.0519486f }, { 1.0f, 0.4581569f } };
    for (const auto& c : cases)
    {
        Dorrik::Delay delay;
        delay.prepare (48000.0);
        // Holds the repeats at 480, 960, 1440 and 1920. The peak windows end before the next
        // repeat, so each covers a single one.
        auto s = silence (2000);
        s.first[0] = 1.0f;
        DelayRun settings;
        settings.ping = true;
        // Full feedback is held to 0.95 per pass, the factor in the formula above.
        settings.feedback = 1.0f;
        settings.tone = c.tone;
        settings(delay, s);

        // first repeat: left, at half the input (the mono sum) times the wet gain 1.1
        EXPECT_NEAR (s.first[480], 0.55f, 1.0e-6f) << c.tone;
        EXPECT_LT (peakIn (s.second, 0, 960), 1.0e-6f) << c.tone;
        // second repeat: right only
        EXPECT_NEAR (s.second[960], c.second, 1.0e-5f) << c.tone;
        // The first sample of the repeat is also its largest, since the filter's response falls
        // from there.
        EXPECT_NEAR (peakIn (s.second, 960, 1440), c.second, 1.0e-5f) << c.tone;
        EXPECT_LT (peakIn (s.first, 481, 1440), 1.0e-6f) << c.tone;
        // third: back on the left
        EXPECT_GT (peakIn (s.first, 1440, 1920), 0.001f) << c.tone;
        EXPECT_LT (peakIn (s.second, 1440, 1920), 1.0e-6f) << c.tone;
    }
}

TEST (Delay, FullFeedbackDiesAway)
{
    for (float tone : { 0.0f, 1.0f })
    {
        Dorrik::Delay delay;
        delay.prepare (48000.0);
        // One delay time more than the 200 repeats, so the last window, 96000 to 96480, ends
        // exactly at the end of the signal.
        auto s = silence (480 * 201);
        s.first[0] = s.second[0] = 1.0f;
        DelayRun settings;
        settings.feedback = 1.0f;
        settings.tone = tone;
        settings(delay, s);

        float previous = peakIn (s.first, 480, 960);
        const float first = previous;
        for (int repeat = 2; repeat <= 200; ++repeat)
        {
            const float peak = peakIn (s.first, 480 * repeat, 480 * (repeat + 1));
            // No repeat may exceed the one before it. A loop gain above 1 at either tone setting
            // would show up here long before the final level does.
            EXPECT_LE (peak, previous) << "tone " << tone << " repeat " << repeat;
            previous = peak;
        }
        // The 0.95 loop alone leaves about 0.00004 of the first repeat after 199 more passes, well
        // under the limit.
        EXPECT_LT (previous, 1.0e-3f * first) << tone;
    }
}

namespace
{
// Decay time from the backward-integrated energy of an impulse response,
// fitted between -5 and -25 dB.
double decayTime (const std::vector<float>& left, const std::vector<float>& right, double sr)
{
    // One extra zero entry at the end lets the backward sum read energy[i + 1] at the last sample.
    std::vector<double> energy (left.size() + 1, 0.0);
    // The test comes before the decrement, so the unsigned index runs down to 0 without wrapping.
    for (size_t i = left.size(); i-- > 0;)
        energy[i] = energy[i + 1] + (double) left[i] * left[i] + (double) right[i] * right[i];

    // For a silent signal the ratio below is 0 / 0. The comparisons with it are then false, both
    // marks stay at -1 and the result is 0.
    const double total = energy[0];
    int t5 = -1, t25 = -1;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double db = 10.0 * std::log10 (energy[i] / total);
        if (t5 < 0 && db <= -5.0)
            t5 = (int) i;
        if (db <= -25.0)
        {
            t25 = (int) i;
            break;
        }
    }
    if (t5 < 0 || t25 < 0)
        return 0.0;
    // The fit spans 20 dB and the decay time is defined over 60, hence the factor 3: marks 4 s
    // apart give 12 s.
    return 3.0 * (t25 - t5) / sr;
}
} // namespace

TEST (Reverb, DecayTimeFollowsSize)
{
    struct Case { float size; double seconds; int renderSeconds; };
    // Decay time is 0.3 s x 40^size, so size 1 gives 12 s. Cutting that render at 12 s costs
    // little, as -25 dB is reached after about 5 s.
    const Case cases[] { { 0.0f, 0.3, 2 }, { 1.0f, 12.0, 12 } };
    for (const auto& c : cases)
    {
        Dorrik::Reverb reverb;
        reverb.prepare (48000.0);
        // a smooth pulse: its energy lies well below the damping, so the decay is the network's own
        auto s = silence (48000 * c.renderSeconds);
        for (int i = 0; i < 64; ++i)
            s.first[(size_t) i] = s.second[(size_t) i] = 0.5f - 0.5f * std::cos (6.2831853f * (float) i / 64.0f);
        run (s, [&] (float* l, float* r, int n) { reverb.process (l, r, n, c.size, 0.0f, 0.0f, 1.0f); });
        // The tolerance is five percent of the target: 0.015 s for the short decay and 0.6 s for
        // the long one.
        EXPECT_NEAR (decayTime (s.first, s.second, 48000.0), c.seconds, 0.05 * c.seconds) << c.size;
    }
}

TEST (EffectsMix, ZeroPassesTheInputUnchanged)
{
    using Process = std::function<void (float*, float*, int)>;
    // Each case makes a fresh effect and returns its processing at mix 0.
    struct Case
    {
        const char* name;
        int samples;
        // A factory, so that the effect is built when its case runs. The returned function shares
        // ownership of the unit, which keeps it alive after the factory has returned and lets
        // std::function copy it.
        std::function<Process()> make;
    };
    const Case cases[] {
        { "chorus", 3000, []
          {
              auto chorus = std::make_shared<Dorrik::Chorus>();
              chorus->prepare (48000.0);
              return Process ([chorus] (float* l, float* r, int n) { chorus->process (l, r, n, 0.7f, 1.0f, 1.0f, 0.0f); });
          } },
        { "reverb", 6000, []
          {
              auto reverb = std::make_shared<Dorrik::Reverb>();
              reverb->prepare (48000.0);
              return Process ([reverb] (float* l, float* r, int n) { reverb->process (l, r, n, 0.8f, 0.3f, 0.2f, 0.0f); });
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = silence (c.samples);
        for (size_t i = 0; i < s.first.size(); ++i)
        {
            s.first[i] = std::sin (0.01f * (float) i);
            s.second[i] = std::cos (0.037f * (float) i);
        }
        const auto input = s;
        run (s, c.make());
        // Compared exactly: at mix 0 the dry gain is 1 and the wet gain 0, so not even rounding
        // may differ.
        EXPECT_EQ (s.first, input.first);
        EXPECT_EQ (s.second, input.second);
    }
}

TEST (Reverb, PreDelayShiftsTheFirstReflection)
{
    // At size 0 the shortest line is 1097.7 samples plus 8 and its modulation;
    // pre-delay 0 feeds the network the sample just written.
    struct Case { float predelay; int onset; };
    // Half of the 100 ms pre-delay range is 2400 samples. The sample just written counts as the
    // first, so the onset moves by 2399, from 1106 to 3505.
    const Case cases[] { { 0.0f, 1106 }, { 0.5f, 3505 } };
    for (const auto& c : cases)
    {
        Dorrik::Reverb reverb;
        reverb.prepare (48000.0);
        auto s = silence (4000);
        s.first[0] = s.second[0] = 1.0f;
        run (s, [&] (float* l, float* r, int n) { reverb.process (l, r, n, 0.0f, 0.0f, c.predelay, 1.0f); });
        EXPECT_EQ (firstAbove (s.first, 1.0e-6f), c.onset) << c.predelay;
        EXPECT_EQ (firstAbove (s.second, 1.0e-6f), c.onset) << c.predelay;
    }
}

TEST (Effects, PrepareSizesForTheRate)
{
    struct Case { double sr; size_t chorus, delay, pre, line0, line7; };
    const Case cases[] {
        { 48000.0, 2404, 124804, 5284, 2063, 4980 },
        { 44100.0, 2209, 114664, 4855, 1901, 4581 },
    };
    for (const auto& c : cases)
    {
        Dorrik::Chorus chorus;
        Dorrik::Delay delay;
        Dorrik::Reverb reverb;
        chorus.prepare (c.sr);
        delay.prepare (c.sr);
        reverb.prepare (c.sr);
        EXPECT_EQ (chorus.bufL.size(), c.chorus);
        EXPECT_EQ (chorus.bufR.size(), c.chorus);
        EXPECT_EQ (delay.bufL.size(), c.delay);
        EXPECT_EQ (delay.bufR.size(), c.delay);
        EXPECT_EQ (reverb.preBuf.size(), c.pre);
        EXPECT_EQ (reverb.lines[0].buf.size(), c.line0);
        EXPECT_EQ (reverb.lines[7].buf.size(), c.line7);
    }
}

namespace
{
// Straightforward renderings of the chorus and reverb formulas, with the library
// sine, one sample at a time: the units must match them to float rounding.
float plainRead (const std::vector<float>& buf, float pos)
{
    const int size = (int) buf.size();
    // Below zero it wraps as often as needed, but past the end just once, which is enough for the
    // positions the two renderings pass in.
    while (pos < 0.0f)
        pos += (float) size;
    if (pos >= (float) size)
        pos -= (float) size;
    int i = (int) pos;
    // Guards the index against a position that rounding leaves outside the buffer.
    if (i < 0 || i >= size)
        i = 0;
    const float f = std::clamp (pos - (float) i, 0.0f, 1.0f);
    // The neighbour of the last entry is the first, which closes the ring.
    const int j = i + 1 >= size ? 0 : i + 1;
    return buf[(size_t) i] + (buf[(size_t) j] - buf[(size_t) i]) * f;
}

void plainChorus (Stereo& s, double sr, float rate, float depthAmount, float spread, float mix)
{
    std::vector<float> bufL ((size_t) (int) (0.05 * sr) + 4), bufR (bufL.size());
    int w = 0;
    float phase = 0.0f;
    // Phase is counted in cycles. The rate runs from 0.05 Hz at 0 to 5 Hz at 1.
    const float inc = (float) (std::pow (100.0, rate) * 0.05 / sr);
    const float base = (float) (0.009 * sr), depth = (float) (0.0055 * sr) * depthAmount;
    const float dry = std::cos (mix * 1.5707963f), wet = std::sin (mix * 1.5707963f);
    for (size_t n = 0; n < s.first.size(); ++n)
    {
        const float inL = s.first[n], inR = s.second[n];
        bufL[(size_t) w] = inL;
        bufR[(size_t) w] = inR;
        // The position moves on before the taps are read, so a delay of 1 reads the sample just
        // written. Reading first would shift the four taps by one sample.
        w = (w + 1) % (int) bufL.size();
        const float a = 6.2831853f * phase;
        // Swings between 0 and 1, so modulation lengthens a tap from its base time and does not
        // shorten it.
        const auto m = [a] (float o) { return 0.5f * std::sin (a + o) + 0.5f; };
        // Two taps read the left buffer and two the right, a quarter cycle apart. Each output side
        // therefore contains both inputs, even at full spread.
        const float t1 = plainRead (bufL, (float) w - (base + depth * m (0.0f)));
        const float t2 = plainRead (bufR, (float) w - (1.31f * base + depth * m (3.14159f)));
        const float t3 = plainRead (bufR, (float) w - (base + depth * m (1.5708f)));
        const float t4 = plainRead (bufL, (float) w - (1.31f * base + depth * m (4.7124f)));
        const float A = (t1 + t2) * 0.5f, B = (t3 + t4) * 0.5f;
        // Spread scales the side signal alone: at 0 both outputs get the same wet sound.
        const float mid = (A + B) * 0.5f, side = (A - B) * 0.5f * spread;
        s.first[n] = inL * dry + (mid + side) * wet * 1.25f;
        s.second[n] = inR * dry + (mid - side) * wet * 1.25f;
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
}

void plainReverb (Stereo& s, double sr, float size, float damping, float predelay, float mix)
{
    const float c[8] { 0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0531f, 0.0593f, 0.0679f, 0.0731f };
    const double R[8] { 0.37, 0.4181, 0.4662, 0.5143, 0.5624, 0.6105, 0.6586, 0.7067 };
    const float e[8] { 1, -1, 1, -1, 1, 1, -1, -1 };
    std::vector<float> pre ((size_t) (int) (0.11 * sr) + 4);
    std::vector<float> line[8];
    int pos[8] {}, preWrite = 0;
    float len[8], g[8], damp[8] {}, modPhase[8] {};
    const double T = std::pow (40.0, size) * 0.3;
    double loss = 0.0;
    for (int k = 0; k < 8; ++k)
    {
        // Buffers take the full line length, while the length in use runs from 0.55 of it at size
        // 0 to all of it at size 1.
        const float length = (float) sr * c[k] * 1.4f;
        line[k].assign ((size_t) (int) (length + 64.0f) + 4, 0.0f);
        len[k] = length * (0.45f * size + 0.55f);
        g[k] = (float) std::pow (10.0, -3.0 * len[k] / (T * sr));
        loss += 1.0 - (double) g[k] * g[k];
    }
    // The wet gain follows the loss per pass: a long decay has gains close to 1, so a small loss
    // and a lower wet gain.
    const float wet = (float) (1.6 * std::sqrt (0.125 * loss)) * std::sin (mix * 1.5707963f);
    const float dry = std::cos (mix * 1.5707963f);
    // Coefficient of a one-pole lowpass whose cutoff falls from 16 kHz at damping 0 to 1.8 kHz at
    // damping 1.
    const float coeff = (float) std::exp (-2.0 * 3.14159265358979 * 16000.0 * std::pow (0.1125, damping) / sr);
    // The floor of 1 reads the sample just written, because preWrite has already moved on by then.
    const float pd = std::max (1.0f, (float) (0.1 * predelay * sr));

    for (size_t n = 0; n < s.first.size(); ++n)
    {
        const float inL = s.first[n], inR = s.second[n];
        pre[(size_t) preWrite] = (inL + inR) * 0.5f;
        preWrite = (preWrite + 1) % (int) pre.size();
        const float x = plainRead (pre, (float) preWrite - pd);
        float y[8];
        for (int k = 0; k < 8; ++k)
        {
            // The offset of k radians keeps the eight modulations apart, although their phases
            // start at zero together.
            const float sine = std::sin (6.2831853f * modPhase[k] + (float) k);
            modPhase[k] += (float) (R[k] / sr);
            if (modPhase[k] >= 1.0f)
                modPhase[k] -= 1.0f;
            // The 8 sample offset exceeds the 6 of the modulation, so a read lies 2 to 14 samples
            // beyond the line's length.
            const float v = plainRead (line[k], (float) pos[k] - (len[k] + 6.0f * sine + 8.0f)) * g[k];
            damp[k] += (v - damp[k]) * (1.0f - coeff);
            y[k] = damp[k];
        }
        // Runs after the eight outputs are complete, because each line is fed from all of them.
        // Merging the two loops would mix old and new values.
        for (int i = 0; i < 8; ++i)
        {
            float z = 0.0f;
            // The sign comes from the parity of the bits i and j share: for i = 3, j = 1 shares
            // one bit and is subtracted, j = 3 shares two and is added. With the factor 1 / sqrt
            // (8) below this is a Hadamard matrix, which keeps the energy, so decay comes from the
            // gains and the damping alone.
            for (int j = 0; j < 8; ++j)
                z += (__builtin_popcount ((unsigned) (i & j)) % 2 ? -y[j] : y[j]);
            line[i][(size_t) pos[i]] = z * 0.353553385f + e[i] * x;
            pos[i] = (pos[i] + 1) % (int) line[i].size();
        }
        // Left and right add the same eight outputs with different signs, which makes the wet
        // sound stereo although the network is fed a mono sum.
        const float outL = (y[0] + y[1] - y[2] + y[3] - y[4] + y[5] + y[6] - y[7]) * 0.353553385f * wet;
        const float outR = (y[0] - y[1] + y[2] + y[3] + y[4] - y[5] + y[6] - y[7]) * 0.353553385f * wet;
        s.first[n] = inL * dry + outL;
        s.second[n] = inR * dry + outR;
    }
}

Stereo testSignal (int n)
{
    auto s = silence (n);
    uint32_t seed = 11;
    for (size_t i = 0; i < s.first.size(); ++i)
    {
        // Unsigned overflow wraps by definition, so the noise is the same on every platform.
        seed = seed * 1664525u + 1013904223u;
        const float env = i < 3000 ? 1.0f : 0.0f;   // a burst, then its tail
        // The upper 24 bits fit a float exactly. Dividing by 2^23 gives 0 to just under 2, and
        // subtracting 1 centres it on zero.
        s.first[i] = env * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        s.second[i] = env * std::sin (0.02f * (float) i);
    }
    return s;
}

float worstDifference (const Stereo& a, const Stereo& b)
{
    float worst = 0.0f;
    // The largest deviation over both channels, so one wrong sample is not averaged away. The
    // second signal must be at least as long as the first.
    for (size_t i = 0; i < a.first.size(); ++i)
        worst = std::max ({ worst, std::abs (a.first[i] - b.first[i]), std::abs (a.second[i] - b.second[i]) });
    return worst;
}
} // namespace

TEST (Chorus, MatchesTheFormulasWithTheLibrarySine)
{
    struct Case { double sr; float rate, depth, spread, mix; };
    // At 500 Hz the taps reach into a chunk's later writes: sample by sample.
    const Case cases[] { { 48000.0, 0.35f, 0.5f, 0.8f, 0.4f }, { 44100.0, 1.0f, 1.0f, 1.0f, 1.0f },
                         { 500.0, 1.0f, 1.0f, 1.0f, 1.0f } };
    // The 500 Hz case has a base delay of 4.5 samples, far less than a block.
    for (const auto& c : cases)
    {
        Dorrik::Chorus chorus;
        chorus.prepare (c.sr);
        auto s = testSignal (12000);
        // Copied before run, which overwrites its input.
        auto expected = s;
        run (s, [&] (float* l, float* r, int n) { chorus.process (l, r, n, c.rate, c.depth, c.spread, c.mix); });
        plainChorus (expected, c.sr, c.rate, c.depth, c.spread, c.mix);
        // the noise moves by up to 2 per sample, so rounding of the tap positions shows at this size
        EXPECT_LT (worstDifference (s, expected), 5.0e-4f) << c.sr;
    }
}

TEST (Reverb, MatchesTheFormulasWithTheLibrarySine)
{
    struct Case { double sr; float size, damping, predelay, mix; };
    const Case cases[] { { 48000.0, 0.45f, 0.4f, 0.15f, 0.25f }, { 44100.0, 0.9f, 0.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        Dorrik::Reverb reverb;
        reverb.prepare (c.sr);
        // Half a second at 48 kHz: after the 3000 samples of burst, the other 21000 compare the
        // tail, where an error in the feedback loop would build up.
        auto s = testSignal (24000);
        auto expected = s;
        run (s, [&] (float* l, float* r, int n) { reverb.process (l, r, n, c.size, c.damping, c.predelay, c.mix); });
        plainReverb (expected, c.sr, c.size, c.damping, c.predelay, c.mix);
        EXPECT_LT (worstDifference (s, expected), 1.0e-4f) << c.sr;
    }
}
