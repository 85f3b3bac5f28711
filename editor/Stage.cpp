/*
 * Draws the three bodies, their links, scan markers and wave strips from the newest engine view. A
 * timer fetches the view, replaces non-finite numbers, advances the marker phase and asks for a
 * repaint. paint then copies a cached background into an off-screen frame, brings the bodies up to
 * date from the raw parameters and the view, and turns their nodes into screen points. The drawing
 * methods share those points, the pairs and the view, so they may run only after that step. The
 * finished frame is shown in one go.
 */
#include "editor/Stage.h"

#include "editor/Colours.h"
#include "editor/LookAndFeel.h"
#include "engine/Curves.h"
#include "engine/SurfaceMotion.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Dorrik::UI
{

namespace
{
constexpr int N = Body::numNodes;
// Loops over the nodes also index the view's shape arrays, so both sizes must agree.
static_assert (std::extent_v<decltype (ViewSnapshot::shapeA)> == N);

// Paired by position with the RawId enum: the constructor checks the count but not the order. The
// first twelve come in groups of four, so that body i's entries start at i * 4.
const char* const rawIds[] {
    "a_path", "a_topology", "a_size", "a_octave",
    "b_path", "b_topology", "b_size", "b_octave",
    "c_path", "c_topology", "c_size", "c_octave",
    "cContact", "cMotion", "c_x", "c_y", "cLevel", "cDepth", "cAngle",
    "contact", "range", "couple"
};

constexpr int contactOff = indexOf (Contact::off), contactCollide = indexOf (Contact::collide);
constexpr int cContactOff = indexOf (CContact::off), lastCContact = countOf<CContact>() - 1;
constexpr int motionStill = indexOf (CMotion::still), motionWander = indexOf (CMotion::wander);

float fraction (float x) noexcept
{
    // For a tiny negative x such as -1e-9 the subtraction rounds to exactly 1, which is turned
    // into 0 so that the result stays below 1. NaN fails the comparison and gives 0 too.
    const float f = x - std::floor (x);
    return f < 1.0f ? f : 0.0f;
}

// Surface C's offset from its path centre at phase t, as the engine moves it.
juce::Point<float> motionOffset (int motion, double t, double depth, double angle) noexcept
{
    double g0, g1;
    Dorrik::surfaceMotionShape (motion, t, g0, g1);

    // The angle counts half turns. At 0 the offset is depth * (g1, g0); at 0.5, a quarter turn, it
    // is depth * (-g0, g1).
    const double alpha = angle * juce::MathConstants<double>::pi;
    const double ca = std::cos (alpha), sa = std::sin (alpha);
    return { static_cast<float> (depth * (ca * g1 - sa * g0)), static_cast<float> (depth * (sa * g1 + ca * g0)) };
}

// A view from a blown-up sound may carry non-finite numbers; they are drawn as
// rest and zero so that no path or figure is built from them.
void makeFinite (ViewSnapshot& v) noexcept
{
    for (float* shape : { v.shapeA, v.shapeB, v.shapeC })
        for (int i = 0; i < N; ++i)
            if (! std::isfinite (shape[i]))
                shape[i] = 0.0f;

    for (float* f : { &v.ax, &v.ay, &v.bx, &v.by, &v.cx, &v.cy })
        if (! std::isfinite (*f))
            *f = 0.0f;

    // The bound keeps the later roundToInt within the range of an int.
    v.physicsHz = std::isfinite (v.physicsHz) ? juce::jlimit (-1.0e9f, 1.0e9f, v.physicsHz) : 0.0f;
}

juce::Colour faded (juce::Colour colour, float alpha) noexcept
{
    // Callers' sums can pass 1, and JUCE's withAlpha expects 0 to 1.
    return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
}
} // namespace

juce::String statusLine (const ViewSnapshot& view, int contact, int cContact)
{
    juce::String text;
    text << juce::roundToInt (view.physicsHz) << " Hz physics  " << view.voices << " voices  ";
    if (contact == contactCollide)
        text << view.hits << " hits";
    else
        text << view.links << " links";
    if (cContact != cContactOff)
        text << "  C touching " << view.cTouching;
    return text;
}

Stage::Stage (DorrikProcessor& p)
    : processor (p),
      lastTime (juce::Time::getMillisecondCounterHiRes())
{
    static_assert (std::size (rawIds) == numRawIds);
    // An ID the state does not define gives a null pointer, which raw reads as 0.
    for (int i = 0; i < numRawIds; ++i)
        rawValues[i] = processor.apvts.getRawParameterValue (rawIds[i]);

    for (int body = 0; body < 3; ++body)
    {
        const juce::String prefix (bodyPrefixes[body]);
        positions[body][0] = processor.apvts.getParameter (prefix + "x");
        positions[body][1] = processor.apvts.getParameter (prefix + "y");
    }

    // paint rebuilds a scan path only when its kind changes, so the initial one has to be built
    // here.
    for (Body* body : { &a, &b, &c })
        body->buildPath();

    plainFont = font (11.0f, false);
    boldFont = font (11.0f, true);
    stripFont = font (10.0f, true);
    labels[0] = "A";
    labels[1] = "B";
    labels[2] = "C";
    offText = "C off";
    hint = "Drag curves to bend - drag A, B or C to move - double-click to centre C's path";

    // The panel keeps the keys.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // Holds because showFrame covers the whole component with an RGB image; JUCE then need not
    // paint what lies behind.
    setOpaque (true);
    startTimer (16);
}

Stage::~Stage()
{
    // Closing the editor mid-drag must not leave the engine bending a body or
    // the host waiting for the end of a gesture.
    releaseDrag();
    onSelect = nullptr;
}

float Stage::raw (int id) const noexcept
{
    if (rawValues[id] == nullptr)
        return 0.0f;
    const float v = rawValues[id]->load();
    return std::isfinite (v) ? v : 0.0f;
}

int Stage::choice (int id, int last) const noexcept
{
    // Clamped before the cast, so an out-of-range value can neither overflow the int nor select a
    // missing choice: with last = 3, a raw 5 gives 3 and -1 gives 0.
    return static_cast<int> (juce::jlimit (0.0f, static_cast<float> (last), raw (id)));
}

bool Stage::cShown() const noexcept
{
    return choice (cContactId, lastCContact) != cContactOff || raw (cLevelId) > 0.0f;
}

Stage::Mapping Stage::mapping() const noexcept
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // A stage of 600 x 400 has its centre at (300, 206) and a scale of 80 pixels per field unit,
    // so field point (1, 0) lands at (380, 206).
    return { { w * 0.5f, h * 0.5f + 6.0f }, juce::jmin (w, h) * 0.2f };
}

