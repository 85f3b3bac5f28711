/*
 * Drives the snapshot buffer from a single thread, publishing numbered snapshots and reading them
 * back. The voices field serves as a serial number, so a stale or repeated read shows up as a
 * wrong count.
 */
#include "engine/SharedRecords.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    bool slotsArePermutation (const SnapshotBuffer& s)
    {
        // The low two bits of state name the third slot. A set drops duplicates, so two roles
        // sharing a slot leave fewer than three elements and the comparison fails.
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
    // A marker value: a read that returns false must leave the caller's snapshot untouched.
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

TEST (SnapshotBuffer, SlotsStayAPermutationUnderEveryInterleaving)
{
    // Every sequence of up to 14 publishes and reads: the slots stay a
    // permutation and a read returns exactly the newest publish.
    constexpr int length = 14;
    // Bit number step of sequence picks the action, 1 for publish and 0 for read, which makes 2^14
    // = 16384 runs, each on a new buffer.
    for (unsigned sequence = 0; sequence < (1u << length); ++sequence)
    {
        SnapshotBuffer s;
        ViewSnapshot out;
        int published = 0, lastSeen = 0;
        for (int step = 0; step < length; ++step)
        {
            if (sequence & (1u << step))
                publishWithVoices (s, ++published);
            else
            {
                const bool fresh = s.read (out);
                EXPECT_EQ (fresh, published > lastSeen);
                if (fresh)
                {
                    ASSERT_EQ (out.voices, published) << "sequence " << sequence << " step " << step;
                    lastSeen = published;
                }
            }
            ASSERT_TRUE (slotsArePermutation (s)) << "sequence " << sequence << " step " << step;
        }
    }
}
