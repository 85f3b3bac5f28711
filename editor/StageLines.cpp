#include "editor/StageLines.h"

#include <cmath>

namespace Dorrik::UI
{

void StageLines::begin (juce::Graphics& g, int w, int h)
{
    scale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int lw = juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (juce::jmax (w, 0)) * scale)));
    const int lh = juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (juce::jmax (h, 0)) * scale)));

    if (layer.getWidth() != lw || layer.getHeight() != lh)
    {
        layer = juce::Image (juce::Image::ARGB, lw, lh, true, juce::SoftwareImageType());
        const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readWrite);
        pixels = data.data;
        lineStride = data.lineStride;
        pixelStride = data.pixelStride;
        width = lw;
        height = lh;
        dirtyX1 = dirtyY1 = -1;
    }
}

void StageLines::add (juce::Point<float> a, juce::Point<float> b, float thickness, juce::Colour colour) noexcept
{
    if (pixels == nullptr)
        return;

    a *= scale;
    b *= scale;
    thickness *= scale;
    float dx = b.x - a.x, dy = b.y - a.y;
    if (! std::isfinite (dx) || ! std::isfinite (dy) || ! std::isfinite (thickness) || (dx == 0.0f && dy == 0.0f))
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
    const float half = 0.5f * thickness * std::sqrt (1.0f + slope * slope);
    const int majorSize = steep ? height : width, minorSize = steep ? width : height;
    const int first = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (majorSize), std::floor (a.x)));
    const int last = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (majorSize), std::ceil (b.x)));
    if (first >= last)
        return;

    const int majorStep = steep ? lineStride : pixelStride, minorStep = steep ? pixelStride : lineStride;
    int low = minorSize, high = -1;

    for (int i = first; i < last; ++i)
    {
        const float x0 = juce::jmax (static_cast<float> (i), a.x), x1 = juce::jmin (static_cast<float> (i + 1), b.x);
        const float along = (x1 - x0) * 256.0f;
        if (along <= 0.0f)
            continue;

        const float centre = a.y + ((x0 + x1) * 0.5f - a.x) * slope;
        const float top = centre - half, bottom = centre + half;
        const int from = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (minorSize), std::floor (top)));
        const int to = static_cast<int> (juce::jlimit (0.0f, static_cast<float> (minorSize), std::ceil (bottom)));
        juce::uint8* p = pixels + i * majorStep + from * minorStep;
        for (int j = from; j < to; ++j, p += minorStep)
        {
            const float across = juce::jmin (static_cast<float> (j + 1), bottom) - juce::jmax (static_cast<float> (j), top);
            const auto amount = static_cast<juce::uint32> (across * along + 0.5f);
            if (amount > 0)
                reinterpret_cast<juce::PixelARGB*> (p)->blend (src, juce::jmin (amount, 256u));
        }
        low = juce::jmin (low, from);
        high = juce::jmax (high, to - 1);
    }

    if (high < low)
        return;

    const int x0 = steep ? low : first, x1 = steep ? high : last - 1;
    const int y0 = steep ? first : low, y1 = steep ? last - 1 : high;
    const bool empty = dirtyX1 < 0;
    dirtyX0 = empty ? x0 : juce::jmin (dirtyX0, x0);
    dirtyY0 = empty ? y0 : juce::jmin (dirtyY0, y0);
    dirtyX1 = juce::jmax (dirtyX1, x1);
    dirtyY1 = juce::jmax (dirtyY1, y1);
}

void StageLines::flush (juce::Graphics& g)
{
    if (dirtyX1 < 0)
        return;

    const juce::Rectangle<int> dirty (dirtyX0, dirtyY0, dirtyX1 - dirtyX0 + 1, dirtyY1 - dirtyY0 + 1);
    g.drawImageTransformed (layer.getClippedImage (dirty),
                            juce::AffineTransform::translation (static_cast<float> (dirty.getX()), static_cast<float> (dirty.getY()))
                                .scaled (1.0f / scale));

    for (int y = dirty.getY(); y <= dirtyY1; ++y)
        std::fill_n (pixels + y * lineStride + dirty.getX() * pixelStride, dirty.getWidth() * pixelStride, juce::uint8 (0));
    dirtyX1 = dirtyY1 = -1;
}

} // namespace Dorrik::UI