const Body& Stage::bodyAt (int index) const noexcept
{
    return index == 2 ? c : (index == 1 ? b : a);
}

const float* Stage::shapeOf (int index) const noexcept
{
    return index == 2 ? view.shapeC : (index == 1 ? view.shapeB : view.shapeA);
}

juce::Point<float> Stage::nodePoint (int body, int node, const Mapping& m) const noexcept
{
    const Body& x = bodyAt (body);
    // The node moves along its rest normal by 0.3 field units per unit of displacement, at most
    // 0.9 either way. At a scale of 80, a displacement of 1 shows as 24 pixels.
    const float d = 0.3f * juce::jlimit (-3.0f, 3.0f, shapeOf (body)[node]);
    return m.toScreen (x.nodeX[node] + d * x.normX[node], x.nodeY[node] + d * x.normY[node]);
}

void Stage::timerCallback()
{
    if (processor.snapshots.read (view))
    {
        // Cleaned straight after each successful read, because the drawing code uses the view's
        // numbers unchecked.
        makeFinite (view);
        hasView = true;
    }

    const double now = juce::Time::getMillisecondCounterHiRes();
    // The limit keeps a stalled message thread from making the markers leap: one tick moves the
    // phase by 0.02 at most. At 0.2 per second a full cycle takes five seconds.
    const double dt = juce::jlimit (0.0, 0.1, (now - lastTime) / 1000.0);
    lastTime = now;
    phase = fraction (phase + 0.2f * static_cast<float> (dt));
    repaint();
}

