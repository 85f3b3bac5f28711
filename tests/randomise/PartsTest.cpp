/*
 * These tests fix how a sound's parameters divide into parts and how whole parts move from one
 * sound to another. A hand-written table of IDs is compared with partOf, isContinuous and the
 * processor's own layout. Snapshots of the factory presets then serve as sources and targets for
 * copyPart, which takes a part as it is, and borrowPart, which shifts its continuous values a
 * little. Each part is one bit of a mask, and the trim stands outside them all as part 0.
 */
#include "GenerationHelpers.h"

#include "processor/Presets.h"

#include <set>

using namespace Dorrik::Randomise;

namespace
{
    // Every parameter a sound holds, by part; the discrete ones apart.
    struct Group
    {
        // A single mask bit, or 0 for an ID that no mask can select, as mask & 0 is 0.
        int part;
        const char* continuous;
        const char* discrete;
    };
    // Prefixes do not settle the part. The positions a_x, a_y, b_x and b_y belong to Interaction
    // although the other a_ and b_ IDs belong to their bodies, whereas c_x and c_y stay with
    // SurfaceC. All of these positions count as discrete, so borrowing copies them without a
    // shift.
    const Group groups[] {
        { BodyA, "a_tension a_weight a_sustain a_spring a_nonlinear a_hidamp a_hardness a_size", "a_topology a_path a_octave" },
        { BodyB, "b_tension b_weight b_sustain b_spring b_nonlinear b_hidamp b_hardness b_size", "b_topology b_path b_octave" },
        { Interaction, "couple range sway swayRate warp mix", "a_x a_y b_x b_y contact" },
        { SurfaceC, "c_tension c_weight c_sustain c_spring c_nonlinear c_hidamp c_hardness c_size cCouple cRange cSpeed cDepth cAngle cLevel",
          "c_topology c_path c_octave c_x c_y cContact cMotion cSync cDiv cRetrig" },
        { NoteStrike, "strike strikePos pullDepth pullTime pullAuto pullRing", "hammer strikeTarget" },
        { Tone, "motion cutoff res drive hold drift width", "filterType" },
        { Effects, "chorusRate chorusDepth chorusSpread chorusMix delayTime delayFeedback delayTone delayMix reverbSize reverbDamp reverbPredelay reverbMix",
          "chorusOn delayOn delaySync delayDiv delayPing reverbOn" },
        { EnvelopesAndLfos, "attack release ampDecay ampSustain envAmt envDecay fAttack fSustain fRelease lfo1Rate lfo1Fade lfo1Amt lfo2Rate lfo2Fade lfo2Amt modAttack modDecay modSustain modRelease modAmt",
          "envInvert lfo1Shape lfo1Sync lfo1Div lfo1Dest lfo2Shape lfo2Sync lfo2Div lfo2Dest modDest" },
        { 0, "", "trim" },
    };

    juce::StringArray words (const char* text)
    {
        juce::StringArray list;
        list.addTokens (text, " ", "");
        // Drops the empty tokens that two spaces in a row would produce, which would otherwise be
        // tested as IDs.
        list.removeEmptyStrings();
        return list;
    }
} // namespace

TEST (PartsTest, EveryParameterHasItsPartAndContinuity)
{
    std::set<juce::String> seen;
    for (const auto& g : groups)
    {
        for (const auto& id : words (g.continuous))
        {
            EXPECT_EQ (partOf (id), g.part) << id;
            EXPECT_TRUE (isContinuous (id)) << id;
            seen.insert (id);
        }
        for (const auto& id : words (g.discrete))
        {
            EXPECT_EQ (partOf (id), g.part) << id;
            EXPECT_FALSE (isContinuous (id)) << id;
            seen.insert (id);
        }
    }

    // The table covers exactly the sound's parameters: all but the player's two.
    DorrikProcessor processor;
    std::set<juce::String> layout;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() != "transpose" && ranged->getParameterID() != "volume")
                layout.insert (ranged->getParameterID());
    // Equality of the sets works both ways: a parameter new to the layout but absent from the
    // table fails, and so does a table entry that the layout has lost.
    EXPECT_EQ (seen, layout);
    // By row the table gives 11 + 11 + 11 + 24 + 8 + 8 + 18 + 30 + 1 = 122.
    EXPECT_EQ (seen.size(), 122u);
}

TEST (PartsTest, UnknownIdsAreContinuousToneAndComparisonsAreExact)
{
    struct Case
    {
        const char* id;
        int part;
    };
    // Families are matched by prefix and exceptions by the exact ID: a_x is Interaction, but
    // "a_xx" falls back to BodyA. Case matters, so "A_x" and "Trim" match nothing and end in Tone.
    // "cSomething" does too, since names such as cCouple belong to SurfaceC one by one and not
    // through their first letter.
    const Case cases[] {
        { "somethingNew", Tone }, { "A_x", Tone }, { "a_", BodyA }, { "a_xx", BodyA }, { "c_unknown", SurfaceC },
        { "cSomething", Tone }, { "strikeAgain", NoteStrike }, { "pullNew", NoteStrike }, { "reverbExtra", Effects },
        { "lfo3Rate", EnvelopesAndLfos }, { "modular", EnvelopesAndLfos }, { "ampNew", EnvelopesAndLfos }, { "Trim", Tone },
        { "", Tone },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (partOf (c.id), c.part) << c.id;
        EXPECT_TRUE (isContinuous (c.id)) << c.id;
    }
}

