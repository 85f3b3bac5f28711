/*
 * Checks a two-channel limiter that works in place. Input enters a delay, the gain chases a target
 * taken from the largest peak in the lookahead window, and the delayed sample leaves multiplied by
 * that gain and clipped to full scale. prepare sizes the buffers and sets the coefficients for a
 * sample rate, while clear empties the history but keeps that setup. The tests read the limiter's
 * state directly and compare its output with fixed numbers or with a plain reference loop.
 */
#include "processor/Limiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Signal
{
    std::vector<float> left, right;
    explicit Signal (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value) {}
};

// Works in place, so a test that needs the input must copy it first. The last block may be short:
// 2000 samples in blocks of 512 end with one of 464. minGain restarts with each call, so
// afterwards it describes the last block only.
void runLimiter (Dorrik::Limiter& limiter, Signal& s, int blockSize = 512)
{
    const int n = (int) s.left.size();
    for (int start = 0; start < n; start += blockSize)
        limiter.process (s.left.data() + start, s.right.data() + start, std::min (blockSize, n - start));
}
} // namespace

TEST (Limiter, InitialState)
{
    Dorrik::Limiter limiter;
    // The lookahead already has its 48 kHz value, but the delay is still empty; length and buffers
    // agree only after prepare.
    EXPECT_EQ (limiter.lookahead, 72);
    EXPECT_EQ (limiter.writeIndex, 0);
    EXPECT_FLOAT_EQ (limiter.gain, 1.0f);
    EXPECT_FLOAT_EQ (limiter.attack, 0.1f);
    EXPECT_FLOAT_EQ (limiter.release, 0.999f);
    EXPECT_FLOAT_EQ (limiter.minGain, 1.0f);
    EXPECT_TRUE (limiter.delayL.empty());
}

TEST (Limiter, QuietSignalLeavesExactlyLookaheadLate)
{
    // The rows fit a lookahead of 1.5 ms, an attack of 1 - exp(-5 / lookahead) and a release of
    // exp(-1 / (0.12 * sr)). At 48000 Hz this gives 72 samples, 1 - exp(-5 / 72) = 0.067088 and
    // exp(-1 / 5760) = 0.999826. At 3000 Hz the 4.5 samples become 8, and the attack follows the
    // raised value.
    struct Case { double sr; int lookahead; float attack; float release; };
    const Case cases[] {
        { 48000.0, 72, 0.067088f, 0.99982640f },
        { 44100.0, 66, 0.072959f, 0.99981105f },
        { 96000.0, 144, 0.034126f, 0.99991320f },
        { 7000.0, 11, 0.365264f, 0.99881023f },   // 10.5 rounds away from zero
        { 3000.0, 8, 0.464739f, 0.99722608f },    // never below 8
    };
    for (const auto& c : cases)
    {
        Dorrik::Limiter limiter;
        limiter.prepare (c.sr);
        EXPECT_EQ (limiter.lookahead, c.lookahead) << c.sr;
        EXPECT_NEAR (limiter.attack, c.attack, 1.0e-6f) << c.sr;
        EXPECT_NEAR (limiter.release, c.release, 1.0e-7f) << c.sr;
        EXPECT_EQ (limiter.delayL.size(), (size_t) c.lookahead);
        EXPECT_EQ (limiter.window.size(), (size_t) c.lookahead);

        Signal s (2000);
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            // Both channels stay below 0.891, so the target is 1 and the gain never moves. Only
            // then can the delayed output equal the input bit for bit.
            s.left[i] = 0.89f * std::sin (0.05f * (float) i);
            s.right[i] = -0.5f * std::cos (0.031f * (float) i);
        }
        const Signal input = s;
        runLimiter (limiter, s, 100);

        for (int i = 0; i < c.lookahead; ++i)
            ASSERT_EQ (s.left[(size_t) i], 0.0f) << c.sr << " at " << i;
        for (size_t i = (size_t) c.lookahead; i < s.left.size(); ++i)
        {
            ASSERT_EQ (s.left[i], input.left[i - (size_t) c.lookahead]) << c.sr << " at " << i;
            ASSERT_EQ (s.right[i], input.right[i - (size_t) c.lookahead]) << c.sr << " at " << i;
        }
        EXPECT_FLOAT_EQ (limiter.minGain, 1.0f);
    }
}

TEST (Limiter, ConstantOverloadSettlesTowardTheCeiling)
{
    Dorrik::Limiter limiter;
    limiter.prepare (48000.0);
    // The target is 0.891 / 2 = 0.4455. After 73 steps the gain is 0.4455 + 0.5545 * (1 -
    // 0.067088)^73 = 0.4490, which puts 0.8980 at sample 72.
    Signal s (4800, 2.0f);
    runLimiter (limiter, s);

    for (int i = 0; i < 72; ++i)
        EXPECT_EQ (s.left[(size_t) i], 0.0f);
    // the gain has had 73 steps of attack by the time the first sample leaves
    EXPECT_NEAR (s.left[72], 0.8980f, 2.0e-4f);
    for (size_t i = 73; i < s.left.size(); ++i)
    {
        ASSERT_LE (s.left[i], 1.0f);
        ASSERT_LE (s.left[i], s.left[i - 1] + 1.0e-7f) << i;   // falls steadily
        ASSERT_GE (s.left[i], 0.891f - 1.0e-6f) << i;
    }
    EXPECT_NEAR (s.left.back(), 0.891f, 1.0e-5f);
    EXPECT_NEAR (s.right.back(), 0.891f, 1.0e-5f);
}

