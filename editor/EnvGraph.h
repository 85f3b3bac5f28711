#pragma once

// A picture of an envelope, taken from a source callback.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Dorrik::UI
{

class EnvGraph : public juce::Component
{
public:
    struct Shape
    {
        float attack = 0.0f;   // seconds
        float decay = 0.0f;    // seconds
        float sustain = 0.0f;  // level 0..1
        float release = 0.0f;  // seconds
        float amount = 1.0f;   // height scale; negative hangs the curve from the top
    };

    EnvGraph (juce::Colour colour, std::function<Shape()> source);

    // Takes a new shape from the source and repaints when it differs.
    void refresh();

    void paint (juce::Graphics&) override;

    juce::Colour colour;
    std::function<Shape()> source;
    // Impossible values, so that the first refresh always repaints.
    Shape shown { -1.0f, -1.0f, -1.0f, -1.0f, -9.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvGraph)
};

} // namespace Dorrik::UI
