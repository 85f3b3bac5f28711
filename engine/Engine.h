#pragma once

// Placeholder until the engine lands: only what the processor core touches.

#include "engine/Settings.h"
#include "engine/SharedRecords.h"

namespace Dorrik
{

class Engine
{
public:
    SnapshotBuffer* view = nullptr;
    double sampleRate = 48000.0;
};

} // namespace Dorrik
