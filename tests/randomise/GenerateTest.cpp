/*
 * These tests run generate, which turns a starting sound, a character, a part mask and a random
 * source into a new Result, and check what comes back. The first ones pin down the pieces it rests
 * on: the acceptance limits, the names and the cleaning of a starting sound. The later ones call
 * generate itself for repeatability, for the reach of each mask, for damaged input, for loudness
 * and for the case where no attempt passes. The noun lists link them, because the noun that ends a
 * name tells which character a fully renewed sound was made for. Seeds are fixed, so a failure can
 * be repeated.
 */
#include "GenerationHelpers.h"

#include <chrono>
#include <set>

using namespace Dorrik::Randomise;
using GenerationTests::characterName;
using GenerationTests::expectFiniteAndInRange;

namespace
{
    // No noun stands in two lists, and characterOfName depends on that: a shared noun would be
    // credited to whichever character comes first in the map. Any has no list of its own. The map
    // is a local static, so it is built on the first call and shared by the later ones.
    const std::map<Character, juce::StringArray>& nounLists()
    {
        static const std::map<Character, juce::StringArray> lists {
            { Pad, { "Tide", "Membrane", "Veil", "Lung", "Field", "Haze", "Canopy", "Breath" } },
            { Pluck, { "Tine", "Wire", "Reed", "Comb", "Prong", "Thread", "Harp", "Spoke" } },
            { Bell, { "Chime", "Bowl", "Gong", "Bell", "Halo", "Rim", "Cymbal", "Lantern" } },
            { Bass, { "Hull", "Drum", "Floor", "Engine", "Barrel", "Anchor", "Belly", "Keel" } },
            { Percussion, { "Rattle", "Snare", "Clatter", "Spring", "Hinge", "Shaker", "Latch", "Chain" } },
            { Drone, { "Choir", "Swarm", "Loom", "Orbit", "Furnace", "Current", "Hive", "Turbine" } }
        };
        return lists;
    }

    // Holds 30 words, the number NamesAreAnAdjectiveAndANounOfTheCharacter expects to see drawn. A
    // change to the words makeName draws from has to be made here and in that count as well.
    const juce::StringArray adjectives { "Taut", "Slack", "Hollow", "Brittle", "Molten", "Tethered", "Woven", "Glassy",
                                         "Rusted", "Elastic", "Restless", "Buried", "Silken", "Coiled", "Bent", "Humming",
                                         "Bruised", "Frozen", "Liquid", "Feral", "Sprung", "Twisted", "Loose", "Bowed",
                                         "Strained", "Damp", "Bright", "Tangled", "Drifting", "Heavy" };

    // The character whose noun ends the name; Any when none does.
    Character characterOfName (const juce::String& name)
    {
        // A name without a space comes back whole from this call, so a bare "Bell" would still be
        // found as a noun.
        const auto noun = name.fromLastOccurrenceOf (" ", false, false);
        for (const auto& [c, list] : nounLists())
            if (list.contains (noun))
                return c;
        return Any;
    }

    // generate on a freshly made processor, from its own starting sound.
    Result generateFresh (Character c, int mask, juce::int64 seed, const Result* base = nullptr)
    {
        // The processor is made anew for each call because its audio engine keeps state from one
        // audition to the next. Two calls with equal arguments can therefore be compared exactly.
        DorrikProcessor processor;
        juce::Random random (seed);
        return generate (processor, base != nullptr ? *base : current (processor), c, mask, random);
    }

    // Compares floats exactly, with no tolerance, since equal seeds should give equal bits. A NaN
    // in a compared field would fail here even if both sides held it, because NaN is unequal to
    // itself.
    void expectSame (const Result& a, const Result& b, const std::string& where)
    {
        EXPECT_EQ (a.params, b.params) << where;
        EXPECT_EQ (a.matA, b.matA) << where;
        EXPECT_EQ (a.matB, b.matB) << where;
        EXPECT_EQ (a.matC, b.matC) << where;
        EXPECT_EQ (a.name, b.name) << where;
        EXPECT_EQ (a.accepted, b.accepted) << where;
        EXPECT_EQ (a.attempt, b.attempt) << where;
        EXPECT_EQ (a.measure.ok, b.measure.ok) << where;
        EXPECT_EQ (a.measure.loudDb, b.measure.loudDb) << where;
        EXPECT_EQ (a.measure.peakDb, b.measure.peakDb) << where;
        EXPECT_EQ (a.measure.dc, b.measure.dc) << where;
        EXPECT_EQ (a.measure.brightHz, b.measure.brightHz) << where;
    }
} // namespace

