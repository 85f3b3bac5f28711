/*
 * Draws the amplitude, filter and modulation envelopes and the two LFOs of a sound. An amplitude
 * archetype is picked first from the character's weights, and it then steers release, filter
 * envelope and modulation. Contact and Surface C settings already in the params decide which
 * modulation destinations are offered, so those parts have to be final before this runs. Many
 * draws are conditional, so the number taken from the generator varies with the outcome.
 */
#include "randomise/Generation.h"

#include <array>

namespace Dorrik::Randomise
{

namespace
{
    // Amplitude archetypes by character (rows Pad..Drone, columns archetype 0..5).
    constexpr int numArchetypes = 6;
    // Each row sums to 1, so an entry reads directly as a probability: a Pad gets archetype 2
    // about 35 % of the time.
    constexpr std::array<float, numArchetypes> archetypeWeights[numRecipeCharacters] {
        { 0.05f, 0.2f, 0.35f, 0.25f, 0.05f, 0.1f },
        { 0.7f, 0.1f, 0.0f, 0.15f, 0.05f, 0.0f },
        { 0.6f, 0.15f, 0.0f, 0.2f, 0.0f, 0.05f },
        { 0.45f, 0.45f, 0.0f, 0.1f, 0.0f, 0.0f },
        { 0.85f, 0.05f, 0.0f, 0.0f, 0.1f, 0.0f },
        { 0.0f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f }
    };

    struct Archetype { Span attack, decay, sustain; };
    // Archetype 0's sustain is silence 40 % of the time, 5's always.
    constexpr Archetype archetypes[numArchetypes] {
        { { 0.0f, 0.1f }, { 0.5f, 0.78f }, { 0.08f, 0.4f } },
        { { 0.0f, 0.2f }, { 0.4f, 0.7f }, { 0.75f, 1.0f } },
        { { 0.6f, 0.9f }, { 0.5f, 0.8f }, { 0.8f, 1.0f } },
        { { 0.0f, 0.2f }, { 0.55f, 0.8f }, { 0.4f, 0.7f } },
        { { 0.0f, 0.15f }, { 0.4f, 0.7f }, { 0.8f, 1.0f } },
        { { 0.3f, 0.6f }, { 0.75f, 0.9f }, { 0.0f, 0.0f } }
    };

    // What the modulation draws depend on, read once from the attempt.
    struct Context
    {
        int archetype = 0;
        bool contactOn = false, cContactOn = false, cMoving = false, cAudible = false;
    };

    int pickDestination (const Context& context, bool forModulationEnvelope, int excluded, juce::Random& random)
    {
        // Destinations not given a weight below, off among them, stay at zero.
        std::array<float, countOf<ModDest>()> weights {};
        weights[indexOf (ModDest::cutoff)] = 3.0f;
        weights[indexOf (ModDest::pitch)] = forModulationEnvelope ? 0.4f : 1.2f;
        weights[indexOf (ModDest::volume)] = forModulationEnvelope ? 0.0f : (context.archetype == 4 ? 6.0f : 1.0f);
        weights[indexOf (ModDest::mix)] = 2.0f;
        // The coupling and Surface C destinations get weight only while the thing they modulate is
        // active, so a modulator is not spent where it would do nothing.
        weights[indexOf (ModDest::coupling)] = context.contactOn ? 2.5f : 0.0f;
        weights[indexOf (ModDest::cStrength)] = context.cContactOn ? 2.5f : 0.0f;
        weights[indexOf (ModDest::cSpeed)] = context.cMoving ? 1.0f : 0.0f;
        weights[indexOf (ModDest::cLevel)] = context.cAudible ? 1.0f : 0.0f;
        weights[indexOf (ModDest::warp)] = 1.5f;
        weights[indexOf (ModDest::physicsRate)] = 1.5f;
        // The first LFO and the modulation envelope pass 0, which fails the first test and so
        // excludes nothing.
        if (excluded > indexOf (ModDest::off) && excluded < countOf<ModDest>())
            weights[(size_t) excluded] = 0.0f;
        return pickWeighted (random, weights);
    }

