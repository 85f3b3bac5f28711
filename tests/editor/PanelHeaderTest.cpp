// The header, the preset box, the panel's timer and its keys.

#include "PanelTestFixture.h"

#include "editor/Colours.h"
#include "processor/Presets.h"

#include <cmath>
#include <limits>

using namespace Dorrik::UI;
using PanelTest::Fixture;
using PanelTest::plainOf;
using PanelTest::setPlain;

namespace
{
// Drives the editor panel through the processor and checks what the panel then shows: pixels,
// texts, visibility, repaints and keyboard focus. Most tests change a parameter, a program or a
// meter value, call tick() so that the panel catches up, and then read the panel's members or a
// snapshot. Button clicks, picked presets and key presses run the other way: the test calls the
// panel's handler directly and looks at the processor. The expected pixel positions are fixed
// numbers, so a change of layout has to be carried over into them.
const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The scale of 1.0 makes one image pixel equal one panel unit, so the tests can use layout
// coordinates as pixel coordinates. They count from the top left of the area, which is why the
// strips that are saved start at 0, 0.
juce::Image snapshot (Panel& p, juce::Rectangle<int> area)
{
    return p.createComponentSnapshot (area, false, 1.0f);
}

// Compares channel by channel and ignores alpha. The channels are bytes that widen to int before
// the subtraction, so a negative difference survives until abs. The tolerance absorbs rounding
// when a translucent tint is blended onto the chassis.
bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

//==============================================================================
using PanelHeader = Fixture;

// Samples one pixel inside each band or rule. Flat fills must match exactly, while the tinted
// stage only has to come near the blended colour. The one-pixel rules leave no slack: moving a
// line by a single unit fails here.
TEST_F (PanelHeader, ChromeColoursWhereTheyBelong)
{
    const auto image = snapshot (*panel, panel->getLocalBounds());
    PanelTest::savePng (image, "panel-header-default.png");

    EXPECT_EQ (image.getPixelAt (4, 48), Colours::panel);      // header band
    EXPECT_EQ (image.getPixelAt (4, 51), Colours::line);       // its bottom line
    EXPECT_EQ (image.getPixelAt (520, 400), Colours::line);    // rule beside the stage
    EXPECT_EQ (image.getPixelAt (525, 320), Colours::panel);   // tab bar, left of the first tab
    EXPECT_TRUE (near (image.getPixelAt (1055, 60), Colours::chassis.overlaidWith (Colours::bodyA.withAlpha ((juce::uint8) 0x26))));
    EXPECT_EQ (image.getPixelAt (4, 724), Colours::line);      // top of the keyboard band
    EXPECT_EQ (image.getPixelAt (4, 760), Colours::panel);     // keyboard band
    EXPECT_EQ (image.getPixelAt (221, 640), Colours::line);    // strip rules
    EXPECT_EQ (image.getPixelAt (843, 700), Colours::line);
}

// The sample at y 60 follows the selected body and the one at y 555 follows the tab. Tab 0 takes
// the body's tint, tab 1 shows bodyC even with body 1 selected, and tab 3 is bare chassis.
TEST_F (PanelHeader, TintsFollowBodyAndTab)
{
    auto& p = *panel;
    struct Case { int body; int tab; juce::Colour top; juce::Colour page; };
    // Rebuilds the expected colour with an alpha of 0x26, which is 38 of 255 or about 15 percent,
    // laid over the chassis.
    const auto tint = [] (juce::Colour c) { return Colours::chassis.overlaidWith (c.withAlpha ((juce::uint8) 0x26)); };
    const Case cases[] { { 0, 0, tint (Colours::bodyA), tint (Colours::bodyA) },
                         { 1, 0, tint (Colours::bodyB), tint (Colours::bodyB) },
                         { 1, 1, tint (Colours::bodyB), tint (Colours::bodyC) },
                         { 2, 3, tint (Colours::bodyC), Colours::chassis } };
    for (const auto& c : cases)
    {
        p.selectBody (c.body);
        p.showTab (c.tab);
        const auto image = snapshot (p, p.getLocalBounds());
        EXPECT_TRUE (near (image.getPixelAt (1055, 60), c.top)) << c.body << " " << c.tab;
        EXPECT_TRUE (near (image.getPixelAt (1055, 555), c.page)) << c.body << " " << c.tab;
    }
}

TEST_F (PanelHeader, LimitingReadoutTexts)
{
    struct Case { float gain; const char* text; };
    const Case cases[] { { 1.0f, "output" }, { 0.98f, "output" }, { 0.5f, "limiting -6.0 dB" }, { 0.0f, "limiting -100.0 dB" },
                         { 0.97f, "limiting -0.3 dB" }, { 1.0e-7f, "limiting -100.0 dB" }, { -1.0f, "limiting -100.0 dB" },
                         { -inf, "limiting -100.0 dB" }, { notANumber, "output" }, { inf, "output" } };
    for (const auto& c : cases)
        EXPECT_EQ (Panel::limitingText (c.gain), c.text) << c.gain;
}

// The bar is linear in decibels from -60 to 0. A peak of 0.5 is -6.02 dB, so (60 - 6.02) / 60
// gives about 0.9, and 0.001 is exactly the empty end. Peaks above 1 and infinity fill the bar;
// NaN and negative peaks leave it empty.
TEST_F (PanelHeader, MeterDrawsItsBarForThePeak)
{
    auto& p = *panel;
    const juce::Colour hot (0xffff6b6b);
    struct Case { float peak; float fraction; juce::Colour bar; };
    // 0.5 is about -6 dB: nine tenths of the bar.
    const Case cases[] { { 1.0f, 1.0f, hot }, { 0.5f, 0.9f, Colours::fx }, { 0.0f, 0.0f, Colours::well },
                         { 0.001f, 0.0f, Colours::well }, { 2.0f, 1.0f, hot }, { notANumber, 0.0f, Colours::well },
                         { inf, 1.0f, hot }, { -0.5f, 0.0f, Colours::well } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        p.processor.outputPeak = c.peak;
        tick();
        EXPECT_NEAR (Panel::meterFraction (c.peak), c.fraction, 0.001f);

        const auto image = snapshot (p, p.getLocalBounds());
        const int y = 26;
        // The bar starts at x 948 and is 96 wide when full. For 0.9 that is 86.4, rounded to 86,
        // so the bar ends at 1034.
        const int end = 948 + (int) std::round (96.0f * c.fraction);
        // Samples 6 pixels inside the end of the bar, which needs a bar longer than that. The
        // check below samples 4 pixels past the end, so it is left out for a full bar, where that
        // point lies outside the well.
        if (c.fraction > 0.05f)
        {
            EXPECT_TRUE (near (image.getPixelAt (end - 6, y), c.bar)) << image.getPixelAt (end - 6, y).toDisplayString (true);
        }
        if (c.fraction < 0.95f)
        {
            EXPECT_TRUE (near (image.getPixelAt (juce::jmax (end + 4, 952), y), Colours::well));
        }
    }

    // These last two states are only saved as pictures, one while limiting and one at full level;
    // nothing is asserted about them.
    p.processor.outputPeak = 0.5f;
    p.processor.limiterGain = 0.5f;
    tick();
    PanelTest::savePng (snapshot (p, { 0, 0, 1060, 52 }), "panel-header-limiting.png");
    p.processor.outputPeak = 1.0f;
    p.processor.limiterGain = 1.0f;
    tick();
    PanelTest::savePng (snapshot (p, { 0, 0, 1060, 52 }), "panel-header-full.png");
}

//==============================================================================
using PanelPresetBox = Fixture;

// Entry IDs are the program number plus one, because a JUCE combo box uses ID 0 for no selection.
// Program 7 is therefore entry 8. The selection follows the patch name, while shownProgram follows
// the program number, so the two can differ.
TEST_F (PanelPresetBox, FollowsProgramsRenamesAndLoads)
{
    auto& box = panel->presetBox;
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (box.getText(), Dorrik::presetName (0));

    processor().setCurrentProgram (7);
    tick();
    EXPECT_EQ (box.getSelectedId(), 8);
    EXPECT_EQ (box.getText(), Dorrik::presetName (7));
    EXPECT_EQ (panel->shownProgram, 7);

    // A name that matches no preset clears the selection but is still shown as the box's text.
    processor().setPatchName ("Wet stones");
    tick();
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "Wet stones");
    PanelTest::savePng (snapshot (*panel, { 0, 0, 1060, 52 }), "panel-header-patch-name.png");

