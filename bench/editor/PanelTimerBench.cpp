// One tick of the panel's 50 ms timer. With nothing changed it should cost well
// under 0.2 ms: it reads the processor and repaints only the meters.
// Runs in editor_bench, whose main sets up the framework's GUI; run it under
// a display (xvfb-run -a) like the editor tests.

#include "editor/Panel.h"

#include <benchmark/benchmark.h>

namespace
{
struct Scene
{
    DorrikProcessor processor;
    Dorrik::UI::Panel panel { processor };

    Scene()
    {
        panel.setBounds (0, 0, 1060, 800);
        panel.timerCallback();  // the first tick fills the caches
    }
};

void timerTickUnchanged (benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.panel.timerCallback();
}
BENCHMARK (timerTickUnchanged)->Unit (benchmark::kMicrosecond);

// For comparison: a tick that follows a moving meter and a changed envelope.
void timerTickWithChanges (benchmark::State& state)
{
    Scene scene;
    auto* attack = scene.processor.apvts.getParameter ("attack");
    float value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.9f ? 0.0f : value + 0.01f;
        attack->setValueNotifyingHost (value);
        scene.processor.outputPeak = value;
        scene.panel.timerCallback();
    }
}
BENCHMARK (timerTickWithChanges)->Unit (benchmark::kMicrosecond);
} // namespace
