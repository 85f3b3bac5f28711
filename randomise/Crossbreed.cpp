/*
 * Breeds a child from two factory presets: it starts as a full copy of the first and takes each
 * part from the second on an even chance, so name and untouched values come from a complete sound.
 * If no attempt passes, the last child is returned with accepted false.
 */
#include "randomise/Generation.h"

#include "processor/Presets.h"

namespace Dorrik::Randomise
{

Result crossbreed (DorrikProcessor& processor, juce::Random& random)
{
    auto& lab = processor.getLab();
    const auto parents = factories (lab);
    const auto n = (int) parents.size();

    return firstAccepted ([&] (int attempt)
    {
        // Two different presets, every ordered pair equally likely.
        const auto a = random.nextInt (n);
        const auto b = random.nextInt (n - 1);
        // Skips over a: with a = 3, b = 2 stays 2 while b = 3 becomes 4.
        const auto second = b >= a ? b + 1 : b;

        auto child = parents[(size_t) a];
        bool bodyTaken = false, interactionTaken = false;
        for (int bit = BodyA; bit <= EnvelopesAndLfos; bit <<= 1)
        {
            if (! chance (random, 0.5f))
                continue;
            copyPart (child, parents[(size_t) second], bit);
            bodyTaken = bodyTaken || bit == BodyA || bit == BodyB;
            interactionTaken = interactionTaken || bit == Interaction;
        }

        // One parent's bodies under the other's interaction need placing anew.
        if (interactionTaken != bodyTaken)
        {
            placeBodies (child.params, random);
            placeSurfaceC (child.params, random);
        }

        // The first parent's character sets the brightness limit, however many parts came from the
        // second.
        judge (lab, child, factoryCharacter (a), attempt);
        child.name = presetName (a) + " x " + presetName (second);
        return child;
    });
}

} // namespace Dorrik::Randomise
