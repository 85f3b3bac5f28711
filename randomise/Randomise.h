#pragma once

// The patch randomiser: a whole sound as a value, taken from and put on a
// processor, auditioned offline in the lab processor and levelled.

#include <juce_core/juce_core.h>

#include <map>

class DorrikProcessor;

namespace Dorrik::Randomise
{

// What one audition found.
struct Measure
{
    bool ok = true;          // false when the chord render held a non-finite sample
    float loudDb = -100.0f;  // gated loudness, mean of chord and single note
    float peakDb = -100.0f;  // largest absolute sample of the chord
    float dc = 0.0f;         // mean sample of the chord over both channels
    float brightHz = 0.0f;   // brightness estimate of the chord
};

// The seven sound characters; the menu item id is the value + 1.
enum Character : int
{
    Any = 0,
    Pad,
    Pluck,
    Bell,
    Bass,
    Percussion,
    Drone
};

// One whole sound: plain parameter values without the player's "transpose"
// and "volume", the three material positions and the patch name.
struct Result
{
    std::map<juce::String, float> params;
    float matA = 3.0f;
    float matB = 3.0f;
    float matC = 1.0f;
    juce::String name;
    bool accepted = false;
    int attempt = 0;
    Measure measure;
};

// Snapshot of the processor's whole sound; changes nothing.
Result current (const DorrikProcessor& processor);

// Puts the sound on the processor: every known parameter in its own change
// gesture, in map order, then the materials, the name and one patch change.
void apply (DorrikProcessor& processor, const Result& result);

// documents / "Melsor" / "Dorrik" / "Patches", created with every missing
// parent (the documents folder too); the folder is returned whether or not it
// could be made.
juce::File patchFolder();

// The same, telling the caller in `outcome` when the folder is not there
// afterwards, with the reason in a few words (the system's, or which level is
// a file). A failed call leaves no new folder behind.
juce::File patchFolder (juce::Result& outcome);

// Puts the parameters on the lab processor, plays a four-note chord and a
// single note through it offline and measures the result. With keepTrim false
// the patch level is heard at 0 dB whatever the map holds for "trim".
Measure audition (DorrikProcessor& lab, const std::map<juce::String, float>& params, bool keepTrim);

} // namespace Dorrik::Randomise

// New sounds: by character and part, crossbred from two factory presets, or
// varied from the current one. Each auditions its candidates in the lab
// processor and returns the first that passes and is levelled, else the
// sixteenth. Every draw comes from the caller's generator.
namespace Dorrik::Randomise
{

// The eight parts of a sound, as bits of a mask; allParts is a whole new sound.
enum Part : int
{
    BodyA = 1,
    BodyB = 2,
    Interaction = 4,
    SurfaceC = 8,
    NoteStrike = 16,
    Tone = 32,
    Effects = 64,
    EnvelopesAndLfos = 128
};

constexpr int allParts = 255;

// The character of factory preset `index`; Pad outside 0..19.
Character factoryCharacter (int index);

// Renews the parts in partMask of `base` for the character (Any draws one per
// attempt); parts outside the mask keep the base's values.
Result generate (DorrikProcessor& processor, const Result& base, Character character, int partMask, juce::Random& random);

// A child of two different factory presets, each part whole from one of them.
Result crossbreed (DorrikProcessor& processor, juce::Random& random);

// `base` with every continuous parameter and the positions of body B and
// Surface C jittered by `amount` (0.3 subtle, 0.55 medium, 0.9 strong).
Result vary (DorrikProcessor& processor, const Result& base, float amount, juce::Random& random);

} // namespace Dorrik::Randomise
