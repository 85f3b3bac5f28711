#include "engine/SharedRecords.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    bool slotsArePermutation (const SnapshotBuffer& s)
    {
        const std::set<int> slots { s.writeSlot, s.readSlot, s.state.load() & 3 };
        return slots == std::set<int> { 0, 1, 2 };
    }

    void publishWithVoices (SnapshotBuffer& s, int voices)
    {
        s.writeTarget().voices = voices;
        s.publish();
    }
} // namespace

TEST (SnapshotBuffer, StartsWithThreeDistinctSlotsAndNothingFresh)
{
    SnapshotBuffer s;
    EXPECT_TRUE (slotsArePermutation (s));
    ViewSnapshot out;
    out.voices = 99;
    EXPECT_FALSE (s.read (out));
    EXPECT_EQ (out.voices, 99);
}

TEST (SnapshotBuffer, ReaderGetsNewestOfTwoPublishesThenKeepsItsCopy)
{
    SnapshotBuffer s;
    publishWithVoices (s, 1);
    publishWithVoices (s, 2);

    ViewSnapshot out;
    ASSERT_TRUE (s.read (out));
    EXPECT_EQ (out.voices, 2);

    EXPECT_FALSE (s.read (out));
    EXPECT_EQ (out.voices, 2);
}

TEST (SnapshotBuffer, SlotsStayAPermutationUnderAnyInterleaving)
{
    SnapshotBuffer s;
    ViewSnapshot out;
    unsigned pattern = 0x9e3779b9u;
    int published = 0, lastRead = 0;
    for (int step = 0; step < 1000; ++step)
    {
        pattern = pattern * 1664525u + 1013904223u;
        if (pattern & 0x10000u)
            publishWithVoices (s, ++published);
        else if (s.read (out))
        {
            EXPECT_GT (out.voices, lastRead);
            EXPECT_EQ (out.voices, published);
            lastRead = out.voices;
        }
        ASSERT_TRUE (slotsArePermutation (s)) << "step " << step;
    }
}
