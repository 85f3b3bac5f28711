// The panel's children on the 1060 x 800 design canvas.

#include "PanelTestFixture.h"

#include <set>

using namespace Dorrik::UI;
using PanelTest::Fixture;

namespace
{
// One row of the expected table. It points at a live child and doesn't own it, so rows must not be
// kept longer than the panel they were built from.
struct Placement
{
    // Doubles as the child's identity: TheTableCoversEveryChild looks children up by this address,
    // not by name.
    const juce::Component* component;
    juce::Rectangle<int> bounds;  // in its parent's coordinates
    // Used only in failure messages. The six page rows all carry the same "page", so a failure
    // there doesn't tell which page is wrong.
    const char* name;
};

// Builds the table afresh from the given panel on each call. The numbers are plain literals that
// don't depend on the panel's size, which is what lets one table serve every size tried below.
// Rows under a page heading are relative to that page: tensionKnob at (8, 16) on a page at (520,
// 338) sits at (528, 354) on the canvas.
std::vector<Placement> expectedLayout (Panel& p)
{
    using R = juce::Rectangle<int>;
    // Each R is x, y, width, height. Neighbours in a knob row share an edge: coupleKnob starts at
    // 528 and is 87 wide, so rangeKnob starts at 615, and so on until mixKnob ends at 1050. The
    // tabs step by 89 with a width of 86, which leaves 3 units between them.
    std::vector<Placement> rows {
        { &p.prevButton, R (196, 12, 30, 28), "prevButton" },
        { &p.presetBox, R (230, 12, 180, 28), "presetBox" },
        { &p.nextButton, R (414, 12, 30, 28), "nextButton" },
        { &p.randomButton, R (454, 12, 84, 28), "randomButton" },
        { &p.loadButton, R (544, 12, 52, 28), "loadButton" },
        { &p.saveButton, R (600, 12, 52, 28), "saveButton" },
        { &p.transposeStepper, R (708, 12, 130, 28), "transposeStepper" },
        { &p.panicButton, R (846, 12, 92, 28), "panicButton" },
        { &p.stage, R (0, 52, 520, 510), "stage" },
        { &p.bodySelector, R (934, 60, 110, 26), "bodySelector" },
        { &p.shapeSelector, R (588, 92, 130, 26), "shapeSelector" },
        { &p.scanSelector, R (772, 92, 272, 26), "scanSelector" },
        { &p.octaveStepper, R (588, 124, 100, 26), "octaveStepper" },
        { &p.materialSlider, R (536, 154, 508, 18), "materialSlider" },
        { &p.contactSelector, R (844, 196, 200, 26), "contactSelector" },
        { &p.coupleKnob, R (528, 224, 87, 80), "coupleKnob" },
        { &p.rangeKnob, R (615, 224, 87, 80), "rangeKnob" },
        { &p.swayKnob, R (702, 224, 87, 80), "swayKnob" },
        { &p.swayRateKnob, R (789, 224, 87, 80), "swayRateKnob" },
        { &p.warpKnob, R (876, 224, 87, 80), "warpKnob" },
        { &p.mixKnob, R (963, 224, 87, 80), "mixKnob" },
        { p.tabs[0], R (530, 308, 86, 28), "tab Physics" },
        { p.tabs[1], R (619, 308, 86, 28), "tab Surface C" },
        { p.tabs[2], R (708, 308, 86, 28), "tab Strike" },
        { p.tabs[3], R (797, 308, 86, 28), "tab Tone" },
        { p.tabs[4], R (886, 308, 86, 28), "tab Effects" },
        { p.tabs[5], R (975, 308, 86, 28), "tab Output" },
        // Physics page
        { &p.tensionKnob, R (8, 16, 131, 80), "tensionKnob" },
        { &p.weightKnob, R (139, 16, 131, 80), "weightKnob" },
        { &p.sustainKnob, R (270, 16, 131, 80), "sustainKnob" },
        { &p.springKnob, R (401, 16, 131, 80), "springKnob" },
        { &p.nonlinearKnob, R (8, 102, 131, 80), "nonlinearKnob" },
        { &p.hidampKnob, R (139, 102, 131, 80), "hidampKnob" },
        { &p.hardnessKnob, R (270, 102, 131, 80), "hardnessKnob" },
        { &p.sizeKnob, R (401, 102, 131, 80), "sizeKnob" },
        // Surface C page
        { &p.cContactSelector, R (256, 8, 276, 26), "cContactSelector" },
        { &p.cMotionSelector, R (70, 42, 462, 26), "cMotionSelector" },
        { &p.cCoupleKnob, R (8, 80, 87, 80), "cCoupleKnob" },
        { &p.cRangeKnob, R (95, 80, 87, 80), "cRangeKnob" },
        { &p.cSpeedKnob, R (182, 80, 87, 80), "cSpeedKnob" },
        { &p.cDepthKnob, R (269, 80, 87, 80), "cDepthKnob" },
        { &p.cAngleKnob, R (356, 80, 87, 80), "cAngleKnob" },
        { &p.cLevelKnob, R (443, 80, 87, 80), "cLevelKnob" },
        { &p.cDivBox, R (188, 94, 75, 26), "cDivBox" },
        { &p.cDivLabel, R (182, 134, 87, 16), "cDivLabel" },
        { &p.cSyncToggle, R (12, 172, 120, 24), "cSyncToggle" },
        { &p.cRetrigToggle, R (140, 172, 280, 24), "cRetrigToggle" },
        // Strike page
        { &p.strikeTargetSelector, R (106, 8, 120, 26), "strikeTargetSelector" },
        { &p.hammerSelector, R (244, 8, 288, 26), "hammerSelector" },
        { &p.strikeKnob, R (8, 48, 87, 80), "strikeKnob" },
        { &p.strikePosKnob, R (95, 48, 87, 80), "strikePosKnob" },
        { &p.pullDepthKnob, R (182, 48, 87, 80), "pullDepthKnob" },
        { &p.pullTimeKnob, R (269, 48, 87, 80), "pullTimeKnob" },
        { &p.pullAutoKnob, R (356, 48, 87, 80), "pullAutoKnob" },
        { &p.pullRingKnob, R (443, 48, 87, 80), "pullRingKnob" },
        // Tone page
        { &p.driveKnob, R (8, 30, 131, 80), "driveKnob" },
        { &p.holdKnob, R (139, 30, 131, 80), "holdKnob" },
        { &p.driftKnob, R (270, 30, 131, 80), "driftKnob" },
        { &p.widthKnob, R (401, 30, 131, 80), "widthKnob" },
        // Effects page
        { &p.chorusOnToggle, R (12, 6, 158, 24), "chorusOnToggle" },
        { &p.chorusRateKnob, R (8, 32, 87, 80), "chorusRateKnob" },
        { &p.chorusDepthKnob, R (95, 32, 87, 80), "chorusDepthKnob" },
        { &p.chorusSpreadKnob, R (8, 116, 87, 80), "chorusSpreadKnob" },
        { &p.chorusMixKnob, R (95, 116, 87, 80), "chorusMixKnob" },
        { &p.delayOnToggle, R (186, 6, 158, 24), "delayOnToggle" },
        { &p.delayTimeKnob, R (182, 32, 87, 80), "delayTimeKnob" },
        { &p.delayFeedbackKnob, R (269, 32, 87, 80), "delayFeedbackKnob" },
        { &p.delayToneKnob, R (182, 116, 87, 80), "delayToneKnob" },
        { &p.delayMixKnob, R (269, 116, 87, 80), "delayMixKnob" },
        { &p.delayDivBox, R (190, 50, 71, 26), "delayDivBox" },
        { &p.delayDivLabel, R (182, 86, 87, 16), "delayDivLabel" },
        { &p.delaySyncToggle, R (186, 198, 66, 22), "delaySyncToggle" },
        { &p.delayPingToggle, R (254, 198, 96, 22), "delayPingToggle" },
        { &p.reverbOnToggle, R (360, 6, 158, 24), "reverbOnToggle" },
        { &p.reverbSizeKnob, R (356, 32, 87, 80), "reverbSizeKnob" },
        { &p.reverbDampKnob, R (443, 32, 87, 80), "reverbDampKnob" },
        { &p.reverbPredelayKnob, R (356, 116, 87, 80), "reverbPredelayKnob" },
        { &p.reverbMixKnob, R (443, 116, 87, 80), "reverbMixKnob" },
        // Output page
        { &p.motionKnob, R (8, 30, 104, 80), "motionKnob" },
        { &p.trimKnob, R (112, 30, 104, 80), "trimKnob" },
        { &p.volumeKnob, R (216, 30, 104, 80), "volumeKnob" },
        // Bottom strip
        { &p.ampGraph, R (14, 596, 196, 54), "ampGraph" },
        { &p.attackKnob, R (14, 654, 49, 66), "attackKnob" },
        { &p.ampDecayKnob, R (63, 654, 49, 66), "ampDecayKnob" },
        { &p.ampSustainKnob, R (112, 654, 49, 66), "ampSustainKnob" },
        { &p.releaseKnob, R (161, 654, 49, 66), "releaseKnob" },
        { &p.filterTypeSelector, R (284, 568, 264, 22), "filterTypeSelector" },
        { &p.filterGraph, R (232, 596, 180, 54), "filterGraph" },
        { &p.fAttackKnob, R (232, 654, 45, 66), "fAttackKnob" },
        { &p.envDecayKnob, R (277, 654, 45, 66), "envDecayKnob" },
        { &p.fSustainKnob, R (322, 654, 45, 66), "fSustainKnob" },
        { &p.fReleaseKnob, R (367, 654, 45, 66), "fReleaseKnob" },
        { &p.cutoffKnob, R (422, 600, 42, 76), "cutoffKnob" },
        { &p.resKnob, R (464, 600, 42, 76), "resKnob" },
        { &p.envAmtKnob, R (506, 600, 42, 76), "envAmtKnob" },
        { &p.envInvertToggle, R (426, 694, 122, 22), "envInvertToggle" },
        { &p.lfo1Strip, R (570, 570, 120, 150), "lfo1Strip" },
        { &p.lfo2Strip, R (712, 570, 120, 150), "lfo2Strip" },
        { &p.modDestBox, R (950, 568, 98, 22), "modDestBox" },
        { &p.modGraph, R (854, 596, 138, 54), "modGraph" },
        { &p.modAmtKnob, R (994, 592, 52, 58), "modAmtKnob" },
        { &p.modAttackKnob, R (854, 654, 48, 66), "modAttackKnob" },
        { &p.modDecayKnob, R (902, 654, 48, 66), "modDecayKnob" },
        { &p.modSustainKnob, R (950, 654, 48, 66), "modSustainKnob" },
        { &p.modReleaseKnob, R (998, 654, 48, 66), "modReleaseKnob" },
        { &p.keyboard, R (16, 736, 1028, 54), "keyboard" },
    };
    // The pages are stacked on one rectangle. It starts at the stage's right edge (520), ends at
    // the canvas edge (520 + 540 = 1060), and shares the stage's bottom (338 + 224 = 52 + 510 =
    // 562).
    for (int i = 0; i < 6; ++i)
        rows.push_back ({ &p.pages[i], R (520, 338, 540, 224), "page" });
    return rows;
}

// Pairs the layout places on top of each other on purpose: the tempo boxes
// and their captions stand in for the knob they hide.
bool placedTogether (Panel& p, const juce::Component* a, const juce::Component* b)
{
    // Each pair is listed in one order only, since the loop below tries both. A box and its own
    // caption need no entry because they don't meet: cDivBox ends at y 94 + 26 = 120 and cDivLabel
    // starts at 134.
    const std::pair<const juce::Component*, const juce::Component*> allowed[] {
        { &p.cDivBox, &p.cSpeedKnob }, { &p.cDivLabel, &p.cSpeedKnob },
        { &p.delayDivBox, &p.delayTimeKnob }, { &p.delayDivLabel, &p.delayTimeKnob } };
    for (auto& [x, y] : allowed)
        if ((a == x && b == y) || (a == y && b == x))
            return true;
    // Pages share the same bounds, so every pair of them overlaps by design. A page against one of
    // the panel's other children is not excused here.
    for (auto& page : p.pages)
        for (auto& other : p.pages)
            if (a == &page && b == &other)
                return true;
    // Anything not named above counts as a layout mistake, so a new deliberate overlap has to be
    // added to the list first.
    return false;
}
} // namespace

