/*
 * Drives a stage with synthetic mouse events and checks what reaches the processor. A test places
 * the bodies, renders so that the stage has a view to hit-test against, then presses, drags and
 * releases at screen points computed from field units. Dragging a handle writes that body's two
 * position parameters inside host gestures, while dragging a curve fills the processor's bend
 * record, which the engine reads when it renders. Release, or destroying the stage, must end
 * either kind of drag. The remaining tests cover grab priority and reach, extreme input, and keys.
 */
#include "StageFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Hit = Dorrik::UI::Stage::Hit;

// Places bodies A and B and Surface C's path centre (field units) and lets the
// stage take a view of them.
void place (StageFixture& f, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
            int aTopology = 0, int bTopology = 0, float size = 0.2f)
{
    // The radii used in these tests fit 0.35 + 0.95 * size in field units: 0.35 at size 0, 0.54 at
    // the default 0.2 and 0.825 at 0.5. Surface C's size is not set here, so a test that needs a
    // certain one sets it before calling.
    for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
             { "a_x", a.x }, { "a_y", a.y }, { "b_x", b.x }, { "b_y", b.y }, { "c_x", c.x }, { "c_y", c.y },
             { "a_topology", (float) aTopology }, { "b_topology", (float) bTopology }, { "a_size", size }, { "b_size", size } })
        f.setParam (id, v);
    f.publishAndTake();
    // Lays out the stage's body copies as the user sees them.
    f.picture();
}

// Looks at begins, changes and ends alike. An empty log also passes, so a caller has to check
// separately that something was recorded.
bool onlyIds (const GestureLog& log, const juce::String& x, const juce::String& y)
{
    for (const auto& e : log.events)
        if (e.id != x && e.id != y)
            return false;
    return true;
}

int count (const GestureLog& log, char kind, const juce::String& id)
{
    int n = 0;
    for (const auto& e : log.events)
        n += e.kind == kind && e.id == id ? 1 : 0;
    return n;
}
} // namespace

// Both gestures open on the press, before the first change, and close on the release, so a host
// sees one begin and one end for each parameter however many drag steps lie between.
TEST (StageMouse, HandleDragMovesThatBodysTwoPositionsInOneGesture)
{
    struct Case { int body; const char* x; const char* y; };
    for (const Case& c : { Case { 0, "a_x", "a_y" }, Case { 1, "b_x", "b_y" }, Case { 2, "c_x", "c_y" } })
    {
        SCOPED_TRACE (c.body);
        StageFixture f;
        // The handles lie far apart, so each press can only mean the body under test.
        const juce::Point<float> positions[3] { { -1.2f, 0.3f }, { 1.1f, -0.6f }, { 0.2f, 1.4f } };
        place (f, positions[0], positions[1], positions[2]);

        std::vector<int> selected;
        f.stage->onSelect = [&] (int body) { selected.push_back (body); };
        // The log is attached after place, so the parameter changes of the setup are not in it.
        GestureLog log (*f.fixture);

        // The press lands 5 px off the handle's centre to show that the offset is not kept: the
        // drag to x = 300 stores (300 - 260) / 102, not 36 / 102.
        f.press (toScreen (positions[c.body].x, positions[c.body].y) + juce::Point<float> (4.0f, -3.0f));
        EXPECT_EQ (selected, std::vector<int> { c.body });

        f.dragTo ({ 300.0f, 200.0f });
        EXPECT_NEAR (f.param (c.x), 40.0f / 102.0f, 1.0e-4f);
        EXPECT_NEAR (f.param (c.y), -61.0f / 102.0f, 1.0e-4f);

        // Far outside the stage the position stops at the edge of its range.
        f.dragTo ({ 1.0e7f, -1.0e7f });
        EXPECT_FLOAT_EQ (f.param (c.x), 2.3f);
        EXPECT_FLOAT_EQ (f.param (c.y), -2.3f);
        f.release ({ 1.0e7f, -1.0e7f });

        EXPECT_TRUE (onlyIds (log, c.x, c.y));
        // Two begins, at least one change for each parameter and two ends make six. This is an
        // ASSERT because the lines below index into the log.
        ASSERT_GE (log.events.size(), 6u);
        EXPECT_EQ (log.events[0].kind, 'b');
        EXPECT_EQ (log.events[0].id, c.x);
        EXPECT_EQ (log.events[1].kind, 'b');
        EXPECT_EQ (log.events[1].id, c.y);
        EXPECT_EQ (log.events[log.events.size() - 2].kind, 'e');
        EXPECT_EQ (log.events[log.events.size() - 2].id, c.x);
        EXPECT_EQ (log.events.back().kind, 'e');
        EXPECT_EQ (log.events.back().id, c.y);
        for (const char* id : { c.x, c.y })
        {
            EXPECT_EQ (count (log, 'b', id), 1);
            EXPECT_EQ (count (log, 'e', id), 1);
        }
        EXPECT_EQ (f.stage->drag.kind, Hit::none);
    }
}

