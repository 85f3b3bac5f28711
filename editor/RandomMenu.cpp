/*
 * Offers new sounds from a popup menu and puts the chosen one in place, with a bounded history to
 * step back through. The menu answers later with an item id, which randomChosen turns into a
 * function that makes a sound. randomise saves the present sound, runs that function and hands the
 * result to putSound. undo goes through putSound as well but saves nothing, so a step back can't
 * be redone.
 */
#include "editor/Elided.h"
#include "editor/Panel.h"

// The "Random..." menu, the undo history and the order in which a whole new
// sound reaches the processor.

namespace Dorrik::UI
{

namespace
{
    // Ids in a range index the name tables by their distance from the range's first id, so the
    // tables must follow the id order. Id 0 stays free because JUCE returns it for a dismissed
    // menu.
    enum MenuItem : int
    {
        firstCharacter = 1, // 1..7: a new sound of character id - 1
        lastCharacter = 7,
        crossbreedItem = 20,
        firstPart = 30, // 30..37: a new part, mask 1 << (id - 30)
        lastPart = 37,
        subtle = 40,
        medium = 41,
        strong = 42,
        undoItem = 51
    };

    const char* const characterNames[] { "Any", "Pad", "Pluck", "Bell", "Bass", "Percussion", "Drone" };
    const char* const partNames[] { "Body A", "Body B", "Interaction", "Surface C", "Note strike", "Tone", "Effects", "Envelopes and LFOs" };

    float varyAmount (int id)
    {
        return id == subtle ? 0.3f : id == medium ? 0.55f : 0.9f;
    }
} // namespace

juce::PopupMenu Panel::buildRandomMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("New sound");
    for (int id = firstCharacter; id <= lastCharacter; ++id)
        menu.addItem (id, characterNames[id - firstCharacter]);
    menu.addSeparator();
    menu.addItem (crossbreedItem, "Crossbreed two factory presets");

    juce::PopupMenu parts;
    for (int id = firstPart; id <= lastPart; ++id)
        parts.addItem (id, partNames[id - firstPart]);
    menu.addSubMenu ("New part only", parts);

    juce::PopupMenu vary;
    vary.addItem (subtle, "Subtle");
    vary.addItem (medium, "Medium");
    vary.addItem (strong, "Strong");
    menu.addSubMenu ("Vary this sound", vary);

    menu.addSeparator();
    // The empty test guards back(), and the same test greys the item out.
    menu.addItem (undoItem, history.empty() ? juce::String ("Undo") : "Undo (back to " + elidedName (history.back().name) + ")", ! history.empty());
    return menu;
}

void Panel::randomMenu()
{
    keyFocus.letGo();
    buildRandomMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&randomButton), randomMenuAnswer());
}

std::function<void (int)> Panel::randomMenuAnswer()
{
    // The menu outlives the click and may outlive the panel: its answer comes
    // later and may find the panel gone, or no item chosen.
    return [safe = juce::Component::SafePointer<Panel> (this)] (int id)
    {
        if (safe != nullptr && id != 0)
            safe->randomChosen (id);
    };
}

void Panel::randomChosen (int id)
{
    using namespace Dorrik::Randomise;

    if (id >= firstCharacter && id <= lastCharacter)
    {
        const auto character = (Character) (id - firstCharacter);
        // Id 4 is listed as Bell and becomes Character 3. The base sound is captured here, before
        // randomise runs, so the maker works from the sound as it was when the item was chosen.
        randomise ([this, base = current (processor), character] { return generators.generate (processor, base, character, allParts, random); });
    }
    else if (id == crossbreedItem)
    {
        randomise ([this] { return generators.crossbreed (processor, random); });
    }
    else if (id >= firstPart && id <= lastPart)
    {
        // Id 32, Interaction, gives 1 << 2 = 4, a mask with that one part set.
        const int mask = 1 << (id - firstPart);
        randomise ([this, base = current (processor), mask] { return generators.generate (processor, base, Any, mask, random); });
    }
    else if (id >= subtle && id <= strong)
    {
        const auto amount = varyAmount (id);
        randomise ([this, base = current (processor), amount] { return generators.vary (processor, base, amount, random); });
    }
    else if (id == undoItem)
    {
        undo();
    }
}

void Panel::pushHistory()
{
    history.push_back (Dorrik::Randomise::current (processor));
    // One sound is added per call, so dropping the oldest one keeps the size within historyLimit.
    if (history.size() > historyLimit)
        history.erase (history.begin());
}

void Panel::putSound (const Dorrik::Randomise::Result& sound)
{
    ++processor.panicRequests;
    Dorrik::Randomise::apply (processor, sound);
    refreshPresetBox();
    selectBody (selectedBody);
}

void Panel::randomise (std::function<Dorrik::Randomise::Result()> make)
{
    // Saved before make and putSound, so that the entry holds the outgoing sound.
    pushHistory();

    juce::MouseCursor::showWaitCursor();
    const auto result = make();
    juce::MouseCursor::hideWaitCursor();

    // Applied whether or not it passed the randomiser's test.
    putSound (result);
}

void Panel::undo()
{
    if (history.empty())
        return;

    // A copy, since pop_back destroys the entry before putSound uses it.
    const auto previous = history.back();
    history.pop_back();
    putSound (previous);
}

} // namespace Dorrik::UI
