#pragma once

// One mass-spring body of 128 nodes, closed as a ring or open as a string.
// A plain value type: the engine steps three of them, the editor's stage keeps
// copies for drawing and the randomiser builds one to place Surface C.

#include "engine/Choices.h"
#include "engine/Rng.h"

namespace Dorrik
{

struct Body
{
    static constexpr int numNodes = 128;

    float disp[numNodes] {};
    float vel[numNodes] {};
    float velCopy[numNodes] {};
    float prevShape[numNodes] {};
    float shape[numNodes] {};
    float nodeX[numNodes];
    float nodeY[numNodes];
    float normX[numNodes];
    float normY[numNodes];
    int path[numNodes];
    int topology = 0;
    int pathKind = 0;
    int octave = 0;
    float x = 0.0f, y = 0.0f;
    float radius = 1.0f;
    float tensionRaw = 0.1f;
    float tension = 0.1f;
    float springK = 0.002f;
    float loss = 0.004f;
    float mass = 1.0f;
    float nonlin = 0.0f;
    float hiDamp = 0.0f;
    float nonlinLimit = 10.0f;
    float hardness = 0.5f;
    float peak = 0.0f;
    float rms = 0.0f;
    float level = 1.0f;

    // A ring of radius 1 at the origin, linear path.
    Body() noexcept;

    bool isString() const noexcept { return topology == indexOf (Topology::string); }

    void buildPath() noexcept;
    void excite (float pos, float strength, int type, Rng& rng) noexcept;
    void pullTowards (float pos, float target) noexcept;
    void internal() noexcept;
    void integrate (float dt, float hold) noexcept;

    // Zeroes the motion; level, geometry and coefficients stay.
    void clearMotion() noexcept;
};

// Recomputes nodeX/Y and normX/Y from topology, x, y and radius.
void buildRestGeometry (Body& body) noexcept;

} // namespace Dorrik
