#pragma once

// The editor's look: draws every knob, button, switch, combo box and linear
// slider, and chooses their fonts. A widget's own colour and a few drawing
// variations come from its component properties:
//   "accent"  (int64 holding an ARGB value)  the widget's colour
//   "bipolar" (bool, rotary slider)          value arc grows from the middle
//   "tintOff" (bool, button)                 an unlit button is tinted with its accent
//   "bold"    (bool, switch)                 bold label

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Colours.h"

namespace Dorrik::UI
{

// The framework's default typeface at the given height, bold on request.
juce::Font font (float size, bool bold);

// The component's "accent" property as a colour (its low 32 bits as ARGB),
// or fallback when the property is absent.
juce::Colour accentOf (const juce::Component& component, juce::Colour fallback);

// Stores colour as the component's "accent" property (its 32-bit ARGB value,
// not sign-extended, as a 64-bit integer).
void setAccentProperty (juce::Component& component, juce::Colour colour);

// A section heading: upper case, bold 11.5, in a 300 x 16 box at (x, y).
void sectionTitle (juce::Graphics& g, const juce::String& text, int x, int y, juce::Colour colour);

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
};

} // namespace Dorrik::UI
