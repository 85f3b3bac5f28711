/*
 * Turns mouse input on the stage into two kinds of edit: bending a body's curve at a node, and
 * moving a body by its handle. A press stores the result of findHit in drag, which later moves and
 * the release read to know what they act on. Bends go to the processor through processor.bend,
 * while handle moves go to the host as parameter changes inside a gesture that mouseDown opens and
 * releaseDrag closes.
 */
#include "editor/Stage.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace Dorrik::UI
{

namespace
{
// A mouse far outside the stage still maps to a finite field point.
constexpr float fieldLimit = 10000.0f;

void writePosition (juce::RangedAudioParameter* param, float value, bool asGesture)
{
    // jlimit compares, and every comparison with NaN is false, so a NaN would pass through it to
    // the host.
    if (param == nullptr || std::isnan (value))
        return;

    value = juce::jlimit (-2.3f, 2.3f, value);
    if (asGesture)
        param->beginChangeGesture();
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    if (asGesture)
        param->endChangeGesture();
}
} // namespace

// Divides by scale, so callers check invertible() first.
juce::Point<float> Stage::Mapping::toField (juce::Point<float> screen) const noexcept
{
    return { juce::jlimit (-fieldLimit, fieldLimit, (screen.x - centre.x) / scale),
             juce::jlimit (-fieldLimit, fieldLimit, (screen.y - centre.y) / scale) };
}

Stage::Hit Stage::findHit (juce::Point<float> pos) const
{
    const Mapping m = mapping();
    // A stage without area has no inverse mapping: nothing can be grabbed.
    if (! hasView || ! m.invertible())
        return {};

    const juce::Point<float> handles[3] { m.toScreen (view.ax, view.ay), m.toScreen (view.bx, view.by),
                                          m.toScreen (raw (cXId), raw (cYId)) };
    // Handles are tried before curves, and from body 2 down, so where handles overlap the highest
    // body is taken.
    for (int body = 2; body >= 0; --body)
        if (handles[body].getDistanceFrom (pos) < 15.0f)
            return { Hit::handle, body, 0 };

    const int count = cShown() ? 3 : 2;
    Hit best;
    // The starting value is the grab distance in pixels: a node exactly 34 away is missed, and on
    // a tie the earlier body and node stay.
    float nearest = 34.0f;
    for (int body = 0; body < count; ++body)
    {
        for (int k = 0; k < Body::numNodes; ++k)
        {
            const float d = nodePoint (body, k, m).getDistanceFrom (pos);
            if (d < nearest)
            {
                nearest = d;
                best = { Hit::curve, body, k };
            }
        }
    }
    return best;
}

void Stage::mouseMove (const juce::MouseEvent& e)
{
    const Hit hit = findHit (e.position);
    if (hit.kind == Hit::curve)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (hit.kind == Hit::handle)
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

float Stage::bendAmount (juce::Point<float> pos, int body, int node) const noexcept
{
    const Mapping m = mapping();
    if (! m.invertible())
        return 0.0f;

    const Body& x = bodyAt (body);
    const auto f = m.toField (pos);
    const float amount = ((f.x - x.nodeX[node]) * x.normX[node] + (f.y - x.nodeY[node]) * x.normY[node]) / 0.3f;
    return std::isnan (amount) ? 0.0f : juce::jlimit (-2.6f, 2.6f, amount);
}

void Stage::writeBend (int body, int node, float amount) noexcept
{
    processor.bend.body.exchange (body);
    processor.bend.point.exchange (node);
    processor.bend.amount.exchange (amount);
    // Raised last, so that on a fresh press the body, node and amount are in place before the bend
    // switches on.
    processor.bend.active.exchange (true);
}

void Stage::mouseDown (const juce::MouseEvent& e)
{
    // A press while another is still held first lets the old one go.
    releaseDrag();

    drag = findHit (e.position);
    if (drag.kind == Hit::curve)
    {
        dragPos = e.position;
        writeBend (drag.body, drag.point, bendAmount (e.position, drag.body, drag.point));
    }
    else if (drag.kind == Hit::handle)
    {
        if (onSelect)
            onSelect (drag.body);
        // Both coordinates stay in one gesture for the whole drag; releaseDrag ends them through
        // the same drag.body.
        for (auto* param : positions[drag.body])
            if (param != nullptr)
                param->beginChangeGesture();
    }
}

void Stage::mouseDrag (const juce::MouseEvent& e)
{
    if (drag.kind == Hit::curve)
    {
        dragPos = e.position;
        writeBend (drag.body, drag.point, bendAmount (e.position, drag.body, drag.point));
    }
    else if (drag.kind == Hit::handle)
    {
        const Mapping m = mapping();
        if (! m.invertible())
            return;
        // The handle goes to the pointer itself, as whole pixels.
        const auto f = m.toField ({ std::round (e.position.x), std::round (e.position.y) });
        // No gestures here, as those from mouseDown are still open.
        setPosition (drag.body, f.x, f.y, false);
    }
}

void Stage::mouseUp (const juce::MouseEvent&)
{
    releaseDrag();
}

void Stage::releaseDrag()
{
    if (drag.kind == Hit::curve)
    {
        processor.bend.body.exchange (drag.body);
        processor.bend.point.exchange (0);
        processor.bend.amount.exchange (0.0f);
        processor.bend.active.exchange (false);
    }
    else if (drag.kind == Hit::handle)
    {
        for (auto* param : positions[drag.body])
            if (param != nullptr)
                param->endChangeGesture();
    }
    // Forgetting the hit keeps a second call from ending the same gestures again.
    drag = {};
}

void Stage::mouseDoubleClick (const juce::MouseEvent& e)
{
    const Mapping m = mapping();
    if (! m.invertible())
        return;
    const auto f = m.toField ({ std::round (e.position.x), std::round (e.position.y) });
    setPosition (2, f.x, f.y, true);
}

void Stage::setPosition (int body, float x, float y, bool asGestures)
{
    writePosition (positions[body][0], x, asGestures);
    writePosition (positions[body][1], y, asGestures);
}

bool Stage::keyPressed (const juce::KeyPress&)
{
    // Left unhandled, so JUCE offers the key to the parent component.
    return false;
}

} // namespace Dorrik::UI
