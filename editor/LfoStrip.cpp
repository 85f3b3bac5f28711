/*
 * Lays out the controls of one LFO, bound to state parameters whose IDs are the prefix plus a
 * suffix, such as lfo1Rate for n = 1. The combo boxes and the sync button use attachments made
 * here, while the knobs make their own in bind(). refresh() shows either the rate knob or divBox,
 * according to the Sync parameter.
 */
#include "editor/LfoStrip.h"
#include "editor/LookAndFeel.h"
#include "processor/Params.h"

namespace Dorrik::UI
{

LfoStrip::LfoStrip (juce::AudioProcessorValueTreeState& s, int n)
    : state (s),
      prefix ("lfo" + juce::String (n)),
      title ("LFO " + juce::String (n)),
      rateKnob (s, "Rate", Colours::mod),
      amountKnob (s, "Amount", Colours::mod),
      fadeKnob (s, "Fade in", Colours::mod)
{
    // Item IDs start at 1 because a ComboBox reserves 0 for no selection. The lists must be filled
    // before the attachments are made, as those select the item for the current value.
    shapeBox.addItemList (lfoShapeChoices, 1);
    destBox.addItemList (modDestChoices, 1);
    divBox.addItemList (lfoDivChoices, 1);

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    shapeAttachment = std::make_unique<ComboAttachment> (state, prefix + "Shape", shapeBox);
    destAttachment = std::make_unique<ComboAttachment> (state, prefix + "Dest", destBox);
    divAttachment = std::make_unique<ComboAttachment> (state, prefix + "Div", divBox);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, prefix + "Sync", syncButton);

    syncButton.setButtonText ("Sync");
    setAccentProperty (syncButton, Colours::mod);

    shapeBox.setTooltip (title + " wave shape");
    destBox.setTooltip ("What " + title + " moves");

    rateKnob.bind (prefix + "Rate");
    amountKnob.bind (prefix + "Amt");
    fadeKnob.bind (prefix + "Fade");

    for (auto* knob : { &rateKnob, &amountKnob, &fadeKnob })
    {
        knob->setCompact (true);
        addAndMakeVisible (*knob);
    }

    addAndMakeVisible (shapeBox);
    addAndMakeVisible (destBox);
    addAndMakeVisible (syncButton);
    addChildComponent (divBox);

    refresh();
}

void LfoStrip::refresh()
{
    // The constructor calls this once; a later change of Sync shows only when it is called again.
    // A missing parameter counts as off.
    const auto* sync = state.getRawParameterValue (prefix + "Sync");
    const bool on = sync != nullptr && sync->load() > 0.5f;
    divBox.setVisible (on);
    rateKnob.setVisible (! on);
}

void LfoStrip::resized()
{
    const auto w = getWidth();
    const auto c = w / 3;
    shapeBox.setBounds (w - 80, 0, 80, 22);
    destBox.setBounds (0, 28, w, 22);
    rateKnob.setBounds (0, 56, c, 66);
    divBox.setBounds (2, 64, c + 14, 22);
    amountKnob.setBounds (c, 56, c, 66);
    // The last knob takes the rounding remainder: with w = 200, c is 66 and this one is 68 wide.
    fadeKnob.setBounds (2 * c, 56, w - 2 * c, 66);
    syncButton.setBounds (0, 126, w, 22);
}

void LfoStrip::paint (juce::Graphics& g)
{
    sectionTitle (g, title, 0, 3, Colours::mod);
}

} // namespace Dorrik::UI
