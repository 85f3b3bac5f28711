// One paint of the stage at its design size on the software renderer, with
// all three bodies, the A-B links, Surface C's path and three strips.

#include "editor/Stage.h"
#include "editor/StageLines.h"
#include "processor/PluginProcessor.h"
#include "../../tests/support/AllocationCounter.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
struct Scene
{
    const char* name;
    std::initializer_list<std::pair<const char*, float>> params;
};

// Overlapping bodies so that the links are many; notes sounding so the
// shapes move and the markers are bright.
const Scene scenes[] {
    { "BondOrbit", { { "a_x", -0.35f }, { "a_y", 0.0f }, { "b_x", 0.45f }, { "b_y", -0.1f }, { "c_x", 0.0f }, { "c_y", 0.9f },
                     { "a_size", 0.5f }, { "b_size", 0.4f }, { "c_size", 0.2f }, { "contact", 1.0f }, { "range", 1.0f },
                     { "couple", 0.7f }, { "cContact", 3.0f }, { "cMotion", 1.0f }, { "cLevel", 0.3f }, { "b_path", 2.0f },
                     { "sway", 0.0f } } },
    { "CollideWander", { { "a_x", 0.0f }, { "a_y", -0.1f }, { "b_x", 0.1f }, { "b_y", 0.0f }, { "c_x", -0.6f }, { "c_y", 1.2f },
                         { "a_size", 0.8f }, { "b_size", 0.7f }, { "contact", 2.0f }, { "range", 1.0f }, { "cContact", 1.0f },
                         { "cMotion", 5.0f }, { "cLevel", 0.3f }, { "cDepth", 0.6f }, { "a_path", 3.0f }, { "sway", 0.0f } } },
    // The first factory preset as a new processor starts on it.
    { "FirstPreset", {} },
};

void paintStage (benchmark::State& state)
{
    const Scene& scene = scenes[state.range (0)];
    state.SetLabel (scene.name);

    auto processor = std::make_unique<DorrikProcessor>();
    processor->setPlayConfigDetails (0, 2, 48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    for (auto [id, value] : scene.params)
    {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int note : { 48, 52, 55, 60 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    for (int block = 0; block < 40; ++block)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
    }

    auto stage = std::make_unique<Dorrik::UI::Stage> (*processor);
    stage->setSize (520, 510);
    stage->timerCallback();
    stage->phase = 0.3f;

    juce::Image image (juce::Image::RGB, 520, 510, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    stage->paint (g); // the first paint sizes the kept paths and caches the texts

    long allocations = 0;
    for (auto _ : state)
    {
        AllocationCounter::start();
        stage->paint (g);
        allocations += AllocationCounter::stop();
    }

    state.counters["links"] = (double) stage->view.links;
    if (AllocationCounter::available())
        state.counters["allocsPerFrame"] = benchmark::Counter ((double) allocations / (double) state.iterations());
}
} // namespace

// The links alone: 500 segments of 60 pixels at assorted angles and alphas,
// drawn into the stage's frame.
void stageLines (benchmark::State& state)
{
    juce::Image image (juce::Image::RGB, 520, 510, true, juce::SoftwareImageType());
    Dorrik::UI::StageLines lines;
    juce::Random random (7);
    std::vector<std::pair<juce::Point<float>, juce::Point<float>>> segments;
    for (int i = 0; i < 500; ++i)
    {
        const juce::Point<float> from (150.0f + random.nextFloat() * 220.0f, 150.0f + random.nextFloat() * 220.0f);
        const float angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
        segments.push_back ({ from, from + juce::Point<float> (std::cos (angle), std::sin (angle)) * 60.0f });
    }

    for (auto _ : state)
    {
        lines.attach (image, 1.0f);
        for (size_t i = 0; i < segments.size(); ++i)
            lines.add (segments[i].first, segments[i].second, 1.0f, juce::Colour (0xffe7ecf1).withAlpha (0.04f + 0.3f * (float) (i % 7) / 7.0f));
    }
}

// The machine is shared: the fastest of several runs is the best estimate of one quiet core.
double fastest (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); }

BENCHMARK (stageLines)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
BENCHMARK (paintStage)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond)->ComputeStatistics ("min", fastest);
