#pragma once

// Drives the real editor the way a user's mouse does: a curve of the stage
// bent, a key of the on-screen keyboard held, a knob turned.

#include "editor/PluginEditor.h"

#include <memory>

namespace Stress
{

// Makes the processor's editor and shows it in a window of its own.
std::unique_ptr<DorrikEditor> openEditor (DorrikProcessor& processor);

juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> position, bool dragged);

// Presses on a point of a body's curve and drags it outward: the bend record
// turns active. False when no curve point could be found on the stage.
bool startBend (DorrikEditor& editor, juce::Random& random);
void moveBend (DorrikEditor& editor, juce::Random& random);
void endBend (DorrikEditor& editor);

// Presses the on-screen key of the given note and keeps it held.
void holdKey (DorrikEditor& editor, int note);
void releaseKey (DorrikEditor& editor, int note);

// A knob pressed and dragged up or down; ended only when `release` is true.
void dragKnob (Dorrik::UI::Knob& knob, float pixels, bool release);

// The panel's knobs, for picking one at random.
juce::Array<Dorrik::UI::Knob*> knobsOf (DorrikEditor& editor);

} // namespace Stress
