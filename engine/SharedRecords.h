#pragma once

// Records shared between the audio thread and the editor: the view-snapshot
// triple buffer and the curve-bend record.

#include <atomic>

struct ViewSnapshot
{
    float shapeA[128] {};
    float shapeB[128] {};
    float shapeC[128] {};
    float ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
    float physicsHz = 0;
    int voices = 0;
    int hits = 0;
    int links = 0;
    int cTouching = 0;
};

// One writer (the audio thread), one reader (the editor). Bits 0-1 of state
// name the slot published last; bit 2 says the reader has not taken it yet.
struct SnapshotBuffer
{
    static constexpr int freshBit = 4;

    ViewSnapshot slots[3] {};
    std::atomic<int> state { 1 };
    int writeSlot = 0;
    int readSlot = 2;

    // Writer: fill writeTarget() completely, then publish().
    ViewSnapshot& writeTarget() noexcept { return slots[writeSlot]; }

    void publish() noexcept
    {
        const int old = state.exchange (writeSlot | freshBit);
        writeSlot = old & 3;
    }

    // Reader: copies the newest published snapshot into out; false (and out
    // untouched) when nothing new was published since the last read.
    bool read (ViewSnapshot& out) noexcept
    {
        if ((state.load() & freshBit) == 0)
            return false;

        const int old = state.exchange (readSlot);
        readSlot = old & 3;
        out = slots[readSlot];
        return true;
    }
};

// Written by the editor's stage while a body's curve is dragged; the audio
// thread copies it once per block.
struct Bend
{
    std::atomic<bool> active { false };
    std::atomic<int> body { 0 };
    std::atomic<int> point { 0 };
    std::atomic<float> amount { 0.0f };
};
