#pragma once

// Straight lines of the stage drawn into a layer of their own and put on the
// stage in one go. The framework's path filler costs microseconds per line;
// a frame of hundreds of links and scan-path segments cannot afford that.

#include <juce_graphics/juce_graphics.h>

namespace Dorrik::UI
{

class StageLines
{
public:
    // Starts a frame for a component of w x h drawn through g.
    void begin (juce::Graphics& g, int w, int h);

    // A segment from a to b, butt-ended, thickness in component pixels; each
    // segment is laid over what is already there, as a separate fill would be.
    void add (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept;

    // Draws the segments added since the last flush onto g, then forgets them.
    void flush (juce::Graphics& g);

private:
    juce::Image layer;
    juce::uint8* pixels = nullptr;
    int lineStride = 0, pixelStride = 0, width = 0, height = 0;
    float scale = 1.0f;
    int dirtyX0 = 0, dirtyY0 = 0, dirtyX1 = -1, dirtyY1 = -1;
};

} // namespace Dorrik::UI
