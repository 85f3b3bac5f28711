// The same events and settings render the same samples however the host cuts
// time into blocks: fixed blocks from 1 to 4096 frames and a seeded mix of
// sizes, each against blocks of 512, with every event at the same absolute
// sample and a silent stretch before the first note.

#include "processor/PluginProcessor.h"
#include "processor/Presets.h"
#include "../support/BlockSchedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using TestSupport::fixedBlocks;
    using TestSupport::TimedMessage;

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
    std::vector<TimedMessage> phrase()
    {
        auto on = [] (int at, int note, int velocity) { return TimedMessage { at, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) }; };
        auto off = [] (int at, int note) { return TimedMessage { at, juce::MidiMessage::noteOff (1, note) }; };
        auto pedal = [] (int at, int value) { return TimedMessage { at, juce::MidiMessage::controllerEvent (1, 64, value) }; };
        return { on (3001, 48, 100), on (3001, 55, 70), on (3517, 64, 127), off (9001, 55), pedal (12007, 127),
                 off (15013, 48), on (18013, 48, 90), off (21011, 64), pedal (27003, 0), off (33333, 48) };
    }

    using Sound = std::function<void (DorrikProcessor&)>;

    void set (DorrikProcessor& p, const juce::String& id, float plain)
    {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // `length` samples of `sound` rendered in the given blocks.
    std::vector<float> render (const Sound& sound, const TestSupport::BlockSizes& sizes, int largest)
    {
        FixedTempo tempo;
        auto p = std::make_unique<DorrikProcessor>();
        sound (*p);
        p->setPlayHead (&tempo);
        p->setPlayConfigDetails (0, 2, rate, largest);
        p->prepareToPlay (rate, largest);
        auto out = TestSupport::renderInBlocks (*p, length, sizes, largest, phrase());
        p->setPlayHead (nullptr);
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
        return [index] (DorrikProcessor& p) { p.setCurrentProgram (index); };
    }

    // Program 0 with one modulation source on the physics rate.
    Sound onPhysicsRate (std::function<void (DorrikProcessor&)> source)
    {
        return [source] (DorrikProcessor& p)
        {
            p.setCurrentProgram (0);
            source (p);
        };
    }

    Sound lfo (int n, Dorrik::LfoShape shape, bool sync, float amount)
    {
        return onPhysicsRate ([=] (DorrikProcessor& p)
        {
            const juce::String id = "lfo" + juce::String (n);
            set (p, id + "Dest", (float) Dorrik::ModDest::physicsRate);
            set (p, id + "Shape", (float) shape);
            set (p, id + "Rate", 0.6f);
            set (p, id + "Sync", sync ? 1.0f : 0.0f);
            set (p, id + "Div", 9.0f);   // 1/16T
            set (p, id + "Amt", amount);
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
        all.push_back ({ "ModEnvelope", onPhysicsRate ([] (DorrikProcessor& p)
        {
            set (p, "modDest", (float) Dorrik::ModDest::physicsRate);
            set (p, "modAmt", 1.0f);
            set (p, "modAttack", 0.3f);
            set (p, "modDecay", 0.4f);
            set (p, "modSustain", 0.3f);
        }) });
        return all;
    }

    class BlockSize : public testing::TestWithParam<Case> {};
} // namespace

TEST_P (BlockSize, RendersTheSameSamplesWhateverTheBlocks)
{
    const Case& c = GetParam();
    const auto reference = render (c.sound, fixedBlocks (512), 512);
    float peak = 0.0f;
    for (float x : reference)
        peak = std::max (peak, std::fabs (x));
    ASSERT_GT (peak, 0.001f) << "the phrase sounds";

    struct Cut { const char* name; TestSupport::BlockSizes sizes; int largest; };
    const Cut cuts[] { { "1", fixedBlocks (1), 1 }, { "7", fixedBlocks (7), 7 }, { "64", fixedBlocks (64), 64 },
                       { "4096", fixedBlocks (4096), 4096 },
                       { "varying", TestSupport::varyingBlocks (1234, 2048, length), 2048 } };

    for (const auto& cut : cuts)
    {
        const auto other = render (c.sound, cut.sizes, cut.largest);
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
        EXPECT_EQ (first, reference.size()) << "blocks of " << cut.name << ": first difference at frame "
                                            << first / 2 << ", largest " << largest;
    }
}

INSTANTIATE_TEST_SUITE_P (EverySound, BlockSize, testing::ValuesIn (cases()),
                          [] (const testing::TestParamInfo<Case>& info) { return info.param.name; });
