#pragma once

// The processor's editor: the panel on its 1060 x 800 design canvas, scaled
// as a whole to the window, with a fixed aspect ratio and a resizing corner.

#include "editor/Panel.h"

class DorrikEditor : public juce::AudioProcessorEditor
{
public:
    explicit DorrikEditor (DorrikProcessor& processor);
    ~DorrikEditor() override;

    void resized() override;

    // The opening scale for a display whose user area is userAreaHeight high.
    static float startScale (int userAreaHeight);

    Dorrik::UI::Panel panel;
    juce::ComponentBoundsConstrainer constrainer;
    // Shows the controls' tooltips, inside the editor in both forms.
    juce::TooltipWindow tooltips { this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DorrikEditor)
};
