// The panel's widgets, their bindings, the body selection and the tabs.

#include "PanelTestFixture.h"

#include "editor/Colours.h"
#include "processor/Presets.h"

#include <set>

using namespace Dorrik::UI;
using PanelTest::Fixture;

namespace
{
// Counts every parameter write that reaches the host.
struct WriteCounter : juce::AudioProcessorListener
{
    int writes = 0;
    // Index and value are ignored: two writes to one parameter count as two, and so does a write
    // that leaves the value as it was. Tests add the counter after their own set-up so that only
    // later writes are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++writes; }
    // The base class requires this override. Changes that are not parameter writes are left out of
    // the count.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// A component without an accent gives a transparent colour, which equals no palette entry, so a
// forgotten accent fails the comparison. The property holds the colour as an unsigned number in 64
// bits, hence the two casts.
juce::Colour accentProperty (const juce::Component& c)
{
    const auto v = c.getProperties()["accent"];
    return v.isVoid() ? juce::Colour() : juce::Colour ((juce::uint32) (juce::int64) v);
}
} // namespace

using PanelConstruction = Fixture;

// Drives each parameter from the host's side and checks that its widget shows the new value and
// can be seen on the right tab. The IDs met on the way are then compared with the processor's full
// list, so a parameter added without a row here fails the test, and so does a row left behind
// after its parameter is gone.
TEST_F (PanelConstruction, EveryParameterCanBeReachedFromAWidget)
{
    auto& p = *panel;
    struct Row
    {
        const char* id;
        int body;             // -1: not per body
        int tab;              // -1: outside the pages, on every tab
        juce::Component* widget;
        // Returns the widget's state as a plain parameter value. It holds a reference to the
        // widget, so rows are good only while the panel lives. The bodies share their widgets, so
        // the answer belongs to whichever body is selected at the time of the call.
        std::function<float()> shown;
        const char* needs = nullptr;  // a switch or choice that must be on first
        // The default suits rows that need a switch on. Free rates need their sync off and give 0,
        // and the pull knobs need hammer choice 3.
        float needsValue = 1.0f;
    };

    auto knob = [] (Knob& k) { return [&k] { return (float) k.slider.getValue(); }; };
    auto segment = [] (Segmented& s) { return [&s] { return (float) s.current; }; };
    auto stepper = [] (Stepper& s) { return [&s] { return (float) s.value; }; };
    auto toggle = [] (juce::Button& b) { return [&b] { return b.getToggleState() ? 1.0f : 0.0f; }; };
    // Item IDs start at 1 and choices at 0. A box with nothing selected has ID 0 and reads as -1,
    // which matches no choice.
    auto combo = [] (juce::ComboBox& c) { return [&c] { return (float) (c.getSelectedId() - 1); }; };

    std::vector<Row> rows;
    for (int b = 0; b < 3; ++b)
    {
        const juce::String prefix (Dorrik::bodyPrefixes[b]);
        Knob* bodyKnobs[8] { &p.tensionKnob, &p.weightKnob, &p.sustainKnob, &p.springKnob,
                             &p.nonlinearKnob, &p.hidampKnob, &p.hardnessKnob, &p.sizeKnob };
        // Row::id is a bare pointer, so the IDs are written out as literals, which last for the
        // whole program. The text of an ID joined in a temporary string would be gone by the time
        // the row is used.
        static const char* const suffixes[3][8] {
            { "a_tension", "a_weight", "a_sustain", "a_spring", "a_nonlinear", "a_hidamp", "a_hardness", "a_size" },
            { "b_tension", "b_weight", "b_sustain", "b_spring", "b_nonlinear", "b_hidamp", "b_hardness", "b_size" },
            { "c_tension", "c_weight", "c_sustain", "c_spring", "c_nonlinear", "c_hidamp", "c_hardness", "c_size" } };
        static const char* const rowsOf[3][3] { { "a_topology", "a_path", "a_octave" },
                                                { "b_topology", "b_path", "b_octave" },
                                                { "c_topology", "c_path", "c_octave" } };
        // The eight knobs lie on the first page, tab 0, while the three rows pushed after them sit
        // outside the pages. That makes 11 rows a body, 33 in all.
        for (int i = 0; i < 8; ++i)
            rows.push_back ({ suffixes[b][i], b, 0, bodyKnobs[i], knob (*bodyKnobs[i]) });
        rows.push_back ({ rowsOf[b][0], b, -1, &p.shapeSelector, segment (p.shapeSelector) });
        rows.push_back ({ rowsOf[b][1], b, -1, &p.scanSelector, segment (p.scanSelector) });
        rows.push_back ({ rowsOf[b][2], b, -1, &p.octaveStepper, stepper (p.octaveStepper) });
    }

    // Order within this table does not matter, because a row sets the switch it needs just before
    // its own check. The cSync row, for example, may leave the switch either way, and cDiv then
    // turns it on for itself.
    const std::vector<Row> global {
        { "contact", -1, -1, &p.contactSelector, segment (p.contactSelector) },
        { "couple", -1, -1, &p.coupleKnob, knob (p.coupleKnob) },
        { "range", -1, -1, &p.rangeKnob, knob (p.rangeKnob) },
        { "sway", -1, -1, &p.swayKnob, knob (p.swayKnob) },
        { "swayRate", -1, -1, &p.swayRateKnob, knob (p.swayRateKnob) },
        { "warp", -1, -1, &p.warpKnob, knob (p.warpKnob) },
        { "mix", -1, -1, &p.mixKnob, knob (p.mixKnob) },
        { "motion", -1, 5, &p.motionKnob, knob (p.motionKnob) },
        { "cContact", -1, 1, &p.cContactSelector, segment (p.cContactSelector) },
        { "cCouple", -1, 1, &p.cCoupleKnob, knob (p.cCoupleKnob) },
        { "cRange", -1, 1, &p.cRangeKnob, knob (p.cRangeKnob) },
        { "cMotion", -1, 1, &p.cMotionSelector, segment (p.cMotionSelector) },
        { "cSpeed", -1, 1, &p.cSpeedKnob, knob (p.cSpeedKnob), "cSync", 0.0f },
        { "cSync", -1, 1, &p.cSyncToggle, toggle (p.cSyncToggle) },
        { "cDiv", -1, 1, &p.cDivBox, combo (p.cDivBox), "cSync" },
        { "cDepth", -1, 1, &p.cDepthKnob, knob (p.cDepthKnob) },
        { "cAngle", -1, 1, &p.cAngleKnob, knob (p.cAngleKnob) },
        { "cRetrig", -1, 1, &p.cRetrigToggle, toggle (p.cRetrigToggle) },
        { "cLevel", -1, 1, &p.cLevelKnob, knob (p.cLevelKnob) },
        { "hammer", -1, 2, &p.hammerSelector, segment (p.hammerSelector) },
        { "strikeTarget", -1, 2, &p.strikeTargetSelector, segment (p.strikeTargetSelector) },
        { "strike", -1, 2, &p.strikeKnob, knob (p.strikeKnob) },
        { "strikePos", -1, 2, &p.strikePosKnob, knob (p.strikePosKnob) },
        { "pullDepth", -1, 2, &p.pullDepthKnob, knob (p.pullDepthKnob), "hammer", 3.0f },
        { "pullTime", -1, 2, &p.pullTimeKnob, knob (p.pullTimeKnob), "hammer", 3.0f },
        { "pullAuto", -1, 2, &p.pullAutoKnob, knob (p.pullAutoKnob), "hammer", 3.0f },
        { "pullRing", -1, 2, &p.pullRingKnob, knob (p.pullRingKnob), "hammer", 3.0f },
        { "cutoff", -1, -1, &p.cutoffKnob, knob (p.cutoffKnob) },
        { "res", -1, -1, &p.resKnob, knob (p.resKnob) },
        { "envAmt", -1, -1, &p.envAmtKnob, knob (p.envAmtKnob) },
        { "envDecay", -1, -1, &p.envDecayKnob, knob (p.envDecayKnob) },
        { "drive", -1, 3, &p.driveKnob, knob (p.driveKnob) },
        { "hold", -1, 3, &p.holdKnob, knob (p.holdKnob) },
        { "drift", -1, 3, &p.driftKnob, knob (p.driftKnob) },
        { "width", -1, 3, &p.widthKnob, knob (p.widthKnob) },
        { "attack", -1, -1, &p.attackKnob, knob (p.attackKnob) },
        { "release", -1, -1, &p.releaseKnob, knob (p.releaseKnob) },
        { "ampDecay", -1, -1, &p.ampDecayKnob, knob (p.ampDecayKnob) },
        { "ampSustain", -1, -1, &p.ampSustainKnob, knob (p.ampSustainKnob) },
        { "fAttack", -1, -1, &p.fAttackKnob, knob (p.fAttackKnob) },
        { "fSustain", -1, -1, &p.fSustainKnob, knob (p.fSustainKnob) },
        { "fRelease", -1, -1, &p.fReleaseKnob, knob (p.fReleaseKnob) },
        { "filterType", -1, -1, &p.filterTypeSelector, segment (p.filterTypeSelector) },
        { "envInvert", -1, -1, &p.envInvertToggle, toggle (p.envInvertToggle) },
        { "lfo1Shape", -1, -1, &p.lfo1Strip.shapeBox, combo (p.lfo1Strip.shapeBox) },
        { "lfo1Rate", -1, -1, &p.lfo1Strip.rateKnob, knob (p.lfo1Strip.rateKnob), "lfo1Sync", 0.0f },
        { "lfo1Sync", -1, -1, &p.lfo1Strip.syncButton, toggle (p.lfo1Strip.syncButton) },
        { "lfo1Div", -1, -1, &p.lfo1Strip.divBox, combo (p.lfo1Strip.divBox), "lfo1Sync" },
        { "lfo1Fade", -1, -1, &p.lfo1Strip.fadeKnob, knob (p.lfo1Strip.fadeKnob) },
        { "lfo1Dest", -1, -1, &p.lfo1Strip.destBox, combo (p.lfo1Strip.destBox) },
        { "lfo1Amt", -1, -1, &p.lfo1Strip.amountKnob, knob (p.lfo1Strip.amountKnob) },
        { "lfo2Shape", -1, -1, &p.lfo2Strip.shapeBox, combo (p.lfo2Strip.shapeBox) },
        { "lfo2Rate", -1, -1, &p.lfo2Strip.rateKnob, knob (p.lfo2Strip.rateKnob), "lfo2Sync", 0.0f },
        { "lfo2Sync", -1, -1, &p.lfo2Strip.syncButton, toggle (p.lfo2Strip.syncButton) },
        { "lfo2Div", -1, -1, &p.lfo2Strip.divBox, combo (p.lfo2Strip.divBox), "lfo2Sync" },
        { "lfo2Fade", -1, -1, &p.lfo2Strip.fadeKnob, knob (p.lfo2Strip.fadeKnob) },
        { "lfo2Dest", -1, -1, &p.lfo2Strip.destBox, combo (p.lfo2Strip.destBox) },
        { "lfo2Amt", -1, -1, &p.lfo2Strip.amountKnob, knob (p.lfo2Strip.amountKnob) },
        { "modAttack", -1, -1, &p.modAttackKnob, knob (p.modAttackKnob) },
        { "modDecay", -1, -1, &p.modDecayKnob, knob (p.modDecayKnob) },
        { "modSustain", -1, -1, &p.modSustainKnob, knob (p.modSustainKnob) },
        { "modRelease", -1, -1, &p.modReleaseKnob, knob (p.modReleaseKnob) },
        { "modDest", -1, -1, &p.modDestBox, combo (p.modDestBox) },
        { "modAmt", -1, -1, &p.modAmtKnob, knob (p.modAmtKnob) },
        { "transpose", -1, -1, &p.transposeStepper, stepper (p.transposeStepper) },
        { "chorusOn", -1, 4, &p.chorusOnToggle, toggle (p.chorusOnToggle) },
        { "chorusRate", -1, 4, &p.chorusRateKnob, knob (p.chorusRateKnob) },
        { "chorusDepth", -1, 4, &p.chorusDepthKnob, knob (p.chorusDepthKnob) },
        { "chorusSpread", -1, 4, &p.chorusSpreadKnob, knob (p.chorusSpreadKnob) },
        { "chorusMix", -1, 4, &p.chorusMixKnob, knob (p.chorusMixKnob) },
        { "delayOn", -1, 4, &p.delayOnToggle, toggle (p.delayOnToggle) },
        { "delaySync", -1, 4, &p.delaySyncToggle, toggle (p.delaySyncToggle) },
        { "delayTime", -1, 4, &p.delayTimeKnob, knob (p.delayTimeKnob), "delaySync", 0.0f },
        { "delayDiv", -1, 4, &p.delayDivBox, combo (p.delayDivBox), "delaySync" },
        { "delayFeedback", -1, 4, &p.delayFeedbackKnob, knob (p.delayFeedbackKnob) },
        { "delayTone", -1, 4, &p.delayToneKnob, knob (p.delayToneKnob) },
        { "delayPing", -1, 4, &p.delayPingToggle, toggle (p.delayPingToggle) },
        { "delayMix", -1, 4, &p.delayMixKnob, knob (p.delayMixKnob) },
        { "reverbOn", -1, 4, &p.reverbOnToggle, toggle (p.reverbOnToggle) },
        { "reverbSize", -1, 4, &p.reverbSizeKnob, knob (p.reverbSizeKnob) },
        { "reverbDamp", -1, 4, &p.reverbDampKnob, knob (p.reverbDampKnob) },
        { "reverbPredelay", -1, 4, &p.reverbPredelayKnob, knob (p.reverbPredelayKnob) },
        { "reverbMix", -1, 4, &p.reverbMixKnob, knob (p.reverbMixKnob) },
        { "trim", -1, 5, &p.trimKnob, knob (p.trimKnob) },
        { "volume", -1, 5, &p.volumeKnob, knob (p.volumeKnob) },
    };
    rows.insert (rows.end(), global.begin(), global.end());

    // The bodies' places are moved by dragging them on the stage, which every tab shows.
    const std::set<juce::String> onStage { "a_x", "a_y", "b_x", "b_y", "c_x", "c_y" };

    // The six stage places are entered in advance, as they have no row of their own. Listing one
    // of them as a row as well would be reported as a duplicate.
    std::set<juce::String> covered (onStage);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        EXPECT_TRUE (covered.insert (row.id).second) << "listed twice";

        // The switch, the body and the tab are put in place before tick(), so that the panel has
        // settled into that state by the time the widget is read and looked for.
        if (row.needs != nullptr)
            PanelTest::setPlain (processor(), row.needs, row.needsValue);
        if (row.body >= 0)
            p.selectBody (row.body);
        // Widgets outside the pages are checked on tab 3; being on every tab, they would do as
        // well on another.
        p.showTab (row.tab < 0 ? 3 : row.tab);
        tick();

        auto* param = processor().apvts.getParameter (row.id);
        ASSERT_NE (param, nullptr);
        float normalised = 0.83f;
        // The write has to move the widget, or a dead binding would pass by showing the old value.
        // If the parameter already sits where 0.83 lands after rounding to a legal value, 0.17 is
        // used: a switch that is on rounds 0.83 to 1, the difference is 0, and 0.17 turns it off
        // instead.
        if (std::abs (param->getValue() - param->convertTo0to1 (param->convertFrom0to1 (normalised))) < 0.01f)
            normalised = 0.17f;
        // The target goes through the parameter's own range, so for stepped parameters it is the
        // rounded value the widget should show, not the raw fraction.
        const float target = param->convertFrom0to1 (normalised);
        param->setValueNotifyingHost (normalised);

        // The tolerance is 0.002 for targets up to 1 in size and grows in proportion above that: a
        // target of 1000 may be off by 2.
        EXPECT_NEAR (row.shown(), target, 0.002f * std::max (1.0f, std::abs (target)));
        EXPECT_TRUE (PanelTest::visibleWithin (*row.widget, p));
    }