    // The amount parameter's plain value for a drawn depth d: 0.5 + 0.5 d.
    float modulationAmount (int destination, bool forModulationEnvelope, juce::Random& random)
    {
        // The sign is drawn even for destinations that ignore it, so each call takes exactly two
        // draws.
        const auto s = chance (random, 0.5f) ? 1.0f : -1.0f;
        float depth;
        switch (destination)
        {
            case indexOf (ModDest::cutoff): depth = s * between (random, 0.15f, 0.5f); break;
            case indexOf (ModDest::pitch): depth = forModulationEnvelope ? s * between (random, 0.1f, 0.3f) : between (random, 0.06f, 0.15f); break;
            case indexOf (ModDest::volume): depth = between (random, 0.25f, 0.7f); break;
            case indexOf (ModDest::cSpeed): depth = s * between (random, 0.2f, 0.6f); break;
            case indexOf (ModDest::warp): depth = between (random, 0.2f, 0.7f); break;
            case indexOf (ModDest::physicsRate): depth = s * between (random, 0.1f, 0.4f); break;
            default: depth = s * between (random, 0.3f, 0.85f); break;
        }
        // Depth 0 lands on 0.5, the value used below to switch a modulator off. Depth -0.5 gives
        // 0.25 and depth 0.7 gives 0.85.
        return 0.5f + 0.5f * depth;
    }
} // namespace

void envelopeRecipe (Result& attempt, Character c, juce::Random& random)
{
    // Done before the comparisons below, so that Any also counts as Pad there and gets the long
    // release, not just Pad's table row.
    c = recipeCharacter (c);
    auto& p = attempt.params;

    Context context;
    const auto a = context.archetype = pickWeighted (random, archetypeWeights[characterRow (c)]);
    const auto& shape = archetypes[a];
    p["attack"] = draw (random, shape.attack);
    p["ampDecay"] = draw (random, shape.decay);
    if (a == 0)
        p["ampSustain"] = chance (random, 0.4f) ? 0.0f : draw (random, shape.sustain);
    else if (a == 5)
        p["ampSustain"] = 0.0f;
    else
        p["ampSustain"] = draw (random, shape.sustain);

    const auto longRelease = c == Pad || c == Drone || a == 2 || a == 5;
    const auto swells = a == 2 || a == 3 || a == 5;
    const auto struck = a == 0;

    Span release { 0.55f, 0.8f };
    if (! longRelease)
        release = c == Pluck ? Span { 0.35f, 0.55f } : c == Bell ? Span { 0.55f, 0.72f } : c == Bass ? Span { 0.25f, 0.4f } : Span { 0.3f, 0.5f };
    p["release"] = draw (random, release);

    // The offset lifts the range from 0..0.45 to 0.25..0.7, giving struck and short sounds a clear
    // filter sweep while staying inside 0..1.
    p["envAmt"] = between (random, 0.0f, 0.45f) + (struck || c == Pluck || c == Bass || c == Percussion ? 0.25f : 0.0f);
    p["fAttack"] = swells && chance (random, 0.6f) ? between (random, 0.4f, 0.8f) : 0.0f;

    if (c == Bass)
        p["envDecay"] = between (random, 0.25f, 0.45f);
    else if (struck || c == Pluck || c == Percussion)
        p["envDecay"] = between (random, 0.2f, 0.5f);
    else
        p["envDecay"] = between (random, 0.35f, 0.9f);

    p["fSustain"] = struck ? between (random, 0.0f, 0.2f) : between (random, 0.1f, 0.7f);
    p["fRelease"] = between (random, 0.3f, 0.7f);
    // Bass stops at the first test and takes no draw.
    p["envInvert"] = c != Bass && chance (random, 0.12f) ? 1.0f : 0.0f;

    // Switches are stored as floats, so above 0.5 means on. Indexing the map adds a missing ID
    // with value 0, which then reads as off or inaudible.
    context.contactOn = p["contact"] > 0.5f;
    context.cContactOn = p["cContact"] > 0.5f;
    context.cMoving = p["cMotion"] > 0.5f;
    context.cAudible = p["cLevel"] > 0.05f;

    int excluded = 0;
    for (int n = 1; n <= 2; ++n)
    {
        const auto lfo = "lfo" + juce::String (n);
        // Archetype 4 relies on LFO 1 moving the volume. Its chance of 1.0 still uses a draw but
        // cannot fail, since nextFloat stays below 1.
        const auto forced = a == 4 && n == 1;
        const auto active = chance (random, forced ? 1.0f : (longRelease ? 0.7f : 0.4f));
        if (! active)
        {
            // Only the amount is reset. Destination, shape and the rest keep what the sound
            // already had, without effect at zero depth.
            p[lfo + "Amt"] = 0.5f;
            continue;
        }

        const auto dest = forced ? indexOf (ModDest::volume) : pickDestination (context, false, excluded, random);
        p[lfo + "Dest"] = (float) dest;
        p[lfo + "Amt"] = modulationAmount (dest, false, random);
        // Index 4 is favoured on volume: 2 of 11.5 in total, about 17 %, against 0.7 of 10.2,
        // about 7 %, elsewhere.
        p[lfo + "Shape"] = (float) pickWeighted (random, { 3.0f, 2.0f, 1.0f, 0.7f, dest == indexOf (ModDest::volume) ? 2.0f : 0.7f, 0.8f, 2.0f });
        p[lfo + "Sync"] = chance (random, dest == indexOf (ModDest::volume) ? 0.85f : 0.3f) ? 1.0f : 0.0f;
        // Gives 2 to 5. It is drawn even when sync is off, as is the free rate below when sync is
        // on.
        p[lfo + "Div"] = (float) (random.nextInt (4) + 2);
        p[lfo + "Rate"] = dest == indexOf (ModDest::pitch) ? between (random, 0.65f, 0.8f) : dest == indexOf (ModDest::volume) ? between (random, 0.55f, 0.75f) : between (random, 0.15f, 0.55f);
        p[lfo + "Fade"] = chance (random, dest == indexOf (ModDest::pitch) ? 0.7f : 0.35f) ? between (random, 0.3f, 0.6f) : 0.0f;
        // Keeps LFO 2 off LFO 1's destination. An inactive LFO 1 skips this line and leaves LFO 2
        // free to choose.
        excluded = dest;
    }

    const auto modChance = swells ? 0.85f : (longRelease ? 0.7f : 0.45f);
    if (chance (random, modChance))
    {
        // Nothing is excluded here, so this envelope may share a destination with an LFO, though
        // volume has zero weight for it.
        const auto dest = pickDestination (context, true, 0, random);
        p["modDest"] = (float) dest;
        p["modAmt"] = modulationAmount (dest, true, random);
        p["modAttack"] = between (random, 0.3f, 0.8f);
        p["modDecay"] = between (random, 0.4f, 0.8f);
        p["modSustain"] = between (random, 0.0f, 1.0f);
        p["modRelease"] = between (random, 0.4f, 0.7f);
    }
    else
    {
        p["modAmt"] = 0.5f;
    }
}

} // namespace Dorrik::Randomise
