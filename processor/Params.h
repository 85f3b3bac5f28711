#pragma once

// The parameter layout and the lists and tables that several parts share.

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Choices.h"

#include <array>
#include <iterator>

namespace Dorrik
{

// The display lists made from the choices' names (engine/Choices.h).
extern const juce::StringArray topologyChoices;
extern const juce::StringArray pathChoices;
extern const juce::StringArray contactChoices;
extern const juce::StringArray cContactChoices;
extern const juce::StringArray cMotionChoices;
extern const juce::StringArray cDivChoices;
extern const juce::StringArray targetChoices;
extern const juce::StringArray hammerChoices;
extern const juce::StringArray delayDivChoices;
extern const juce::StringArray filterTypeChoices;
extern const juce::StringArray lfoShapeChoices;
extern const juce::StringArray lfoDivChoices;
extern const juce::StringArray modDestChoices;

extern const juce::StringArray bodyParamNames;
extern const juce::StringArray materialParams;
extern const juce::StringArray materialNames;

// Length in beats of each division choice.
extern const float cDivBeats[std::size (cDivNames)];
extern const float lfoDivBeats[std::size (lfoDivNames)];
extern const float delayDivBeats[std::size (delayDivNames)];

constexpr int numParameters = 124;
constexpr int numMaterials = 6;

// The ID prefixes of bodies A, B and Surface C.
extern const char* const bodyPrefixes[3];

// The state properties that hold the material positions, and their defaults.
extern const juce::Identifier materialKeys[3];
constexpr float materialDefaults[3] { 3.0f, 3.0f, 1.0f };

// A material position from a file or a whole-sound record: one that is not a
// number gives the body its default, any other ends within 0..5 before
// anything reads a table with it.
float limitedMaterial (float position, int body);

// "transpose" and "volume" belong to the player, not to the sound: programs,
// snapshots and patches leave them alone.
bool isPlayerParameter (const juce::String& id);

// The seven material parameter values (materialParams order) at a material
// position 0..5; positions between two materials blend them linearly.
// A position that is not a number reads as 0 (Glass).
std::array<float, 7> materialValues (float position);

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

} // namespace Dorrik
