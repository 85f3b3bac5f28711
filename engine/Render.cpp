// Rendering: physics steps scheduled by the sample clock; the voices write
// into the sum between them.

#include "engine/Engine.h"

namespace Dorrik
{

void Engine::render (float* left, float* right, int n)
{
    for (int s = 0; s < n; ++s)
    {
        // The step runs before the sample it falls on.
        stepCounter += 1.0f;
        if (stepCounter >= samplesPerStep)
        {
            stepCounter -= samplesPerStep;
            step();
        }

        left[s] = 0.0f;
        right[s] = 0.0f;
    }
}

void Engine::updateVoicesAtStep()
{
}

} // namespace Dorrik
