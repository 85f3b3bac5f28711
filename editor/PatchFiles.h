#pragma once

// Patch files: one whole sound as a small XML document with the extension
// ".dorrik", the same record as an entry of the undo history.

#include "randomise/Randomise.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace Dorrik::UI
{

// A file larger than this is no patch of ours (a written one is about 6 kB).
constexpr juce::int64 maxPatchBytes = 1 << 20;

// The document as it is written: the root "DorrikPatch" with version, name
// (its control characters as spaces) and the three materials, then one
// "param" child per parameter in ascending order of ID.
std::unique_ptr<juce::XmlElement> patchXml (const Randomise::Result& sound);

// The file's exact bytes: the framework's default text format (UTF-8, CR LF).
juce::MemoryBlock patchBytes (const Randomise::Result& sound);

// Writes the sound to a temporary file beside the target and moves it into
// place, so that a failed save leaves an existing file as it was. A failure
// carries the system's reason.
juce::Result writePatch (const Randomise::Result& sound, const juce::File& file);

// Why a file was not loaded.
struct Refusal
{
    enum Kind
    {
        notAPatch,  // it does not begin as a patch file does
        damaged,    // it begins as a patch but is cut short or does not parse
        tooLarge,   // it begins as a patch but holds more than maxPatchBytes
        unreadable  // no regular file, or the system could not read it; reason says why
    };
    Kind kind = notAPatch;
    juce::String reason;
};

// The sound a patch file holds, for the processor's parameters: every
// parameter the file leaves out at its default, every value snapped to its
// parameter's range, materials within 0..5, the name's control characters as
// spaces. Nothing when the text is no Dorrik patch, and then `why` (when
// given) says what it is; fileStem names a patch whose root has no name.
std::optional<Randomise::Result> readPatch (const DorrikProcessor& processor, const void* data, size_t size,
                                            const juce::String& fileStem, Refusal* why = nullptr);

// The same for a file; nothing when it is no regular file (a pipe or a device
// is never opened so that it could wait), cannot be read or is too large.
std::optional<Randomise::Result> readPatch (const DorrikProcessor& processor, const juce::File& file,
                                            Refusal* why = nullptr);

} // namespace Dorrik::UI
