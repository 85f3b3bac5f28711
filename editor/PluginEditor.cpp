/*
 * Hosts the panel in a resizable window of fixed proportions. The panel keeps its design size and
 * is scaled as a whole by a transform, so its own layout does not depend on the window's size.
 */
#include "editor/PluginEditor.h"

namespace
{
    constexpr int designWidth = Dorrik::UI::Panel::canvasWidth;
    constexpr int designHeight = Dorrik::UI::Panel::canvasHeight;
    // The window shows the canvas from 0.7 to 1.5 times its size.
    constexpr float smallestScale = 0.7f, largestScale = 1.5f;
} // namespace

DorrikEditor::DorrikEditor (DorrikProcessor& processor)
    : juce::AudioProcessorEditor (processor), panel (processor)
{
    addAndMakeVisible (panel);
    tooltips.setLookAndFeel (&panel.lookAndFeel);

    constrainer.setFixedAspectRatio ((double) designWidth / designHeight);
    constrainer.setSizeLimits (juce::roundToInt (designWidth * smallestScale), juce::roundToInt (designHeight * smallestScale),
                               juce::roundToInt (designWidth * largestScale), juce::roundToInt (designHeight * largestScale));
    setConstrainer (&constrainer);
    setResizable (true, true);

    float scale = 1.0f;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = startScale (display->userArea.getHeight());

    // Comes last because it triggers resized(), which places the panel. Without a primary display
    // the scale stays 1.
    setSize (juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));
}

DorrikEditor::~DorrikEditor()
{
    // The look-and-feel belongs to the panel, so the tooltips drop their pointer before the
    // members are destroyed.
    tooltips.setLookAndFeel (nullptr);
}

float DorrikEditor::startScale (int userAreaHeight)
{
    // Leaves 90 units of the screen's height free and never starts above design size.
    return juce::jlimit (smallestScale, 1.0f, (float) (userAreaHeight - 90) / (float) designHeight);
}

void DorrikEditor::resized()
{
    // Width alone is enough, as the constrainer fixes the aspect ratio.
    const float scale = (float) getWidth() / (float) designWidth;
    panel.setBounds (0, 0, designWidth, designHeight);
    panel.setTransform (juce::AffineTransform::scale (scale));
}
