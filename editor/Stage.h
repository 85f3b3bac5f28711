#pragma once

// The live stage: bodies A and B and Surface C drawn from the engine's
// published views, and the mouse gestures that move and bend them.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/Body.h"
#include "engine/Pairs.h"
#include "engine/SharedRecords.h"
#include "editor/StageLines.h"

#include <atomic>
#include <functional>

class DorrikProcessor;

namespace Dorrik::UI
{

// The status line for a view, given the A-B contact mode and Surface C's
// contact mode as choice indices.
juce::String statusLine (const ViewSnapshot& view, int contact, int cContact);

class Stage : public juce::Component,
              private juce::Timer
{
public:
    struct Hit
    {
        enum Kind { none = 0, handle = 2, curve = 3 };
        int kind = none;
        int body = 0;
        int point = 0;
    };

    explicit Stage (DorrikProcessor&);
    ~Stage() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // Takes the newest view, advances the scan markers and repaints.
    void timerCallback() override;

    Hit findHit (juce::Point<float> pos) const;
    // Moves body 0..2 (A, B, Surface C) to the field point x, y.
    void setPosition (int body, float x, float y, bool asGestures);

    int selected = 0;
    std::function<void (int)> onSelect;
    DorrikProcessor& processor;
    ViewSnapshot view;
    bool hasView = false;
    Body a, b, c;
    Pairs pairs;
    Hit drag;
    juce::Point<float> dragPos;
    float phase = 0.0f;
    double lastTime = 0.0;

private:
    struct Mapping
    {
        juce::Point<float> centre;
        float scale = 0.0f;

        juce::Point<float> toScreen (float x, float y) const noexcept { return { x * scale + centre.x, y * scale + centre.y }; }
        bool invertible() const noexcept { return scale > 0.0f; }
        juce::Point<float> toField (juce::Point<float> screen) const noexcept;
    };

    // Raw parameter values, looked up once so that a paint builds no IDs.
    enum RawId
    {
        aPath, aTopology, aSize, aOctave,
        bPath, bTopology, bSize, bOctave,
        cPath, cTopology, cSize, cOctave,
        cContactId, cMotionId, cXId, cYId, cLevelId, cDepthId, cAngleId,
        contactId, rangeId, coupleId,
        numRawIds
    };

    Mapping mapping() const noexcept;
    float raw (int id) const noexcept;
    int choice (int id, int last) const noexcept;
    // Surface C takes part: it touches the bodies or is heard.
    bool cShown() const noexcept;
    const Body& bodyAt (int index) const noexcept;
    const float* shapeOf (int index) const noexcept;
    juce::Point<float> nodePoint (int body, int node, const Mapping&) const noexcept;
    float bendAmount (juce::Point<float> pos, int body, int node) const noexcept;
    void writeBend (int body, int node, float amount) noexcept;
    void releaseDrag();

    void drawBody (juce::Graphics&, const Body&, const juce::Point<float>* nodes, juce::Colour, const juce::String& label,
                   bool isSelected, bool withHandle, const Mapping&);
    void drawMotionPath (juce::Graphics&, juce::Point<float> k, float scale, bool showC);
    bool prepareFrame (juce::Graphics&, int w, int h, const Mapping&);
    void showFrame (juce::Graphics&, const juce::Image&);
    void drawLinks (juce::Graphics&, int contact, float couple);
    void drawMarkers (juce::Graphics&, bool showC);
    void drawStrips (juce::Graphics&, int w, int h);
    void fillDisc (juce::Graphics&, juce::Point<float> centre, float radius);

    std::atomic<float>* rawValues[numRawIds] {};
    juce::RangedAudioParameter* positions[3][2] {};

    // Kept between frames so that a paint reuses their storage.
    juce::Point<float> points[3][Body::numNodes];
    // Links drawn: every one up to twice this many, beyond that every
    // (count / linksDrawn)-th, so fewer than 2 * linksDrawn in any case.
    static constexpr int linksDrawn = 500;
    int hitLinks[2 * linksDrawn];
    StageLines lines;
    juce::Image background, frame;
    float frameScale = 1.0f, backgroundScale = 0.0f;
    juce::Rectangle<int> backgroundFor;
    juce::Path curve, fill, stroke, shape;
    // Segments of Surface C's wandering path, the longest drawn.
    static constexpr int wanderSegments = 400;
    juce::Point<float> motionPoints[wanderSegments + 1];
    juce::Font plainFont, boldFont, stripFont;
    juce::String labels[3], offText, hint, status;
    int statusKey[6] {};
    bool statusValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Stage)
};

} // namespace Dorrik::UI
