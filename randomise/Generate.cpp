/*
 * Generates new sounds from a starting one. The start is sanitised once; each attempt then copies
 * it, redraws the masked parts by borrowing from a factory preset or running a recipe, places the
 * bodies, and is judged by an audition in the lab processor. The first accepted attempt is
 * returned, or the last one with accepted false. The lab is shared working state: taking the
 * preset snapshots and auditioning both use it.
 */
#include "randomise/Audition.h"
#include "randomise/Generation.h"

#include "processor/Presets.h"

#include <cmath>

namespace Dorrik::Randomise
{

float maximumBrightness (Character character)
{
    switch (character)
    {
        case Pad: return 1700.0f;
        case Pluck: return 2200.0f;
        case Bell: return 2800.0f;
        case Bass: return 600.0f;
        case Percussion: return 1300.0f;
        case Drone: return 1000.0f;
        default: return 2800.0f;
    }
}

// The last test narrows the loudness to -36..0 dB: -40 dB clears the -50 floor but lies 22 dB from
// the target of -18, more than levelling is asked to make up. A NaN loudness, DC or brightness
// fails its comparison, so it is turned down as well.
bool acceptable (const Measure& measure, Character character)
{
    return measure.ok
        && measure.loudDb > -50.0f
        && std::abs (measure.dc) < 0.02f
        && measure.brightHz < maximumBrightness (character)
        && std::abs (targetLoudnessDb - measure.loudDb) <= 18.0f;
}

juce::String makeName (Character character, juce::Random& random)
{
    static const juce::StringArray adjectives {
        "Taut", "Slack", "Hollow", "Brittle", "Molten", "Tethered", "Woven", "Glassy", "Rusted", "Elastic",
        "Restless", "Buried", "Silken", "Coiled", "Bent", "Humming", "Bruised", "Frozen", "Liquid", "Feral",
        "Sprung", "Twisted", "Loose", "Bowed", "Strained", "Damp", "Bright", "Tangled", "Drifting", "Heavy"
    };
    static const std::map<Character, juce::StringArray> nouns {
        { Pad, { "Tide", "Membrane", "Veil", "Lung", "Field", "Haze", "Canopy", "Breath" } },
        { Pluck, { "Tine", "Wire", "Reed", "Comb", "Prong", "Thread", "Harp", "Spoke" } },
        { Bell, { "Chime", "Bowl", "Gong", "Bell", "Halo", "Rim", "Cymbal", "Lantern" } },
        { Bass, { "Hull", "Drum", "Floor", "Engine", "Barrel", "Anchor", "Belly", "Keel" } },
        { Percussion, { "Rattle", "Snare", "Clatter", "Spring", "Hinge", "Shaker", "Latch", "Chain" } },
        { Drone, { "Choir", "Swarm", "Loom", "Orbit", "Furnace", "Current", "Hive", "Turbine" } }
    };

    // Drawn in its own statement, which fixes the order of the two draws. With 30 adjectives and 8
    // nouns a character has 240 names.
    const auto adjective = adjectives[random.nextInt (adjectives.size())];
    // Nothing names Any: it takes Pad's nouns, as any character outside Pad..Drone.
    const auto& list = nouns.at (recipeCharacter (character));
    return adjective + " " + list[random.nextInt (list.size())];
}

Character knownCharacter (Character character)
{
    return character >= Any && character <= Drone ? character : Any;
}

void sanitise (Result& sound, DorrikProcessor& lab)
{
    // The iterator is advanced by hand because erase invalidates the current one and returns the
    // next. Unknown IDs with finite values are kept.
    for (auto it = sound.params.begin(); it != sound.params.end();)
    {
        auto& [id, value] = *it;
        if (auto* parameter = lab.apvts.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            // NaN needs its own case, since jlimit's comparisons are false for it and would let it
            // through. Infinities go to an end of the range. The default is stored normalised,
            // hence the conversion to a plain value.
            value = std::isnan (value) ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                       : juce::jlimit (range.start, range.end, value);
        }
        else if (! std::isfinite (value))
        {
            it = sound.params.erase (it);
            continue;
        }
        ++it;
    }

    float* materials[3] { &sound.matA, &sound.matB, &sound.matC };
    for (int body = 0; body < 3; ++body)
        *materials[body] = limitedMaterial (*materials[body], body);
}

void judge (DorrikProcessor& lab, Result& candidate, Character character, int attempt)
{
    candidate.measure = audition (lab, candidate.params, false);
    candidate.attempt = attempt;
    // The measure has to be filled in first, because levelling reads it. A candidate that fails
    // the test is not levelled and keeps the trim it came with.
    candidate.accepted = acceptable (candidate.measure, character) && levelThroughLimiter (lab, candidate);
}

Result generate (DorrikProcessor& processor, const Result& base, Character character, int partMask, juce::Random& random)
{
    auto& lab = processor.getLab();
    const auto presets = factories (lab);
    // Bits beyond the eight parts mean nothing; an unknown character asks for Any.
    const auto mask = partMask & allParts;
    character = knownCharacter (character);

    // Every attempt copies this sanitised start, so nothing from a rejected attempt carries into
    // the next.
    auto start = base;
    sanitise (start, lab);

    return firstAccepted ([&] (int attempt)
    {
        // Any draws a new character on each attempt, so a retry can leave one that keeps failing.
        // A fixed character takes no draw.
        const auto c = character == Any ? (Character) (random.nextInt (numRecipeCharacters) + Pad) : character;
        auto candidate = start;

        std::vector<const Result*> same;
        for (size_t i = 0; i < presets.size(); ++i)
            if (factoryCharacter ((int) i) == c)
                same.push_back (&presets[i]);

        // Walks the single-bit parts in ascending order, which is also the order of their draws.
        for (int bit = BodyA; bit <= EnvelopesAndLfos; bit <<= 1)
        {
            if ((mask & bit) == 0)
                continue;

            // Envelopes and LFOs are always drawn afresh, last, so that they
            // see the contact and Surface C this attempt has just chosen.
            if (bit == EnvelopesAndLfos)
            {
                envelopeRecipe (candidate, c, random);
                continue;
            }

            // The empty test comes first so that nextInt is not asked for a number below 0.
            if (! same.empty() && chance (random, 0.4f))
            {
                borrowPart (candidate, *same[(size_t) random.nextInt ((int) same.size())], bit, random);
                continue;
            }

            switch (bit)
            {
                case BodyA: bodyRecipe (candidate, 0, c, random); break;
                case BodyB: bodyRecipe (candidate, 1, c, random); break;
                case Interaction: interactionRecipe (candidate, c, random); break;
                case SurfaceC: surfaceCRecipe (candidate, c, random); break;
                case NoteStrike: noteStrikeRecipe (candidate, c, random); break;
                case Tone: toneRecipe (candidate, c, random); break;
                case Effects: effectsRecipe (candidate, c, random); break;
                default: break;
            }
        }

        // Both placements wait until every part is drawn. Surface C sits beside a node of A or B,
        // so it comes second and is placed again when only the bodies changed, even if its own
        // part is not in the mask.
        if ((mask & (BodyA | BodyB | Interaction)) != 0)
            placeBodies (candidate.params, random);
        if ((mask & (BodyA | BodyB | Interaction | SurfaceC)) != 0)
            placeSurfaceC (candidate.params, random);

        // Judged against the character drawn for this attempt, not the one asked for, which may be
        // Any.
        judge (lab, candidate, c, attempt);

        // A sound with only some parts redrawn keeps the name of its start.
        if (mask == allParts)
            candidate.name = makeName (c, random);
        return candidate;
    });
}

} // namespace Dorrik::Randomise
