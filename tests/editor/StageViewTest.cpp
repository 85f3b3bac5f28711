/*
 * Renders the stage to images and samples their pixels, and also reads the stage's own copy of the
 * view, to check placement, draw order, status text and the passing of snapshots between threads.
 * Most tests set parameters on a StageFixture, call publishAndTake so that the stage has a view,
 * then call picture and look at points computed with toScreen. Colour checks go through
 * nearestBody and showsBody, which tolerate blending and antialiasing. The two tests with a second
 * thread call timerCallback in a loop on the test's thread while the other one writes or renders.
 */
#include "StageFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// Indexed by body: 0 is A, 1 is B, 2 is Surface C. The stage's selected member uses the same
// numbers, so one loop index serves for both.
const juce::Colour bodyColours[3] { juce::Colour (0xffee8d4f), juce::Colour (0xff62b6e8), juce::Colour (0xffa990ff) };

// The largest difference in any one channel, alpha ignored. A's colour (238, 141, 79) against B's
// (98, 182, 232) differs by 140, 41 and 153, which gives 153.
int difference (juce::Colour x, juce::Colour y)
{
    return juce::jmax (std::abs ((int) x.getRed() - (int) y.getRed()), std::abs ((int) x.getGreen() - (int) y.getGreen()),
                       std::abs ((int) x.getBlue() - (int) y.getBlue()));
}

// The body colour nearest to the pixel, or -1 when none is within tolerance.
int nearestBody (juce::Colour pixel, int tolerance)
{
    // Starting one above the tolerance lets the strict comparison below accept a difference equal
    // to the tolerance. On a tie the lower index stays.
    int best = -1, bestDifference = tolerance + 1;
    for (int i = 0; i < 3; ++i)
    {
        const int d = difference (pixel, bodyColours[i]);
        if (d < bestDifference)
        {
            best = i;
            bestDifference = d;
        }
    }
    return best;
}

// True when some pixel within two pixels of p shows the body's colour.
bool showsBody (const juce::Image& image, juce::Point<float> p, int body, int tolerance)
{
    // The point is floored to the pixel that contains it, then a 5 x 5 block around that pixel is
    // searched. Points outside the image are harmless: getPixelAt returns transparent black there,
    // which is more than 200 away from each body colour.
    const int x0 = (int) std::floor (p.x), y0 = (int) std::floor (p.y);
    for (int y = y0 - 2; y <= y0 + 2; ++y)
        for (int x = x0 - 2; x <= x0 + 2; ++x)
            if (nearestBody (image.getPixelAt (x, y), tolerance) == body)
                return true;
    return false;
}

// Where a test places the bodies and how large it expects their rings to be. setUp does not read
// radius, so it has to agree with the size passed there: a size of 0.2 gives 0.2 x 0.95 + 0.35 =
// 0.54.
struct Scene
{
    juce::Point<float> a, b, c; // A's and B's centres, Surface C's path centre
    float radius;               // of all three rings, in field units
};

// Three rings at rest, Surface C pressing and standing still at its centre.
void setUp (StageFixture& f, const Scene& s, float size)
{
    // The list type is spelled out because nested braces give a range-for nothing to deduce from.
    // cContact and cLevel are both above zero, so C's ring is drawn and not just its path and
    // handle.
    for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
             { "a_x", s.a.x }, { "a_y", s.a.y }, { "b_x", s.b.x }, { "b_y", s.b.y }, { "c_x", s.c.x }, { "c_y", s.c.y },
             { "a_size", size }, { "b_size", size }, { "c_size", size }, { "cContact", 3.0f }, { "cLevel", 0.2f } })
        f.setParam (id, v);
    f.publishAndTake();
}
} // namespace

TEST (StageView, BeforeTheFirstViewOnlyTheBackgroundIsDrawn)
{
    // No publishAndTake here, so the stage is painted without ever having taken a view.
    StageFixture f;
    const auto picture = f.picture();

    juce::Image expected (juce::Image::RGB, stageWidth, stageHeight, true);
    {
        juce::Graphics g (expected);
        // In a radial gradient the distance between the two points is the radius: 510 x 0.7 + 261
        // - 241 = 378 - 1 = 377 pixels straight down from the centre.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff18202a), 260.0f, 241.0f,
                                                 juce::Colour (0xff0e1419), 260.0f, 510.0f * 0.7f + 261.0f, true));
        g.fillAll();
    }

    // The worst pixel of the whole picture decides, so a single stray mark fails the test. A
    // difference of 1 is left for rounding.
    int worst = 0;
    for (int y = 0; y < stageHeight; ++y)
        for (int x = 0; x < stageWidth; ++x)
            worst = juce::jmax (worst, difference (picture.getPixelAt (x, y), expected.getPixelAt (x, y)));
    EXPECT_LE (worst, 1);
    writePicture (picture, "stage-before-view");
}

