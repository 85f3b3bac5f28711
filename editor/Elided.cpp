#include "editor/Elided.h"

namespace Dorrik::UI
{

namespace
{
    const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };
} // namespace

juce::String elidedName (const juce::String& name)
{
    if (name.length() <= maxShownNameChars)
        return name;
    return name.substring (0, maxShownNameChars - 1).trimEnd() + ellipsis;
}

juce::String elidedPath (const juce::String& path)
{
    const int length = path.length();
    if (length <= maxShownPathChars)
        return path;
    const int tail = maxShownPathChars / 2;
    const int head = maxShownPathChars - 1 - tail;
    return path.substring (0, head) + ellipsis + path.substring (length - tail);
}

} // namespace Dorrik::UI