    // Supports the six IDs entered in advance above: they count as reachable only because the
    // stage can be seen on each of the six tabs.
    for (int tab = 0; tab < 6; ++tab)
    {
        p.showTab (tab);
        EXPECT_TRUE (PanelTest::visibleWithin (p.stage, p));
    }

    std::set<juce::String> all;
    for (auto* param : processor().getParameters())
        all.insert (dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID());
    // The sum is 33 body rows, 85 rows of the global table and 6 places on the stage. Adding a
    // parameter means changing this number as well as adding a row.
    EXPECT_EQ (all.size(), 124u);
    // Comparing whole sets catches both directions at once: parameters without a widget and rows
    // without a parameter.
    EXPECT_EQ (covered, all);
}

// Fixes the state of a freshly built panel, before anything is selected or clicked. The other
// tests here lean on it, for instance when they pick a body other than 0 to make sure that
// something changes.
TEST_F (PanelConstruction, OpensOnBodyAAndThePhysicsTab)
{
    auto& p = *panel;
    EXPECT_EQ (p.selectedBody, 0);
    EXPECT_EQ (p.currentTab, 0);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (p.pages[i].isVisible(), i == 0) << i;
        EXPECT_EQ (p.tabs[i]->getToggleState(), i == 0) << i;
        const juce::StringArray names { "Physics", "Surface C", "Strike", "Tone", "Effects", "Output" };
        EXPECT_EQ (p.tabs[i]->getButtonText(), names[i]);
        EXPECT_EQ (p.tabs[i]->getName(), names[i]);
        EXPECT_TRUE (p.tabs[i]->getTooltip().isEmpty());
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (p.bodySelector.buttons[k]->getToggleState(), k == 0);
    EXPECT_EQ (p.tensionKnob.paramId, "a_tension");
    EXPECT_EQ (p.sizeKnob.paramId, "a_size");
    EXPECT_EQ (accentProperty (p.tensionKnob.slider), Colours::bodyA);
    EXPECT_EQ (p.octaveStepper.parameter->getParameterID(), "a_octave");
    EXPECT_EQ (p.transposeStepper.parameter->getParameterID(), "transpose");

    // The body buttons keep their own colours and are tinted while unlit.
    EXPECT_EQ (accentProperty (*p.bodySelector.buttons[0]), Colours::bodyA);
    EXPECT_EQ (accentProperty (*p.bodySelector.buttons[1]), Colours::bodyB);
    EXPECT_EQ (accentProperty (*p.bodySelector.buttons[2]), Colours::bodyC);
    // The look uses this property to draw the text of an unlit button in its accent, so all three
    // bodies keep their colours while only one is lit.
    for (auto* button : p.bodySelector.buttons)
        EXPECT_TRUE ((bool) button->getProperties()["tintOff"]);

    EXPECT_EQ (p.presetBox.getNumItems(), 20);
    for (int i = 0; i < 20; ++i)
    {
        // IDs run one ahead of the index because a JUCE combo box keeps ID 0 for "nothing
        // selected".
        EXPECT_EQ (p.presetBox.getItemId (i), i + 1);
        EXPECT_EQ (p.presetBox.getItemText (i), Dorrik::presetName (i));
    }

    // Choice k is item ID k + 1 in every box.
    const std::pair<juce::ComboBox*, const juce::StringArray*> boxes[3] {
        { &p.cDivBox, &Dorrik::cDivChoices }, { &p.delayDivBox, &Dorrik::delayDivChoices }, { &p.modDestBox, &Dorrik::modDestChoices } };
    for (auto& [box, choices] : boxes)
    {
        // A wrong count ends the test here, since the loop below would otherwise index past the
        // end of the choices.
        ASSERT_EQ (box->getNumItems(), choices->size());
        for (int k = 0; k < choices->size(); ++k)
        {
            EXPECT_EQ (box->getItemId (k), k + 1);
            EXPECT_EQ (box->getItemText (k), (*choices)[k]);
        }
    }

    // Eight is the number of the panel's own toggles in the table of the first test. The sync
    // buttons of the two LFO strips belong to the strips and are not counted here.
    EXPECT_EQ (p.buttonAttachments.size(), 8u);
    // Each division box is hidden together with its label; leaving the label behind would put a
    // caption over the free rate knob's place.
    EXPECT_FALSE (p.cDivBox.isVisible());
    EXPECT_FALSE (p.cDivLabel.isVisible());
    EXPECT_FALSE (p.delayDivBox.isVisible());
    EXPECT_FALSE (p.delayDivLabel.isVisible());
    EXPECT_EQ (p.cDivLabel.getText(), "Cycle");
    EXPECT_EQ (p.delayDivLabel.getText(), "Division");

    for (auto* toggle : { &p.chorusOnToggle, &p.delayOnToggle, &p.reverbOnToggle })
        EXPECT_TRUE ((bool) toggle->getProperties()["bold"]);
    EXPECT_FALSE ((bool) p.delaySyncToggle.getProperties()["bold"]);

    // The 16 knobs of the bottom strip are compact, the others full size.
    for (auto* knob : { &p.attackKnob, &p.ampDecayKnob, &p.ampSustainKnob, &p.releaseKnob, &p.fAttackKnob, &p.envDecayKnob,
                        &p.fSustainKnob, &p.fReleaseKnob, &p.cutoffKnob, &p.resKnob, &p.envAmtKnob, &p.modAttackKnob,
                        &p.modDecayKnob, &p.modSustainKnob, &p.modReleaseKnob, &p.modAmtKnob })
        EXPECT_TRUE (knob->compact) << knob->label;
    for (auto* knob : { &p.tensionKnob, &p.coupleKnob, &p.driveKnob, &p.volumeKnob, &p.reverbMixKnob })
        EXPECT_FALSE (knob->compact) << knob->label;

    // The keyboard lies above everything else.
    EXPECT_EQ (p.getChildComponent (p.getNumChildComponents() - 1), &p.keyboard);
    EXPECT_TRUE (p.getWantsKeyboardFocus());
    // The look is a member of the panel, so the panel draws with its own instance and not with the
    // global default.
    EXPECT_EQ (&p.getLookAndFeel(), &p.lookAndFeel);
    EXPECT_EQ (p.randomButton.getTooltip(), "New random sounds, part-only changes, crossbreeds and undo");
}

