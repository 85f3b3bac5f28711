#pragma once

// Names and paths as menus and alerts show them: whole while short, cut with
// an ellipsis when long, so that no menu or alert grows past the screen.

#include <juce_core/juce_core.h>

namespace Dorrik::UI
{

constexpr int maxShownNameChars = 40;
constexpr int maxShownPathChars = 60;

// A patch name: a long one keeps its start and ends in an ellipsis.
juce::String elidedName (const juce::String& name);

// A path or a file name: a long one keeps its start and its end (the file
// name and its extension), the middle gives way to an ellipsis.
juce::String elidedPath (const juce::String& path);

} // namespace Dorrik::UI
