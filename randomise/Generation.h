#pragma once

// What generation, crossbreeding and variation share inside the randomiser:
// parts, characters, the acceptance test, the recipes and the placements.
// Not part of the public header.

#include "processor/PluginProcessor.h"
#include "randomise/Draws.h"
#include "randomise/Randomise.h"

#include <map>
#include <vector>

namespace Dorrik::Randomise
{

using ParamMap = std::map<juce::String, float>;

// Candidates generation, crossbreeding and variation try before giving up.
constexpr int maximumAttempts = 16;

// makeAttempt (1), makeAttempt (2) and so on until a candidate is accepted,
// which is returned; else the last one.
template <typename MakeAttempt>
Result firstAccepted (MakeAttempt&& makeAttempt)
{
    Result candidate;
    for (int attempt = 1; attempt <= maximumAttempts; ++attempt)
    {
        candidate = makeAttempt (attempt);
        if (candidate.accepted)
            break;
    }
    return candidate;
}

inline bool isRecipeCharacter (Character c)
{
    return c >= Pad && c <= Drone;
}

// The character a recipe draws for: anything outside Pad..Drone reads as Pad.
inline Character recipeCharacter (Character c)
{
    return isRecipeCharacter (c) ? c : Pad;
}

// The rows of the per-character tables: one per character Pad..Drone.
constexpr int numRecipeCharacters = Drone - Pad + 1;

// Row of the per-character tables (Pad..Drone) of recipeCharacter (c).
inline int characterRow (Character c)
{
    return recipeCharacter (c) - Pad;
}

// The part bit of a parameter ID; 0 for "trim", which belongs to no part.
int partOf (const juce::String& id);

// False for choices, switches, octaves, positions and "trim"; true otherwise.
bool isContinuous (const juce::String& id);

// A snapshot of every factory preset, in preset order (loads each into `lab`).
std::vector<Result> factories (DorrikProcessor& lab);

// Sets every parameter of part `bit` from `from`, and the part's material.
void copyPart (Result& into, const Result& from, int bit);

// copyPart, then each continuous value of the part nudged by a small
// triangular step (under 0.12), kept in 0..1.
void borrowPart (Result& attempt, const Result& preset, int bit, juce::Random& random);

// Upper limit of the brightness of an acceptable sound, in Hz.
float maximumBrightness (Character character);

// Finite, loud enough but not too loud, little DC, not too bright.
bool acceptable (const Measure& measure, Character character);

// An adjective and a noun of the character (Pad..Drone).
juce::String makeName (Character character, juce::Random& random);

// A character outside the enumeration asks for Any.
Character knownCharacter (Character character);

// Makes a starting sound safe to build on: values that are not finite or lie
// outside their parameter's range (as `lab` knows them) end at the default or
// the nearer end of the range; an unknown ID with a non-finite value is
// dropped; material positions end in 0..5 (non-finite ones at their default).
void sanitise (Result& sound, DorrikProcessor& lab);

// Recipes: each draws one part afresh for a character (Pad..Drone).
void bodyRecipe (Result& result, int which, Character character, juce::Random& random);
void interactionRecipe (Result& attempt, Character c, juce::Random& random);
void surfaceCRecipe (Result& attempt, Character c, juce::Random& random);
void noteStrikeRecipe (Result& attempt, Character c, juce::Random& random);
void toneRecipe (Result& attempt, Character c, juce::Random& random);
void effectsRecipe (Result& attempt, Character c, juce::Random& random);
void envelopeRecipe (Result& attempt, Character c, juce::Random& random);

// Places bodies A and B side by side for their contact mode, centred on the
// field and shrunk when they would not fit.
void placeBodies (ParamMap& params, juce::Random& random);

// Places Surface C just outside a random node of body A or B.
void placeSurfaceC (ParamMap& params, juce::Random& random);

// Audition at trim 0, the acceptance test with brightness limit of
// `character`, and levelling when it passes: fills measure, attempt, accepted.
void judge (DorrikProcessor& lab, Result& candidate, Character character, int attempt);

} // namespace Dorrik::Randomise