// The three bodies share one set of widgets, and selecting a body binds them to other parameters.
// In doing so each widget jumps to the new body's value, and if that jump were taken for an edit
// it would write to the host. The counter and the material comparison guard against it.
TEST_F (PanelConstruction, SelectBodyRebindsWithoutWriting)
{
    auto& p = *panel;
    // Set before the counter is added, so these writes are not counted. The two values differ, so
    // a slider still showing the previous body's material is noticed.
    processor().setMaterial (1, 4.25f);
    processor().setMaterial (2, 0.5f);
    const float materialA = processor().getMaterial (0);

    struct Case { int body; const char* prefix; juce::Colour colour; float material; };
    // Body 0 comes last because the panel opens on it; in this order each step is a real change of
    // selection.
    const Case cases[] { { 1, "b_", Colours::bodyB, 4.25f }, { 2, "c_", Colours::bodyC, 0.5f }, { 0, "a_", Colours::bodyA, materialA } };

    WriteCounter counter;
    processor().addListener (&counter);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        // All three materials are taken down, not just the chosen one, because a late write could
        // just as well land on the body being left. They must come back exactly equal, without
        // rounding.
        const auto materials = std::make_tuple (processor().getMaterial (0), processor().getMaterial (1), processor().getMaterial (2));
        p.selectBody (c.body);

        const juce::String prefix (c.prefix);
        Knob* knobs[8] { &p.tensionKnob, &p.weightKnob, &p.sustainKnob, &p.springKnob, &p.nonlinearKnob, &p.hidampKnob, &p.hardnessKnob, &p.sizeKnob };
        const char* suffixes[8] { "tension", "weight", "sustain", "spring", "nonlinear", "hidamp", "hardness", "size" };
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ (knobs[i]->paramId, prefix + suffixes[i]);
            EXPECT_EQ (accentProperty (knobs[i]->slider), c.colour);
        }
        EXPECT_EQ (p.octaveStepper.parameter->getParameterID(), prefix + "octave");
        EXPECT_EQ (accentProperty (p.materialSlider), c.colour);
        EXPECT_FLOAT_EQ ((float) p.materialSlider.getValue(), c.material);
        EXPECT_EQ (p.stage.selected, c.body);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (p.bodySelector.buttons[k]->getToggleState(), k == c.body);
        EXPECT_EQ (std::make_tuple (processor().getMaterial (0), processor().getMaterial (1), processor().getMaterial (2)), materials);

        // The rows follow the chosen body's parameters.
        PanelTest::setPlain (processor(), prefix + "topology", 1.0f);
        PanelTest::setPlain (processor(), prefix + "path", 3.0f);
        EXPECT_EQ (p.shapeSelector.current, 1);
        EXPECT_EQ (p.scanSelector.current, 3);
        // Back to 0, so that every body leaves its rows as plain as it found the next one's. These
        // two writes and the two above make four a body, the 3 x 4 = 12 expected at the end.
        PanelTest::setPlain (processor(), prefix + "topology", 0.0f);
        PanelTest::setPlain (processor(), prefix + "path", 0.0f);
    }
    // The counter is a local and the processor outlives it, so it has to be removed here or the
    // processor would keep a dangling pointer.
    processor().removeListener (&counter);
    EXPECT_EQ (counter.writes, 3 * 4);  // only the test's own writes
}

