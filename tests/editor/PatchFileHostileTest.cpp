// Patch files from other people and other machines, and saves that fail.

#include "editor/PatchFileTestSupport.h"

#include <cerrno>
#include <cstring>

using namespace Dorrik;
using namespace PatchTest;

namespace
{
    std::optional<Randomise::Result> read (const DorrikProcessor& p, const std::string& text)
    {
        return UI::readPatch (p, text.data(), text.size(), "hostile");
    }

    std::string repeat (const std::string& s, size_t n)
    {
        std::string out;
        out.reserve (s.size() * n);
        for (size_t i = 0; i < n; ++i)
            out += s;
        return out;
    }

    std::string savedText (DorrikProcessor& p)
    {
        return toString (UI::patchBytes (Randomise::current (p)));
    }
} // namespace

TEST (PatchFileHostile, EveryTruncationIsRefusedOrSane)
{
    DorrikProcessor p;
    juce::Random random (5);
    scramble (p, random);
    const auto text = savedText (p);

    // cut before the root's name it is no patch; from there on, a damaged one
    const auto root = text.find ("<DorrikPatch") + std::strlen ("<DorrikPatch");
    int loaded = 0;
    for (size_t length = 0; length < text.size(); ++length)
    {
        UI::Refusal why;
        const auto r = UI::readPatch (p, text.data(), length, "cut", &why);
        if (r.has_value())
        {
            ++loaded;
            expectSane (p, *r);
        }
        else
            EXPECT_EQ (why.kind, length < root ? UI::Refusal::notAPatch : UI::Refusal::damaged) << length;
    }
    // a file cut short never loads as a patch; only the last line end may go
    EXPECT_EQ (loaded, 2);
    EXPECT_TRUE (UI::readPatch (p, text.data(), text.size(), "whole").has_value());
}

TEST (PatchFileHostile, MalformedDocumentsAreRefusedWithoutHanging)
{
    DorrikProcessor p;
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE DorrikPatch [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                               "<DorrikPatch name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/>";
    const std::string cases[] {
        "<DorrikPatch>" + repeat ("<param>", 200000) + repeat ("</param>", 200000) + "</DorrikPatch>", // deep nesting
        laughs,                                                                                   // entity expansion
        "<DorrikPatch><?pi x?>text</DorrikPatch>",                                                // the parser's endless loop
        "<DorrikPatch><param id=\"a_x\" value=\"1\"></DorrikPatch>",                             // unmatched tags
        std::string ("<DorrikPatch\0/>", 15),                                                     // a zero byte ends the text
    };
    for (const auto& text : cases)
        EXPECT_FALSE (read (p, text).has_value()) << text.substr (0, 80);
}

TEST (PatchFileHostile, HugeFilesAreRefusedUnread)
{
    TempFolder temp;
    DorrikProcessor p;

    // the largest patch we read, and one byte more
    const std::string head = "<DorrikPatch name=\"", tail = "\"/>";
    const auto fits = head + std::string ((size_t) UI::maxPatchBytes - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ (fits.size(), (size_t) UI::maxPatchBytes);
    auto r = UI::readPatch (p, temp.write ("fits.dorrik", fits));
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name.length(), UI::maxPatchBytes - (int) head.size() - (int) tail.size());

    UI::Refusal why;
    EXPECT_FALSE (UI::readPatch (p, temp.write ("huge.dorrik", fits + " "), &why).has_value());
    EXPECT_EQ (why.kind, UI::Refusal::tooLarge);

    // a huge sparse file is never read into memory
    auto big = temp.file ("sparse.dorrik");
    {
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
    }
    ASSERT_TRUE (big.getFileName().isNotEmpty());
    ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), (off_t) 1 << 34), 0);
    EXPECT_FALSE (UI::readPatch (p, big, &why).has_value());
    EXPECT_EQ (why.kind, UI::Refusal::notAPatch);
}

TEST (PatchFileHostile, IllFormedUtf8BecomesReplacementCharacters)
{
    DorrikProcessor p;
    const std::string names[] { "\xff", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "ok\xc3" };
    for (const auto& bad : names)
    {
        const auto r = read (p, "<DorrikPatch name=\"" + bad + "\" matA=\"4\"><param id=\"attack\" value=\"0.5\"/></DorrikPatch>");
        ASSERT_TRUE (r.has_value());
        EXPECT_TRUE (r->name.containsChar ((juce::juce_wchar) 0xfffd));
        EXPECT_EQ (r->matA, 4.0f);
        EXPECT_EQ (r->params.at ("attack"), 0.5f);
        // and the name writes and reads back as it now is
        const auto again = toString (UI::patchBytes (*r));
        const auto back = read (p, again);
        ASSERT_TRUE (back.has_value());
        EXPECT_EQ (back->name, r->name);
    }
}