void Stage::fillDisc (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    shape.clear();
    shape.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    g.fillPath (shape);
}

void Stage::paint (juce::Graphics& screen)
{
    const int w = getWidth(), h = getHeight();
    const Mapping m = mapping();

    if (! prepareFrame (screen, w, h, m))
        return;

    if (! hasView)
    {
        showFrame (screen, background);
        return;
    }

    {
        // Rows are copied one by one, each at its image's own line address. prepareFrame makes
        // both images together with the same size and format, so a row's bytes match. The block
        // closes the pixel access before anything is drawn into the frame.
        const juce::Image::BitmapData from (background, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (frame, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < from.height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), static_cast<size_t> (from.width * from.pixelStride));
    }
    juce::Graphics g (frame);
    g.addTransform (juce::AffineTransform::scale (frameScale));
    // Graphics g and the line drawer both write into the frame and must use the same scale, or
    // lines and fills would drift apart.
    lines.attach (frame, frameScale);

    const float viewX[3] { view.ax, view.bx, view.cx }, viewY[3] { view.ay, view.by, view.cy };
    Body* bodies[3] { &a, &b, &c };
    for (int i = 0; i < 3; ++i)
    {
        Body& body = *bodies[i];
        // Body 1 starts at 4, which is bPath; this relies on the grouping in RawId.
        const int base = i * 4;
        const int pathKind = choice (base + aPath, countOf<ScanPath>() - 1);
        body.topology = choice (base + aTopology, countOf<Topology>() - 1);
        body.radius = Curves::bodyRadius (raw (base + aSize));
        if (pathKind != body.pathKind)
        {
            body.pathKind = pathKind;
            body.buildPath();
        }
        body.x = viewX[i];
        body.y = viewY[i];
        // nodePoint works from the rest nodes and normals, so the geometry is refreshed first,
        // with this frame's topology, radius and position.
        buildRestGeometry (body);
        for (int k = 0; k < N; ++k)
            points[i][k] = nodePoint (i, k, m);
    }

    const int cContact = choice (cContactId, lastCContact);
    const int cMotion = choice (cMotionId, motionWander);
    // The centre of Surface C's path, taken from the parameters; c.x and c.y hold the moving
    // position from the view. C's handle is drawn here at the centre, which is why drawBody is
    // told to leave it out for C.
    const auto k = m.toScreen (raw (cXId), raw (cYId));
    const bool showC = cShown();

    if (cMotion != motionStill)
        drawMotionPath (g, k, m.scale, showC);

    const int contact = choice (contactId, countOf<Contact>() - 1);
    if (contact != contactOff)
    {
        // Built from this frame's rest geometry, since drawLinks uses the pair indices to look up
        // this frame's points.
        buildPairs (a, b, Curves::pairRange (raw (rangeId)), pairs);
        drawLinks (g, contact, raw (coupleId));
    }

    // Of A and B the selected one is drawn last, so that its curve and handle lie on top. With C
    // selected, A comes last.
    if (selected == 1)
    {
        drawBody (g, a, points[0], Colours::bodyA, labels[0], false, true, m);
        drawBody (g, b, points[1], Colours::bodyB, labels[1], true, true, m);
    }
    else
    {
        drawBody (g, b, points[1], Colours::bodyB, labels[1], false, true, m);
        drawBody (g, a, points[0], Colours::bodyA, labels[0], selected == 0, true, m);
    }

    if (showC)
    {
        drawBody (g, c, points[2], Colours::bodyC, labels[2], selected == 2, false, m);
    }
    else
    {
        g.setColour (Colours::muted);
        g.setFont (plainFont);
        g.drawText (offText, juce::Rectangle<float> (k.x - 40.0f, k.y - 28.0f, 80.0f, 14.0f), juce::Justification::centred, true);
    }

    g.setColour (faded (Colours::bodyC, selected == 2 ? 1.0f : (showC ? 0.75f : 0.35f)));
    fillDisc (g, k, 10.0f);
    g.setColour (Colours::chassis);
    g.setFont (boldFont);
    g.drawText (labels[2], juce::Rectangle<float> (k.x - 10.0f, k.y - 10.0f, 20.0f, 20.0f), juce::Justification::centred, true);

    drawMarkers (g, showC);
    drawStrips (g, w, h);

    // Everything statusLine shows must appear here, because the text is rebuilt only when one of
    // these figures changes. The two contact modes count as well, since they choose the wording.
    const int figures[6] { juce::roundToInt (view.physicsHz), view.voices, contact,
                           contact == contactCollide ? view.hits : view.links, cContact, view.cTouching };
    static_assert (std::size (figures) == std::extent_v<decltype (statusKey)>);
    // The key starts as all zeros, which could equal a real first set of figures, so statusValid
    // forces the first build.
    if (! statusValid || ! std::equal (std::begin (figures), std::end (figures), std::begin (statusKey)))
    {
        status = statusLine (view, contact, cContact);
        std::copy (std::begin (figures), std::end (figures), std::begin (statusKey));
        statusValid = true;
    }

    g.setColour (Colours::muted);
    g.setFont (plainFont);
    g.drawText (status, juce::Rectangle<float> (12.0f, 24.0f, static_cast<float> (juce::jmax (w - 24, 0)), static_cast<float> (juce::jmax (h - 32, 0))),
                juce::Justification::topRight, true);
    g.drawText (hint, juce::Rectangle<float> (12.0f, 8.0f, static_cast<float> (juce::jmax (w - 24, 0)), static_cast<float> (juce::jmax (h - 16, 0))),
                juce::Justification::topLeft, true);

    if (drag.kind == Hit::curve)
    {
        g.setColour (faded (Colours::ink, 0.5f));
        g.drawEllipse (dragPos.x - 9.0f, dragPos.y - 9.0f, 18.0f, 18.0f, 1.0f);
    }

    showFrame (screen, frame);
}

