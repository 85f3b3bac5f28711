/*
 * Paints the background back to front, so later fills cover earlier ones. What varies between
 * paints comes from panel members: the selected body, the open tab, the material caption and the
 * last peak and gain. The peak sets the meter bar's colour and length through two helpers, and the
 * gain becomes the readout text. Larger blocks are placed by shared area constants, while many
 * labels use plain coordinates that must match the widgets' bounds.
 */
#include "editor/Panel.h"

#include "processor/Params.h"

#include <cmath>

// The panel's fixed chrome under the widgets: header, meter, tints, rules,
// section titles and material names.

namespace Dorrik::UI
{

namespace
{
    const juce::Colour meterHot { 0xffff6b6b };
} // namespace

void Panel::paint (juce::Graphics& g)
{
    g.fillAll (Colours::chassis);

    g.setColour (Colours::panel);
    g.fillRect (headerArea.rect());
    g.setColour (Colours::line);
    // The rule takes the header's last pixel row, so it must follow the header fill.
    g.fillRect (0, headerArea.bottom() - 1, canvasWidth, 1);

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
    const auto meter = meterArea.rect().toFloat();
    g.fillRoundedRectangle (meter, 4.0f);
    const float db = meterLevelDb (shownPeak);
    g.setColour (db > -1.5f ? meterHot : Colours::fx);
    const float fraction = meterFraction (shownPeak);
    // An empty bar is skipped; otherwise its width is a share of the well, so it follows meterArea
    // if that changes.
    if (fraction > 0.0f)
        g.fillRoundedRectangle (meter.withWidth (meter.getWidth() * fraction), 4.0f);

    g.setColour (Colours::muted);
    g.setFont (font (10.0f, false));
    g.drawText (limitingText (shownGain), readoutArea.rect(), left, true);

    // Tints follow the selected body and the Surface C page
    g.setColour (bodyColour (selectedBody).withAlpha ((juce::uint8) 0x26));
    // One column is trimmed on the left for the vertical rule drawn further down.
    g.fillRect (bodyArea.rect().withTrimmedLeft (1));
    // Other tabs leave the chassis colour under their page.
    if (currentTab == 0 || currentTab == 1)
    {
        g.setColour ((currentTab == 0 ? bodyColour (selectedBody) : Colours::bodyC).withAlpha ((juce::uint8) 0x26));
        g.fillRect (pageArea.rect().withTrimmedLeft (1));
    }

    g.setColour (Colours::line);
    g.fillRect (stageArea.right(), stageArea.y, 1, stageArea.height);
    g.fillRect (bodyArea.x, bodyArea.bottom(), bodyArea.width, 1);
    g.fillRect (tabBarArea.x, tabBarArea.y, tabBarArea.width, 1);
    g.setColour (Colours::panel);
    // Trimmed by a row at the top and bottom and a column at the left, so the fill doesn't cover
    // the rules around the tab bar.
    g.fillRect (tabBarArea.rect().reduced (0, 1).withTrimmedLeft (1));
    g.setColour (Colours::line);
    g.fillRect (tabBarArea.x, tabBarArea.bottom() - 1, tabBarArea.width, 1);

    sectionTitle (g, "Body", 536, 65, Colours::muted);
    g.setColour (Colours::muted);
    g.setFont (font (12.0f, false));
    g.drawText ("Shape", 536, 92, 50, 26, left, true);
    g.drawText ("Scan", 728, 92, 44, 26, left, true);
    g.drawText ("Octave", 536, 124, 50, 26, left, true);
    g.drawText ("Material", 706, 124, 80, 26, left, true);

    g.setColour (Colours::ink);
    g.setFont (font (12.5f, false));
    // Aligned right, so a longer caption grows leftwards from a fixed edge.
    g.drawText (materialText, 536, 124, 508, 26, juce::Justification::centredRight, true);

    g.setColour (Colours::muted);
    g.setFont (font (10.5f, false));
    // The names are spread over the slider's 508 pixels in fifths: index 1 starts at 506 + 101 =
    // 607 and is centred on 637. This fits six names.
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
    g.fillRect (0, stageArea.bottom(), canvasWidth, 1);
    // Dividers between the five blocks of the bottom strip.
    for (int x : { 221, 559, 701, 843 })
        g.fillRect (x, 572, 1, 142);

    sectionTitle (g, "Volume envelope", 14, 573, Colours::muted);
    sectionTitle (g, "Filter", 232, 573, Colours::muted);
    sectionTitle (g, "Mod envelope", 854, 573, Colours::mod);

    g.setColour (Colours::panel);
    g.fillRect (keyboardBand.rect());
    g.setColour (Colours::line);
    g.fillRect (keyboardBand.x, keyboardBand.y, keyboardBand.width, 1);
}

float Panel::meterLevelDb (float peak)
{
    // Not-a-number fails this comparison as well, so it shows as silence.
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
    // A peak of 0.1 is -20 dB, giving 40 / 60, or two thirds of the bar.
    const float fraction = (meterLevelDb (peak) + 60.0f) / 60.0f;
    return std::isnan (fraction) ? 0.0f : juce::jlimit (0.0f, 1.0f, fraction);
}

juce::String Panel::limitingText (float gain)
{
    // Gains from 0.98 up, less than 0.2 dB of reduction, don't count as limiting.
    if (! (gain < 0.98f))
        return "output";
    // The -100 floor keeps the text finite when the gain is zero; 0.25 reads "limiting -12.0 dB".
    const float db = gain > 0.0f ? juce::jmax (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    return "limiting " + juce::String (db, 1) + " dB";
}

} // namespace Dorrik::UI