// Three units right is x = 566, beyond the 520 px wide stage, so the drag goes on outside the
// component and only the parameter's range stops it. The untouched axis must stay at 0.
TEST (StageMouse, DraggingAHandleThreeUnitsRightStoresTheRangeEnd)
{
    StageFixture f;
    place (f, { 0.0f, 0.0f }, { 1.5f, -1.5f }, { -1.5f, 1.5f });
    f.press (toScreen (0.0f, 0.0f));
    f.dragTo (toScreen (3.0f, 0.0f));
    f.release (toScreen (3.0f, 0.0f));
    EXPECT_FLOAT_EQ (f.param ("a_x"), 2.3f);
    EXPECT_NEAR (f.param ("a_y"), 0.0f, 1.0e-6f);
}

// Fixes the order in which overlapping targets win: C's handle, then B's, then A's, and a handle
// before a curve even when the curve is nearer.
TEST (StageMouse, WhatAPressGrabs)
{
    const float px = 1.0f / stageScale;
    struct Case
    {
        const char* name;
        juce::Point<float> a, b, c;
        int bTopology;
        juce::Point<float> spot; // screen offset from A's handle
        int kind, body;
    };
    const Case cases[] {
        // B's handle 20 px right of C's, the spot 14 px from both.
        { "C before B", { -1.5f, -1.0f }, { 1.0f, 0.0f }, { 1.0f - 20.0f * px, 0.0f }, 0, {}, Hit::handle, 2 },
        { "B before A", { 1.0f - 20.0f * px, 0.0f }, { 1.0f, 0.0f }, { -1.5f, 1.5f }, 0, {}, Hit::handle, 1 },
        // A string B runs 3 px below a spot 14 px under A's handle.
        { "handle before curve", { 0.0f, 0.0f }, { 30.0f * px, 17.0f * px }, { -1.5f, 1.5f }, 1, { 0.0f, 14.0f }, Hit::handle, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageFixture f;
        // Size 0 gives a radius of 0.35 u, or 35.7 px. In the last case B's string therefore
        // reaches from 5.7 px left of A's handle to 65.7 px right of it and passes under the spot.
        place (f, c.a, c.b, c.c, 0, c.bTopology, 0.0f);
        auto spot = c.spot;
        // The first two cases leave their spot empty and get it computed from B's handle. B and C,
        // or A and B, are 20 px apart there, so the midpoint is 10 px to the left and the spot
        // sqrt(196 - 100), about 9.8 px, below it.
        if (c.kind == Hit::handle && c.body != 0)
        {
            // 14 px from both handles: on the perpendicular through their midpoint.
            const auto p = toScreen (c.b.x, c.b.y);
            spot = p + juce::Point<float> (-10.0f, std::sqrt (14.0f * 14.0f - 10.0f * 10.0f));
        }
        else
        {
            spot = toScreen (c.a.x, c.a.y) + c.spot;
        }
        const auto hit = f.stage->findHit (spot);
        EXPECT_EQ (hit.kind, c.kind);
        EXPECT_EQ (hit.body, c.body);
    }
}

// The limit itself is outside: 33.9 px from the string's end still grabs it, 34.0 px does not. The
// handle is about 70 px away at that point, too far to be grabbed instead.
TEST (StageMouse, ACurvePointIsGrabbedWithinThirtyFourPixels)
{
    StageFixture f;
    // A string of radius 0.35 u at the centre: its left end at x = 224.3.
    place (f, { 0.0f, 0.0f }, { 1.8f, -1.8f }, { 1.8f, 1.8f }, 1, 0, 0.0f);
    const float leftEnd = stageCentreX - 0.35f * stageScale;

    const auto near = f.stage->findHit ({ leftEnd - 33.9f, stageCentreY });
    EXPECT_EQ (near.kind, Hit::curve);
    EXPECT_EQ (near.body, 0);
    EXPECT_EQ (near.point, 0);

    EXPECT_EQ (f.stage->findHit ({ leftEnd - 34.0f, stageCentreY }).kind, Hit::none);
}

// With cLevel at 0, as the fixture leaves it, C's curve cannot be grabbed, but its handle still
// can.
TEST (StageMouse, SurfaceCsCurveIsGrabbedOnlyWhereItIsDrawn)
{
    StageFixture f;
    f.setParam ("c_size", 0.5f); // radius 0.825 u
    place (f, { -1.8f, -1.5f }, { 1.8f, -1.5f }, { 0.0f, 0.5f });
    const auto k = toScreen (0.0f, 0.5f);
    // The topmost point of the curve, about 84 px above the handle and so out of the handle's
    // reach; it is node 0 of C's shape.
    const auto top = k - juce::Point<float> (0.0f, 0.825f * stageScale);

    EXPECT_EQ (f.stage->findHit (top).kind, Hit::none);
    EXPECT_EQ (f.stage->findHit (k).kind, Hit::handle);
    EXPECT_EQ (f.stage->findHit (k).body, 2);

    // No new view is taken after this change, so the next lookup has to go by the parameter's
    // present value.
    f.setParam ("cLevel", 0.3f);
    const auto hit = f.stage->findHit (top);
    EXPECT_EQ (hit.kind, Hit::curve);
    EXPECT_EQ (hit.body, 2);
    EXPECT_EQ (hit.point, 0);
}

// The stage has taken no view yet, so there are no shapes to test against, and a press at the
// centre must not start a bend.
TEST (StageMouse, NothingCanBeGrabbedBeforeTheFirstView)
{
    StageFixture f;
    EXPECT_EQ (f.stage->findHit (toScreen (0.0f, 0.0f)).kind, Hit::none);
    f.press (toScreen (0.0f, 0.0f));
    EXPECT_FALSE (f.fixture->bend.active.load());
}

// Only the part of the drag along the node's normal counts. The amount is that distance in field
// units divided by 0.3 and limited to 2.6 either way: 0.15 u inward gives -0.5, and one unit
// outward would give 3.33 but stops at 2.6.
TEST (StageMouse, CurveDragFillsTheBendRecordAndReleaseClearsIt)
{
    StageFixture f;
    // Body B a string of radius 0.825 u through the centre; node 100 lies
    // 48 px right of its handle, its normal pointing down the screen.
    place (f, { -1.8f, -1.6f }, { 0.0f, 0.0f }, { 1.8f, -1.8f }, 0, 1, 0.5f);
    // The 128 nodes divide the string's length of 1.65 u into 127 steps, so node 100 lies at about
    // 0.474 u.
    const float nodeX = -0.825f + 1.65f * 100.0f / 127.0f;
    const auto node = toScreen (nodeX, 0.0f);

    auto& bend = f.fixture->bend;
    f.press (node);
    EXPECT_EQ (f.stage->drag.kind, Hit::curve);
    EXPECT_TRUE (bend.active.load());
    EXPECT_EQ (bend.body.load(), 1);
    EXPECT_EQ (bend.point.load(), 100);
    EXPECT_NEAR (bend.amount.load(), 0.0f, 1.0e-4f);

    struct Case { const char* name; juce::Point<float> offset; float amount; };
    for (const Case& c : { Case { "along the tangent", { 20.0f, 0.0f }, 0.0f },
                           Case { "one unit outward", { 0.0f, stageScale }, 2.6f },
                           Case { "0.15 u inward", { 0.0f, -0.15f * stageScale }, -0.5f },
                           Case { "far outside", { 0.0f, -1.0e30f }, -2.6f } })
    {
        SCOPED_TRACE (c.name);
        f.dragTo (node + c.offset);
        EXPECT_TRUE (bend.active.load());
        EXPECT_EQ (bend.body.load(), 1);
        EXPECT_EQ (bend.point.load(), 100);
        EXPECT_NEAR (bend.amount.load(), c.amount, 1.0e-4f);
        // The pointer position is kept as it came, even where the amount has been limited.
        EXPECT_EQ (f.stage->dragPos, node + c.offset);
    }

    // The engine follows: the grabbed node moves towards the bend.
    f.dragTo (node + juce::Point<float> (0.0f, stageScale));
    f.fixture.render (4096);
    // The screen's y axis points down and so does this node's normal, so a downward drag must give
    // a positive displacement.
    EXPECT_GT (f.fixture->engine.b.disp[100], 0.1f);

    f.release (node);
    EXPECT_FALSE (bend.active.load());
    // Release resets the point and the amount but leaves the body as it was.
    EXPECT_EQ (bend.body.load(), 1);
    EXPECT_EQ (bend.point.load(), 0);
    EXPECT_EQ (bend.amount.load(), 0.0f);
    EXPECT_EQ (f.stage->drag.kind, Hit::none);
}

// Unlike a handle drag, a double click makes two complete gestures one after the other: c_x
// begins, changes and ends before c_y begins.
TEST (StageMouse, DoubleClickCentresSurfaceCsPathThere)
{
    StageFixture f;
    place (f, { -1.8f, -1.6f }, { 1.8f, -1.6f }, { 0.0f, 1.0f });
    GestureLog log (*f.fixture);

    f.doubleClick ({ 300.0f, 200.0f });
    EXPECT_NEAR (f.param ("c_x"), 40.0f / 102.0f, 1.0e-4f);
    EXPECT_NEAR (f.param ("c_y"), -61.0f / 102.0f, 1.0e-4f);

    ASSERT_EQ (log.events.size(), 6u);
    const char kinds[] { 'b', 'c', 'e', 'b', 'c', 'e' };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (log.events[i].kind, kinds[i]);
        EXPECT_EQ (log.events[i].id, i < 3 ? "c_x" : "c_y");
    }

    // The engine's Surface C, standing still, now sits at the new centre.
    f.publishAndTake();
    EXPECT_NEAR (f.stage->view.cx, 40.0f / 102.0f, 1.0e-4f);
    EXPECT_NEAR (f.stage->view.cy, -61.0f / 102.0f, 1.0e-4f);

    // These pixels would be about -51.6 and 85.7 in field units, so both values stop at the ends
    // of the range.
    f.doubleClick ({ -5000.0f, 9000.0f });
    EXPECT_FLOAT_EQ (f.param ("c_x"), -2.3f);
    EXPECT_FLOAT_EQ (f.param ("c_y"), 2.3f);
}