    // A sound named like another preset lights that preset's entry.
    processor().setPatchName (Dorrik::presetName (3));
    tick();
    EXPECT_EQ (box.getSelectedId(), 4);

    // A state from another processor, loaded as a host would.
    DorrikProcessor other;
    other.setCurrentProgram (12);
    other.setPatchName ("From the host");
    juce::MemoryBlock block;
    other.getStateInformation (block);
    processor().setStateInformation (block.getData(), (int) block.getSize());
    tick();
    EXPECT_EQ (box.getText(), "From the host");
    EXPECT_EQ (panel->shownProgram, 12);

    // Choosing a program also replaces the custom name set above, so this second state arrives
    // with the preset's own name and its entry is selected again.
    other.setCurrentProgram (15);
    other.getStateInformation (block);
    processor().setStateInformation (block.getData(), (int) block.getSize());
    tick();
    EXPECT_EQ (box.getSelectedId(), 16);
    EXPECT_EQ (box.getText(), Dorrik::presetName (15));
}

// A picked ID is turned into a program by subtracting one, so entry 6 loads program 5. The handler
// updates shownProgram at once, without a tick, and the selected body stays as it was.
TEST_F (PanelPresetBox, PickingAnEntryLoadsIt)
{
    auto& box = panel->presetBox;
    panel->selectBody (1);
    box.pick (6);
    EXPECT_EQ (processor().getCurrentProgram(), 5);
    EXPECT_EQ (panel->shownProgram, 5);
    EXPECT_EQ (panel->selectedBody, 1);

    // Picking the entry already shown loads it again: edits are undone.
    const float stored = plainOf (processor(), "cutoff");
    // Picks the value from the far side of 0.5, so the edit differs from the stored cutoff by at
    // least 0.4 whatever the preset holds. Otherwise the reload could pass without having changed
    // anything.
    setPlain (processor(), "cutoff", stored > 0.5f ? 0.1f : 0.9f);
    box.pick (6);
    EXPECT_FLOAT_EQ (plainOf (processor(), "cutoff"), stored);

    // No entry (ID 0) loads nothing.
    setPlain (processor(), "cutoff", 0.33f);
    box.pick (0);
    EXPECT_EQ (processor().getCurrentProgram(), 5);
    EXPECT_FLOAT_EQ (plainOf (processor(), "cutoff"), 0.33f);
}

