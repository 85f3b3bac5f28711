#pragma once

// The curves from a parameter's 0..1 value to what the engine uses, for the
// engine and for the value texts, the randomiser's placement and the editor's
// pictures that must agree with it.

#include <cmath>

namespace Dorrik::Curves
{

// A body's rest radius in field units, and the size value that gives one.
inline float bodyRadius (float size) noexcept { return 0.95f * size + 0.35f; }
inline float bodySizeFor (float radius) noexcept { return (radius - 0.35f) / 0.95f; }

// The distance within which contact pairs form ("range", "cRange").
inline float pairRange (float range) noexcept { return 0.55f * range + 0.05f; }

// Envelope times in seconds.
inline float attackTime (float x) noexcept { return 0.002f * std::pow (2.0f / 0.002f, x); }
inline float ampDecayTime (float x) noexcept { return std::pow (2000.0f, x) * 0.005f; }
inline float releaseTime (float x) noexcept { return std::pow (250.0f, x) * 0.02f; }
inline float filterAttackTime (float x) noexcept { return x < 0.005f ? 0.0f : std::pow (5000.0f, x) * 0.001f; }
inline float filterDecayTime (float x) noexcept { return std::pow (60.0f, x) * 0.05f; }
inline float modAttackTime (float x) noexcept { return std::pow (2000.0f, x) * 0.005f; }
inline float modDecayTime (float x) noexcept { return std::pow (500.0f, x) * 0.02f; }

} // namespace Dorrik::Curves