// The stage is destroyed without a mouse release, so its destruction has to undo what the press
// began; otherwise the bend would stay active or the host would be left with an open gesture.
TEST (StageMouse, StageClosedMidDragLetsGo)
{
    {
        StageFixture f;
        place (f, { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.8f });
        // A's radius is 0.54 u at the default size, so this press lands on the top of its curve
        // and starts a bend.
        f.press (toScreen (-1.0f, 0.0f) - juce::Point<float> (0.0f, 0.54f * stageScale));
        ASSERT_TRUE (f.fixture->bend.active.load());
        f.stage.reset();
        EXPECT_FALSE (f.fixture->bend.active.load());
        EXPECT_EQ (f.fixture->bend.amount.load(), 0.0f);
    }
    {
        StageFixture f;
        place (f, { -1.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.8f });
        // Declared after the fixture, the log is destroyed first and can still remove itself from
        // a living processor.
        GestureLog log (*f.fixture);
        f.press (toScreen (1.0f, 0.0f));
        f.dragTo (toScreen (1.2f, 0.1f));
        f.stage.reset();
        EXPECT_EQ (count (log, 'b', "b_x"), 1);
        EXPECT_EQ (count (log, 'e', "b_x"), 1);
        EXPECT_EQ (count (log, 'b', "b_y"), 1);
        EXPECT_EQ (count (log, 'e', "b_y"), 1);
    }
}