using PanelLayout = Fixture;

TEST_F (PanelLayout, EveryChildHasItsBoundsWhateverThePanelSize)
{
    // The design size, a smaller one of a slightly different shape, and one and a half times the
    // design size (1060 x 1.5 = 1590, 800 x 1.5 = 1200). Children must keep their design
    // coordinates in all three, so fitting the panel to its window must not show up in their
    // bounds.
    for (auto size : { juce::Rectangle<int> (0, 0, 1060, 800), juce::Rectangle<int> (0, 0, 400, 300), juce::Rectangle<int> (0, 0, 1590, 1200) })
    {
        panel->setBounds (size);
        // JUCE calls resized() from setBounds only when the size changes, and the first size here
        // equals the one the fixture already set. The explicit call makes the layout run in every
        // round.
        panel->resized();
        for (const auto& row : expectedLayout (*panel))
            EXPECT_EQ (row.component->getBounds(), row.bounds) << row.name << " at panel size " << size.toString();
    }
}

// The counterpart of the test above, which sees only children that have a row. Here a child added
// to the panel or to a page without a row fails. Children nested deeper, inside a knob or a strip,
// are not looked at.
TEST_F (PanelLayout, TheTableCoversEveryChild)
{
    std::set<const juce::Component*> listed;
    for (const auto& row : expectedLayout (*panel))
        listed.insert (row.component);

    auto check = [&] (const juce::Component& parent)
    {
        // The bounds are printed too, since a component's name may be empty.
        for (auto* child : parent.getChildren())
            EXPECT_TRUE (listed.count (child) == 1) << "child without bounds in the table: " << child->getName()
                                                    << " " << child->getBounds().toString();
    };
    check (*panel);
    // The panel's own check covers the pages as children but not what is on them.
    for (auto& page : panel->pages)
        check (page);
}

