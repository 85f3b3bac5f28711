/*
 * Turns a string into one line of bounded length: plainText() blanks the control characters first,
 * then the name and path functions cut what is still too long.
 */
#include "editor/Elided.h"

namespace Dorrik::UI
{

namespace
{
    const juce::String ellipsis { juce::CharPointer_UTF8 ("\xe2\x80\xa6") };

    bool isControl (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f);
    }
} // namespace

juce::String plainText (const juce::String& text)
{
    // Text without control characters is returned as it is, so a copy is built only when needed.
    auto chars = text.getCharPointer();
    while (! chars.isEmpty() && ! isControl (*chars))
        ++chars;
    if (chars.isEmpty())
        return text;

    juce::String plain;
    plain.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto c : text)
        plain += isControl (c) ? (juce::juce_wchar) ' ' : c;
    return plain;
}

juce::String elidedName (const juce::String& shown)
{
    const auto name = plainText (shown);
    if (name.length() <= maxShownNameChars)
        return name;
    return name.substring (0, maxShownNameChars - 1).trimEnd() + ellipsis;
}

juce::String elidedPath (const juce::String& shown)
{
    const auto path = plainText (shown);
    const int length = path.length();
    if (length <= maxShownPathChars)
        return path;
    // Here tail is 30 and head 29; with the ellipsis that makes 60.
    const int tail = maxShownPathChars / 2;
    const int head = maxShownPathChars - 1 - tail;
    return path.substring (0, head) + ellipsis + path.substring (length - tail);
}

} // namespace Dorrik::UI
