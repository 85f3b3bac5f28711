#pragma once

// Counts heap allocations made by the calling thread between start() and
// stop(). Not available in sanitizer builds, which own malloc themselves.
namespace AllocationCounter
{
bool available();
void start();
long stop();
} // namespace AllocationCounter
