#include "editor/StageLines.h"

#include <cmath>

namespace Dorrik::UI
{

void StageLines::attach (juce::Image& target, float pixelScale)
{
    jassert (target.getFormat() == juce::Image::RGB);
    const juce::Image::BitmapData data (target, juce::Image::BitmapData::readWrite);
    pixels = data.data;
    lineStride = data.lineStride;
    pixelStride = data.pixelStride;
    width = data.width;
    height = data.height;
    scale = pixelScale;
    const auto cells = static_cast<size_t> (width) * static_cast<size_t> (height);
    if (coverage.size() != cells)
    {
        coverage.assign (cells, 0);
        touched.clear();
        touched.reserve (cells);
    }
}

void StageLines::add (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept
{
    draw<false> (a, b, thickness, colour);
}

void StageLines::addToPolyline (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept
{
    polylineColour = colour.getPixelARGB();
    draw<true> (a, b, thickness, colour);
}

void StageLines::finishPolyline() noexcept
{
    for (const int cell : touched)
    {
        auto* pixel = pixels + (cell / width) * lineStride + (cell % width) * pixelStride;
        const juce::uint32 amount = coverage[static_cast<size_t> (cell)];
        reinterpret_cast<juce::PixelRGB*> (pixel)->blend (polylineColour, amount + (amount >> 7));
        coverage[static_cast<size_t> (cell)] = 0;
    }
    touched.clear();
}

template <bool polyline>
void StageLines::draw (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept
{
    if (pixels == nullptr)
        return;

    a *= scale;
    b *= scale;
    thickness *= scale;
    float dx = b.x - a.x, dy = b.y - a.y;
    if (! std::isfinite (dx) || ! std::isfinite (dy) || ! (thickness > 0.0f && thickness < 64.0f) || (dx == 0.0f && dy == 0.0f))
        return;

    // Walk the major axis a pixel at a time; across it, the segment covers a
    // band of the thickness stretched by the slope.
    const bool steep = std::abs (dy) > std::abs (dx);
    if (steep)
    {
        std::swap (a.x, a.y);
        std::swap (b.x, b.y);
        std::swap (dx, dy);
    }
    if (a.x > b.x)
    {
        std::swap (a, b);
        dx = -dx;
        dy = -dy;
    }

    const juce::PixelARGB src = colour.getPixelARGB();
    const float slope = dy / dx;
    const float band = thickness * std::sqrt (1.0f + slope * slope);
    const int majorSize = steep ? height : width, minorSize = steep ? width : height;
    const int first = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (majorSize), std::floor (a.x)));
    const int last = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (majorSize), std::ceil (b.x)));
    if (first >= last)
        return;

    const int majorStep = steep ? lineStride : pixelStride, minorStep = steep ? pixelStride : lineStride;
    const int majorCells = steep ? width : 1, minorCells = steep ? 1 : width;
    const float lowest = -band - 1.0f, highest = static_cast<float> (minorSize) + 1.0f;

    for (int i = first; i < last; ++i)
    {
        const float x0 = juce::jmax (static_cast<float> (i), a.x), x1 = juce::jmin (static_cast<float> (i + 1), b.x);
        const float along = (x1 - x0) * 256.0f;
        const float top = a.y + ((x0 + x1) * 0.5f - a.x) * slope - 0.5f * band;
        if (! (along > 0.0f && top > lowest && top < highest))
            continue;

        // Rows from the one holding the top edge down to the one holding the
        // bottom edge, each covered by its share of the band.
        const float bottom = top + band;
        const int from = static_cast<int> (top + 2.0f) - 2;
        float rowTop = top;
        for (int j = from; static_cast<float> (j) < bottom; ++j)
        {
            const float rowEnd = juce::jmin (static_cast<float> (j + 1), bottom);
            const auto amount = juce::jmin (static_cast<juce::uint32> ((rowEnd - rowTop) * along + 0.5f), 256u);
            rowTop = rowEnd;
            if (j < 0 || j >= minorSize || amount == 0)
                continue;

            if constexpr (polyline)
            {
                // Coverage adds up and stops at full, as in a path fill: the
                // pieces of two segments meeting in a pixel make it whole, and
                // where the line crosses itself it is not drawn twice.
                // Kept in a byte: 256 is stored as 255 and read back as 256.
                const int index = i * majorCells + j * minorCells;
                auto& cell = coverage[static_cast<size_t> (index)];
                if (cell == 0)
                    touched.push_back (index);
                cell = static_cast<juce::uint8> (juce::jmin (static_cast<juce::uint32> (cell) + amount, 255u));
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (pixels + i * majorStep + j * minorStep)->blend (src, amount);
            }
        }
    }
}

} // namespace Dorrik::UI