// There are 20 programs, 0 to 19, so stepping back from 0 lands on 19 and stepping on from 19
// lands on 0.
TEST_F (PanelPresetBox, StepButtonsWrapAround)
{
    struct Case { int from; bool next; int to; };
    const Case cases[] { { 0, false, 19 }, { 19, true, 0 }, { 5, true, 6 }, { 5, false, 4 } };
    for (const auto& c : cases)
    {
        processor().setCurrentProgram (c.from);
        // An unknown name leaves the box with nothing selected. The step must then count from the
        // processor's program and not from the box's ID, which would be 0 for every row.
        processor().setPatchName ("Edited");
        tick();
        (c.next ? panel->nextButton : panel->prevButton).onClick();
        // No tick comes between the click and these checks: the step has to refresh the box
        // itself.
        EXPECT_EQ (processor().getCurrentProgram(), c.to) << c.from;
        EXPECT_EQ (panel->presetBox.getSelectedId(), c.to + 1);
        EXPECT_EQ (panel->presetBox.getText(), Dorrik::presetName (c.to));
    }
}

TEST_F (PanelPresetBox, ProgramOutsideTheFactoryList)
{
    // A damaged host state, or one from a version with more programs, can name
    // any program; the processor reads the nearest of ours, the box shows the
    // restored name and selects nothing, and the step buttons go on from there.
    struct Case { int program; int reads; bool next; int to; };
    // Stepping starts from the clamped number. 57 reads as 19, so next wraps to 0 and previous
    // gives 18; -5 reads as 0, so previous wraps to 19. The row with 20 is the first number past
    // the end.
    const Case cases[] { { 57, 19, true, 0 }, { 57, 19, false, 18 }, { -5, 0, false, 19 }, { -5, 0, true, 1 }, { 20, 19, true, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        // Starts from the processor's live state, so the program number and the name are the only
        // attributes that the test alters before the state is loaded back.
        auto xml = processor().apvts.copyState().createXml();
        xml->setAttribute ("program", c.program);
        xml->setAttribute ("patchName", "");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor().setStateInformation (block.getData(), (int) block.getSize());
        // Ends the test on failure, since the box and step checks below all build on this number.
        ASSERT_EQ (processor().getCurrentProgram(), c.reads);

        tick();
        EXPECT_EQ (panel->presetBox.getSelectedId(), 0);
        EXPECT_EQ (panel->presetBox.getText(), "");
        EXPECT_EQ (panel->shownProgram, c.reads);

        (c.next ? panel->nextButton : panel->prevButton).onClick();
        EXPECT_EQ (processor().getCurrentProgram(), c.to);
        EXPECT_EQ (panel->presetBox.getSelectedId(), c.to + 1);
    }
}

TEST_F (PanelPresetBox, AllNotesOffAsksForAPanic)
{
    // The counter is compared with its earlier value, so the test does not depend on how many
    // requests were made before the click.
    const int before = processor().panicRequests.load();
    panel->panicButton.onClick();
    EXPECT_EQ (processor().panicRequests.load(), before + 1);
}

//==============================================================================
using PanelTimer = Fixture;

// Each row sets one parameter, ticks and looks at one control. The rows share a panel, so the
// later ones also check that a control shown earlier is hidden again. With a sync switch on, the
// division box takes the place of the time, speed or rate knob.
TEST_F (PanelTimer, ShowsAndHidesDependentControls)
{
    auto& p = *panel;
    struct Case { const char* id; float value; juce::Component* widget; bool visible; };
    const Case cases[] {
        { "hammer", 3.0f, &p.pullDepthKnob, true }, { "hammer", 3.0f, &p.pullTimeKnob, true },
        { "hammer", 3.0f, &p.pullAutoKnob, true }, { "hammer", 3.0f, &p.pullRingKnob, true },
        { "hammer", 0.0f, &p.pullDepthKnob, false }, { "hammer", 2.0f, &p.pullRingKnob, false },
        { "hammer", 2.0f, &p.strikePosKnob, true },
        { "delaySync", 1.0f, &p.delayDivBox, true }, { "delaySync", 1.0f, &p.delayDivLabel, true },
        { "delaySync", 1.0f, &p.delayTimeKnob, false },
        { "delaySync", 0.0f, &p.delayDivBox, false }, { "delaySync", 0.0f, &p.delayDivLabel, false },
        { "delaySync", 0.0f, &p.delayTimeKnob, true },
        { "cSync", 1.0f, &p.cDivBox, true }, { "cSync", 1.0f, &p.cDivLabel, true }, { "cSync", 1.0f, &p.cSpeedKnob, false },
        { "cSync", 0.0f, &p.cDivBox, false }, { "cSync", 0.0f, &p.cDivLabel, false }, { "cSync", 0.0f, &p.cSpeedKnob, true },
        { "lfo1Sync", 1.0f, &p.lfo1Strip.divBox, true }, { "lfo1Sync", 1.0f, &p.lfo1Strip.rateKnob, false },
        { "lfo2Sync", 0.0f, &p.lfo2Strip.divBox, false }, { "lfo2Sync", 0.0f, &p.lfo2Strip.rateKnob, true },
    };
    for (const auto& c : cases)
    {
        setPlain (processor(), c.id, c.value);
        tick();
        // isVisible reads the control's own flag and not its parents', so this works even for a
        // control on a tab that is not showing.
        EXPECT_EQ (c.widget->isVisible(), c.visible) << c.id << " = " << c.value;
    }
}

// Filter types 4 and 5 give the cutoff and resonance knobs other names and another value text. The
// vowel scale has four gaps, so 0.3 * 4 = 1.2 lies 20 percent of the way from E to I. The tune
// scale is 40 * 100^x Hz, so 0.5 gives 400 Hz.
TEST_F (PanelTimer, RelabelsTheFilterKnobsByType)
{
    auto& p = *panel;
    struct Case { int type; const char* cutoff; const char* res; float x; const char* text; };
    const Case cases[] {
        { 4, "Vowel", "Focus", 0.0f, "A" }, { 4, "Vowel", "Focus", 0.3f, "E>I 20%" }, { 4, "Vowel", "Focus", 1.0f, "U" },
        { 5, "Tune", "Feedback", 0.0f, "40 Hz" }, { 5, "Tune", "Feedback", 1.0f, "4.0 kHz" },
        { 5, "Tune", "Feedback", 0.5f, "400 Hz" },
    };
    for (const auto& c : cases)
    {
        setPlain (processor(), "filterType", (float) c.type);
        setPlain (processor(), "cutoff", c.x);
        tick();
        EXPECT_EQ (p.cutoffKnob.label, c.cutoff);
        EXPECT_EQ (p.resKnob.label, c.res);
        EXPECT_EQ (p.cutoffKnob.valueText, c.text) << c.x;
    }

    // Going back to type 0 must also remove the formatter, or the cutoff would keep showing its
    // value in the last type's words.
    setPlain (processor(), "filterType", 0.0f);
    tick();
    EXPECT_EQ (p.cutoffKnob.label, "Cutoff");
    EXPECT_EQ (p.resKnob.label, "Res");
    EXPECT_TRUE (p.cutoffKnob.formatter == nullptr);
    EXPECT_EQ (p.shownFilterType, 0);
}

// Positions outside 0 to 1 are held at the ends, and NaN counts as 0, so no vowel is looked up
// beyond the table. 0.76 * 4 = 3.04 is close enough to a stop to read as plain O; the same
// position tunes to about 1324 Hz, shown as 1.3 kHz.
TEST_F (PanelTimer, CutoffTextsStayInTheirTables)
{
    struct Case { float x; const char* vowel; const char* tune; };
    const Case cases[] { { 0.0f, "A", "40 Hz" }, { 0.3f, "E>I 20%", "159 Hz" }, { 0.76f, "O", "1.3 kHz" },
                         { 1.0f, "U", "4.0 kHz" }, { -3.0f, "A", "40 Hz" }, { 7.0f, "U", "4.0 kHz" },
                         { notANumber, "A", "40 Hz" }, { inf, "U", "4.0 kHz" } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Panel::vowelText (c.x), c.vowel) << c.x;
        EXPECT_EQ (Panel::tuneText (c.x), c.tune) << c.x;
    }
}