TEST (PartsTest, FactoryCharacters)
{
    using C = Character;
    // The position in this list is the preset's index. If numPresets grew without a new entry
    // here, the added elements would be zero-filled rather than rejected by the compiler.
    const C expected[Dorrik::numPresets] { Percussion, Drone, Percussion, Pluck, Pad, Percussion, Bell, Pad, Bell, Drone,
                                           Pad, Pluck, Bass, Pad, Pad, Drone, Pad, Pluck, Pad, Pluck };
    for (int i = 0; i < Dorrik::numPresets; ++i)
        EXPECT_EQ (factoryCharacter (i), expected[i]) << i;
    // Covers both sides of the range, with 20 as the first index past the end and the smallest int
    // as the extreme negative.
    for (int outside : { -1, 20, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (factoryCharacter (outside), Pad) << outside;
}

TEST (PartsTest, FactoriesSnapshotEveryPresetInOrder)
{
    DorrikProcessor processor;
    const auto snapshots = factories (processor);
    // Has to stop the test on failure, because the loop below indexes snapshots up to numPresets.
    ASSERT_EQ (snapshots.size(), (size_t) Dorrik::numPresets);
    for (int i = 0; i < Dorrik::numPresets; ++i)
    {
        EXPECT_EQ (snapshots[(size_t) i].name, Dorrik::presetName (i));
        EXPECT_EQ (snapshots[(size_t) i].matA, Dorrik::presets()[(size_t) i].a.material);
        EXPECT_EQ (snapshots[(size_t) i].params.size(), 122u);
        EXPECT_TRUE (snapshots[(size_t) i].accepted);
    }
}

TEST (PartsTest, CopyPartTakesOnlyThatPartAndItsMaterial)
{
    DorrikProcessor processor;
    const auto snapshots = factories (processor);
    const auto& from = snapshots[8];
    Result into;
    into.params = snapshots[3].params;
    into.params.erase ("c_x"); // a missing ID is added
    // Three different values, so that a material written to the wrong slot shows up.
    into.matA = 0.5f, into.matB = 1.5f, into.matC = 2.5f;

    for (int bit = 1; bit <= 128; bit <<= 1)
    {
        // Starts from a fresh copy for each bit; otherwise parts copied in earlier rounds would
        // look like leaks in later ones.
        auto copy = into;
        copyPart (copy, from, bit);
        for (const auto& [id, value] : copy.params)
        {
            if (partOf (id) == bit)
            {
                EXPECT_EQ (value, from.params.at (id)) << bit << " " << id;
            }
            else if (into.params.count (id) != 0)
            {
                // The count guards the at() call, since c_x is missing from into. Should another
                // part's copy add c_x by mistake, this loop would pass over it and the count check
                // below would catch it.
                EXPECT_EQ (value, into.params.at (id)) << bit << " " << id;
            }
        }
        EXPECT_EQ (copy.params.count ("c_x"), bit == SurfaceC ? 1u : 0u);
        EXPECT_EQ (copy.matA, bit == BodyA ? from.matA : into.matA);
        EXPECT_EQ (copy.matB, bit == BodyB ? from.matB : into.matB);
        EXPECT_EQ (copy.matC, bit == SurfaceC ? from.matC : into.matC);
    }
}

TEST (PartsTest, BorrowingKeepsDiscreteValuesAndNudgesContinuousOnes)
{
    DorrikProcessor processor;
    const auto snapshots = factories (processor);
    juce::Random random (2024);
    int moved = 0, compared = 0;
    for (int preset = 0; preset < Dorrik::numPresets; ++preset)
    {
        for (int bit = 1; bit < 128; bit <<= 1)
        {
            const auto& from = snapshots[(size_t) preset];
            // An offset of 7 among 20 presets never pairs a preset with itself, and the modulo
            // wraps it round: preset 15 borrows into preset 2.
            auto attempt = snapshots[(size_t) (preset + 7) % snapshots.size()];
            const auto before = attempt;
            borrowPart (attempt, from, bit, random);
            for (const auto& [id, value] : attempt.params)
            {
                if (partOf (id) != bit)
                {
                    EXPECT_EQ (value, before.params.at (id)) << id;
                    continue;
                }
                if (! isContinuous (id))
                {
                    EXPECT_EQ (value, from.params.at (id)) << id;
                    continue;
                }
                ++compared;
                // The shift stays under 0.12 and the result stays within 0..1. A source value of
                // 0.95 may thus end anywhere from just above 0.83 up to 1.
                EXPECT_LT (std::abs (value - from.params.at (id)), 0.12f) << id;
                EXPECT_GE (value, 0.0f) << id;
                EXPECT_LE (value, 1.0f) << id;
                moved += value != from.params.at (id) ? 1 : 0;
            }
            // "trim" belongs to no part: never copied, never moved.
            EXPECT_EQ (attempt.params.at ("trim"), before.params.at ("trim"));
            EXPECT_EQ (attempt.params.at ("a_x"), bit == Interaction ? from.params.at ("a_x") : before.params.at ("a_x"));
        }
    }
    // Without this, a borrowPart that merely copied would meet every bound above. Up to a tenth of
    // the values may come out unchanged: of 1000 compared, more than 900 have to move.
    EXPECT_GT (moved, compared * 9 / 10) << "continuous values are nudged";
}
