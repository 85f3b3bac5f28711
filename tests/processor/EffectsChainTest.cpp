/*
 * Feeds known signals straight into finishBlock, without notes or voices, and checks what comes
 * after the voices: patch level, volume ramp, effects, limiter, mono fold and meters. ChainRig
 * owns a prepared processor and cuts a signal into blocks. Its processor lives across render
 * calls, so a test can settle a level in one call and watch a change in the next. Tests set
 * parameters through the rig and read or write the processor's own fields directly, so renaming or
 * reordering that state affects them.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A prepared processor whose chain is fed directly, with all effects off,
// patch level and volume at 0 dB unless a test says otherwise.
struct ChainRig
{
    DorrikProcessor p;
    int channels;
    int blockSize;

    explicit ChainRig (double sr = 48000.0, int numChannels = 2, int block = 512)
        : channels (numChannels), blockSize (block)
    {
        // Both levels are set before prepareToPlay, because preparing starts the volume ramp at
        // the current value. Set later, the first 50 ms would be a fade.
        set ("trim", 0.0f);
        set ("volume", 0.0f);
        p.prepareToPlay (sr, block);
        p.chorusOn = p.delayOn = p.reverbOn = false;
    }

    // Writes the plain value, in dB for the two levels, with no normalising. An unknown id throws
    // from at().
    void set (const char* id, float plain) { *p.paramValues.at (id) = plain; }

    // Runs the chain over whole blocks; returns channel 0 and, when there is
    // one, channel 1.
    std::pair<std::vector<float>, std::vector<float>> render (const std::vector<float>& left, const std::vector<float>& right)
    {
        // The right input must be at least as long as the left, whose length sets the loop. On a
        // mono rig the right result stays at zero.
        std::vector<float> outL (left.size()), outR (left.size());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, left.size() - start);
            // The last block may be short: 700 samples go through as 512 and 188.
            buffer.setSize (channels, n, false, false, true);
            float* l = buffer.getWritePointer (0);
            // A mono buffer has no second channel, so the right input goes into the processor's
            // scratch memory; the chain still works on two signals until it folds them.
            float* r = channels > 1 ? buffer.getWritePointer (1) : p.scratch.data();
            std::copy_n (left.begin() + (long) start, n, l);
            std::copy_n (right.begin() + (long) start, n, r);
            for (int ch = 2; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, n);
            p.finishBlock (buffer, l, r, n);
            std::copy_n (l, n, outL.begin() + (long) start);
            if (channels > 1)
                std::copy_n (buffer.getReadPointer (1), n, outR.begin() + (long) start);
            for (int ch = 2; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    EXPECT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch;
        }
        return { outL, outR };
    }

    std::pair<std::vector<float>, std::vector<float>> renderConstant (int n, float left, float right)
    {
        return render (std::vector<float> ((size_t) n, left), std::vector<float> ((size_t) n, right));
    }
};
} // namespace

TEST (EffectsChain, PrepareReportsTheLookaheadAsLatency)
{
    struct Case { double sr; int latency; int ramp; };
    // The latency is 1.5 ms cut to whole samples (44100 x 0.0015 = 66.15, so 66) and the volume
    // ramp is 50 ms (44100 x 0.05 = 2205).
    const Case cases[] { { 48000.0, 72, 2400 }, { 44100.0, 66, 2205 }, { 96000.0, 144, 4800 } };
    for (const auto& c : cases)
    {
        ChainRig rig (c.sr);
        EXPECT_EQ (rig.p.getLatencySamples(), c.latency) << c.sr;
        EXPECT_EQ (rig.p.limiter.lookahead, c.latency) << c.sr;
        EXPECT_EQ (rig.p.chorus.sampleRate, c.sr);
        EXPECT_EQ (rig.p.delay.sampleRate, c.sr);
        EXPECT_EQ (rig.p.reverb.sampleRate, c.sr);

        // the ramp length shows as the steps of a volume change
        rig.set ("volume", -6.0f);
        // Stopping one sample short pins the length from both sides: at 48 kHz the ramp must still
        // run after 2399 samples and be done after 2400.
        rig.renderConstant (c.ramp - 1, 0.0f, 0.0f);
        EXPECT_TRUE (rig.p.volumeRamp.isSmoothing()) << c.sr;
        rig.renderConstant (1, 0.0f, 0.0f);
        EXPECT_FALSE (rig.p.volumeRamp.isSmoothing()) << c.sr;
    }
}

TEST (EffectsChain, PrepareStartsTheVolumeAtItsValue)
{
    ChainRig rig;
    rig.set ("volume", -12.0f);
    rig.p.prepareToPlay (48000.0, 512);
    EXPECT_FALSE (rig.p.volumeRamp.isSmoothing());
    // -12 dB is 10^(-12/20) = 0.2511886, reached with no sample rendered.
    EXPECT_NEAR (rig.p.volumeRamp.getCurrentValue(), 0.2511886f, 1.0e-6f);
}

TEST (EffectsChain, PatchLevelScalesBeforeTheLimiter)
{
    struct Case { float trim; float input; float expected; };
    const Case cases[] {
        { -18.0f, 0.5f, 0.5f * 0.125892541f },
        { -18.0f, 4.0f, 4.0f * 0.125892541f },   // would be limited if the level came later
        { 6.0f, 0.2f, 0.2f * 1.99526231f },
        { 0.0f, 0.7f, 0.7f },
    };
    for (const auto& c : cases)
    {
        ChainRig rig;
        rig.set ("trim", c.trim);
        const auto out = rig.renderConstant (1024, c.input, -c.input);
        // Sample 500 is well past the 72 samples of look-ahead, so it shows the settled level. The
        // opposite signs also prove that the channels are not mixed.
        EXPECT_NEAR (out.first[500], c.expected, 1.0e-6f) << c.trim << " " << c.input;
        EXPECT_NEAR (out.second[500], -c.expected, 1.0e-6f) << c.trim << " " << c.input;
        // A gain of exactly 1 means the limiter did nothing: 4.0 at -18 dB reaches it as about
        // 0.504.
        EXPECT_FLOAT_EQ (rig.p.limiterGain.load(), 1.0f);
    }
}

TEST (EffectsChain, VolumeChangeRampsWithoutAClick)
{
    struct Case { double sr; int ramp; int lookahead; };
    const Case cases[] { { 48000.0, 2400, 72 }, { 44100.0, 2205, 66 } };
    for (const auto& c : cases)
    {
        ChainRig rig (c.sr);
        // Settles the chain at 0.5 first, so that the onset of the signal is not taken for a jump
        // in the next render.
        rig.renderConstant (1024, 0.5f, 0.5f);
        rig.set ("volume", -48.0f);
        const auto out = rig.renderConstant (4096, 0.5f, 0.5f);

        const float target = 0.5f * 0.00398107f;
        // The volume acts before the limiter's delay line, so the effect of ramp step n appears
        // look-ahead samples later in the output.
        const auto at = [&] (int sample) { return out.first[(size_t) (sample + c.lookahead)]; };
        EXPECT_NEAR (at (c.ramp - 1), target, 1.0e-7f) << c.sr;
        // One step before the end the level is still about 0.0002 above the target, so a ramp that
        // is a sample too short fails here.
        EXPECT_GT (at (c.ramp - 2), target + 1.0e-6f) << c.sr;
        EXPECT_NEAR (at (c.ramp + 1000), target, 1.0e-7f) << c.sr;

        // no jump beyond one step of the ramp (give or take its accumulated rounding)
        const float step = 0.5f * (1.0f - 0.00398107f) / (float) c.ramp;
        for (size_t i = 1; i < out.first.size(); ++i)
            ASSERT_LE (std::abs (out.first[i] - out.first[i - 1]), step * 1.1f) << c.sr << " at " << i;
    }
}

TEST (EffectsChain, OverloadIsLimitedAndReported)
{
    ChainRig rig;
    rig.renderConstant (512, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (rig.p.limiterGain.load(), 1.0f);

    const auto out = rig.renderConstant (4096, 2.0f, 2.0f);
    // Covers the attack too: from the first loud sample on, nothing may pass full scale.
    for (float v : out.first)
        ASSERT_LE (v, 1.0f);
    EXPECT_NEAR (out.first.back(), 0.891f, 1.0e-5f);
    // The gain that brings 2.0 down to 0.891 is 0.891 / 2 = 0.4455.
    EXPECT_NEAR (rig.p.limiterGain.load(), 0.4455f, 1.0e-4f);

    juce::AudioBuffer<float> empty (2, 0);
    // An empty block must not touch the null channel pointers, and it sets the reported gain back
    // to 1.
    rig.p.finishBlock (empty, nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ (rig.p.limiterGain.load(), 1.0f);
}

TEST (EffectsChain, MonoOutputIsTheAverageAfterTheLimiter)
{
    // Limited as stereo, the left channel comes down to 0.891 and the fold halves it;
    // folding first would have given 0.891.
    ChainRig rig (48000.0, 1);
    const auto out = rig.renderConstant (4096, 2.0f, 0.0f);
    EXPECT_NEAR (out.first.back(), 0.4455f, 1.0e-5f);

    ChainRig quiet (48000.0, 1);
    const auto plain = quiet.renderConstant (1024, 0.6f, 0.2f);
    // Below the limit the fold is the plain average, (0.6 + 0.2) / 2 = 0.4.
    EXPECT_NEAR (plain.first.back(), 0.4f, 1.0e-6f);
}

TEST (EffectsChain, ExtraChannelsAreCleared)
{
    ChainRig rig (48000.0, 4);
    const auto out = rig.renderConstant (1024, 0.3f, 0.3f);   // the rig checks channels 2 and 3
    EXPECT_NEAR (out.first.back(), 0.3f, 1.0e-6f);
    // The extra channels came in filled with 7.0, so a peak of 0.3 also shows that they are not
    // metered.
    EXPECT_NEAR (rig.p.outputPeak.load(), 0.3f, 1.0e-6f);
}

TEST (EffectsChain, OutputPeakDecaysByBlock)
{
    ChainRig rig;
    rig.renderConstant (512, 0.5f, -0.25f);
    // The peak is the larger magnitude of the two channels, here the left one.
    EXPECT_NEAR (rig.p.outputPeak.load(), 0.5f, 1.0e-6f);
    // the next block still carries the last look-ahead of the signal
    rig.renderConstant (512, 0.0f, 0.0f);
    EXPECT_NEAR (rig.p.outputPeak.load(), 0.5f, 1.0e-6f);

    // Each silent block multiplies the reading by 0.9. After 40 blocks it is about 0.007, low
    // enough for the 0.1 block below to exceed it.
    float expected = 0.5f;
    for (int block = 0; block < 40; ++block)
    {
        rig.renderConstant (512, 0.0f, 0.0f);
        expected *= 0.9f;
        EXPECT_NEAR (rig.p.outputPeak.load(), expected, 1.0e-6f) << block;
    }

    // a louder block takes over at once
    rig.renderConstant (512, 0.1f, 0.0f);
    EXPECT_NEAR (rig.p.outputPeak.load(), 0.1f, 1.0e-6f);
}

TEST (EffectsChain, SwitchedOffEffectsFreeze)
{
    ChainRig rig;
    rig.p.chorusOn = rig.p.delayOn = rig.p.reverbOn = true;
    rig.renderConstant (700, 0.2f, 0.1f);
    const int chorusWrite = rig.p.chorus.writeL;
    const float chorusPhase = rig.p.chorus.phase;
    const int delayWrite = rig.p.delay.writeL;
    const int reverbWrite = rig.p.reverb.preWrite;
    // The write position advances one per sample and has not wrapped, since the chorus buffer
    // holds 2404 samples at 48 kHz. This proves that the effects did run before the freeze is
    // tested.
    EXPECT_EQ (chorusWrite, 700);

    rig.p.chorusOn = rig.p.delayOn = rig.p.reverbOn = false;
    rig.renderConstant (300, 0.2f, 0.1f);
    // Exact equality after 300 more samples shows that a switched-off effect is skipped
    // altogether, not run with its output dropped.
    EXPECT_EQ (rig.p.chorus.writeL, chorusWrite);
    EXPECT_EQ (rig.p.chorus.phase, chorusPhase);
    EXPECT_EQ (rig.p.delay.writeL, delayWrite);
    EXPECT_EQ (rig.p.reverb.preWrite, reverbWrite);
}

TEST (EffectsChain, PanicClearsTailsButKeepsPositions)
{
    ChainRig rig;
    rig.p.chorusOn = rig.p.delayOn = rig.p.reverbOn = true;
    rig.p.delaySync = false;
    rig.p.delayTime = 0.3f;
    rig.p.delayFeedback = 0.9f;
    rig.p.reverbSize = 1.0f;
    rig.p.reverbMix = 0.8f;
    // Peaks near 4.0 push the limiter into reduction, and the high feedback and long reverb leave
    // plenty in the buffers to clear.
    std::vector<float> noise (3000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = 4.0f * std::sin (0.3f * (float) i) * std::sin (0.0021f * (float) i);
    rig.render (noise, noise);

    auto& p = rig.p;
    const int chorusL = p.chorus.writeL, delayL = p.delay.writeL, pre = p.reverb.preWrite, line3 = p.reverb.lines[3].pos;
    const float length5 = p.reverb.lineLength[5];
    // Guards the test itself: were the limiter already back at 1, the later check for a gain of 1
    // would prove nothing.
    ASSERT_LT (p.limiter.gain, 1.0f);

    p.clearEffects();

    EXPECT_EQ (p.chorus.writeL, chorusL);
    EXPECT_EQ (p.chorus.phase, 0.0f);
    EXPECT_EQ (p.delay.writeL, delayL);
    // A current time of 0 marks the delay as not started, so its next block jumps to the set time
    // where it would otherwise glide.
    EXPECT_EQ (p.delay.current, 0.0f);
    EXPECT_EQ (p.delay.lpL, 0.0f);
    EXPECT_EQ (p.reverb.preWrite, pre);
    EXPECT_EQ (p.reverb.lines[3].pos, line3);
    // Line lengths follow from the size setting, not from the audio, so they survive the clear, as
    // the look-ahead does.
    EXPECT_EQ (p.reverb.lineLength[5], length5);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ (p.reverb.damp[k], 0.0f);
        EXPECT_EQ (p.reverb.modPhase[k], 0.0f);
    }
    EXPECT_EQ (p.limiter.writeIndex, 0);
    EXPECT_EQ (p.limiter.gain, 1.0f);
    EXPECT_EQ (p.limiter.lookahead, 72);

    // nothing of the old tails comes back, and the delay starts at its own time
    const auto out = rig.renderConstant (48000, 0.0f, 0.0f);
    for (size_t i = 0; i < out.first.size(); ++i)
    {
        // Compared with exact zero, because any leftover in a buffer or filter would circulate
        // through the feedback paths that are still switched on.
        ASSERT_EQ (out.first[i], 0.0f) << i;
        ASSERT_EQ (out.second[i], 0.0f) << i;
    }
    EXPECT_NEAR (p.delay.current, 2352.61f, 0.01f);   // 200^0.3 x 10 ms, without a glide
}