void Stage::drawMotionPath (juce::Graphics& g, juce::Point<float> k, float scale, bool showC)
{
    const int cMotion = choice (cMotionId, motionWander);
    const double depth = static_cast<double> (raw (cDepthId)) * 1.6;
    const double angle = raw (cAngleId);
    // The wandering path covers four cycles in 400 segments, the others one cycle in 96. Both ends
    // are stored, so motionPoints needs one entry more than the largest n.
    const int n = cMotion == motionWander ? wanderSegments : 96;
    const double span = cMotion == motionWander ? 4.0 : 1.0;

    for (int j = 0; j <= n; ++j)
    {
        const double t = j * span / n;
        motionPoints[j] = k + motionOffset (cMotion, t, depth, angle) * scale;
    }

    // Dashes of 3 and gaps of 5 pixels along the whole path, drawn as one.
    const auto colour = faded (Colours::bodyC, showC ? 0.35f : 0.15f);
    constexpr float dash = 3.0f, gap = 5.0f;
    bool solid = true;
    float left = dash;
    for (int j = 1; j <= n; ++j)
    {
        const auto from = motionPoints[j - 1], to = motionPoints[j];
        const float length = from.getDistanceFrom (to);
        float remaining = length;
        while (remaining > 0.0f)
        {
            // A step ends at the segment's end or at the end of the dash or gap, whichever comes
            // first. What is left carries over to the next segment: a first segment of 6 pixels
            // draws a dash of 3, then 3 of the gap, and leaves 2 for its neighbour. Segments of no
            // length skip the loop, so nothing is divided by zero.
            const float step = juce::jmin (left, remaining);
            if (solid)
                lines.addToPolyline (from + (to - from) * ((length - remaining) / length),
                                     from + (to - from) * ((length - remaining + step) / length), 1.0f, colour);
            remaining -= step;
            left -= step;
            if (left <= 0.0f)
            {
                solid = ! solid;
                left = solid ? dash : gap;
            }
        }
    }
    lines.finishPolyline();
}

