#pragma once

// XML texts built to bring a reader down: nesting far deeper than any of our
// formats, hidden from a guard that counts "/>" as the end of an element,
// many siblings, many attributes, entity expansion, a DTD, a name that grows
// when written, and texts at and over the 1 MB a patch file may hold. Shared
// by the reader tests and the fuzzers' seeds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace HostileXml
{

constexpr size_t limit = 1 << 20; // the largest patch file read

struct Shape
{
    const char* what;
    std::string text;
    bool loads; // the text is a document both readers take
};

inline std::string repeat (const std::string& s, size_t n)
{
    std::string out;
    out.reserve (s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Each shape with the given root tag ("DorrikPatch" or "Dorrik"), the large
// ones as large as the given size (the fuzzers' seeds take smaller ones).
inline std::vector<Shape> shapes (const std::string& root, size_t size = limit)
{
    const auto levels = size / 10;
    const auto open = "<" + root + ">", close = "</" + root + ">";
    const auto deep = repeat ("<a>", levels) + repeat ("</a>", levels);
    const auto ends = repeat ("/>", levels);
    const auto hiddenInAttribute = "<" + root + " junk=\"" + ends + "\">" + deep + close;

    // as many siblings as the size holds
    const auto sibling = std::string ("<param id=\"attack\" value=\"0.5\"/>");
    const auto siblings = open + repeat (sibling, (size - open.size() - close.size()) / sibling.size()) + close;

    std::string attributes = "<" + root;
    for (int i = 0; attributes.size() + 16 < size; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    attributes += "/>";

    std::string laughs = "<!DOCTYPE " + root + " [<!ENTITY a0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string (i) + " \"" + repeat ("&a" + std::to_string (i - 1) + ";", 10) + "\">";
    laughs += "]><" + root + " name=\"&a9;\"/>";

    // the hidden nesting padded with white space to exactly the size, and one byte over it
    auto padded = hiddenInAttribute;
    if (padded.size() < size)
        padded.insert (padded.size() - close.size(), size - padded.size(), ' ');

    // a name as long as the size holds that grows when written (">" is
    // saved as "&gt;"), past what a patch file may hold
    const std::string nameAttribute = root == "DorrikPatch" ? "name" : "patchName";
    const auto nameHead = "<" + root + " " + nameAttribute + "=\"", nameTail = std::string ("\"/>");
    const auto growingName = nameHead + std::string (size - nameHead.size() - nameTail.size(), '>') + nameTail;

    return {
        { "deep nesting", open + deep + close, false },
        { "deep nesting after \"/>\" in an attribute value", hiddenInAttribute, false },
        { "deep nesting after \"/>\" in a comment", open + "<!--" + ends + "-->" + deep + close, false },
        { "deep nesting after \"/>\" in a CDATA section", open + "<![CDATA[" + ends + "]]>" + deep + close, false },
        { "deep nesting after \"/>\" in a processing instruction", "<?pi " + ends + "?>" + open + deep + close, false },
        { "many siblings", siblings, true },
        { "many attributes", attributes, false },
        { "entity expansion", laughs, false },
        { "a DTD", "<!DOCTYPE " + root + "><" + root + "/>", false },
        { "a name that grows when written", growingName, true },
        { "hidden deep nesting of exactly the size", padded, false },
        { "hidden deep nesting one byte over the size", padded + " ", false },
    };
}

// The framework's binary wrapper of host state around an XML text.
inline std::vector<std::uint8_t> wrapState (const std::string& xml)
{
    std::vector<std::uint8_t> data { 'V', 'C', '2', '!' };
    for (int i = 0; i < 4; ++i)
        data.push_back ((std::uint8_t) (xml.size() >> (8 * i)));
    data.insert (data.end(), xml.begin(), xml.end());
    data.push_back (0);
    return data;
}

} // namespace HostileXml