TEST (PatchFileHostile, ValuesOfEveryKindStayFiniteAndInRange)
{
    DorrikProcessor p;
    const char* values[] { "nan", "-nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "4e38", "-4e38", "1e99999999999",
                           "0x10", "1,5", "--1", "+2", ".5", "5.", "1e", "e5", "\xef\xbf\xbd", "99999999999999999999999" };
    std::string text = "<DorrikPatch matA=\"4e38\" matB=\"-1e-320\" matC=\"1e99999\">";
    for (auto* param : p.getParameters())
        for (auto* v : values)
            text += "<param id=\"" + static_cast<juce::RangedAudioParameter*> (param)->getParameterID().toStdString() + "\" value=\"" + v + "\"/>";
    text += "</DorrikPatch>";

    // each value in turn as the last one read for every parameter
    for (size_t shift = 0; shift < std::size (values); ++shift)
    {
        const auto r = read (p, text);
        ASSERT_TRUE (r.has_value());
        expectSane (p, *r);
        std::rotate (std::begin (values), std::begin (values) + 1, std::end (values));
        text = "<DorrikPatch>";
        for (auto* param : p.getParameters())
            for (auto* v : values)
                text += "<param id=\"" + static_cast<juce::RangedAudioParameter*> (param)->getParameterID().toStdString() + "\" value=\"" + v + "\"/>";
        text += "</DorrikPatch>";
    }
}

TEST (PatchFileSave, ReplacesTheOldFileAndLeavesNothingBehind)
{
    TempFolder temp;
    DorrikProcessor p;
    const auto file = temp.write ("Keep.dorrik", "old contents");

    const auto sound = Randomise::current (p);
    ASSERT_TRUE (UI::writePatch (sound, file));
    EXPECT_EQ (toString ([&] { juce::MemoryBlock b; file.loadFileAsData (b); return b; }()), toString (UI::patchBytes (sound)));
    EXPECT_EQ (temp.names(), juce::StringArray ("Keep.dorrik"));
}

TEST (PatchFileSave, AFailedSaveLeavesTheOldFileWhole)
{
    TempFolder temp;
    DorrikProcessor p;
    const std::string old = "<DorrikPatch name=\"Precious\"/>";
    const auto file = temp.write ("Precious.dorrik", old);
    const auto sound = Randomise::current (p);

    // a disk that fills up part way through the file: the size limit cuts the
    // write short, as a full disk does
    auto saved = juce::Result::ok();
    withFileSizeLimit (1000, [&] { saved = UI::writePatch (sound, file); });

    EXPECT_TRUE (saved.failed());
    EXPECT_EQ (saved.getErrorMessage(), juce::String (std::strerror (EFBIG)));
    juce::MemoryBlock now;
    file.loadFileAsData (now);
    EXPECT_EQ (toString (now), old);
    EXPECT_EQ (temp.names(), juce::StringArray ("Precious.dorrik"));

    // a folder that is not there
    EXPECT_FALSE (UI::writePatch (sound, temp.file ("gone").getChildFile ("x.dorrik")));
}

// Only a regular file is read: a pipe or a device could keep the message
// thread waiting, a folder holds no patch. Each is refused at once with the
// system's kind of reason; a link is followed to what it names.
TEST (PatchFileHostile, OnlyRegularFilesAreRead)
{
    TempFolder temp;
    DorrikProcessor p;
    const LonelyPipe pipe (temp.file ("pipe.dorrik"));
    ASSERT_TRUE (pipe.made) << std::strerror (errno);
    const auto link = [&] (const juce::String& name, const juce::File& target)
    {
        EXPECT_TRUE (target.createSymbolicLink (temp.file (name), true)) << name;
        return temp.file (name);
    };
    const auto folder = temp.file ("folder.dorrik");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        juce::File file;
        juce::String reason;
    };
    const Case cases[] {
        { pipe.file, "Is a pipe" },
        { link ("to pipe.dorrik", pipe.file), "Is a pipe" },
        { link ("zero.dorrik", juce::File ("/dev/zero")), "Is a device" },
        { link ("null.dorrik", juce::File ("/dev/null")), "Is a device" },
        { folder, std::strerror (EISDIR) },
        { link ("dangling.dorrik", temp.file ("nothing here")), std::strerror (ENOENT) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName().toStdString());
        UI::Refusal why;
        std::optional<Randomise::Result> r;
        EXPECT_FALSE (pipe.heldUp ([&] { r = UI::readPatch (p, c.file, &why); }));
        EXPECT_FALSE (r.has_value());
        EXPECT_EQ (why.kind, UI::Refusal::unreadable);
        EXPECT_EQ (why.reason, c.reason);
    }

    // a link to a patch reads as the patch
    const auto r = UI::readPatch (p, link ("to patch.dorrik", temp.write ("patch.xml", "<DorrikPatch name=\"Linked\"/>")));
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name, "Linked");
}
