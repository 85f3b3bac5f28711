/*
 * Fills a candidate's parameters with random values shaped by its character, one function per part
 * of the sound. Each function turns the character into a row of the tables at the top, combines
 * that row's weights, chances and ranges with limits shared by all characters, and overwrites the
 * entries in the candidate's map. The draws come from one generator, so adding, removing or
 * reordering one changes the values that follow for the same seed. Placement reads contact, range
 * and cMotion, so these must be set before it runs.
 */
#include "randomise/Generation.h"

#include <array>

namespace Dorrik::Randomise
{

namespace
{
    // Columns: Pad, Pluck, Bell, Bass, Percussion, Drone.
    constexpr std::array<float, countOf<Contact>()> contactWeights[numRecipeCharacters] {
        { 0.15f, 0.7f, 0.15f }, { 0.4f, 0.4f, 0.2f }, { 0.25f, 0.75f, 0.0f },
        { 0.0f, 0.5f, 0.5f }, { 0.0f, 0.2f, 0.8f }, { 0.0f, 0.6f, 0.4f }
    };
    // The weights in a row follow the enum's order and add up to 1. The row width comes from the
    // enum, so a value added at its end has weight 0 until it is listed here.
    constexpr std::array<float, countOf<CContact>()> cContactWeights[numRecipeCharacters] {
        { 0.1f, 0.15f, 0.2f, 0.55f }, { 0.45f, 0.1f, 0.15f, 0.3f }, { 0.4f, 0.2f, 0.1f, 0.3f },
        { 0.3f, 0.1f, 0.2f, 0.4f }, { 0.1f, 0.0f, 0.35f, 0.55f }, { 0.0f, 0.2f, 0.2f, 0.6f }
    };
    constexpr std::array<float, countOf<Hammer>()> hammerWeights[numRecipeCharacters] {
        { 0.6f, 0.0f, 0.2f, 0.2f }, { 0.45f, 0.55f, 0.0f, 0.0f }, { 0.9f, 0.1f, 0.0f, 0.0f },
        { 0.7f, 0.0f, 0.0f, 0.3f }, { 0.35f, 0.0f, 0.3f, 0.35f }, { 0.7f, 0.0f, 0.3f, 0.0f }
    };

    constexpr float swayChance[numRecipeCharacters] { 0.5f, 0.1f, 0.1f, 0.1f, 0.2f, 0.5f };
    constexpr float warpChance[numRecipeCharacters] { 0.35f, 0.2f, 0.35f, 0.2f, 0.2f, 0.2f };
    // Pad and Drone are struck softly, and Drone's range reaches down to 0.
    constexpr Span strikeLevel[numRecipeCharacters] { { 0.1f, 0.45f }, { 0.7f, 1.0f }, { 0.7f, 1.0f }, { 0.7f, 1.0f }, { 0.7f, 1.0f }, { 0.0f, 0.25f } };
    constexpr Span pullTime[numRecipeCharacters] { { 0.3f, 0.7f }, { 0.3f, 0.7f }, { 0.3f, 0.7f }, { 0.3f, 0.7f }, { 0.15f, 0.45f }, { 0.3f, 0.7f } };
    constexpr Span cutoff[numRecipeCharacters] { { 0.55f, 0.8f }, { 0.55f, 0.8f }, { 0.7f, 0.9f }, { 0.35f, 0.6f }, { 0.55f, 0.8f }, { 0.55f, 0.8f } };
    constexpr Span resonance[numRecipeCharacters] { { 0.05f, 0.45f }, { 0.05f, 0.45f }, { 0.05f, 0.45f }, { 0.25f, 0.55f }, { 0.05f, 0.45f }, { 0.05f, 0.45f } };
    // Raises the shared draw of 0 to 0.3: Bass gets 0.3 to 0.6 and Percussion 0.2 to 0.5.
    constexpr float addedDrive[numRecipeCharacters] { 0.0f, 0.0f, 0.0f, 0.3f, 0.2f, 0.0f };
    constexpr Span hold[numRecipeCharacters] { { 0.4f, 0.7f }, { 0.1f, 0.3f }, { 0.15f, 0.35f }, { 0.25f, 0.45f }, { 0.25f, 0.45f }, { 0.4f, 0.7f } };
    constexpr float addedDrift[numRecipeCharacters] { 0.2f, 0.05f, 0.05f, 0.05f, 0.05f, 0.2f };
    constexpr float chorusChance[numRecipeCharacters] { 0.55f, 0.25f, 0.2f, 0.1f, 0.1f, 0.4f };
    constexpr float delayChance[numRecipeCharacters] { 0.25f, 0.45f, 0.35f, 0.05f, 0.3f, 0.2f };
    constexpr float reverbChance[numRecipeCharacters] { 0.9f, 0.9f, 0.9f, 0.3f, 0.9f, 0.9f };
    constexpr Span reverbSize[numRecipeCharacters] { { 0.6f, 0.85f }, { 0.35f, 0.6f }, { 0.5f, 0.75f }, { 0.2f, 0.45f }, { 0.2f, 0.45f }, { 0.6f, 0.85f } };
    // Added to a draw of 0 to 0.2, so Pad and Drone land at 0.3 to 0.5 and the rest at 0.15 to
    // 0.35.
    constexpr float addedReverbMix[numRecipeCharacters] { 0.3f, 0.15f, 0.15f, 0.15f, 0.15f, 0.3f };