TEST_F (PanelConstruction, BodyButtonsAndStageSelectTheBody)
{
    auto& p = *panel;
    WriteCounter counter;
    processor().addListener (&counter);

    // Calling onClick directly skips the button's own click handling. The toggle states checked
    // below must therefore be set by the selection itself.
    p.bodySelector.buttons[1]->onClick();
    EXPECT_EQ (p.selectedBody, 1);
    EXPECT_EQ (p.tensionKnob.paramId, "b_tension");
    EXPECT_TRUE (p.bodySelector.buttons[1]->getToggleState());
    EXPECT_FALSE (p.bodySelector.buttons[0]->getToggleState());

    // Calling an empty std::function throws, so a missing handler ends the test here with a clear
    // message.
    ASSERT_TRUE (p.stage.onSelect != nullptr);
    // Stands in for a click on the stage. The panel has to take over the selection and also hand
    // it back, as stage.selected is checked too.
    p.stage.onSelect (2);
    EXPECT_EQ (p.selectedBody, 2);
    EXPECT_EQ (p.stage.selected, 2);
    EXPECT_EQ (p.tensionKnob.paramId, "c_tension");

    processor().removeListener (&counter);
    EXPECT_EQ (counter.writes, 0);
}

TEST_F (PanelConstruction, ShowTabShowsExactlyOnePage)
{
    auto& p = *panel;
    // The order jumps about so that pages are left in both directions. The last two values lie
    // outside the range 0 to 5 and stand for no page at all.
    for (int tab : { 3, 0, 5, 1, 4, 2, -1, 6 })
    {
        SCOPED_TRACE (tab);
        // There is no button for -1 or 6, so those go straight to showTab. The valid tabs go
        // through the button's handler and so test its wiring as well.
        if (tab >= 0 && tab < 6)
            p.tabs[tab]->onClick();
        else
            p.showTab (tab);

        // An index out of range is kept as it is, not clamped. No page matches it, so all six are
        // hidden and no tab button is lit.
        EXPECT_EQ (p.currentTab, tab);
        int shown = 0;
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ (p.pages[i].isVisible(), i == tab);
            EXPECT_EQ (p.tabs[i]->getToggleState(), i == tab);
            shown += p.pages[i].isVisible() ? 1 : 0;
        }
        EXPECT_EQ (shown, tab >= 0 && tab < 6 ? 1 : 0);

        // Everything outside the page area stays on every tab.
        for (auto* c : std::initializer_list<juce::Component*> { &p.stage, &p.cutoffKnob, &p.resKnob, &p.envAmtKnob, &p.envDecayKnob,
                                                                 &p.lfo1Strip, &p.lfo2Strip, &p.ampGraph, &p.modGraph, &p.coupleKnob,
                                                                 &p.bodySelector, &p.keyboard, &p.presetBox })
            EXPECT_TRUE (PanelTest::visibleWithin (*c, p));
    }
}