TEST (Limiter, PeaksNeverLeaveAboveFullScale)
{
    struct Case { float spike; float maxOut; float tolerance; };
    const Case cases[] {
        // caught by 72 steps of attack; the spike has just left the window when it
        // leaves the delay, so one step of release comes on top
        { 10.0f, 0.95395f, 1.0e-4f },
        { 100.0f, 1.0f, 0.0f },       // too sharp for the attack: the clip holds it
        { -100.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        Dorrik::Limiter limiter;
        limiter.prepare (48000.0);
        Signal s (1000);
        // The spike sits in the window for samples 300 to 371 and leaves the delay at 372. For 10
        // the target is 0.0891, 72 steps reach 0.09524 and one release step makes 0.09539. For 100
        // the gain is still near 0.0158, so about 1.58 would come out without the clip.
        s.left[300] = c.spike;
        // This spike meets a gain that is still recovering and leaves lower than the left one, so
        // the peak found below is the one at 372.
        s.right[500] = c.spike * 0.5f;
        runLimiter (limiter, s);

        float peak = 0.0f;
        for (size_t i = 0; i < s.left.size(); ++i)
            peak = std::max ({ peak, std::abs (s.left[i]), std::abs (s.right[i]) });
        EXPECT_NEAR (peak, c.maxOut, c.tolerance) << c.spike;
        EXPECT_NEAR (std::abs (s.left[372]), c.maxOut, c.tolerance) << c.spike;
    }
}

TEST (Limiter, WindowMaximumMatchesAFullScan)
{
    // A burst pattern whose maxima leave the window in every order.
    Dorrik::Limiter fast;
    fast.prepare (48000.0);
    Signal s (20000);
    uint32_t seed = 1;
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        // Unsigned overflow wraps, so the sequence repeats on each run. The upper 24 bits fit a
        // float exactly and give u from 0 to just under 1.
        seed = seed * 1664525u + 1013904223u;
        const float u = (float) (seed >> 8) / 16777216.0f;
        const float envelope = 3.0f * std::abs (std::sin (0.0031f * (float) i));
        s.left[i] = (u - 0.5f) * envelope;
        s.right[i] = (i % 97 == 0) ? envelope : 0.1f * u;
    }
    const Signal input = s;
    runLimiter (fast, s, 333);

    // the same rules with the window scanned in full every sample
    const int lookahead = 72;
    std::vector<float> window ((size_t) lookahead, 0.0f), dl ((size_t) lookahead, 0.0f), dr ((size_t) lookahead, 0.0f);
    float gain = 1.0f;
    int w = 0;
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        // The new sample joins the window before the gain moves, but the delay slot is read before
        // it is overwritten, so slot w still holds the sample from 72 steps ago. Swapping either
        // order shifts the result by a sample and breaks the exact comparison.
        window[(size_t) w] = std::max (std::abs (input.left[i]), std::abs (input.right[i]));
        float m = 0.0f;
        for (float v : window)
            m = std::max (m, v);
        const float target = m > 0.891f ? 0.891f / m : 1.0f;
        if (gain > target)
            gain += (target - gain) * fast.attack;
        else
            gain = target + (gain - target) * fast.release;
        const float outL = std::clamp (dl[(size_t) w] * gain, -1.0f, 1.0f);
        const float outR = std::clamp (dr[(size_t) w] * gain, -1.0f, 1.0f);
        dl[(size_t) w] = input.left[i];
        dr[(size_t) w] = input.right[i];
        w = (w + 1) % lookahead;
        ASSERT_EQ (s.left[i], outL) << i;
        ASSERT_EQ (s.right[i], outR) << i;
    }
}

TEST (Limiter, ReportsTheLowestGainOfTheBlock)
{
    Dorrik::Limiter limiter;
    limiter.prepare (48000.0);
    Signal s (4096);
    // After 200 loud samples the gain has settled. The last one drops out of the window at sample
    // 271, and the release steps left in the block lift the gain to about 0.71.
    std::fill (s.left.begin(), s.left.begin() + 200, 2.0f);
    limiter.process (s.left.data(), s.right.data(), 4096);

    // the gain bottoms out at 0.891 / 2 and has recovered well above it by the end
    EXPECT_NEAR (limiter.minGain, 0.4455f, 1.0e-4f);
    EXPECT_GT (limiter.gain, 0.7f);

    // An empty block reports 1 even though the gain itself is still near 0.71.
    limiter.process (s.left.data(), s.right.data(), 0);
    EXPECT_FLOAT_EQ (limiter.minGain, 1.0f);
}

TEST (Limiter, ClearKeepsTheCoefficients)
{
    Dorrik::Limiter limiter;
    limiter.prepare (44100.0);
    Signal s (1000, 3.0f);
    runLimiter (limiter, s, 250);
    const float attack = limiter.attack, release = limiter.release;

    limiter.clear();
    EXPECT_EQ (limiter.writeIndex, 0);
    EXPECT_FLOAT_EQ (limiter.gain, 1.0f);
    EXPECT_EQ (limiter.lookahead, 66);
    EXPECT_EQ (limiter.attack, attack);
    EXPECT_EQ (limiter.release, release);
    for (size_t i = 0; i < 66; ++i)
    {
        EXPECT_EQ (limiter.delayL[i], 0.0f);
        EXPECT_EQ (limiter.delayR[i], 0.0f);
        EXPECT_EQ (limiter.window[i], 0.0f);
    }

    // the old peaks are gone from the running maximum too
    Signal quiet (500, 0.5f);
    // One call takes all 500 samples, so minGain covers the full run. A leftover peak of 3.0 would
    // give a target of 0.297 and pull it below 1.
    runLimiter (limiter, quiet);
    EXPECT_FLOAT_EQ (limiter.minGain, 1.0f);
    EXPECT_EQ (quiet.left.back(), 0.5f);
}
