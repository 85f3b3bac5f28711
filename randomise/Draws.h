#pragma once

// The draws every random decision of the randomiser makes, all on the one
// juce::Random the caller passes in, so that a seed fixes the whole outcome.

#include <juce_core/juce_core.h>

#include <array>
#include <initializer_list>

namespace Dorrik::Randomise
{

// lo + u (hi - lo): one draw.
inline float between (juce::Random& random, float lo, float hi)
{
    return lo + random.nextFloat() * (hi - lo);
}

// A range values are drawn from.
struct Span
{
    float lo, hi;
};

// between (lo, hi) of the span: one draw.
inline float draw (juce::Random& random, Span s)
{
    return between (random, s.lo, s.hi);
}

// True with probability p: one draw.
inline bool chance (juce::Random& random, float p)
{
    return random.nextFloat() < p;
}

// Sum of three uniform draws, centred and doubled: a bell shape in (-3, 3)
// with mean 0 and standard deviation 1.
inline float triangular (juce::Random& random)
{
    const auto u1 = random.nextFloat();
    const auto u2 = random.nextFloat();
    const auto u3 = random.nextFloat();
    return (u1 + u2 + u3 - 1.5f) * 2.0f;
}

// An index chosen with probability proportional to its weight: one draw.
// Rounding that leaves something over after the last weight picks the last.
inline int pickWeighted (juce::Random& random, const float* weights, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += weights[i];

    auto x = random.nextFloat() * sum;
    for (int i = 0; i < count; ++i)
    {
        x -= weights[i];
        if (x <= 0.0f)
            return i;
    }
    return count - 1;
}

template <size_t N>
int pickWeighted (juce::Random& random, const std::array<float, N>& weights)
{
    return pickWeighted (random, weights.data(), (int) N);
}

inline int pickWeighted (juce::Random& random, std::initializer_list<float> weights)
{
    return pickWeighted (random, weights.begin(), (int) weights.size());
}

} // namespace Dorrik::Randomise