TEST_F (PanelConstruction, MaterialSliderWritesOnlyForTheUser)
{
    auto& p = *panel;
    p.selectBody (1);
    const float before = processor().getMaterial (1);
    // A change the program makes (not dragged, not focused) reaches nothing.
    p.materialSlider.setValue (1.5, juce::sendNotificationSync);
    // The synchronous notification has already run the slider's callback by now, so an unchanged
    // material means that the callback turned the change down, not that it is still to come.
    EXPECT_FLOAT_EQ (processor().getMaterial (1), before);
    EXPECT_EQ (p.materialSlider.getMinimum(), 0.0);
    EXPECT_EQ (p.materialSlider.getMaximum(), 5.0);
    // The two-decimal step is fine enough for the materials used in these tests, such as 4.25.
    EXPECT_DOUBLE_EQ (p.materialSlider.getInterval(), 0.01);
}

TEST_F (PanelConstruction, MaterialSliderStepsFromTheKeyboard)
{
    auto& p = *panel;
    // Keyboard focus exists only for a component in a real window. Where there is no display the
    // result is null and the test is skipped.
    const auto desktop = PanelTest::showOnDesktop (p);
    if (desktop == nullptr)
        GTEST_SKIP() << "no display";

    p.selectBody (1);
    // The slider does not accept focus by default, as the last test of this file checks, so it has
    // to be allowed here first.
    p.materialSlider.setWantsKeyboardFocus (true);
    p.materialSlider.grabKeyboardFocus();
    // Without the focus the change below would be turned down, as in the test before, and the
    // failure would point at the wrong cause.
    ASSERT_TRUE (p.materialSlider.hasKeyboardFocus (false));
    p.materialSlider.setValue (2.5, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (processor().getMaterial (1), 2.5f);
    // One material value sets several parameters of the body. materialValues() gives them in the
    // order of materialParams, so index j pairs value and name.
    const auto values = Dorrik::materialValues (2.5f);
    for (int j = 0; j < Dorrik::materialParams.size(); ++j)
        EXPECT_NEAR (PanelTest::plainOf (processor(), "b_" + Dorrik::materialParams[j]), values[(size_t) j], 1.0e-6f);
    p.removeFromDesktop();
}

TEST_F (PanelConstruction, KeyboardSettings)
{
    auto& p = *panel;
    // The on-screen keyboard maps a w s e d ... ; from its base octave.
    EXPECT_TRUE (p.keyboard.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (p.keyboard.keyPressed (juce::KeyPress (';')));
    EXPECT_FALSE (p.keyboard.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (p.keyboard.getRangeStart(), 24);
    EXPECT_EQ (p.keyboard.getRangeEnd(), 108);
    // The range covers 108 - 24 = 84 semitones, seven octaves, and the view opens one octave above
    // its bottom, 24 + 12 = 36.
    EXPECT_EQ (p.keyboard.getLowestVisibleKey(), 36);
    EXPECT_EQ (p.keyboard.findColour (juce::MidiKeyboardComponent::whiteNoteColourId), juce::Colour (0xffd9dfe5));
    // The hover colour is bodyA, 0xffee8d4f, with its alpha lowered to 0x4c: 76 of 255, about 30%.
    // The shadow below has alpha 0 and so does not show.
    EXPECT_EQ (p.keyboard.findColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId), juce::Colour (0x4cee8d4f));
    EXPECT_EQ (p.keyboard.findColour (juce::MidiKeyboardComponent::shadowColourId), juce::Colour (0x00000000));
}

// A click on a control that takes no typed text leaves the computer keys with
// the on-screen keyboard: none of them takes the focus.
TEST_F (PanelConstruction, OnlyTheKeyboardTakesTheFocus)
{
    // A std::function and not a plain lambda variable, because the body calls itself by name. It
    // walks the whole tree, so controls nested in pages, knobs and strips are checked as well.
    std::function<void (juce::Component&)> check = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // Compared by address, so the keyboard's own child components count as ordinary ones
            // and must refuse the focus too.
            const bool keys = child == &panel->keyboard;
            EXPECT_EQ (child->getWantsKeyboardFocus(), keys) << child->getName() << " " << typeid (*child).name();
            // The two flags are separate in JUCE: one says whether a component accepts focus at
            // all, the other whether a mouse click hands it over. Both are checked for each
            // component.
            EXPECT_EQ (child->getMouseClickGrabsKeyboardFocus(), keys) << child->getName() << " " << typeid (*child).name();
            check (*child);
        }
    };
    check (*panel);
    // The panel itself does accept focus, as the opening test checks, but a click on its bare
    // background must not take it from the keyboard.
    EXPECT_FALSE (panel->getMouseClickGrabsKeyboardFocus());
}