// Runs each of the 36 pairs of press and drag points on four stage sizes, with an ordinary view
// and with one full of NaN, infinite and huge values. Whatever the stage computes from these, the
// stored positions must stay finite and within 2.3.
TEST (StageMouse, OddSizesViewsAndPointersReachNoParameterOutOfRange)
{
    const juce::Point<float> pointers[] { { 0.0f, 0.0f }, { 0.5f, 0.5f }, { 1.0e30f, -1.0e30f }, { -1.0e9f, 5.0f },
                                          { std::numeric_limits<float>::infinity(), 0.0f },
                                          { std::numeric_limits<float>::quiet_NaN(), 3.0f } };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    for (auto [w, h] : { std::pair { 0, 0 }, std::pair { 1, 1 }, std::pair { 520, 510 }, std::pair { 3, 700 } })
    {
        for (bool blownUp : { false, true })
        {
            SCOPED_TRACE (juce::String (w) + " x " + juce::String (h) + (blownUp ? " blown up" : ""));
            StageFixture f (w, h);
            f.setParam ("cLevel", 0.3f);
            if (blownUp)
            {
                // A view as a runaway sound might leave it.
                auto& snap = f.fixture->snapshots.writeTarget();
                for (int i = 0; i < 128; ++i)
                {
                    snap.shapeA[i] = i % 2 == 0 ? nan : inf;
                    snap.shapeB[i] = -inf;
                    snap.shapeC[i] = 1.0e38f;
                }
                snap.ax = nan;
                snap.by = inf;
                snap.cx = -inf;
                snap.physicsHz = nan;
                // The values are filled in first, then published, and only then does the timer
                // callback let the stage take them. Nothing is rendered in between, so the engine
                // does not replace them.
                f.fixture->snapshots.publish();
                f.stage->timerCallback();
            }
            else
            {
                f.publishAndTake();
            }
            f.picture();
            juce::Image small (juce::Image::ARGB, 4, 4, true);
            juce::Graphics g (small);
            // JUCE returns no snapshot for an empty component, so painting directly makes sure
            // that paint also runs at size 0 by 0.
            f.stage->paint (g);

            for (auto p : pointers)
            {
                for (auto q : pointers)
                {
                    f.stage->mouseMove (f.mouse (p));
                    f.press (p);
                    f.dragTo (q);
                    // Taken between drag and release, so the stage is also drawn while something
                    // is being held.
                    f.picture();
                    f.release (q);
                    f.doubleClick (q);
                }
            }

            for (const char* id : { "a_x", "a_y", "b_x", "b_y", "c_x", "c_y" })
            {
                const float v = f.param (id);
                EXPECT_TRUE (std::isfinite (v)) << id;
                EXPECT_GE (v, -2.3f) << id;
                EXPECT_LE (v, 2.3f) << id;
            }
            const float amount = f.fixture->bend.amount.load();
            EXPECT_TRUE (std::isfinite (amount));
            EXPECT_LE (std::abs (amount), 2.6f);
            EXPECT_FALSE (f.fixture->bend.active.load());
            // The engine then has to run with whatever positions the pointers left behind.
            f.fixture.render (2048);
        }
    }
}

// A false return lets JUCE offer the key to the parent component. The stage also neither wants the
// focus nor takes it on a click, so typing stays with whatever had it.
TEST (StageMouse, ConsumesNoKey)
{
    StageFixture f;
    for (const auto& key : { juce::KeyPress ('x'), juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::escapeKey),
                             juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0) })
        EXPECT_FALSE (f.stage->keyPressed (key));
    EXPECT_FALSE (f.stage->getWantsKeyboardFocus());
    EXPECT_FALSE (f.stage->getMouseClickGrabsKeyboardFocus());
}