// The transpose text names a two-octave span that starts at C2 and moves one octave a step: -3
// starts at 2 - 3 = -1 and ends at C1. Octave texts carry a plus sign only above zero.
TEST_F (PanelTimer, StepperTexts)
{
    EXPECT_EQ (Panel::transposeText (0), "C2-C4");
    EXPECT_EQ (Panel::transposeText (-3), "C-1-C1");
    EXPECT_EQ (Panel::transposeText (3), "C5-C7");
    EXPECT_EQ (Panel::octaveText (2), "+2");
    EXPECT_EQ (Panel::octaveText (1), "+1");
    EXPECT_EQ (Panel::octaveText (0), "0");
    EXPECT_EQ (Panel::octaveText (-1), "-1");
}

TEST_F (PanelTimer, MaterialCaption)
{
    auto& p = *panel;
    struct Case { float position; const char* caption; };
    const Case cases[] { { 2.96f, "Water" }, { 3.35f, "Water > Rubber 35%" }, { 0.0f, "Glass" }, { 5.0f, "Jelly" },
                         { 4.5f, "Rubber > Jelly 50%" }, { 0.95f, "Steel" } };
    for (const auto& c : cases)
    {
        processor().setMaterial (0, c.position);
        tick();
        EXPECT_EQ (p.materialText, c.caption) << c.position;
        EXPECT_FLOAT_EQ ((float) p.materialSlider.getValue(), c.position);
    }

    processor().setMaterial (0, 3.35f);
    // A small nudge to one of body 0's parameters is enough to break the match with the stored
    // position, and the caption turns to Custom.
    setPlain (processor(), "a_tension", plainOf (processor(), "a_tension") + 0.01f);
    tick();
    EXPECT_EQ (p.materialText, "Custom");

    // Another body's own parameters do not count.
    processor().setMaterial (0, 3.35f);
    setPlain (processor(), "b_tension", 0.0f);
    tick();
    EXPECT_EQ (p.materialText, "Water > Rubber 35%");
}