TEST (StageView, EachBodyIsDrawnWhereItsParametersPutIt)
{
    const Scene scene { { -1.2f, 0.3f }, { 1.1f, -0.6f }, { 0.2f, 1.4f }, 0.54f };
    // Each body takes a turn as the selected one, since selection changes both the draw order and
    // how a handle is filled.
    for (int selected = 0; selected < 3; ++selected)
    {
        SCOPED_TRACE (selected);
        StageFixture f;
        setUp (f, scene, 0.2f);
        f.stage->selected = selected;
        const auto picture = f.picture();
        writePicture (picture, "stage-placed-selected-" + juce::String (selected));

        const juce::Point<float> centres[3] { toScreen (scene.a.x, scene.a.y), toScreen (scene.b.x, scene.b.y),
                                              toScreen (scene.c.x, scene.c.y) };
        for (int body = 0; body < 3; ++body)
        {
            SCOPED_TRACE (body);
            // Inside the handle's disc, above its letter.
            const auto handle = picture.getPixelAt ((int) std::floor (centres[body].x), (int) std::floor (centres[body].y) - 7);
            // The selected handle is opaque and must match its colour almost exactly. The other
            // handles let the picture behind show through, so it is enough that their own body's
            // colour is the nearest one within 80.
            if (body == selected)
                EXPECT_LE (difference (handle, bodyColours[body]), 1);
            else
                EXPECT_EQ (nearestBody (handle, 80), body);

            // The curve lies on the rest circle: the body is still.
            const float r = scene.radius * stageScale;
            // The top, right and bottom of the ring, as pixel offsets from the centre; screen y
            // grows downwards, so -r is the top.
            for (auto offset : { juce::Point<float> (0.0f, -r), juce::Point<float> (r, 0.0f), juce::Point<float> (0.0f, r) })
                EXPECT_TRUE (showsBody (picture, centres[body] + offset, body, 40));

            // Nothing of the body where a position ignored would put it.
            EXPECT_FALSE (showsBody (picture, toScreen (0.0f, 0.0f) + juce::Point<float> (0.0f, -r), body, 40));
        }
    }
}

TEST (StageView, SurfaceCsPathIsDashedAroundItsCentreUnlessStill)
{
    // C off and silent: only its path and handle are drawn; an orbit of radius
    // 0.4 x 1.6 u around the centre (0, 1).
    auto paintWith = [] (float motion)
    {
        // cContact and cLevel are not set, so the picture relies on their defaults leaving C off
        // and silent.
        StageFixture f;
        for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                 { "a_x", -1.6f }, { "a_y", -1.2f }, { "b_x", 1.6f }, { "b_y", -1.2f }, { "c_x", 0.0f }, { "c_y", 1.0f },
                 { "cMotion", motion }, { "cDepth", 0.4f }, { "cAngle", 0.0f } })
            f.setParam (id, v);
        f.publishAndTake();
        return f.picture();
    };
    // The pictures differ only in cMotion. The second still picture, plain, is a control: compared
    // with the first it must show no marks, which proves that any marks in orbit come from the
    // motion.
    const auto still = paintWith (0.0f), orbit = paintWith (1.0f), plain = paintWith (0.0f);

    // Walks the expected circle in steps of one degree and counts the points where the picture is
    // bluer than the reference. Comparing the same pixel in both pictures cancels the background
    // and everything else that is common to them.
    auto countMarked = [] (const juce::Image& picture, const juce::Image& reference)
    {
        const auto centre = toScreen (0.0f, 1.0f);
        // The orbit's radius from above, 0.4 x 1.6 = 0.64 u, in pixels.
        const float radius = 0.64f * stageScale;
        int marked = 0;
        for (int i = 0; i < 360; ++i)
        {
            const float angle = (float) i * juce::MathConstants<float>::twoPi / 360.0f;
            const auto p = centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * radius;
            const int x = (int) std::floor (p.x), y = (int) std::floor (p.y);
            marked += picture.getPixelAt (x, y).getBlue() > reference.getPixelAt (x, y).getBlue() + 8 ? 1 : 0;
        }
        return marked;
    };

    EXPECT_EQ (countMarked (plain, still), 0);
    // Dashes of 3 and gaps of 5: about three eighths of the circle.
    const int dashed = countMarked (orbit, still);
    // Three eighths of 360 points is 135. The bounds of 90 and 225 leave room for antialiased dash
    // ends, yet reject both a missing path (0) and a solid one (near 360).
    EXPECT_GT (dashed, 360 * 2 / 8);
    EXPECT_LT (dashed, 360 * 5 / 8);
    writePicture (orbit, "stage-c-off-orbit-path");
}