    // Switches share the float map with the other parameters, so they are stored as 1 or 0.
    float flag (bool on) { return on ? 1.0f : 0.0f; }
} // namespace

void interactionRecipe (Result& attempt, Character c, juce::Random& random)
{
    const auto i = characterRow (c);
    auto& p = attempt.params;
    p["contact"] = (float) pickWeighted (random, contactWeights[i]);
    p["couple"] = between (random, 0.3f, 0.75f);
    p["range"] = between (random, 0.25f, 0.6f);
    // The amount is drawn only when the chance succeeds, so the number of draws can differ between
    // attempts; otherwise sway is exactly 0.
    p["sway"] = chance (random, swayChance[i]) ? between (random, 0.3f, 0.8f) : 0.0f;
    p["swayRate"] = between (random, 0.2f, 0.5f);
    p["warp"] = chance (random, warpChance[i]) ? between (random, 0.2f, 0.7f) : 0.0f;
    p["mix"] = between (random, 0.25f, 0.6f);
}

void surfaceCRecipe (Result& attempt, Character c, juce::Random& random)
{
    bodyRecipe (attempt, 2, c, random);

    const auto i = characterRow (c);
    const auto character = recipeCharacter (c);
    auto& p = attempt.params;
    p["cContact"] = (float) pickWeighted (random, cContactWeights[i]);
    p["cCouple"] = between (random, 0.3f, 0.75f);
    p["cRange"] = between (random, 0.25f, 0.55f);

    // Pluck is rhythmic half of the time; the short circuit spares the other characters this draw.
    const auto rhythmic = character == Bass || character == Percussion || (character == Pluck && chance (random, 0.5f));
    // Rhythmic sounds put weight only on motions 1 to 3, with 3 the likeliest; the others leave
    // out just motion 3.
    p["cMotion"] = (float) (rhythmic ? pickWeighted (random, { 0.0f, 0.2f, 0.3f, 0.5f, 0.0f, 0.0f })
                                     : pickWeighted (random, { 0.05f, 0.3f, 0.15f, 0.0f, 0.25f, 0.25f }));
    p["cSync"] = rhythmic ? flag (chance (random, 0.7f)) : 0.0f;
    // Gives 1 to 4, so division 0 is not drawn.
    p["cDiv"] = (float) (random.nextInt (4) + 1);
    // The two ranges meet at 0.45, so a rhythmic C is never slower than one that is not.
    p["cSpeed"] = rhythmic ? between (random, 0.45f, 0.7f) : between (random, 0.15f, 0.45f);
    p["cRetrig"] = rhythmic ? flag (chance (random, 0.5f)) : 0.0f;
    p["cLevel"] = chance (random, 0.6f) ? between (random, 0.1f, 0.35f) : 0.0f;
}

void noteStrikeRecipe (Result& attempt, Character c, juce::Random& random)
{
    const auto i = characterRow (c);
    auto& p = attempt.params;
    p["hammer"] = (float) pickWeighted (random, hammerWeights[i]);
    p["strike"] = draw (random, strikeLevel[i]);
    p["strikeTarget"] = (float) pickWeighted (random, { 0.35f, 0.15f, 0.5f });
    p["strikePos"] = between (random, 0.0f, 1.0f);
    p["pullDepth"] = between (random, 0.4f, 0.9f);
    p["pullTime"] = draw (random, pullTime[i]);
    p["pullAuto"] = chance (random, 0.2f) ? between (random, 0.2f, 0.5f) : 0.0f;
    p["pullRing"] = between (random, 0.45f, 0.7f);
}

void toneRecipe (Result& attempt, Character c, juce::Random& random)
{
    const auto i = characterRow (c);
    auto& p = attempt.params;
    p["cutoff"] = draw (random, cutoff[i]);
    p["res"] = draw (random, resonance[i]);
    // Bass is held to type 0 without a draw; the other characters reach it with a weight of 0.6.
    p["filterType"] = recipeCharacter (c) == Bass ? 0.0f : (float) pickWeighted (random, { 0.6f, 0.09f, 0.05f, 0.06f, 0.11f, 0.09f });
    p["drive"] = between (random, 0.0f, 0.3f) + addedDrive[i];
    p["hold"] = draw (random, hold[i]);
    // Pad and Drone end at 0.2 to 0.4, the rest at 0.05 to 0.25.
    p["drift"] = between (random, 0.0f, 0.2f) + addedDrift[i];
    p["width"] = between (random, 0.3f, 0.6f);
    p["motion"] = between (random, 0.35f, 0.85f);
}

void effectsRecipe (Result& attempt, Character c, juce::Random& random)
{
    const auto i = characterRow (c);
    auto& p = attempt.params;
    // The settings below are drawn even when the switch is off, so turning the effect on later
    // finds values in these ranges.
    p["chorusOn"] = flag (chance (random, chorusChance[i]));
    p["chorusRate"] = between (random, 0.2f, 0.5f);
    p["chorusDepth"] = between (random, 0.3f, 0.7f);
    p["chorusSpread"] = between (random, 0.6f, 1.0f);
    p["chorusMix"] = between (random, 0.25f, 0.45f);

    static constexpr int delayDivisions[5] { 3, 5, 7, 8, 10 };
    p["delayOn"] = flag (chance (random, delayChance[i]));
    p["delaySync"] = flag (chance (random, 0.85f));
    // The stored value is the table entry, not the drawn index: an index of 2 gives division 7.
    p["delayDiv"] = (float) delayDivisions[random.nextInt (5)];
    p["delayTime"] = between (random, 0.4f, 0.75f);
    p["delayFeedback"] = between (random, 0.2f, 0.5f);
    p["delayTone"] = between (random, 0.4f, 0.75f);
    p["delayPing"] = flag (chance (random, 0.7f));
    p["delayMix"] = between (random, 0.12f, 0.25f);

    p["reverbOn"] = flag (chance (random, reverbChance[i]));
    p["reverbSize"] = draw (random, reverbSize[i]);
    p["reverbDamp"] = between (random, 0.25f, 0.6f);
    p["reverbPredelay"] = between (random, 0.05f, 0.3f);
    p["reverbMix"] = between (random, 0.0f, 0.2f) + addedReverbMix[i];
}

} // namespace Dorrik::Randomise