bool Stage::prepareFrame (juce::Graphics& g, int w, int h, const Mapping& m)
{
    if (w <= 0 || h <= 0)
        return false;

    // The stage is drawn into an image of its own at the device's pixel
    // scale, so that its many lines can be drawn into it directly; the radial
    // background, the costliest fill of all, changes only with the size.
    frameScale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    // Rounded up so that a partly covered last pixel is included: 333 at a scale of 1.5 is 499.5,
    // so 500.
    const int iw = juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (w) * frameScale)));
    const int ih = juce::jmax (1, static_cast<int> (std::ceil (static_cast<float> (h) * frameScale)));

    // backgroundScale starts at 0, below the lowest frameScale, so the first call always builds
    // the images. The gradient's centre follows from the size alone, so size and scale are enough
    // to decide.
    if (backgroundFor != juce::Rectangle<int> (w, h) || backgroundScale != frameScale)
    {
        backgroundFor = { w, h };
        // Neither image is cleared: fillAll covers the background, and paint copies the whole
        // background over the frame before drawing.
        background = juce::Image (juce::Image::RGB, iw, ih, false, juce::SoftwareImageType());
        frame = juce::Image (juce::Image::RGB, iw, ih, false, juce::SoftwareImageType());
        backgroundScale = frameScale;
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (frameScale));
        bg.setGradientFill (juce::ColourGradient (juce::Colour (0xff18202a), m.centre.x, m.centre.y - 20.0f,
                                                  Colours::well, m.centre.x, static_cast<float> (h) * 0.7f + m.centre.y, true));
        bg.fillAll();
    }
    return true;
}

void Stage::showFrame (juce::Graphics& g, const juce::Image& image)
{
    // Undoing the frame scale puts image pixels back on device pixels; at a scale of 1 no
    // transform is needed.
    if (frameScale == 1.0f)
        g.drawImageAt (image, 0, 0);
    else
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / frameScale));
}

void Stage::drawLinks (juce::Graphics& g, int contact, float couple)
{
    const int n = pairs.count;
    if (n < 1)
        return;

    // 999 pairs give a step of 1 and 999 links; 1000 give a step of 2 and 500 links. The count
    // thus stays below the size of hitLinks even when every link drawn is a hit.
    const int step = juce::jmax (1, n / linksDrawn);
    int numHits = 0;
    for (int k = 0; k < n; k += step)
    {
        const int i = pairs.i[k], j = pairs.j[k];
        if (contact == contactCollide)
        {
            const float sA = juce::jlimit (-3.0f, 3.0f, view.shapeA[i]);
            const float sB = juce::jlimit (-3.0f, 3.0f, view.shapeB[j]);
            // The rest distance plus both displacements projected on the link, with the same clamp
            // and factor as nodePoint so that it fits the picture. With dist 0.2, sA and projA 1
            // and sB 0 the gap is -0.1, a hit. This only picks the marks; the status line takes
            // its count from view.hits.
            const float gap = (sB * pairs.projB[k] - sA * pairs.projA[k]) * 0.3f + pairs.dist[k];
            if (gap < 0.012f)
                hitLinks[numHits++] = k;
            else
                lines.add (points[0][i], points[1][j], 1.0f, faded (Colours::muted, pairs.w[k] * 0.1f + 0.06f));
        }
        else
        {
            // The added 0.3 keeps links faintly visible without coupling: for a weight of 1 the
            // alpha is 0.102 at couple 0 and 0.442 at couple 1.
            lines.add (points[0][i], points[1][j], 1.0f, faded (Colours::ink, (pairs.w[k] * 0.3f + 0.04f) * (couple + 0.3f)));
        }
    }

    // The touching points, one fill for all, over the lines.
    if (numHits > 0)
    {
        shape.clear();
        for (int h = 0; h < numHits; ++h)
        {
            const int k = hitLinks[h];
            const auto mid = (points[0][pairs.i[k]] + points[1][pairs.j[k]]) * 0.5f;
            shape.addEllipse (mid.x - 3.0f, mid.y - 3.0f, 6.0f, 6.0f);
        }
        g.setColour (faded (Colours::hit, 0.9f));
        g.fillPath (shape);
    }
}