// The stored position is clamped to 0 to 5 and NaN becomes 0 before it can serve as an index. The
// order matters, because converting NaN or 1e30 to int is undefined in C++.
TEST_F (PanelTimer, DamagedMaterialsIndexNothing)
{
    auto& p = *panel;
    struct Case { double stored; float slider; };
    const Case cases[] { { std::nan (""), 0.0f }, { 1.0e30, 5.0f }, { -7.0, 0.0f }, { 9.0, 5.0f },
                         { (double) inf, 5.0f }, { -(double) inf, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        // Writes the raw property and leaves the body's parameters alone, unlike setMaterial. That
        // is why the caption may be Custom as well as a material name.
        processor().setStateProperty ("matA", c.stored);
        tick();
        EXPECT_FLOAT_EQ ((float) p.materialSlider.getValue(), c.slider);
        EXPECT_TRUE (p.materialText == "Custom" || Dorrik::materialNames.contains (p.materialText)) << p.materialText;
        // Draws the region around the caption as well, so that painting also runs with the damaged
        // position in place.
        const auto image = snapshot (p, { 520, 120, 540, 60 });
        EXPECT_TRUE (image.isValid());
    }

    // The slider's stop matches what the parameters hold once the position is mended.
    processor().setMaterial (0, 5.0f);
    processor().setStateProperty ("matA", 9.0);
    tick();
    EXPECT_EQ (p.materialText, "Jelly");
}

// The times grow exponentially with the knob. Amp attack is 0.0022 * 1000^x, about 0.07 at 0.5,
// and amp decay is 0.005 * 2000^x, which reaches 10 at 1. The shape methods read the parameters
// directly, so no tick is needed before they are called.
TEST_F (PanelTimer, EnvelopePictures)
{
    auto& p = *panel;
    setPlain (processor(), "attack", 0.5f);
    setPlain (processor(), "ampDecay", 0.25f);
    setPlain (processor(), "ampSustain", 0.6f);
    setPlain (processor(), "release", 1.0f);
    auto amp = p.ampShape();
    EXPECT_NEAR (amp.attack, std::sqrt (999.99994f) * 0.002f * 1.1f, 1e-6f);
    EXPECT_NEAR (amp.decay, std::pow (2000.0f, 0.25f) * 0.005f, 1e-6f);
    EXPECT_FLOAT_EQ (amp.sustain, 0.6f);
    EXPECT_NEAR (amp.release, 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ (amp.amount, 1.0f);

    struct Case { float fAttack; float envAmt; float invert; float attack; float amount; };
    // Filter attack is 0.001 * 5000^x, but a knob at 0.004 already counts as zero instead of
    // 0.001. The amount runs from 0.25 to 1 as 0.25 + 0.75 * envAmt, so 0.5 gives 0.625, and the
    // invert switch flips its sign.
    const Case cases[] { { 0.004f, 0.0f, 0.0f, 0.0f, 0.25f }, { 1.0f, 1.0f, 0.0f, 5.0f, 1.0f }, { 0.0f, 1.0f, 1.0f, 0.0f, -1.0f },
                         { 0.5f, 0.5f, 1.0f, std::sqrt (5000.0f) * 0.001f, -0.625f } };
    for (const auto& c : cases)
    {
        setPlain (processor(), "fAttack", c.fAttack);
        setPlain (processor(), "envAmt", c.envAmt);
        setPlain (processor(), "envInvert", c.invert);
        setPlain (processor(), "envDecay", 1.0f);
        const auto filter = p.filterShape();
        EXPECT_NEAR (filter.attack, c.attack, 1e-5f);
        EXPECT_NEAR (filter.decay, 9.0f, 1e-4f);
        EXPECT_FLOAT_EQ (filter.amount, c.amount);
    }

    setPlain (processor(), "modAttack", 0.0f);
    setPlain (processor(), "modDecay", 1.0f);
    setPlain (processor(), "modRelease", 0.0f);
    const auto mod = p.modShape();
    EXPECT_NEAR (mod.attack, 0.005f, 1e-7f);
    EXPECT_NEAR (mod.decay, 10.0f, 1e-4f);
    EXPECT_NEAR (mod.release, 0.02f, 1e-7f);

    // The graph keeps its own copy of the shape and takes the new one at a tick.
    tick();
    EXPECT_FLOAT_EQ (p.modGraph.shown.decay, mod.decay);
}

// Changes made on the processor's side must all arrive in a single tick, and a program change must
// not move the selected body. The slider and the tension knob are checked for body 2, whose
// parameters start with c_.
TEST_F (PanelTimer, FollowsMetersAndChangesMadeElsewhere)
{
    auto& p = *panel;
    p.selectBody (2);
    processor().outputPeak = 0.25f;
    processor().limiterGain = 0.7f;
    processor().setCurrentProgram (9);
    tick();
    EXPECT_FLOAT_EQ (p.shownPeak, 0.25f);
    EXPECT_FLOAT_EQ (p.shownGain, 0.7f);
    EXPECT_EQ (p.presetBox.getSelectedId(), 10);
    EXPECT_EQ (p.selectedBody, 2);
    EXPECT_FLOAT_EQ ((float) p.materialSlider.getValue(), processor().getMaterial (2));
    EXPECT_FLOAT_EQ ((float) p.tensionKnob.slider.getValue(), plainOf (processor(), "c_tension"));
}

TEST_F (PanelTimer, AQuietTickRepaintsOnlyTheMeters)
{
    // Every repaint inside the panel, its children's included, reaches the
    // panel's cached image as an invalidated area.
    struct Recorder : juce::CachedComponentImage
    {
        // Not owned: the list lives in the test body, so the recorder has to be taken off the
        // panel before the test returns.
        juce::RectangleList<int>* areas;
        explicit Recorder (juce::RectangleList<int>* a) : areas (a) {}
        void paint (juce::Graphics&) override {}
        // Stands for a repaint of the whole panel, so it adds the full 1060 by 800. Returning
        // false tells JUCE that the repaint ends here and need not reach a parent or window.
        bool invalidateAll() override { areas->add ({ 0, 0, 1060, 800 }); return false; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas->add (area); return false; }
        void releaseResources() override {}
    };

    juce::RectangleList<int> areas;
    // JUCE drops repaints of a component that is not visible, so without this nothing would be
    // recorded.
    panel->setVisible (true);
    // The panel takes ownership of the recorder and deletes it when another image, or nullptr, is
    // set.
    panel->setCachedComponentImage (new Recorder (&areas));

    // The first tick works off whatever the setup left to refresh. Only the tick after the clear
    // is measured.
    tick();
    areas.clear();
    tick();
    EXPECT_EQ (areas.getNumRectangles(), 1);
    EXPECT_EQ (areas.getBounds(), juce::Rectangle<int> (940, 10, 120, 40));

    // A material changed elsewhere moves the slider and renews the caption's
    // strip, and nothing else.
    processor().setMaterial (0, 3.35f);
    tick();
    processor().setMaterial (0, 3.5f);
    areas.clear();
    tick();
    juce::RectangleList<int> expected;
    expected.add ({ 940, 10, 120, 40 });
    expected.add ({ 520, 128, 540, 34 });
    expected.add (panel->materialSlider.getBounds());
    juce::RectangleList<int> outside (areas);
    // Removes the permitted areas from the recorded ones. Whatever is left over was repainted
    // without need.
    outside.subtract (expected);
    EXPECT_TRUE (outside.isEmpty()) << outside.getBounds().toString();
    panel->setCachedComponentImage (nullptr);
}

// Each tick may claim the focus for the on-screen keyboard, but not while a modal component is up,
// since taking it then would disturb an open menu. Focus needs a real window, so the test is
// skipped where there is no display.
TEST_F (PanelTimer, KeyboardTakesTheFocusUnlessAMenuIsOpen)
{
    auto& p = *panel;
    const auto desktop = PanelTest::showOnDesktop (p);
    if (desktop == nullptr)
        GTEST_SKIP() << "no display";
    // A plain component in the modal state stands in for the menu; it does not take the focus
    // itself.
    juce::Component dialog;
    dialog.setSize (50, 50);

    p.keyboard.giveAwayKeyboardFocus();
    dialog.enterModalState (false);
    tick();
    EXPECT_FALSE (p.keyboard.hasKeyboardFocus (false));
    dialog.exitModalState (0);
    // JUCE finishes leaving the modal state asynchronously, so messages have to run before the
    // next tick.
    PanelTest::pumpMessages (20);

    juce::Component::unfocusAllComponents();
    tick();
    EXPECT_TRUE (p.keyboard.hasKeyboardFocus (false));
    p.removeFromDesktop();
}

//==============================================================================
using PanelKeys = Fixture;

// X moves the transpose up and Z down, in either case, within -3 to 3. At a limit the key is still
// consumed although nothing moves. Space strikes and Escape panics only without the modifiers
// tried here, and other keys are passed on unconsumed.
TEST_F (PanelKeys, EachKeyMovesTheProcessor)
{
    const auto none = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);

    struct Case
    {
        juce::KeyPress key;
        float transposeBefore;
        bool consumed;
        float transposeAfter;
        int strikes;
        int panics;
    };
    const Case cases[] {
        { juce::KeyPress ('x', none, 'x'), 0.0f, true, 1.0f, 0, 0 },
        { juce::KeyPress ('X', shift, 'X'), 1.0f, true, 2.0f, 0, 0 },
        { juce::KeyPress ('x', ctrl, 'x'), 2.0f, true, 3.0f, 0, 0 },
        { juce::KeyPress ('x', none, 'x'), 3.0f, true, 3.0f, 0, 0 },
        { juce::KeyPress ('z', none, 'z'), 0.0f, true, -1.0f, 0, 0 },
        { juce::KeyPress ('Z', shift, 'Z'), -3.0f, true, -3.0f, 0, 0 },
        { juce::KeyPress (juce::KeyPress::spaceKey, none, ' '), 0.0f, true, 0.0f, 1, 0 },
        { juce::KeyPress (juce::KeyPress::spaceKey, shift, ' '), 0.0f, false, 0.0f, 0, 0 },
        { juce::KeyPress (juce::KeyPress::spaceKey, alt, ' '), 0.0f, false, 0.0f, 0, 0 },
        { juce::KeyPress (juce::KeyPress::escapeKey, none, 0), 0.0f, true, 0.0f, 0, 1 },
        { juce::KeyPress (juce::KeyPress::escapeKey, ctrl, 0), 0.0f, false, 0.0f, 0, 0 },
        { juce::KeyPress ('q', none, 'q'), 0.0f, false, 0.0f, 0, 0 },
        { juce::KeyPress ('a', none, 'a'), 0.0f, false, 0.0f, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        // Each row sets its own starting value, so the rows do not depend on one another's result.
        setPlain (processor(), "transpose", c.transposeBefore);
        const int strikes = processor().strikeRequests.load();
        const int panics = processor().panicRequests.load();

        EXPECT_EQ (panel->keyPressed (c.key), c.consumed);
        EXPECT_EQ (plainOf (processor(), "transpose"), c.transposeAfter);
        EXPECT_EQ (processor().strikeRequests.load() - strikes, c.strikes);
        EXPECT_EQ (processor().panicRequests.load() - panics, c.panics);
    }

    // The stepper shows the new transpose.
    setPlain (processor(), "transpose", 0.0f);
    panel->keyPressed (juce::KeyPress ('x', none, 'x'));
    EXPECT_EQ (panel->transposeStepper.value, 1);
}

TEST_F (PanelKeys, ASpaceStrikesTheBodies)
{
    // The request reaches the audio thread at its next block.
    proc.render (512);
    const int seen = proc->seenStrikes;
    panel->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' '));
    proc.render (512);
    EXPECT_EQ (proc->seenStrikes, seen + 1);
}