TEST (GenerateTest, AcceptanceBoundaries)
{
    // The defaults pass for every character: 500 Hz lies under the lowest brightness limit, 600
    // for Bass, and dc is zero. A case therefore fails or passes by the one value it sets. The
    // peak stays at -10 dB throughout, so these cases do not probe it.
    const auto measure = [] (float loud, float bright = 500.0f, float dc = 0.0f, bool ok = true) {
        Measure m;
        m.ok = ok;
        m.loudDb = loud;
        m.peakDb = -10.0f;
        m.dc = dc;
        m.brightHz = bright;
        return m;
    };
    struct Case
    {
        const char* what;
        Measure m;
        Character c;
        bool expected;
    };
    // Loudness limits are inclusive, so -36 and 0 dB both pass, while dc and brightness limits are
    // exclusive. For Bass, 599.9 Hz passes and 600 Hz fails. The dc limit applies to the
    // magnitude, hence the pair of 0.02 and -0.02.
    const Case cases[] {
        { "-36 dB passes", measure (-36.0f), Pad, true },
        { "0 dB passes", measure (0.0f), Pad, true },
        { "-36.01 dB fails", measure (-36.01f), Pad, false },
        { "0.01 dB fails", measure (0.01f), Pad, false },
        { "-18 dB passes", measure (-18.0f), Bass, true },
        { "non-finite render fails", measure (-18.0f, 500.0f, 0.0f, false), Pad, false },
        { "dc 0.02 fails", measure (-18.0f, 500.0f, 0.02f), Pad, false },
        { "dc -0.02 fails", measure (-18.0f, 500.0f, -0.02f), Pad, false },
        { "dc 0.0199 passes", measure (-18.0f, 500.0f, 0.0199f), Pad, true },
        { "brightness at the limit fails", measure (-18.0f, 600.0f), Bass, false },
        { "brightness just below passes", measure (-18.0f, 599.9f), Bass, true },
        { "Pad limit", measure (-18.0f, 1700.0f), Pad, false },
        { "Pluck below", measure (-18.0f, 2199.0f), Pluck, true },
        { "Pluck limit", measure (-18.0f, 2200.0f), Pluck, false },
        { "Bell below", measure (-18.0f, 2799.0f), Bell, true },
        { "Percussion limit", measure (-18.0f, 1300.0f), Percussion, false },
        { "Drone limit", measure (-18.0f, 1000.0f), Drone, false },
        { "Drone below", measure (-18.0f, 999.0f), Drone, true },
        { "Any below 2800", measure (-18.0f, 2799.0f), Any, true },
        { "Any at 2800", measure (-18.0f, 2800.0f), Any, false },
        { "unknown character reads as 2800", measure (-18.0f, 2799.0f), (Character) 12, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (acceptable (c.m, c.c), c.expected) << c.what;

    // The same limits read directly from maximumBrightness. Values outside the enumeration, on
    // either side, share the 2800 of Any.
    const std::pair<Character, float> limits[] { { Any, 2800 }, { Pad, 1700 }, { Pluck, 2200 }, { Bell, 2800 },
                                                  { Bass, 600 }, { Percussion, 1300 }, { Drone, 1000 }, { (Character) -1, 2800 } };
    for (const auto& [c, limit] : limits)
        EXPECT_EQ (maximumBrightness (c), limit) << (int) c;
}

TEST (GenerateTest, NamesAreAnAdjectiveAndANounOfTheCharacter)
{
    juce::Random random (12);
    for (const auto& [c, nouns] : nounLists())
    {
        std::set<juce::String> adjectivesSeen, nounsSeen;
        // With 30 adjectives and 8 nouns, 600 even draws give about 20 of each adjective and 75 of
        // each noun. The chance of missing one particular adjective is (29/30)^600, roughly 1.5 in
        // a billion, so a missing word points to makeName and not to luck.
        for (int i = 0; i < 600; ++i)
        {
            const auto name = makeName (c, random);
            const auto adjective = name.upToFirstOccurrenceOf (" ", false, false);
            // Splits at the first space, unlike characterOfName, so a name of three words leaves a
            // space in the noun and fails the list check below.
            const auto noun = name.fromFirstOccurrenceOf (" ", false, false);
            EXPECT_TRUE (adjectives.contains (adjective)) << name;
            EXPECT_TRUE (nouns.contains (noun)) << name;
            adjectivesSeen.insert (adjective);
            nounsSeen.insert (noun);
        }
        EXPECT_EQ (adjectivesSeen.size(), 30u);
        EXPECT_EQ (nounsSeen.size(), 8u);
    }
}

TEST (GenerateTest, SanitisingAStartingSound)
{
    DorrikProcessor processor;
    auto sound = current (processor);
    const auto inf = std::numeric_limits<float>::infinity();
    // From here each value is spoilt in a different way. NaN has no nearest valid value and falls
    // back to a default, whereas infinities and finite values out of range are pulled to the
    // nearer end, such as a trim of 40 to 18.
    sound.params["cutoff"] = std::numeric_limits<float>::quiet_NaN();
    sound.params["a_x"] = inf;
    sound.params["b_y"] = -inf;
    sound.params["trim"] = 40.0f;
    sound.params["a_octave"] = -7.0f;
    // An ID the processor does not know has neither a default nor a range to repair it with. The
    // expectations below are that a NaN entry is removed and a finite one is kept unchanged.
    sound.params["notAParameter"] = std::numeric_limits<float>::quiet_NaN();
    sound.params["alsoUnknown"] = 3.5f;
    sound.matA = std::numeric_limits<float>::quiet_NaN();
    sound.matB = inf;
    sound.matC = -2.0f;

    sanitise (sound, processor);
    EXPECT_EQ (sound.params.at ("cutoff"), 0.75f) << "the layout's default";
    EXPECT_EQ (sound.params.at ("a_x"), 2.3f);
    EXPECT_EQ (sound.params.at ("b_y"), -2.3f);
    EXPECT_EQ (sound.params.at ("trim"), 18.0f);
    EXPECT_EQ (sound.params.at ("a_octave"), -2.0f);
    EXPECT_EQ (sound.params.count ("notAParameter"), 0u);
    EXPECT_EQ (sound.params.at ("alsoUnknown"), 3.5f);
    // Materials are no parameters of the layout, so they have their own rule: NaN becomes 3, and
    // other values are limited to 0..5.
    EXPECT_EQ (sound.matA, 3.0f);
    EXPECT_EQ (sound.matB, 5.0f);
    EXPECT_EQ (sound.matC, 0.0f);
}

TEST (GenerateTest, TheSameSeedGivesTheSameSoundOnFreshProcessors)
{
    for (juce::int64 seed : { 1, 2 })
    {
        const auto a = generateFresh (Any, 255, seed);
        const auto b = generateFresh (Any, 255, seed);
        expectSame (a, b, "seed " + std::to_string (seed));
    }
    // Guards against a seed that is ignored: if every seed gave one and the same sound, the loop
    // above would still pass.
    EXPECT_NE (generateFresh (Any, 255, 1).params, generateFresh (Any, 255, 2).params);
}

TEST (GenerateTest, MasksRenewOnlyTheirParts)
{
    // IDs that a mask may change beside its parts: the placements' writes.
    const juce::StringArray bodyPlacement { "a_x", "a_y", "b_x", "b_y", "a_size", "b_size" };
    const juce::StringArray cPlacement { "c_x", "c_y", "cAngle", "cDepth" };
    struct Case
    {
        int mask;
        bool placesBodies, placesC;
    };
    // Masks 1, 2 and 4 are expected to place the bodies afresh and C with them, since C stands
    // beside one of the bodies. Mask 8 moves C alone, and 0, 64 and 128 move nothing.
    const Case cases[] { { 0, false, false }, { 128, false, false }, { 8, false, true }, { 1, true, true },
                         { 2, true, true }, { 4, true, true }, { 64, false, false }, { 255, true, true } };

    DorrikProcessor processor;
    const auto base = current (processor);
    // Raised before use, so the cases run with seeds 41 to 48 in table order. Inserting a case in
    // the middle gives every later one a different seed.
    int seed = 40;
    for (const auto& k : cases)
    {
        juce::Random random (++seed);
        const auto r = generate (processor, base, Any, k.mask, random);
        const auto where = "mask " + std::to_string (k.mask);
        expectFiniteAndInRange (r, processor, where);
        EXPECT_GE (r.attempt, 1) << where;
        EXPECT_LE (r.attempt, 16) << where;
        // Attempts stop at the first accepted one, so a count below 16 must mean success. On the
        // sixteenth, either outcome is possible.
        EXPECT_TRUE (r.accepted || r.attempt == 16) << where;

        for (const auto& [id, value] : base.params)
        {
            // The trim belongs to part 0, which no mask can select, yet levelling may rewrite it.
            // It is skipped here and checked at the end of the loop body.
            if (id == "trim" || (k.mask & partOf (id)) != 0)
                continue;
            if ((k.placesBodies && bodyPlacement.contains (id)) || (k.placesC && cPlacement.contains (id)))
                continue;
            EXPECT_EQ (r.params.at (id), value) << where << " " << id;
        }
        EXPECT_EQ (r.params.size(), base.params.size()) << where;
        // Comparing the inequality with the flag tests both directions: the position has to change
        // when the bodies are placed and has to stay exactly the same when they are not.
        EXPECT_EQ (r.params.at ("a_x") != base.params.at ("a_x"), k.placesBodies) << where;
        EXPECT_EQ (r.params.at ("c_x") != base.params.at ("c_x"), k.placesC) << where;
        if ((k.mask & BodyA) == 0)
        {
            EXPECT_EQ (r.matA, base.matA) << where;
        }
        if ((k.mask & BodyB) == 0)
        {
            EXPECT_EQ (r.matB, base.matB) << where;
        }
        if ((k.mask & SurfaceC) == 0)
        {
            EXPECT_EQ (r.matC, base.matC) << where;
        }

        // A new name is given just for the full mask; renewing some of the parts keeps the name of
        // the starting sound.
        if (k.mask == 255)
        {
            EXPECT_NE (characterOfName (r.name), Any) << r.name;
        }
        else
        {
            EXPECT_EQ (r.name, base.name) << where;
        }

        // The trim is set from the measured loudness of an accepted sound, so a rejected one must
        // still carry the old value.
        if (! r.accepted)
        {
            EXPECT_EQ (r.params.at ("trim"), base.params.at ("trim")) << where;
        }
    }
}

TEST (GenerateTest, UnknownMaskBitsAndCharactersReadAsTheKnownOnes)
{
    // Comparing whole results also shows that unknown bits do not disturb the sequence of random
    // draws: one extra draw ahead of the others would shift everything after it.
    expectSame (generateFresh (Pad, 128 | 256 | (1 << 20), 5), generateFresh (Pad, 128, 5), "unknown mask bits");
    expectSame (generateFresh ((Character) 42, 16, 6), generateFresh (Any, 16, 6), "character outside the enumeration");
}

TEST (GenerateTest, ABrokenStartingSoundGivesAFiniteSoundInRange)
{
    DorrikProcessor processor;
    auto base = current (processor);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    int i = 0;
    for (auto it = base.params.begin(); it != base.params.end();)
    {
        // Damage goes by position in the map: NaN, infinity, removed, minus infinity, untouched,
        // then again from the start. The seventh ID, for example, has i = 6 and becomes infinite.
        // The loop header has no increment because erase already returns the next iterator.
        switch (i++ % 5)
        {
            case 0: it->second = nan; ++it; break;
            case 1: it->second = inf; ++it; break;
            case 2: it = base.params.erase (it); break;
            case 3: it->second = -inf; ++it; break;
            default: ++it; break;
        }
    }
    base.params["strangeId"] = nan;
    base.matA = nan;
    base.matB = -inf;
    // Finite but far above 5, so a check for finiteness alone would let it through.
    base.matC = 1e30f;

    int seed = 0;
    for (int mask : { 0, 128, 8, 255 })
    {
        juce::Random random (++seed);
        const auto r = generate (processor, base, (Character) -4, mask, random);
        expectFiniteAndInRange (r, processor, "mask " + std::to_string (mask));
        ASSERT_TRUE (std::isfinite (r.measure.loudDb));
    }
}

TEST (GenerateTest, EveryCharacterGivesLevelledSoundsUnderItsBrightness)
{
    DorrikProcessor processor;
    const auto base = current (processor);
    auto& lab = processor.getLab();
    int accepted = 0, total = 0;
    // Relies on the enumeration running without gaps from Any to Drone. Seven characters with two
    // seeds each give 14 sounds, so the final check needs at least 8 accepted.
    for (int ci = Any; ci <= Drone; ++ci)
    {
        const auto c = (Character) ci;
        for (juce::int64 seed : { 100 + ci, 200 + ci })
        {
            juce::Random random (seed);
            const auto r = generate (processor, base, c, 255, random);
            const auto where = std::string (characterName (c)) + " seed " + std::to_string (seed);
            expectFiniteAndInRange (r, processor, where);

            // When Any is asked for, the name shows which character the sound was really made for.
            // Its limit is then the one to hold the sound to, for example 1700 Hz for a Pad
            // instead of the 2800 of Any.
            const auto named = characterOfName (r.name);
            ASSERT_NE (named, Any) << where << " " << r.name;
            if (c != Any)
            {
                EXPECT_EQ (named, c) << where << " " << r.name;
            }

            ++total;
            if (! r.accepted)
            {
                EXPECT_EQ (r.attempt, 16) << where;
                continue;
            }
            ++accepted;
            EXPECT_TRUE (r.measure.ok) << where;
            EXPECT_LT (r.measure.brightHz, maximumBrightness (named)) << where;
            EXPECT_GE (r.measure.loudDb, -36.0f) << where;
            EXPECT_LE (r.measure.loudDb, 0.0f) << where;
            EXPECT_LT (std::abs (r.measure.dc), 0.02f) << where;

            // The level comes from the audition at trim 0 when the limiter
            // stays out of the way: -18 dB within the 0.1 dB step of the trim.
            const auto trim = r.params.at ("trim");
            if (r.measure.peakDb + trim < -4.0f)
            {
                // The trim moves in steps of 0.1 dB, so rounding costs at most 0.05. A sound
                // measured at -24.33 dB needs 6.33, gets 6.3 and ends 0.03 away from the target;
                // the 1e-4 is for float error.
                EXPECT_LE (std::abs (r.measure.loudDb + trim + 18.0f), 0.05f + 1e-4f) << where;
            }

            // Heard again at its new level the sound lands near -18 dB: within
            // the levelling's 2 dB and the few dB by which one sound varies
            // from one audition to the next (the lab's engine keeps its
            // generator and clock running between auditions).
            const auto levelled = audition (lab, r.params, true);
            EXPECT_LT (std::abs (levelled.loudDb + 18.0f), 4.5f) << where << " trim " << trim;
        }
    }
    EXPECT_GT (accepted, total / 2) << "most characters find an acceptable sound";
}

TEST (GenerateTest, WhenEveryAttemptFailsTheSixteenthComesBackNotAccepted)
{
    // Mask 0 auditions the starting sound itself sixteen times; a bell is far
    // too bright for a bass, so every attempt fails.
    DorrikProcessor processor;
    // Index 6 is a Bell in the table of PartsTest's FactoryCharacters, so reordering the presets
    // would undermine this test. The element is copied, so base does not depend on the returned
    // list.
    const auto base = factories (processor.getLab())[6];
    juce::Random random (17);
    const auto r = generate (processor, base, Bass, 0, random);
    EXPECT_FALSE (r.accepted);
    EXPECT_EQ (r.attempt, 16);
    EXPECT_GE (r.measure.brightHz, 600.0f);
    // Comparing the whole map takes in the trim too, which stays as it was because no attempt was
    // accepted.
    EXPECT_EQ (r.params, base.params) << "nothing renewed, and no level set";
    EXPECT_EQ (r.name, base.name);
    EXPECT_EQ (r.matA, base.matA);
}