TEST_F (PanelLayout, InteractiveChildrenDoNotOverlap)
{
    auto& p = *panel;
    // Bounds are relative to the parent, so only siblings can be compared. Visibility plays no
    // part: a hidden child counts like a shown one.
    auto checkSiblings = [&] (const juce::Component& parent)
    {
        const auto& children = parent.getChildren();
        // Starting j after i visits each pair once and never compares a child with itself.
        for (int i = 0; i < children.size(); ++i)
            for (int j = i + 1; j < children.size(); ++j)
            {
                auto* a = children[i];
                auto* b = children[j];
                // Touching edges don't intersect: tensionKnob ends at x 139, where weightKnob
                // begins, and that passes.
                if (a->getBounds().intersects (b->getBounds()))
                {
                    EXPECT_TRUE (placedTogether (p, a, b)) << a->getBounds().toString() << " overlaps " << b->getBounds().toString();
                }
            }
    };
    checkSiblings (p);
    for (auto& page : p.pages)
        checkSiblings (page);

    // The stand-ins lie inside the knob they replace.
    EXPECT_TRUE (p.cSpeedKnob.getBounds().contains (p.cDivBox.getBounds()));
    // contains() accepts shared edges, which this caption needs: it is as wide as the knob, both
    // spanning x 182 to 269.
    EXPECT_TRUE (p.cSpeedKnob.getBounds().contains (p.cDivLabel.getBounds()));
    EXPECT_TRUE (p.delayTimeKnob.getBounds().contains (p.delayDivBox.getBounds()));
    EXPECT_TRUE (p.delayTimeKnob.getBounds().contains (p.delayDivLabel.getBounds()));
}

