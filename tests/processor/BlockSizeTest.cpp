// The same events and settings render the same samples however the host cuts
// time into blocks: fixed blocks from 1 to 4096 frames and a seeded mix of
// sizes, each against blocks of 512, with every event at the same absolute
// sample and a silent stretch before the first note.

#include "ProcessorFixture.h"
#include "processor/Presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using TestSupport::BlockSchedule;
    using TestSupport::fixedBlocks;

    struct FixedTempo : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (93.0);
            return info;
        }
    };

    constexpr double rate = 48000.0;
    constexpr int length = 40000;

    // A silent stretch, a chord with a late third note, a release while the
    // chord rings, releases held by the pedal and a note struck again over
    // its own release.
    std::vector<TestEvent> phrase()
    {
        auto on = ProcessorFixture::on;
        auto off = ProcessorFixture::off;
        auto pedal = [] (int at, int value) { return ProcessorFixture::cc (at, 64, value); };
        return { on (3001, 48, 100), on (3001, 55, 70), on (3517, 64, 127), off (9001, 55), pedal (12007, 127),
                 off (15013, 48), on (18013, 48, 90), off (21011, 64), pedal (27003, 0), off (33333, 48) };
    }

    using Sound = std::function<void (ProcessorFixture&)>;

    // `length` samples of `sound` rendered in the given blocks.
    std::vector<float> render (const Sound& sound, const BlockSchedule& blocks)
    {
        FixedTempo tempo;
        ProcessorFixture f (rate, blocks.largest);
        sound (f);
        f->setPlayHead (&tempo);
        auto out = TestSupport::renderInBlocks (*f, length, blocks, phrase());
        f->setPlayHead (nullptr);
        return out;
    }

    struct Case
    {
        std::string name;
        Sound sound;
    };

    void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

    Sound program (int index)
    {
        return [index] (ProcessorFixture& f) { f->setCurrentProgram (index); };
    }

    // Program 0 with one modulation source on the physics rate.
    Sound onPhysicsRate (Sound source)
    {
        return [source] (ProcessorFixture& f)
        {
            f->setCurrentProgram (0);
            source (f);
        };
    }

    Sound lfo (int n, Dorrik::LfoShape shape, bool sync, float amount)
    {
        return onPhysicsRate ([=] (ProcessorFixture& f)
        {
            const juce::String id = "lfo" + juce::String (n);
            f.setParam (id + "Dest", (float) Dorrik::ModDest::physicsRate);
            f.setParam (id + "Shape", (float) shape);
            f.setParam (id + "Rate", 0.6f);
            f.setParam (id + "Sync", sync ? 1.0f : 0.0f);
            f.setParam (id + "Div", 9.0f);   // 1/16T
            f.setParam (id + "Amt", amount);
        });
    }

    std::vector<Case> cases()
    {
        std::vector<Case> all;
        for (int i = 0; i < Dorrik::numPresets; ++i)
            all.push_back ({ "Program" + std::to_string (i), program (i) });

        using Shape = Dorrik::LfoShape;
        all.push_back ({ "Lfo1SineFree", lfo (1, Shape::sine, false, 1.0f) });
        all.push_back ({ "Lfo1SampleAndHoldSynced", lfo (1, Shape::sampleAndHold, true, 0.9f) });
        all.push_back ({ "Lfo2TriangleSynced", lfo (2, Shape::triangle, true, 0.0f) });
        all.push_back ({ "Lfo2SampleAndHoldFree", lfo (2, Shape::sampleAndHold, false, 0.2f) });
        all.push_back ({ "ModEnvelope", onPhysicsRate ([] (ProcessorFixture& f)
        {
            f.setParam ("modDest", (float) Dorrik::ModDest::physicsRate);
            f.setParam ("modAmt", 1.0f);
            f.setParam ("modAttack", 0.3f);
            f.setParam ("modDecay", 0.4f);
            f.setParam ("modSustain", 0.3f);
        }) });
        return all;
    }

    class BlockSize : public testing::TestWithParam<Case> {};
} // namespace

TEST_P (BlockSize, RendersTheSameSamplesWhateverTheBlocks)
{
    const Case& c = GetParam();
    const auto reference = render (c.sound, fixedBlocks (512));
    float peak = 0.0f;
    for (float x : reference)
        peak = std::max (peak, std::fabs (x));
    ASSERT_GT (peak, 0.001f) << "the phrase sounds";

    for (const auto& blocks : { fixedBlocks (1), fixedBlocks (7), fixedBlocks (64), fixedBlocks (4096),
                                TestSupport::varyingBlocks (1234, 2048, length) })
    {
        const auto other = render (c.sound, blocks);
        size_t first = reference.size();
        float largest = 0.0f;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            const float d = std::fabs (other[i] - reference[i]);
            if (! (d == 0.0f))
                first = std::min (first, i);
            if (! (d <= largest))
                largest = d;
        }
        EXPECT_EQ (first, reference.size()) << "blocks of " << blocks.name << ": first difference at frame "
                                            << first / 2 << ", largest " << largest;
    }
}

INSTANTIATE_TEST_SUITE_P (EverySound, BlockSize, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& info) { return info.param.name; });