TEST (StageView, SurfaceCIsShownWhenItTouchesOrSounds)
{
    // body says whether C's ring is expected, strip whether C gets a strip of its own. Level alone
    // brings both, contact alone only the ring.
    struct Case { float cContact, cLevel; bool body, strip; };
    for (const Case& c : { Case { 0.0f, 0.0f, false, false }, Case { 0.0f, 0.3f, true, true }, Case { 3.0f, 0.0f, true, false } })
    {
        SCOPED_TRACE (juce::String (c.cContact) + ", " + juce::String (c.cLevel));
        StageFixture f;
        for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                 { "a_x", -1.6f }, { "a_y", -1.2f }, { "b_x", 1.6f }, { "b_y", -1.2f }, { "c_x", 0.0f }, { "c_y", 0.8f },
                 { "a_size", 0.2f }, { "b_size", 0.2f }, { "c_size", 0.2f }, { "cContact", c.cContact }, { "cLevel", c.cLevel } })
            f.setParam (id, v);
        f.publishAndTake();
        const auto picture = f.picture();
        const auto k = toScreen (0.0f, 0.8f);

        // C's ring of radius 0.54 u at rest around its path centre.
        EXPECT_EQ (showsBody (picture, k + juce::Point<float> (0.0f, 0.54f * stageScale), 2, 40), c.body);

        // "C off" above the handle: text brighter than the background.
        int bright = 0;
        // A window 80 pixels wide and 14 high, ending 14 pixels above the handle's centre. The
        // background's brightest channel is 42 of 255, about 0.16, so it never counts as bright.
        for (int y = (int) k.y - 28; y < (int) k.y - 14; ++y)
            for (int x = (int) k.x - 40; x < (int) k.x + 40; ++x)
                bright += picture.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        // The label and the ring exclude each other: the text must appear exactly when the ring
        // does not.
        EXPECT_EQ (bright > 0, ! c.body);

        // Two strips of half the width each, or three of a third: at x = 450
        // the flat baseline is B's (more green than red) or C's (more red).
        const auto line = picture.getPixelAt (450, stageHeight - 22);
        // Makes sure the sample hit the baseline and not the dark background, as the colour
        // comparison below would mean nothing there.
        EXPECT_GT (line.getBrightness(), 0.3f);
        // C's colour has 25 more red than green, B's has 84 more green than red. Only the B case
        // can afford a margin of 20.
        if (c.strip)
            EXPECT_GT ((int) line.getRed(), (int) line.getGreen());
        else
            EXPECT_GT ((int) line.getGreen(), (int) line.getRed() + 20);
    }
}

TEST (StageView, TheSelectedBodyIsDrawnOnTop)
{
    // A's and B's handles overlap: the body drawn last shows where they do.
    struct Case { int selected, onTop; bool opaque; };
    // With C selected, neither A nor B is lifted to the top, and A is expected over B. The handles
    // are then translucent, so the colour in the overlap is only matched to the nearest body.
    for (const Case& c : { Case { 0, 0, true }, Case { 1, 1, true }, Case { 2, 0, false } })
    {
        SCOPED_TRACE (c.selected);
        StageFixture f;
        // Dividing by stageScale puts B's handle exactly 10 pixels to the right of A's. C is moved
        // far away so that it cannot cover the overlap.
        for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                 { "a_x", 0.0f }, { "a_y", 0.0f }, { "b_x", 10.0f / stageScale }, { "b_y", 0.0f }, { "c_x", 0.0f }, { "c_y", 1.8f },
                 { "a_size", 0.2f }, { "b_size", 0.2f } })
            f.setParam (id, v);
        f.publishAndTake();
        f.stage->selected = c.selected;
        const auto picture = f.picture();
        // Halfway between the two handles, and 7 pixels up to stay clear of their letters.
        const auto between = picture.getPixelAt ((int) stageCentreX + 5, (int) stageCentreY - 7);
        if (c.opaque)
            EXPECT_LE (difference (between, bodyColours[c.onTop]), 1);
        else
            EXPECT_EQ (nearestBody (between, 80), c.onTop);
    }
}

