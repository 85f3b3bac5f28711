/*
 * Draws the panel's background, keeps its widgets in step with the processor, turns parameter
 * values into text and curves, and answers the computer keys. The timer does the polling: it
 * compares the processor's state with cached copies such as shownProgram and materialText, and
 * paint draws from cached values instead of asking the processor. The meter and text helpers
 * accept odd numbers and still give something to draw. Key presses go the other way, as a
 * parameter change, a slider step or a raised request counter on the processor.
 */
#include "editor/Panel.h"

#include "processor/Presets.h"

#include <cmath>

namespace Dorrik::UI
{

namespace
{
    // Damaged state can hold any number; everything the panel turns into an
    // index goes through here first (not-a-number reads as 0, like the
    // material table does).
    float clampedMaterial (float m)
    {
        // The not-a-number test has to come first: jlimit works by comparisons, which are false
        // for such a value, so it would pass through unchanged and then be cast to an index.
        return std::isnan (m) ? 0.0f : juce::jlimit (0.0f, 5.0f, m);
    }

    float unitValue (float x)
    {
        // Same guard for a 0 to 1 position; vowelText relies on it to stay inside its five names.
        return std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    }

    const juce::Colour meterHot { 0xffff6b6b };
} // namespace

//==============================================================================
void Panel::paint (juce::Graphics& g)
{
    g.fillAll (Colours::chassis);

    g.setColour (Colours::panel);
    g.fillRect (0, 0, 1060, 52);
    g.setColour (Colours::line);
    g.fillRect (0, 51, 1060, 1);

    const auto left = juce::Justification::centredLeft;
    g.setColour (Colours::ink);
    g.setFont (font (20.0f, true));
    g.drawText ("DORRIK", 18, 6, 180, 26, left, true);

    g.setColour (Colours::muted);
    g.setFont (font (10.0f, false));
    g.drawText ("DUAL SCANNED SYNTHESIS", 19, 30, 180, 14, left, true);
    g.setFont (font (11.0f, true));
    g.drawText ("OCTAVE", 660, 12, 48, 28, left, true);

    // Level meter and limiting readout
    g.setColour (Colours::well);
    g.fillRoundedRectangle (948.0f, 22.0f, 96.0f, 8.0f, 4.0f);
    // A peak of 0.5 is about -6 dB, which gives a fraction of 0.9 and a bar about 86 pixels long.
    // The hot colour starts above -1.5 dB, a peak of roughly 0.84.
    const float db = meterLevelDb (shownPeak);
    g.setColour (db > -1.5f ? meterHot : Colours::fx);
    const float fraction = meterFraction (shownPeak);
    if (fraction > 0.0f)
        g.fillRoundedRectangle (948.0f, 22.0f, 96.0f * fraction, 8.0f, 4.0f);

    g.setColour (Colours::muted);
    g.setFont (font (10.0f, false));
    g.drawText (limitingText (shownGain), 948, 32, 96, 14, left, true);

    // Tints follow the selected body and the Surface C page
    g.setColour (bodyColour (selectedBody).withAlpha ((juce::uint8) 0x26));
    g.fillRect (521, 52, 539, 138);
    if (currentTab == 0 || currentTab == 1)
    {
        g.setColour ((currentTab == 0 ? bodyColour (selectedBody) : Colours::bodyC).withAlpha ((juce::uint8) 0x26));
        g.fillRect (521, 338, 539, 224);
    }

    g.setColour (Colours::line);
    g.fillRect (520, 52, 1, 510);
    g.fillRect (520, 190, 540, 1);
    g.fillRect (520, 306, 540, 1);
    g.setColour (Colours::panel);
    g.fillRect (521, 307, 539, 30);
    g.setColour (Colours::line);
    g.fillRect (520, 337, 540, 1);

    sectionTitle (g, "Body", 536, 65, Colours::muted);
    g.setColour (Colours::muted);
    g.setFont (font (12.0f, false));
    g.drawText ("Shape", 536, 92, 50, 26, left, true);
    g.drawText ("Scan", 728, 92, 44, 26, left, true);
    g.drawText ("Octave", 536, 124, 50, 26, left, true);
    g.drawText ("Material", 706, 124, 80, 26, left, true);

    g.setColour (Colours::ink);
    g.setFont (font (12.5f, false));
    g.drawText (materialText, 536, 124, 508, 26, juce::Justification::centredRight, true);

    g.setColour (Colours::muted);
    g.setFont (font (10.5f, false));
    // Each 60 wide box starts 30 left of its slider position, so index 0 is centred on 536 and
    // index 5 on 1044, the two ends of the material slider.
    for (int j = 0; j < materialNames.size(); ++j)
        g.drawText (materialNames[j], 506 + j * 508 / 5, 170, 60, 14, juce::Justification::centred, true);

    sectionTitle (g, "Interaction", 536, 201, Colours::muted);

    if (currentTab == 1)
    {
        sectionTitle (g, "Surface C", 536, 351, Colours::bodyC);
        g.setColour (Colours::muted);
        g.setFont (font (12.0f, false));
        g.drawText ("Motion", 536, 380, 60, 26, left, true);
    }
    else if (currentTab == 2)
    {
        sectionTitle (g, "Note strike", 536, 351, Colours::muted);
    }

    g.setColour (Colours::line);
    g.fillRect (0, 562, 1060, 1);
    for (int x : { 221, 559, 701, 843 })
        g.fillRect (x, 572, 1, 142);

    sectionTitle (g, "Volume envelope", 14, 573, Colours::muted);
    sectionTitle (g, "Filter", 232, 573, Colours::muted);
    sectionTitle (g, "Mod envelope", 854, 573, Colours::mod);

    g.setColour (Colours::panel);
    g.fillRect (0, 724, 1060, 76);
    g.setColour (Colours::line);
    g.fillRect (0, 724, 1060, 1);
}

float Panel::meterLevelDb (float peak)
{
    // Zero, negative and not-a-number peaks all fail this test and end at the -60 floor, so log10
    // gets positive input only.
    if (peak > 0.0f)
    {
        const float db = 20.0f * std::log10 (peak);
        if (db > -60.0f)
            return db;
    }
    return -60.0f;
}

float Panel::meterFraction (float peak)
{
    // Maps -60 to 0 dB onto 0 to 1; peaks above full scale stop at 1, so the bar can't outgrow its
    // well.
    const float fraction = (meterLevelDb (peak) + 60.0f) / 60.0f;
    return std::isnan (fraction) ? 0.0f : juce::jlimit (0.0f, 1.0f, fraction);
}

juce::String Panel::limitingText (float gain)
{
    // Written as a negation so that not-a-number also reads "output". A gain of 0.5 gives
    // "limiting -6.0 dB", and zero gives -100.0.
    if (! (gain < 0.98f))
        return "output";
    const float db = gain > 0.0f ? juce::jmax (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    return "limiting " + juce::String (db, 1) + " dB";
}

//==============================================================================
void Panel::refreshPresetBox()
{
    const int program = processor.getCurrentProgram();
    // Item ids are the program number plus one, because JUCE keeps id 0 for no selection.
    presetBox.setSelectedId (program + 1, juce::dontSendNotification);
    shownName = processor.getPatchName();
    // Selecting an id writes that item's name into the box, so a differing patch name has to be
    // set afterwards.
    if (shownName != presetName (program))
        presetBox.setText (shownName, juce::dontSendNotification);
    shownProgram = program;
}

//==============================================================================
void Panel::timerCallback()
{
    // The name is compared too, since it can change while the program number stays.
    // refreshPresetBox stores both, which ends the mismatch.
    if (processor.getCurrentProgram() != shownProgram || processor.getPatchName() != shownName)
    {
        refreshPresetBox();
        selectBody (selectedBody);
    }

    const float m = processor.getMaterial (selectedBody);
    // A held slider is left alone, or the tick could move the thumb under the user's hand.
    if (! materialSlider.isMouseButtonDown (false))
        materialSlider.setValue (clampedMaterial (m), juce::dontSendNotification);

    const auto caption = materialCaption (selectedBody, m);
    if (caption != materialText)
    {
        materialText = caption;
        repaint (520, 128, 540, 34);
    }

    // The pull dials belong to hammer choice 3 and are hidden for the others.
    const bool pull = (int) raw ("hammer") == 3;
    for (auto* knob : { &pullDepthKnob, &pullTimeKnob, &pullAutoKnob, &pullRingKnob })
        knob->setVisible (pull);

    // The division box lies in the time dial's slot, so exactly one of the two may be visible.
    const bool delaySync = raw ("delaySync") > 0.5f;
    delayDivBox.setVisible (delaySync);
    delayDivLabel.setVisible (delaySync);
    delayTimeKnob.setVisible (! delaySync);

    lfo1Strip.refresh();
    lfo2Strip.refresh();

    const int filterType = (int) raw ("filterType");
    // Labels and formatters are swapped only when the type changes. updateText comes after both
    // are set, so the text is built from the new pair.
    if (filterType != shownFilterType)
    {
        shownFilterType = filterType;
        cutoffKnob.label = filterType == 5 ? "Tune" : filterType == 4 ? "Vowel" : "Cutoff";
        cutoffKnob.formatter = filterType == 5 ? std::function<juce::String (float)> (tuneText)
                             : filterType == 4 ? std::function<juce::String (float)> (vowelText)
                                               : std::function<juce::String (float)>();
        cutoffKnob.updateText();
        resKnob.label = filterType == 5 ? "Feedback" : filterType == 4 ? "Focus" : "Res";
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

    // Both atomics are copied here so paint works from plain members. The repainted area takes in
    // the bar and the readout below it.
    shownPeak = processor.outputPeak.load();
    shownGain = processor.limiterGain.load();
    repaint (940, 10, 120, 40);

    // Focus is left alone while the preset list is open.
    if (! presetBox.isPopupActive())
        keyFocus.restore();
}

juce::String Panel::materialCaption (int body, float m) const
{
    const juce::String prefix (bodyPrefixes[juce::jlimit (0, 2, body)]);
    const float position = clampedMaterial (m);
    const auto values = materialValues (position);
    for (int j = 0; j < materialParams.size(); ++j)
    {
        // A parameter that doesn't exist falls back to the expected value and so can't turn the
        // caption to "Custom".
        const float value = state.getRawParameterValue (prefix + materialParams[j]) != nullptr
                                ? state.getRawParameterValue (prefix + materialParams[j])->load()
                                : values[(size_t) j];
        // Negated so that a not-a-number value counts as a mismatch. Differences up to 0.004 still
        // count as the material.
        if (! (std::abs (value - values[(size_t) j]) <= 0.004f))
            return "Custom";
    }

    const int r = juce::roundToInt (position);
    // Within 0.08 of a whole position the plain name is shown.
    if (std::abs (position - (float) r) < 0.08f)
        return materialNames[r];

    // Capping k at 4 keeps k + 1 inside the names. Position 2.3 gives k = 2 and reads as names 2
    // and 3 with 30%.
    const int k = juce::jmin ((int) position, 4);
    return materialNames[k] + " > " + materialNames[k + 1] + " " + juce::String (juce::roundToInt ((position - (float) k) * 100.0f)) + "%";
}

//==============================================================================
juce::String Panel::transposeText (int v)
{
    // With middle C named C3, v = 0 gives "C2-C4"; each step moves both ends by an octave.
    return juce::MidiMessage::getMidiNoteName (48 + 12 * v, true, true, 3) + "-"
         + juce::MidiMessage::getMidiNoteName (72 + 12 * v, true, true, 3);
}

juce::String Panel::octaveText (int v)
{
    return v > 0 ? "+" + juce::String (v) : juce::String (v);
}

juce::String Panel::vowelText (float x)
{
    static const char* const names[5] { "A", "E", "I", "O", "U" };
    const float b = 4.0f * unitValue (x);
    // The cap keeps c + 1 inside the table: x = 1 gives c = 3, f = 1 and "U". x = 0.375 gives b =
    // 1.5 and "E>I 50%".
    const int c = juce::jmin ((int) b, 3);
    const float f = b - (float) c;
    if (f < 0.08f)
        return names[c];
    if (f > 0.92f)
        return names[c + 1];
    return juce::String (names[c]) + ">" + names[c + 1] + " " + juce::String (juce::roundToInt (f * 100.0f)) + "%";
}

juce::String Panel::tuneText (float x)
{
    // Exponential from 40 Hz at 0, through 400 Hz at 0.5, to 4000 Hz at 1, shown as "4.0 kHz".
    const float hz = std::pow (100.0f, unitValue (x)) * 40.0f;
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

EnvGraph::Shape Panel::ampShape() const
{
    // The times grow exponentially with the dial: decay runs from 0.005 at 0 to 10 at 1, release
    // from 0.02 to 5.
    return { std::pow (999.99994f, raw ("attack")) * 0.002f * 1.1f,
             std::pow (2000.0f, raw ("ampDecay")) * 0.005f,
             raw ("ampSustain"),
             std::pow (250.0f, raw ("release")) * 0.02f,
             1.0f };
}

EnvGraph::Shape Panel::filterShape() const
{
    const float fAttack = raw ("fAttack");
    // The height runs from 0.25 to 1, so the curve stays visible at zero amount; inverting flips
    // its sign, for example 0.625 to -0.625 at half amount.
    const float amount = 0.75f * raw ("envAmt") + 0.25f;
    // Without this case a zero attack would still give 0.001, as any base to the power 0 is 1.
    return { fAttack < 0.005f ? 0.0f : std::pow (5000.0f, fAttack) * 0.001f,
             std::pow (60.0f, raw ("envDecay")) * 0.05f * 3.0f,
             raw ("fSustain"),
             std::pow (250.0f, raw ("fRelease")) * 0.02f,
             raw ("envInvert") > 0.5f ? -amount : amount };
}

EnvGraph::Shape Panel::modShape() const
{
    return { std::pow (2000.0f, raw ("modAttack")) * 0.005f,
             std::pow (500.0f, raw ("modDecay")) * 0.02f,
             raw ("modSustain"),
             std::pow (500.0f, raw ("modRelease")) * 0.02f,
             1.0f };
}

//==============================================================================
void Panel::parentHierarchyChanged()
{
    keyFocus.watchWindow();
}

juce::Slider* Panel::sliderUnderMouse()
{
    auto* under = getComponentAt (getMouseXYRelative());
    if (under == nullptr)
        return nullptr;
    // The hit may be a child inside a slider, so the search climbs to the enclosing one. Disabled
    // sliders count as none.
    auto* slider = dynamic_cast<juce::Slider*> (under);
    if (slider == nullptr)
        slider = under->findParentComponentOfClass<juce::Slider>();
    return slider != nullptr && slider->isEnabled() ? slider : nullptr;
}

bool Panel::keyPressed (const juce::KeyPress& key)
{
    const auto character = key.getTextCharacter();
    // Letters are matched before the modifier test, so Shift doesn't stop them.
    if (character == 'X' || character == 'x' || character == 'Z' || character == 'z')
    {
        if (auto* transpose = state.getParameter ("transpose"))
        {
            const float step = (character == 'X' || character == 'x') ? 1.0f : -1.0f;
            // The step is made in plain octaves and clamped before going back to the host's 0 to 1
            // range: at 3, another X stays at 3.
            const float plain = juce::jlimit (-3.0f, 3.0f, transpose->convertFrom0to1 (transpose->getValue()) + step);
            transpose->setValueNotifyingHost (transpose->convertTo0to1 (plain));
        }
        return true;
    }

    const auto modifiers = key.getModifiers();
    if (! (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || modifiers.isCommandDown()))
    {
        // The keys stay with the keyboard, so the arrows step the dial or
        // slider under the mouse pointer instead of a focused one.
        const int code = key.getKeyCode();
        if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey
            || code == juce::KeyPress::rightKey)
        {
            if (auto* slider = sliderUnderMouse())
            {
                // keySteppedSlider names the slider only during this call; the setter restores the
                // old value on return.
                const juce::ScopedValueSetter<juce::Slider*> stepping (keySteppedSlider, slider);
                return slider->keyPressed (key);
            }
            return false;
        }

        if (key.getKeyCode() == juce::KeyPress::spaceKey)
        {
            // A press just raises a counter on the processor; the strike itself isn't done here.
            ++processor.strikeRequests;
            return true;
        }
        if (key.getKeyCode() == juce::KeyPress::escapeKey)
        {
            ++processor.panicRequests;
            return true;
        }
    }
    return false;
}

} // namespace Dorrik::UI
