#pragma once

// Names and paths as menus, alerts and the preset box show them: on one line,
// whole while short, cut with an ellipsis when long, so that no menu or alert
// grows past the screen.

#include <juce_core/juce_core.h>

namespace Dorrik::UI
{

constexpr int maxShownNameChars = 40;
constexpr int maxShownPathChars = 60;

// The text with every control character (line breaks, tabs, the other C0
// and C1 controls, DEL) as a space: a name from a foreign file or state shows
// on one line and is saved so.
juce::String plainText (const juce::String& text);

// A patch name, its control characters as spaces: a long one keeps its start
// and ends in an ellipsis.
juce::String elidedName (const juce::String& name);

// A path or a file name, its control characters as spaces: a long one keeps its start and its end (the file
// name and its extension), the middle gives way to an ellipsis.
juce::String elidedPath (const juce::String& path);

} // namespace Dorrik::UI
