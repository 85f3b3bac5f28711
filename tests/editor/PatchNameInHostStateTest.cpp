// The longest patch name a patch file can give travels in the host state: the
// state the processor writes with it loads again.

#include "editor/PatchFileTestSupport.h"
#include "randomise/Randomise.h"

#include <string>

using namespace Dorrik;

namespace
{
    std::string utf16 (const std::string& ascii)
    {
        std::string out;
        for (const auto c : ascii)
            out += { c, '\0' };
        return out;
    }
} // namespace

// Every character of the name is written escaped in the state's XML, most of
// them as "&#65533;": a stray UTF-8 byte becomes one U+FFFD, an unpaired
// UTF-16 surrogate (two bytes) three.
TEST (PatchNameInHostState, TheLongestNamesStillLoad)
{
    const auto size = (size_t) UI::maxPatchBytes;
    const std::string head = "<DorrikPatch name=\"", tail = "\"/>";
    const auto room8 = size - head.size() - tail.size();
    const auto room16 = (size - 2 - 2 * (head.size() + tail.size())) / 2;

    std::string surrogates;
    for (size_t i = 0; i < room16; ++i)
        surrogates += { '\x00', '\xd8' };

    struct Case { const char* what; std::string file; int replacements; };
    const Case cases[] {
        { "plain letters", head + std::string (room8, 'x') + tail, 0 },
        { "stray UTF-8 bytes", head + std::string (room8, '\xff') + tail, (int) room8 },
        { "unpaired UTF-16 surrogates", "\xff\xfe" + utf16 (head) + surrogates + utf16 (tail), 3 * (int) room16 },
    };

    for (const auto& c : cases)
    {
        ASSERT_LE (c.file.size(), size) << c.what;
        DorrikProcessor p;
        const auto sound = UI::readPatch (p, c.file.data(), c.file.size(), "stem");
        ASSERT_TRUE (sound.has_value()) << c.what;
        if (c.replacements > 0)
        {
            EXPECT_EQ (sound->name.length(), c.replacements) << c.what;
            EXPECT_EQ (sound->name.indexOfChar ((juce::juce_wchar) 0xfffd), 0) << c.what;
        }
        Randomise::apply (p, *sound);
        ASSERT_EQ (p.getPatchName(), sound->name) << c.what;

        juce::MemoryBlock state;
        p.getStateInformation (state);
        DorrikProcessor q;
        const auto before = q.patchChanges.load();
        q.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (q.patchChanges.load(), before + 1) << c.what << ": a state of " << state.getSize() << " bytes was refused";
        EXPECT_EQ (q.getPatchName(), sound->name) << c.what;
    }
}
