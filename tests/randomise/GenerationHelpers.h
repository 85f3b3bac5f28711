#pragma once

// Helpers shared by the randomiser's generation tests.

#include "randomise/Generation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GenerationTests
{

// A generator whose next nextInt() returns `value`, so that its next
// nextFloat() is value / 2^32: draws at their exact boundaries.
inline juce::Random randomWhoseNextIntIs (juce::uint32 value)
{
    constexpr juce::uint64 multiplier = 0x5deece66dULL;
    constexpr juce::uint64 mask = (1ULL << 48) - 1;
    juce::uint64 inverse = multiplier; // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - multiplier * inverse;
    const auto next = (juce::uint64) value << 16;
    return juce::Random ((juce::int64) (((next - 11) * inverse) & mask));
}

// Every value finite and, for a parameter the processor knows, inside its
// range; materials finite and in 0..5.
inline void expectFiniteAndInRange (const Dorrik::Randomise::Result& r, DorrikProcessor& processor, const std::string& where)
{
    for (const auto& [id, value] : r.params)
    {
        ASSERT_TRUE (std::isfinite (value)) << where << ": " << id;
        if (auto* p = processor.apvts.getParameter (id))
        {
            const auto& range = p->getNormalisableRange();
            EXPECT_GE (value, range.start) << where << ": " << id;
            EXPECT_LE (value, range.end) << where << ": " << id;
        }
    }
    for (auto m : { r.matA, r.matB, r.matC })
    {
        ASSERT_TRUE (std::isfinite (m)) << where;
        EXPECT_GE (m, 0.0f) << where;
        EXPECT_LE (m, 5.0f) << where;
    }
}

inline const char* characterName (Dorrik::Randomise::Character c)
{
    static const char* names[] { "Any", "Pad", "Pluck", "Bell", "Bass", "Percussion", "Drone" };
    return c >= 0 && c <= 6 ? names[c] : "unknown";
}

} // namespace GenerationTests
