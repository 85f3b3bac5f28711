#pragma once

// Placeholder effect records until the effects chain lands.

namespace Dorrik
{

struct Chorus { double sampleRate = 48000.0; };
struct Delay { double sampleRate = 48000.0; };
struct Reverb { double sampleRate = 48000.0; };

struct Limiter
{
    int lookAhead = 72;
    int writeIndex = 0;
    float gain = 1.0f;
    float attack = 0.1f;
    float release = 0.999f;
    float blockMin = 1.0f;
};

} // namespace Dorrik
