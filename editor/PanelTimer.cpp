/*
 * Polls the processor and brings the widgets in line with it. The preset box, the material caption
 * and the filter labels are touched only when they differ from the values remembered at the last
 * change; the rest is refreshed on each tick. Widget values are set without notification, so that
 * following the sound does not pass for a user's edit.
 */
#include "editor/Elided.h"
#include "editor/Panel.h"

#include "processor/Presets.h"

#include <cmath>

// What the panel's 50 ms timer follows: program and patch name in the preset
// box, material caption, controls shown by other parameters, knob labels by
// filter type, envelope pictures, meters and the keyboard focus.

namespace Dorrik::UI
{

namespace
{
    // Damaged state can hold any number; everything the panel turns into an
    // index goes through here first (not-a-number reads as 0, like the
    // material table does).
    float clampedMaterial (float m)
    {
        return std::isnan (m) ? 0.0f : juce::jlimit (0.0f, 5.0f, m);
    }
} // namespace

void Panel::refreshPresetBox()
{
    const int program = processor.getCurrentProgram();
    // Item IDs are the program number plus one, since a combo box keeps 0 for "nothing selected".
    // Selecting also sets the text, so a patch name that differs from the preset's has to be
    // written afterwards.
    presetBox.setSelectedId (program + 1, juce::dontSendNotification);
    // Kept as the processor gives it, not as plainText: timerCallback compares it with the raw
    // name, and a cleaned copy could differ on every tick.
    shownName = processor.getPatchName();
    if (shownName != presetName (program))
        presetBox.setText (plainText (shownName), juce::dontSendNotification);
    shownProgram = program;
}

void Panel::timerCallback()
{
    if (processor.getCurrentProgram() != shownProgram || processor.getPatchName() != shownName)
    {
        refreshPresetBox();
        selectBody (selectedBody);
    }

    const float m = processor.getMaterial (selectedBody);
    // While the user holds the slider, the timer must not move it under the mouse.
    if (! materialSlider.isMouseButtonDown (false))
        materialSlider.setValue (clampedMaterial (m), juce::dontSendNotification);

    const auto caption = materialCaption (selectedBody, m);
    if (caption != materialText)
    {
        materialText = caption;
        repaint (materialCaptionArea.rect());
    }

    const bool pull = (int) raw ("hammer") == indexOf (Hammer::pull);
    for (auto* knob : { &pullDepthKnob, &pullTimeKnob, &pullAutoKnob, &pullRingKnob })
        knob->setVisible (pull);

    const bool delaySync = raw ("delaySync") > 0.5f;
    delayDivBox.setVisible (delaySync);
    delayDivLabel.setVisible (delaySync);
    delayTimeKnob.setVisible (! delaySync);

    lfo1Strip.refresh();
    lfo2Strip.refresh();

    const int filterType = (int) raw ("filterType");
    // Labels and formatters are replaced only when the type changes; the formatter is set before
    // updateText so that the new text can use it. Types other than comb and vowel get an empty
    // formatter.
    if (filterType != shownFilterType)
    {
        shownFilterType = filterType;
        const bool comb = filterType == indexOf (FilterType::comb), vowel = filterType == indexOf (FilterType::vowel);
        cutoffKnob.label = comb ? "Tune" : vowel ? "Vowel" : "Cutoff";
        cutoffKnob.formatter = comb ? std::function<juce::String (float)> (tuneText)
                             : vowel ? std::function<juce::String (float)> (vowelText)
                                               : std::function<juce::String (float)>();
        cutoffKnob.updateText();
        resKnob.label = comb ? "Feedback" : vowel ? "Focus" : "Res";
        resKnob.formatter = nullptr;
        resKnob.updateText();
    }

    ampGraph.refresh();
    filterGraph.refresh();
    modGraph.refresh();

    const bool cSync = raw ("cSync") > 0.5f;
    cDivBox.setVisible (cSync);
    cDivLabel.setVisible (cSync);
    cSpeedKnob.setVisible (! cSync);

    shownPeak = processor.outputPeak.load();
    shownGain = processor.limiterGain.load();
    repaint (meterRepaintArea.rect());

    // Checked on every tick, so focus is given up while the preset list is open and taken up again
    // after it closes.
    if (presetBox.isPopupActive())
        keyFocus.letGo();
    else
        keyFocus.restore();
}

juce::String Panel::materialCaption (int body, float m) const
{
    const juce::String prefix (bodyPrefixes[juce::jlimit (0, 2, body)]);
    const float position = clampedMaterial (m);
    const auto values = materialValues (position);
    for (int j = 0; j < materialParams.size(); ++j)
    {
        // A parameter that does not exist takes the table's own value and so cannot make the
        // caption "Custom".
        const float value = state.getRawParameterValue (prefix + materialParams[j]) != nullptr
                                ? state.getRawParameterValue (prefix + materialParams[j])->load()
                                : values[(size_t) j];
        // Negated so that a NaN value, for which each comparison is false, also counts as
        // "Custom".
        if (! (std::abs (value - values[(size_t) j]) <= 0.004f))
            return "Custom";
    }

    const int r = juce::roundToInt (position);
    if (std::abs (position - (float) r) < 0.08f)
        return materialNames[r];

    // Position 2.3 gives k = 2 and "30%" between names 2 and 3, while 2.05 has already returned
    // name 2 alone. The cap at 4 keeps k + 1 within the six names.
    const int k = juce::jmin ((int) position, 4);
    return materialNames[k] + " > " + materialNames[k + 1] + " " + juce::String (juce::roundToInt ((position - (float) k) * 100.0f)) + "%";
}

} // namespace Dorrik::UI