void Stage::drawBody (juce::Graphics& g, const Body& body, const juce::Point<float>* nodes, juce::Colour colour,
                      const juce::String& label, bool isSelected, bool withHandle, const Mapping& m)
{
    const auto p = m.toScreen (body.x, body.y);
    const float r = body.radius * m.scale;
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (body.isString())
    {
        lines.add ({ p.x - r, p.y }, { p.x + r, p.y }, 1.0f, Colours::line);
    }
    else
    {
        // The rest circle through the nodes' rest directions, 128 chords
        // within a twentieth of a pixel of the circle.
        for (int k = 0; k < N; ++k)
        {
            const int next = (k + 1) % N;
            lines.addToPolyline (p + juce::Point<float> (body.normX[k], body.normY[k]) * r,
                                 p + juce::Point<float> (body.normX[next], body.normY[next]) * r, 1.0f, Colours::line);
        }
        lines.finishPolyline();
    }

    curve.clear();
    fill.clear();
    if (body.isString())
    {
        // The outline runs from the left end of the rest line through the nodes to the right end
        // and closes along the rest line, so the area between string and rest line is filled on
        // either side.
        fill.startNewSubPath (p.x - r, p.y);
        for (int k = 0; k < N; ++k)
            fill.lineTo (nodes[k]);
        fill.lineTo (p.x + r, p.y);
        fill.closeSubPath();
        fill.setUsingNonZeroWinding (true);

        curve.startNewSubPath (nodes[0]);
        for (int k = 1; k < N; ++k)
            curve.lineTo (nodes[k]);
    }
    else
    {
        // The nodes serve as control points and the curve passes through the midpoints between
        // neighbours, where adjoining pieces share a tangent, so the loop has no corners. The last
        // step, k = N, uses node 0 and returns to the starting midpoint.
        auto mid = [nodes] (int k) { return (nodes[k] + nodes[(k + 1) % N]) * 0.5f; };
        curve.startNewSubPath (mid (0));
        for (int k = 1; k <= N; ++k)
            curve.quadraticTo (nodes[k % N], mid (k % N));
        curve.closeSubPath();

        // Even-odd: the band between the moving loop and its rest circle is lit.
        fill.addPath (curve);
        fill.addEllipse (p.x - r, p.y - r, r * 2.0f, r * 2.0f);
        fill.setUsingNonZeroWinding (false);
    }
    g.setColour (colour.withAlpha (0.15f));
    g.fillPath (fill);

    stroke.clear();
    // Passing the pixel scale makes the curve's flattening fine enough for the device, not just
    // for the unscaled size.
    juce::PathStrokeType (isSelected ? 2.8f : 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroke, curve, {}, pixelScale);
    g.setColour (colour);
    g.fillPath (stroke);

    if (body.pathKind != 0)
    {
        const auto overlayColour = colour.withAlpha (0.12f);
        // Joins the nodes in scan order and back to the first, showing how this path kind jumps
        // across the body.
        for (int k = 0; k < N; ++k)
            lines.addToPolyline (nodes[body.path[k]], nodes[body.path[(k + 1) % N]], 1.0f, overlayColour);
        lines.finishPolyline();
    }

    if (withHandle)
    {
        g.setColour (colour.withAlpha (isSelected ? 1.0f : 0.75f));
        fillDisc (g, p, 10.0f);
        g.setColour (Colours::chassis);
        g.setFont (boldFont);
        g.drawText (label, juce::Rectangle<float> (p.x - 10.0f, p.y - 10.0f, 20.0f, 20.0f), juce::Justification::centred, true);
    }
}

