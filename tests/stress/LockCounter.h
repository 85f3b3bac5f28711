#pragma once

// Counts the mutexes the calling thread locks between start() and stop(),
// except those it was told to allow. Not available in sanitizer builds, whose
// runtimes intercept the locking calls themselves.
namespace LockCounter
{
bool available();
// Forgets what it learnt before, then lets every mutex the calling thread
// locks until stop() pass from now on. One thread counts at a time.
void learn();
void start();
// The number of locks taken since start() (or learn()) that were not allowed.
long stop();
} // namespace LockCounter
