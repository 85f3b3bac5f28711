/*
 * Pins the small random helpers that turn uniform draws into choices, ranges, yes-or-no answers
 * and bell-shaped steps. Edge cases use a generator built so that its next integer is known, which
 * makes boundaries testable that a seed would hardly ever reach; the first test proves that this
 * generator works, and the others rely on it. The distributions are checked over many draws from
 * fixed seeds.
 */
#include "GenerationHelpers.h"

#include <cmath>

using namespace Dorrik::Randomise;
using GenerationTests::randomWhoseNextIntIs;

namespace
{
    constexpr juce::uint32 uZero = 0;
    // 2^31 out of a range of 2^32, which is exactly 0.5 as a float.
    constexpr juce::uint32 uHalf = 0x80000000u;
    constexpr juce::uint32 uLargest = 0xffffffffu; // nextFloat() just below 1
} // namespace

TEST (DrawsTest, TheBoundaryGeneratorGivesTheWantedDraw)
{
    auto zero = randomWhoseNextIntIs (uZero);
    EXPECT_EQ (zero.nextFloat(), 0.0f);
    auto half = randomWhoseNextIntIs (uHalf);
    EXPECT_EQ (half.nextFloat(), 0.5f);
    auto largest = randomWhoseNextIntIs (uLargest);
    // As a float, 0xffffffff rounds up to 2^32, so a plain division by 2^32 would give exactly 1.
    EXPECT_LT (largest.nextFloat(), 1.0f);
}

TEST (DrawsTest, PickWeightedAtItsBoundaries)
{
    struct Case
    {
        const char* what;
        juce::uint32 u;
        std::vector<float> weights;
        int expected;
    };
    // The draw is scaled by the sum of the weights. With u 0.5 and weights 1 and 1 the target is
    // 1.0, equal to the first running sum, and the tie goes to index 0.
    const Case cases[] {
        { "u 0 picks a zero first weight", uZero, { 0.0f, 1.0f }, 0 },
        { "u 0 picks the first", uZero, { 1.0f, 2.0f, 3.0f }, 0 },
        { "exactly at a boundary stays below it", uHalf, { 1.0f, 1.0f }, 0 },
        { "just under 1 never picks a zero last weight", uLargest, { 1.0f, 1.0f, 0.0f }, 1 },
        { "just under 1 picks the last weight", uLargest, { 0.2f, 0.3f, 0.5f }, 2 },
        { "zero weights in the middle are skipped", uHalf, { 1.0f, 0.0f, 0.0f, 1.0f }, 0 },
        { "all zero weights give the first", uLargest, { 0.0f, 0.0f }, 0 },
        { "one weight", uLargest, { 0.4f }, 0 },
    };
    for (const auto& c : cases)
    {
        // Only the next draw is fixed, so each case needs a new generator.
        auto random = randomWhoseNextIntIs (c.u);
        EXPECT_EQ (pickWeighted (random, c.weights.data(), (int) c.weights.size()), c.expected) << c.what;
    }
}

TEST (DrawsTest, PickWeightedNeverChoosesAZeroWeightAndFollowsTheWeights)
{
    juce::Random random (7);
    int counts[4] {};
    constexpr int n = 40000;
    for (int i = 0; i < n; ++i)
        ++counts[pickWeighted (random, { 0.3f, 0.0f, 0.5f, 0.2f })];
    // The zero weight stands behind a positive one here; a leading zero can still be picked when u
    // is exactly 0, as in the table above.
    EXPECT_EQ (counts[1], 0);
    EXPECT_NEAR (counts[0] / (double) n, 0.3, 0.01);
    EXPECT_NEAR (counts[2] / (double) n, 0.5, 0.01);
    EXPECT_NEAR (counts[3] / (double) n, 0.2, 0.01);
}

TEST (DrawsTest, EachDrawTakesItsNumberOfDraws)
{
    // between, chance and pickWeighted take one draw, triangular three.
    juce::Random a (99), b (99);
    between (a, 0.0f, 1.0f);
    chance (a, 0.5f);
    pickWeighted (a, { 1.0f, 1.0f });
    triangular (a);
    // Six is 1 + 1 + 1 + 3. If a helper took one draw more or fewer, every later value from the
    // same seed would shift.
    for (int i = 0; i < 6; ++i)
        b.nextFloat();
    EXPECT_EQ (a.nextInt(), b.nextInt());
}

TEST (DrawsTest, BetweenAndChanceAtTheirEnds)
{
    auto zero = randomWhoseNextIntIs (uZero);
    EXPECT_EQ (between (zero, 0.25f, 0.6f), 0.25f);
    auto largest = randomWhoseNextIntIs (uLargest);
    EXPECT_LT (between (largest, 0.0f, 1.0f), 1.0f);

    auto z1 = randomWhoseNextIntIs (uZero);
    EXPECT_FALSE (chance (z1, 0.0f)) << "probability 0 never holds";
    auto z2 = randomWhoseNextIntIs (uZero);
    EXPECT_TRUE (chance (z2, 1.0e-6f));
    auto l1 = randomWhoseNextIntIs (uLargest);
    EXPECT_TRUE (chance (l1, 1.0f)) << "probability 1 always holds";
    auto half = randomWhoseNextIntIs (uHalf);
    EXPECT_FALSE (chance (half, 0.5f)) << "u < p, strictly";
}

TEST (DrawsTest, TriangularIsABellOfMeanZeroAndDeviationOne)
{
    juce::Random random (3);
    constexpr int n = 200000;
    double sum = 0.0, squares = 0.0;
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Three uniform draws from -1 to 1 have a summed variance of 3 x 1/3 = 1 and a sum within
        // 3 of zero, which agrees with the deviation and the bounds expected below.
        const auto t = triangular (random);
        sum += t;
        squares += (double) t * t;
        lowest = std::min (lowest, t);
        highest = std::max (highest, t);
    }
    const auto mean = sum / n;
    // The standard error of the mean is about 1 / sqrt(200000) = 0.0022, so 0.01 leaves more than
    // four of them.
    EXPECT_NEAR (mean, 0.0, 0.01);
    EXPECT_NEAR (std::sqrt (squares / n - mean * mean), 1.0, 0.01);
    EXPECT_GT (lowest, -3.0f);
    EXPECT_LT (highest, 3.0f);
}
