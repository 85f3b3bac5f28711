#include "processor/SafeXml.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Dorrik
{

namespace
{
    // Host state is the root and one level of PARAM children, a patch file the
    // root and its param children.
    constexpr int maxDepth = 32;

    // The framework steps over a UTF-8 lead byte without looking at what
    // follows and takes overlong forms apart inconsistently, so ill-formed text
    // could carry its parser past the end or save an element it cannot read
    // back. Each byte that does not start a well-formed sequence becomes
    // U+FFFD; the text ends at the first zero byte, as it would for the framework.
    std::string wellFormedUtf8 (const std::uint8_t* bytes, size_t size)
    {
        std::string out;
        out.reserve (size);
        for (size_t i = 0; i < size && bytes[i] != 0;)
        {
            const auto lead = bytes[i];
            size_t extra = 0;
            std::uint8_t low = 0x80, high = 0xbf; // allowed range of the second byte

            if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
            else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
            else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
            else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
            else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
            else if (lead >= 0x80)                  extra = 4; // never the start of a sequence

            bool wellFormed = extra < 4 && i + extra < size;
            for (size_t k = 1; wellFormed && k <= extra; ++k)
                wellFormed = k == 1 ? bytes[i + 1] >= low && bytes[i + 1] <= high
                                    : (bytes[i + k] & 0xc0) == 0x80;

            if (wellFormed)
            {
                out.append (reinterpret_cast<const char*> (bytes + i), extra + 1);
                i += extra + 1;
            }
            else
            {
                out += "\xef\xbf\xbd";
                ++i;
            }
        }
        return out;
    }

    // An upper bound on how deeply the elements of an XML text nest.
    int nestingDepth (const juce::String& text)
    {
        int depth = 0, deepest = 0;
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p == '<')
            {
                const auto next = p[1];
                if (next == '/')
                    --depth;
                else if (next != '!' && next != '?')
                    deepest = std::max (deepest, ++depth);
            }
            else if (*p == '/' && p[1] == '>')
            {
                --depth;
            }
        }
        return deepest;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const void* utf8, size_t size)
{
    if (utf8 == nullptr || size == 0)
        return {};

    // The parser looks a few characters ahead of where it is and, after some
    // malformed entities, steps over the terminator; zeros behind the text (the
    // string keeps them, as it copies UTF-8 bytes as they are) stop it there.
    auto bytes = wellFormedUtf8 (static_cast<const std::uint8_t*> (utf8), size);
    bytes.append (16, '\0');
    const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    if (text.contains ("<!DOCTYPE") || text.trimStart().indexOf (1, "<?") >= 0 || nestingDepth (text) > maxDepth)
        return {};

    return juce::parseXML (text);
}

} // namespace Dorrik