TEST_F (PanelLayout, EverythingLiesOnTheCanvas)
{
    // The design canvas, in the same coordinates as the panel's direct children.
    const juce::Rectangle<int> canvas (0, 0, 1060, 800);
    for (auto* child : panel->getChildren())
    {
        // Pinned to an exact edge, 975 + 86 = 1061, rather than skipped, so the tab can't drift
        // further out unnoticed.
        if (child == panel->tabs[5])
        {
            // The last tab runs one unit past the right edge and is clipped there.
            EXPECT_EQ (child->getRight(), 1061);
            continue;
        }
        EXPECT_TRUE (canvas.contains (child->getBounds())) << child->getBounds().toString();
    }
    // Local bounds start at (0, 0), matching the coordinates of the page's children, so each must
    // fit within 540 x 224.
    for (auto& page : panel->pages)
        for (auto* child : page.getChildren())
            EXPECT_TRUE (page.getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
}

TEST_F (PanelLayout, KeyboardComesBackToNote36)
{
    auto& keyboard = panel->keyboard;
    // The keyboard is 1028 wide, and 1028 / 36 = 28.5555..., so 36 keys of this width fill it
    // exactly.
    EXPECT_FLOAT_EQ (keyboard.getKeyWidth(), 28.5555553f);
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
    // Moves the view away first; otherwise the last check would pass even if resized() left the
    // lowest key alone.
    keyboard.setLowestVisibleKey (60);
    panel->resized();
    EXPECT_EQ (keyboard.getLowestVisibleKey(), 36);
}
