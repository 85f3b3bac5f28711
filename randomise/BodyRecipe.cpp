/*
 * Draws one body afresh into a Result: a material position, the values that position gives, then
 * topology, path, size and octave, written under the prefix of the chosen body. The position is
 * also stored in matA, matB or matC, so the Result records where its material values started from.
 * Draws follow a fixed order on the caller's generator, so adding, dropping or moving one changes
 * everything later for the same seed.
 */
#include "randomise/Generation.h"

namespace Dorrik::Randomise
{

namespace
{
    // Material positions a character's bodies A and B are drawn from.
    constexpr Span materialRanges[numRecipeCharacters] {
        { 1.8f, 5.0f }, // Pad
        { 0.0f, 2.5f }, // Pluck
        { 0.0f, 1.6f }, // Bell
        { 2.5f, 5.0f }, // Bass
        { 0.0f, 5.0f }, // Percussion
        { 1.5f, 5.0f }  // Drone
    };

    float stringChance (Character c)
    {
        switch (c)
        {
            case Pluck: return 0.6f;
            case Percussion: return 0.35f;
            case Bass: return 0.15f;
            default: return 0.2f;
        }
    }

    int octaveOfA (Character c, juce::Random& random)
    {
        if (c == Bass)
            return chance (random, 0.7f) ? -1 : 0;
        return 0;
    }

    int octaveOfBOrC (Character c, juce::Random& random)
    {
        switch (c)
        {
            case Any:
            case Pad:
            // The picked index 0, 1 or 2 less one gives octave -1, 0 or 1, with 0 half of the
            // time.
            case Drone: return pickWeighted (random, { 0.25f, 0.5f, 0.25f }) - 1;
            case Pluck:
            case Percussion: return chance (random, 0.4f) ? 1 : 0;
            case Bell: return chance (random, 0.7f) ? 1 : 0;
            case Bass: return chance (random, 0.5f) ? -1 : 0;
            default: return 0;
        }
    }
} // namespace

void bodyRecipe (Result& result, int which, Character character, juce::Random& random)
{
    which = juce::jlimit (0, 2, which);
    const juce::String prefix = bodyPrefixes[which];
    auto& params = result.params;

    auto range = Span { 0.0f, 5.0f };
    // Surface C and characters outside Pad..Drone keep the full 0..5. Without the second test
    // characterRow would read Any as Pad and narrow it to 1.8..5.
    if (which < 2 && isRecipeCharacter (character))
        range = materialRanges[characterRow (character)];

    const auto m = draw (random, range);
    (which == 0 ? result.matA : which == 1 ? result.matB : result.matC) = m;

    const auto values = materialValues (m);
    for (int i = 0; i < materialParams.size(); ++i)
        params[prefix + materialParams[i]] = values[(size_t) i];

    // Applied on top of the material's values, so these two may no longer match the stored
    // position. The limit matters near the ends: 0.9 + 0.25 would otherwise give 1.15.
    if (chance (random, 0.3f))
    {
        auto& nonlinear = params[prefix + "nonlinear"];
        nonlinear = juce::jlimit (0.0f, 1.0f, nonlinear + between (random, -0.2f, 0.25f));
        auto& hidamp = params[prefix + "hidamp"];
        hidamp = juce::jlimit (0.0f, 1.0f, hidamp + between (random, -0.15f, 0.2f));
    }

    // 1 is a string, 0 a ring. Surface C replaces this value below, but the draw is still spent.
    params[prefix + "topology"] = chance (random, stringChance (character)) ? 1.0f : 0.0f;
    params[prefix + "path"] = (float) pickWeighted (random, { 0.7f, 0.12f, 0.09f, 0.09f });

    static constexpr Span sizes[3] { { 0.5f, 0.8f }, { 0.25f, 0.6f }, { 0.0f, 0.25f } };
    params[prefix + "size"] = draw (random, sizes[which]);

    // Surface C is mostly a ring whatever the character.
    if (which == 2)
        params[prefix + "topology"] = chance (random, 0.8f) ? 0.0f : 1.0f;

    params[prefix + "octave"] = (float) (which == 0 ? octaveOfA (character, random) : octaveOfBOrC (character, random));
}

} // namespace Dorrik::Randomise
