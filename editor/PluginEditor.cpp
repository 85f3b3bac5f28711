#include "editor/PluginEditor.h"

namespace
{
    constexpr int designWidth = Dorrik::UI::Panel::canvasWidth;
    constexpr int designHeight = Dorrik::UI::Panel::canvasHeight;
} // namespace

DorrikEditor::DorrikEditor (DorrikProcessor& processor)
    : juce::AudioProcessorEditor (processor), panel (processor)
{
    addAndMakeVisible (panel);
    tooltips.setLookAndFeel (&panel.lookAndFeel);

    constrainer.setFixedAspectRatio (1.325);
    constrainer.setSizeLimits (742, 560, 1590, 1200);
    setConstrainer (&constrainer);
    setResizable (true, true);

    float scale = 1.0f;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        scale = startScale (display->userArea.getHeight());

    setSize (juce::roundToInt ((float) designWidth * scale), juce::roundToInt ((float) designHeight * scale));
}

DorrikEditor::~DorrikEditor()
{
    tooltips.setLookAndFeel (nullptr);
}

float DorrikEditor::startScale (int userAreaHeight)
{
    return juce::jlimit (0.7f, 1.0f, (float) (userAreaHeight - 90) / (float) designHeight);
}

void DorrikEditor::resized()
{
    const float scale = (float) getWidth() / (float) designWidth;
    panel.setBounds (0, 0, designWidth, designHeight);
    panel.setTransform (juce::AffineTransform::scale (scale));
}