void Stage::drawMarkers (juce::Graphics& g, bool showC)
{
    const int count = showC ? 3 : 2;
    const float f = view.voices > 0 ? 0.95f : 0.25f;
    for (int i = 0; i < count; ++i)
    {
        const int octave = static_cast<int> (juce::jlimit (-8.0f, 8.0f, raw (i * 4 + aOctave)));
        // Each octave changes the speed by the square root of 2: octave 2 gives a factor of 2, so
        // two rounds per phase cycle.
        const float u = fraction (std::pow (2.0f, static_cast<float> (octave) * 0.5f) * phase);
        const Body& body = bodyAt (i);
        // Counts down so that the head, q = 0, is drawn last over its tail. The tail reaches 0.063
        // of the path behind it and fades to a tenth; with no voices the whole marker is dim.
        for (int q = 9; q >= 0; --q)
        {
            const float x = fraction (u - 0.007f * static_cast<float> (q) + 1.0f);
            const int idx = juce::jlimit (0, N - 1, static_cast<int> (x * static_cast<float> (N)));
            g.setColour (faded (Colours::ink, (1.0f - static_cast<float> (q) / 10.0f) * f));
            fillDisc (g, points[i][body.path[idx]], q == 0 ? 3.5f : 2.2f);
        }
    }
}

void Stage::drawStrips (juce::Graphics& g, int w, int h)
{
    // C gets a strip only when its level is above zero; contact alone shows the body but not its
    // strip.
    const int count = raw (cLevelId) > 0.0f ? 3 : 2;
    const juce::Colour colours[3] { Colours::bodyA, Colours::bodyB, Colours::bodyC };
    const float sw = static_cast<float> (w) / static_cast<float> (count);
    const float yb = static_cast<float> (h) - 22.0f;

    g.setFont (stripFont);
    for (int j = 0; j < count; ++j)
    {
        const float* s = shapeOf (j);
        // Each strip is scaled to its own peak and reaches 14 pixels at most, so heights can't be
        // compared between bodies. The tiny starting value avoids a division by zero for a body at
        // rest.
        float peak = 0.000001f;
        for (int k = 0; k < N; ++k)
            peak = juce::jmax (peak, std::fabs (s[k]));

        const float left = static_cast<float> (j) * sw + 12.0f;
        g.setColour (colours[j]);
        g.drawText (labels[j], juce::Rectangle<float> (left, yb - 6.0f, 12.0f, 12.0f), juce::Justification::centredLeft, true);

        const float x0 = left + 14.0f, span = sw - 38.0f;
        const int* path = bodyAt (j).path;
        const auto stripColour = colours[j].withAlpha (0.8f);
        juce::Point<float> from (x0, yb - s[path[0]] / peak * 14.0f);
        // The index wraps at N, so with 128 nodes the strip shows two full scans and ends on the
        // value it began with.
        for (int k = 1; k <= 256; ++k)
        {
            const juce::Point<float> to (x0 + static_cast<float> (k) / 256.0f * span, yb - s[path[k % N]] / peak * 14.0f);
            lines.addToPolyline (from, to, 1.3f, stripColour);
            from = to;
        }
        lines.finishPolyline();
    }
}

} // namespace Dorrik::UI