TEST (StageView, ChoosingAScanPathRebuildsTheCopysPath)
{
    StageFixture f;
    f.publishAndTake();
    // Nothing is published after this change: painting the next picture has to be enough to
    // rebuild the path.
    f.setParam ("a_path", 3.0f);
    f.picture();

    // The start and end of the expected order, written out as numbers so that any change to how
    // the path is generated fails here.
    const int first[] { 78, 54, 3, 25, 40, 17, 23, 98 };
    const int last[] { 87, 127, 12, 84 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (f.stage->a.path[i], first[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (f.stage->a.path[124 + i], last[i]);

    f.setParam ("a_path", 0.0f);
    f.picture();
    // Path 0 visits the points in their natural order, so each entry equals its index. This also
    // shows that no entry of the earlier path is left behind.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (f.stage->a.path[i], i);
}

TEST (StageView, ALateTickAdvancesTheMarkersByAFiftiethOfATurn)
{
    StageFixture f;
    struct Case { float from, to; };
    // The last tick is set a full second back, yet the phase may move by no more than 0.02. The
    // second case crosses the end of the turn: 0.99 + 0.02 = 1.01, which wraps to 0.01.
    for (const Case& c : { Case { 0.5f, 0.52f }, Case { 0.99f, 0.01f } })
    {
        f.stage->phase = c.from;
        f.stage->lastTime = juce::Time::getMillisecondCounterHiRes() - 1000.0;
        f.stage->timerCallback();
        EXPECT_NEAR (f.stage->phase, c.to, 1.0e-4f);
    }
}

TEST (StageView, StatusLineFigures)
{
    ViewSnapshot v;
    v.physicsHz = 1234.6f;
    v.voices = 3;
    v.hits = 7;
    v.links = 42;
    v.cTouching = 5;

    struct Case { int contact, cContact; const char* text; };
    // A contact of 2 shows hits, 0 and 1 show links. C's count is added only when cContact is not
    // zero, although cTouching is 5 throughout. The rate is rounded, 1234.6 to 1235.
    for (const Case& c : { Case { 1, 0, "1235 Hz physics  3 voices  42 links" },
                           Case { 0, 0, "1235 Hz physics  3 voices  42 links" },
                           Case { 2, 0, "1235 Hz physics  3 voices  7 hits" },
                           Case { 0, 3, "1235 Hz physics  3 voices  42 links  C touching 5" },
                           Case { 2, 1, "1235 Hz physics  3 voices  7 hits  C touching 5" } })
        EXPECT_EQ (Dorrik::UI::statusLine (v, c.contact, c.cContact), juce::String (c.text));
}

TEST (StageView, StatusFiguresComeFromTheRunningEngine)
{
    StageFixture f;
    f.publishAndTake (4096, { ProcessorFixture::on (0, 48), ProcessorFixture::on (0, 52), ProcessorFixture::on (0, 55) });
    EXPECT_EQ (f.stage->view.voices, 3);
    // The spaces on both sides are part of the match, so a count such as 13 would not pass as 3.
    EXPECT_TRUE (Dorrik::UI::statusLine (f.stage->view, 0, 0).contains ("  3 voices  "));
    EXPECT_GT (f.stage->view.physicsHz, 100.0f);
}

TEST (StageView, ANonFiniteViewIsDrawnAsRest)
{
    StageFixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Writes into the snapshot buffer directly, bypassing the processor, and lets one timer tick
    // carry the values to the stage.
    auto& snap = f.fixture->snapshots.writeTarget();
    std::fill (std::begin (snap.shapeA), std::end (snap.shapeA), nan);
    std::fill (std::begin (snap.shapeB), std::end (snap.shapeB), inf);
    snap.ax = nan;
    snap.cy = -inf;
    snap.physicsHz = inf;
    f.fixture->snapshots.publish();
    f.stage->timerCallback();

    ASSERT_TRUE (f.stage->hasView);
    const auto& v = f.stage->view;
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE (v.shapeA[i] == 0.0f && v.shapeB[i] == 0.0f);
    EXPECT_EQ (v.ax, 0.0f);
    EXPECT_EQ (v.cy, 0.0f);
    // The rate only has to become finite; unlike the shapes and positions it is not required to be
    // zero.
    EXPECT_TRUE (std::isfinite (v.physicsHz));
    writePicture (f.picture(), "stage-non-finite-view");
}

TEST (StageView, ReadsNeverTearWhileTheWriterPublishes)
{
    StageFixture f;
    std::atomic<bool> done { false };
    auto& buffer = f.fixture->snapshots;

    // Every field of view n holds n: a torn copy would mix two of them.
    std::thread writer ([&] {
        // A float holds every integer up to 2^24 exactly, so 300000 converts without rounding and
        // the reader can compare with ==.
        for (int n = 1; n <= 300000; ++n)
        {
            // All the fields the reader compares are filled before publish, so any mix of numbers
            // it sees must come from the hand-over.
            auto& s = buffer.writeTarget();
            const float v = (float) n;
            std::fill (std::begin (s.shapeA), std::end (s.shapeA), v);
            std::fill (std::begin (s.shapeB), std::end (s.shapeB), v);
            std::fill (std::begin (s.shapeC), std::end (s.shapeC), v);
            s.ax = s.ay = s.bx = s.by = s.cx = s.cy = s.physicsHz = v;
            s.voices = s.hits = s.links = s.cTouching = n;
            buffer.publish();
        }
        // Set after the last publish, so a reader that sees it knows that view 300000 is already
        // available.
        done = true;
    });

    int reads = 0, last = 0;
    // Results are gathered in flags and checked once after the loop, so a failure is reported once
    // and the writer is always joined.
    bool whole = true, ordered = true;
    while (! done.load())
    {
        f.stage->timerCallback();
        if (! f.stage->hasView)
            continue;
        const auto& v = f.stage->view;
        const float n = (float) v.voices;
        for (const float* shape : { v.shapeA, v.shapeB, v.shapeC })
            for (int i = 0; i < 128; ++i)
                whole = whole && shape[i] == n;
        whole = whole && v.ax == n && v.cy == n && v.physicsHz == n && v.hits == v.voices && v.cTouching == v.voices;
        // Equal numbers are allowed, because a tick may find nothing new since the previous one.
        // Only going backwards is an error.
        ordered = ordered && v.voices >= last;
        last = v.voices;
        ++reads;
    }
    writer.join();
    // The last tick in the loop may have run just before the final publish, so one more is needed
    // to be sure of taking it.
    f.stage->timerCallback();

    EXPECT_TRUE (whole);
    EXPECT_TRUE (ordered);
    EXPECT_GT (reads, 10);
    EXPECT_EQ (f.stage->view.voices, 300000);
}

TEST (StageView, DrawsWhileTheProcessorRendersOnAnotherThread)
{
    StageFixture f;
    f.setParam ("contact", 1.0f);
    f.setParam ("cContact", 3.0f);
    f.setParam ("cMotion", 1.0f);
    f.setParam ("a_x", -0.4f);
    f.setParam ("b_x", 0.4f);
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        std::vector<TestEvent> notes;
        // Notes 48, 52 and so on up to 68, 2000 samples apart, so voices are still being added
        // while the first frames are drawn.
        for (int i = 0; i < 6; ++i)
            notes.push_back (ProcessorFixture::on (i * 2000, 48 + i * 4));
        f.fixture.render (48000 * 8, notes);
        done = true;
    });

    int frames = 0;
    bool finite = true, balanced = true;
    while (! done.load())
    {
        // Taking the view and painting both happen here on the test's thread, while the other
        // thread renders.
        f.stage->timerCallback();
        f.picture();
        ++frames;
        const auto& v = f.stage->view;
        for (const float* shape : { v.shapeA, v.shapeB })
        {
            // A body's shape is its displacement less the mean: it sums to zero.
            double sum = 0.0, size = 0.0;
            for (int i = 0; i < 128; ++i)
            {
                finite = finite && std::isfinite (shape[i]);
                sum += shape[i];
                size += std::abs (shape[i]);
            }
            // The allowed error grows with the sum of the magnitudes, as float rounding does. The
            // added 1 keeps a flat shape from demanding an exact zero. A NaN fails the comparison
            // too.
            balanced = balanced && std::abs (sum) <= 1.0e-4 * (size + 1.0);
        }
    }
    audio.join();

    EXPECT_TRUE (finite);
    EXPECT_TRUE (balanced);
    // Guards against a render that ends before any drawing has overlapped it.
    EXPECT_GT (frames, 2);
    EXPECT_TRUE (f.stage->hasView);
}

// Renders four typical scenes to be looked at; the test itself checks no pixels.
TEST (StageView, Pictures)
{
    {
        // The first factory preset as a new processor starts on it, a chord sounding.
        StageFixture f;
        f.fixture->setCurrentProgram (0);
        f.publishAndTake (24000, { ProcessorFixture::on (0, 48), ProcessorFixture::on (0, 55), ProcessorFixture::on (0, 60) });
        // The scan markers at a set place, however long the render took.
        f.stage->phase = 0.01f;
        writePicture (f.picture(), "stage-first-preset-playing");
    }
    {
        // A and B overlapping with bonds, Surface C orbiting and pressing, notes sounding.
        StageFixture f;
        for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                 { "a_x", -0.35f }, { "a_y", 0.0f }, { "b_x", 0.45f }, { "b_y", -0.1f }, { "c_x", 0.0f }, { "c_y", 0.9f },
                 { "a_size", 0.5f }, { "b_size", 0.4f }, { "c_size", 0.2f }, { "contact", 1.0f }, { "range", 0.8f },
                 { "couple", 0.7f }, { "cContact", 3.0f }, { "cMotion", 1.0f }, { "cLevel", 0.3f }, { "b_path", 2.0f } })
            f.setParam (id, v);
        f.publishAndTake (24000, { ProcessorFixture::on (0, 48), ProcessorFixture::on (0, 55), ProcessorFixture::on (0, 60) });
        f.stage->phase = 0.3f;
        writePicture (f.picture(), "stage-bond-orbit-playing");
    }
    {
        // Two strings colliding, Surface C wandering, A scanned in scatter order, C selected.
        StageFixture f;
        for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                 { "a_x", 0.0f }, { "a_y", -0.3f }, { "b_x", 0.1f }, { "b_y", 0.0f }, { "c_x", -0.6f }, { "c_y", 1.2f },
                 { "a_topology", 1.0f }, { "b_topology", 1.0f }, { "a_size", 0.8f }, { "b_size", 0.7f },
                 { "contact", 2.0f }, { "range", 1.0f }, { "cContact", 0.0f }, { "cLevel", 0.3f }, { "cMotion", 5.0f },
                 { "cDepth", 0.6f }, { "a_path", 3.0f } })
            f.setParam (id, v);
        f.publishAndTake (24000, { ProcessorFixture::on (0, 48), ProcessorFixture::on (0, 53) });
        f.stage->selected = 2;
        f.stage->phase = 0.01f;
        writePicture (f.picture(), "stage-collide-wander-selected-c");
    }
    {
        // Surface C off and silent, sweeping; a curve of A bent by the mouse.
        StageFixture f;
        for (auto [id, v] : std::initializer_list<std::pair<const char*, float>> {
                 { "a_x", -0.8f }, { "a_y", 0.0f }, { "b_x", 1.0f }, { "b_y", 0.2f }, { "c_x", 0.2f }, { "c_y", -1.0f },
                 { "cMotion", 2.0f }, { "cAngle", 0.25f }, { "a_size", 0.6f } })
            f.setParam (id, v);
        f.publishAndTake();
        f.picture();
        // The topmost point of A's ring at rest. A size of 0.6 gives a radius of 0.6 x 0.95 + 0.35
        // = 0.92 u, measured upwards from A's centre.
        const auto node = toScreen (-0.8f, 0.0f) + juce::Point<float> (0.0f, -(0.6f * 0.95f + 0.35f) * stageScale);
        f.press (node);
        // Pulls the point 40 pixels up and keeps holding it while the engine renders, so the
        // picture shows the curve bent. The release comes only after the picture is written.
        f.dragTo (node + juce::Point<float> (0.0f, -40.0f));
        f.publishAndTake (9600);
        f.stage->phase = 0.01f;
        writePicture (f.picture(), "stage-c-off-bending-a");
        f.release (node);
    }
}
