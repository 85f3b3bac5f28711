#include "editor/EnvGraph.h"
#include "editor/LookAndFeel.h"

#include <cmath>
#include <limits>

namespace Dorrik::UI
{

namespace
{
    // Envelope time to a fraction of a segment's width: 10 s maps to 1
    // (7.8244457 = ln 2501). A time that is not a number draws as zero; the
    // quotient is taken in double so that no finite time overflows.
    float timeWidth (float seconds)
    {
        if (! (seconds > 0.0f))
            return 0.0f;

        const auto t = juce::jmin ((double) seconds, (double) std::numeric_limits<float>::max());
        return (float) (std::log1p (t / 0.004) / 7.8244457);
    }

    // Levels and the height scale stay inside the box whatever the source says.
    float unitLevel (float level, float low)
    {
        return std::isnan (level) ? 0.0f : juce::jlimit (low, 1.0f, level);
    }

    bool same (float a, float b)
    {
        return a == b; // a NaN never equals itself, so it always counts as a change
    }
}

EnvGraph::EnvGraph (juce::Colour c, std::function<Shape()> s)
    : colour (c), source (std::move (s))
{
}

void EnvGraph::refresh()
{
    if (source == nullptr)
        return;

    const auto s = source();

    if (same (s.attack, shown.attack) && same (s.decay, shown.decay) && same (s.sustain, shown.sustain)
        && same (s.release, shown.release) && same (s.amount, shown.amount))
        return;

    shown = s;
    repaint();
}

void EnvGraph::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Colours::well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);

    if (source == nullptr)
        return;

    const auto s = source();
    const auto sustain = unitLevel (s.sustain, 0.0f);
    const auto amount = unitLevel (s.amount, -1.0f);

    const auto H = juce::jmax (h - 10.0f, 0.0f);
    const auto W = juce::jmax (w - 12.0f, 0.0f);
    const auto hold = 0.16f * W;
    const auto span = (W - hold) / 3.0f;

    const auto xA = timeWidth (s.attack) * span;
    const auto xD = timeWidth (s.decay) * span;
    const auto xR = timeWidth (s.release) * span;

    const auto y0 = amount < 0.0f ? 5.0f : 5.0f + H;
    const auto k = amount < 0.0f ? std::abs (amount) * H : -std::abs (amount) * H;
    const auto yOf = [y0, k] (float level) { return y0 + level * k; };

    juce::Path curve;
    curve.startNewSubPath (6.0f, y0);
    curve.lineTo (6.0f + xA, yOf (1.0f));

    for (int i = 1; i <= 16; ++i)
    {
        const auto f = (float) i / 16.0f;
        curve.lineTo (6.0f + xA + xD * f, yOf (sustain + (1.0f - sustain) * std::exp (-3.0f * f)));
    }

    const auto sustainEnd = 6.0f + xA + xD + hold;
    curve.lineTo (sustainEnd, yOf (sustain));

    for (int i = 1; i <= 16; ++i)
    {
        const auto f = (float) i / 16.0f;
        curve.lineTo (sustainEnd + xR * f, yOf (sustain * std::exp (-5.0f * f) * (1.0f - f)));
    }

    auto fill = curve;
    fill.lineTo (sustainEnd + xR, y0);
    fill.closeSubPath();
    g.setColour (colour.withAlpha ((juce::uint8) 0x24));
    g.fillPath (fill);

    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto decayEnd = 6.0f + xA + xD;
    g.setColour (Colours::line);
    g.drawLine (decayEnd, 5.0f, decayEnd, 5.0f + H, 0.6f);
}

} // namespace Dorrik::UI
