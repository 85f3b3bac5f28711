#pragma once

// Straight lines of the stage, drawn straight into the stage's frame image.
// The framework's path filler costs microseconds per line; a frame of
// hundreds of links and scan-path segments cannot afford that.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace Dorrik::UI
{

class StageLines
{
public:
    // Draws into target (an RGB software image) from now on; scale is its
    // pixels per component pixel.
    void attach (juce::Image& target, float scale);

    // A segment from a to b, butt-ended, thickness in component pixels, laid
    // over what is already there, as a fill of its own would be.
    void add (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept;

    // A segment of a polyline (or of several) of one colour, drawn as one
    // path: where segments overlap, coverage adds up to full and no further,
    // as in a path fill. The polyline appears on finishPolyline.
    void addToPolyline (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept;
    void finishPolyline() noexcept;

private:
    template <bool polyline>
    void draw (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept;

    juce::uint8* pixels = nullptr;
    int lineStride = 0, pixelStride = 0, width = 0, height = 0;
    float scale = 1.0f;

    // Coverage of the polyline being drawn, 0..255 a pixel, and the pixels
    // it has touched.
    std::vector<juce::uint8> coverage;
    std::vector<int> touched;
    juce::PixelARGB polylineColour;
};

} // namespace Dorrik::UI
