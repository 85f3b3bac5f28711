/*
 * Pins the random generator's exact sequence, default state and 32-bit wraparound, so a change to
 * its arithmetic fails here.
 */
#include "engine/Rng.h"

#include <gtest/gtest.h>

using Dorrik::Rng;

TEST (Rng, FirstValuesFromTheProcessorSeed)
{
    Rng rng { 12345u };
    // 12345 × 1664525 + 1013904223 leaves 87628868 modulo 2^32; divided by 2^32 that is 0.0204027.
    EXPECT_NEAR (rng.next(), 0.0204027f, 1e-7f);
    EXPECT_NEAR (rng.next(), 0.0165478f, 1e-7f);
    EXPECT_NEAR (rng.next(), 0.543156f, 1e-6f);
}

TEST (Rng, DefaultStateIsTheProcessorSeed)
{
    EXPECT_EQ (Rng {}.state, 12345u);
}

TEST (Rng, StateFollowsTheRecurrenceModulo2To32)
{
    Rng rng { 0xFFFFFFFFu };
    rng.next();
    EXPECT_EQ (rng.state, static_cast<std::uint32_t> (0xFFFFFFFFull * 1664525ull + 1013904223ull));
}

TEST (Rng, TopStateRoundsUpToExactlyOne)
{
    // 653637408 is the state whose successor is 2^32 - 1.
    Rng rng { 653637408u };
    // A float has 24 significant bits, so 2^32 - 1 rounds up to 2^32.
    EXPECT_EQ (rng.next(), 1.0f);
    EXPECT_EQ (rng.state, 0xFFFFFFFFu);
}
