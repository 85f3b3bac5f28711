/*
 * Pins the patch file format from both ends: the exact bytes patchBytes produces for a sound, and
 * what readPatch makes of whole, sparse, odd and foreign text. Sounds pass between the two as a
 * Randomise::Result, taken from a processor with Randomise::current and put back with
 * Randomise::apply. Processors are scrambled from fixed seeds, so a failing run can be repeated.
 * Reading needs a processor for its parameter ids, ranges and defaults, and the tests expect a
 * value missing from the file to take its default, not what the processor holds at the time.
 */
#include "editor/PatchFileTestSupport.h"
#include "processor/Presets.h"

#include <algorithm>
#include <regex>

using namespace Dorrik;
using namespace PatchTest;

namespace
{
    // The length is passed explicitly, so an empty string arrives as size 0 and the reader can't
    // lean on a terminating zero. The stem takes the place of a file name and becomes the sound's
    // name when the root has no name attribute.
    std::optional<Randomise::Result> read (const DorrikProcessor& p, const std::string& text, const juce::String& stem = "stem")
    {
        return UI::readPatch (p, text.data(), text.size(), stem);
    }

    // getDefaultValue is normalised to 0..1, while a Result holds values in the parameter's own
    // units, hence the conversion. The id must belong to a parameter, since the pointer is used
    // unchecked.
    float defaultOf (const DorrikProcessor& p, const juce::String& id)
    {
        auto* param = p.apvts.getParameter (id);
        return param->convertFrom0to1 (param->getDefaultValue());
    }
} // namespace

// The parameters are given out of order on purpose, and the expected text has them sorted by
// character code: "_" comes after the capitals and before the small letters, so cAngle precedes
// c_path and a_x precedes attack. The fractions chosen are exact in binary, so their decimal text
// has no rounding tail.
TEST (PatchFileShape, ExactTextOfASmallSound)
{
    Randomise::Result r;
    r.name = "Tidal Bloom";
    r.matA = 3.0f;
    r.matB = 2.5f;
    r.matC = 1.0f;
    r.params = { { "c_path", 3.0f }, { "b_x", 0.5f }, { "cAngle", 0.75f }, { "attack", 0.25f }, { "a_x", -2.0f } };

    EXPECT_EQ (toString (UI::patchBytes (r)),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<DorrikPatch version=\"1\" name=\"Tidal Bloom\" matA=\"3.0\" matB=\"2.5\" matC=\"1.0\">\r\n"
               "  <param id=\"a_x\" value=\"-2.0\"/>\r\n"
               "  <param id=\"attack\" value=\"0.25\"/>\r\n"
               "  <param id=\"b_x\" value=\"0.5\"/>\r\n"
               "  <param id=\"cAngle\" value=\"0.75\"/>\r\n"
               "  <param id=\"c_path\" value=\"3.0\"/>\r\n"
               "</DorrikPatch>\r\n");
}

// Without the tag, version, name and matA take 12 + 32 + 11 = 55 columns, so matB still joins the
// line and brings it to 66; matC then moves down, its 13 spaces lining it up under version. The
// tag isn't counted: in the test above the line is already 65 columns wide with it, yet matC
// stays. An untouched Result also shows its starting materials here, 3, 3 and 1.
TEST (PatchFileShape, LongAttributeListsWrapAtSixtyColumns)
{
    Randomise::Result r;
    r.name = "A rather long patch name";
    const auto text = toString (UI::patchBytes (r));
    EXPECT_NE (text.find ("<DorrikPatch version=\"1\" name=\"A rather long patch name\" matA=\"3.0\" matB=\"3.0\"\r\n"
                          "             matC=\"1.0\"/>\r\n"),
               std::string::npos)
        << text;
}

TEST (PatchFileShape, SavedSnapshotHoldsEveryParameterInIdOrder)
{
    DorrikProcessor p;
    juce::Random random (7);
    scramble (p, random);
    const auto text = toString (UI::patchBytes (Randomise::current (p)));

    // CR LF throughout
    for (size_t i = text.find ('\n'); i != std::string::npos; i = text.find ('\n', i + 1))
        ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare LF at " << i;

    // The gap before matC may be a line break, because a scrambled name and long material
    // fractions can push the root past the wrapping width. The other gaps must be single spaces.
    const std::regex root (R"re(<DorrikPatch version="1" name="([^"]*)" matA="([^"]*)" matB="([^"]*)"\s+matC="([^"]*)">)re");
    std::smatch m;
    ASSERT_TRUE (std::regex_search (text, m, root)) << text.substr (0, 200);
    // The raw attribute text can be compared directly because a scrambled name is letters, a space
    // and digits, with nothing that XML would escape.
    EXPECT_EQ (juce::String (m[1].str()), p.getPatchName());

    const std::regex param (R"re(<param id="([^"]*)" value="([^"]*)"/>)re");
    std::vector<std::string> ids;
    // Digits are required on both sides of the point, and an exponent, if there is one, carries no
    // plus sign. So 0.25 and 1.0e-5 match, while 3 and 1e-5 don't.
    const std::regex number (R"re(-?[0-9]+\.[0-9]+(e-?[0-9]+)?)re");
    for (auto it = std::sregex_iterator (text.begin(), text.end(), param); it != std::sregex_iterator(); ++it)
    {
        ids.push_back ((*it)[1].str());
        EXPECT_TRUE (std::regex_match ((*it)[2].str(), number)) << (*it)[2].str();
    }

    // This must stop the test when it fails, since ids.front() below needs a list that isn't
    // empty.
    ASSERT_EQ (ids.size(), 122u);
    EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end()));
    // In a sorted list equal ids stand side by side, so finding no equal neighbours shows that no
    // parameter was written twice.
    EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
    EXPECT_EQ (std::count (ids.begin(), ids.end(), "transpose"), 0);
    EXPECT_EQ (std::count (ids.begin(), ids.end(), "volume"), 0);
    EXPECT_EQ (ids.front(), "a_hardness");

    // An id that is missing makes this false, so a parameter dropped from the file fails the check
    // instead of passing unnoticed.
    auto before = [&] (const char* a, const char* b) {
        const auto ia = std::find (ids.begin(), ids.end(), a), ib = std::find (ids.begin(), ids.end(), b);
        return ia != ids.end() && ib != ids.end() && ia < ib;
    };
    EXPECT_TRUE (before ("a_hidamp", "a_y"));
    EXPECT_TRUE (before ("a_y", "ampDecay"));
    EXPECT_TRUE (before ("ampSustain", "attack"));
    EXPECT_TRUE (before ("attack", "b_hardness"));
    // This pair tells plain character order from an order that ignores case: "A" is 0x41 and "_"
    // is 0x5F, but folded to "a" (0x61) the capital would come after the underscore.
    EXPECT_TRUE (before ("cAngle", "c_path"));
    EXPECT_TRUE (before ("a_weight", "a_x"));
}

TEST (PatchFileShape, IntegralValuesCarryOneDecimal)
{
    DorrikProcessor p; // factory preset 0: octaves, choices and switches are whole numbers
    const auto text = toString (UI::patchBytes (Randomise::current (p)));
    // getRawParameterValue gives the value in the parameter's own units, and formatting it with
    // one decimal yields the text a whole number must have, such as 1.0 rather than 1.
    EXPECT_NE (text.find ("<param id=\"a_octave\" value=\"" + juce::String (p.apvts.getRawParameterValue ("a_octave")->load(), 1).toStdString() + "\"/>"),
               std::string::npos);
    const std::regex integral (R"re(id="(a_octave|b_octave|c_octave|a_topology|filterType|cMotion)" value="-?[0-9]+\.0")re");
    // Six ids are named in the pattern and a snapshot holds each once, so a lower count means that
    // one of them lost its ".0" or gained more digits.
    EXPECT_EQ (std::distance (std::sregex_iterator (text.begin(), text.end(), integral), std::sregex_iterator()), 6);
}

TEST (PatchFileRoundTrip, SaveThenLoadRestoresTheSound)
{
    TempFolder temp;
    juce::Random random (11);

    // Rounds 0 and 3 keep the scrambled name, round 1 has characters XML must escape, and round 2
    // a name that wraps the root. Each round writes to the same path, so from the second on the
    // save also has to replace an existing file.
    for (int round = 0; round < 4; ++round)
    {
        DorrikProcessor saved, loaded;
        scramble (saved, random);
        if (round == 1)
            saved.setPatchName (juce::String::fromUTF8 ("Gl\xc3\xa4s <&> \"quoted\" 'single'\r\n\ttab"));
        if (round == 2)
            saved.setPatchName ("A name much longer than sixty columns, so that the root's attributes wrap");
        // The target gets a random sound of its own, so a parameter the file or the load left out
        // keeps a foreign value and fails the comparison.
        scramble (loaded, random);
        // Transpose isn't part of a patch, so the target's own value is noted here and must still
        // be there after the load.
        const auto transpose = loaded.apvts.getParameter ("transpose")->getValue();

        const auto file = temp.file ("round.dorrik");
        ASSERT_TRUE (UI::writePatch (Randomise::current (saved), file));
        const auto r = UI::readPatch (loaded, file);
        ASSERT_TRUE (r.has_value());
        expectSane (loaded, *r);
        Randomise::apply (loaded, *r);

        Heard expected (saved);
        if (round == 1) // control characters are saved as spaces
            expected.name = juce::String::fromUTF8 ("Gl\xc3\xa4s <&> \"quoted\" 'single'   tab");
        expectSameSound (expected, Heard (loaded));
        EXPECT_EQ (loaded.apvts.getParameter ("transpose")->getValue(), transpose); // the player's own
    }
}

TEST (PatchFileRoundTrip, EveryFactoryPresetSurvivesAFile)
{
    DorrikProcessor p, q;
    // The same target is used for every preset, so it enters each turn with the previous sound and
    // a value that isn't applied shows up as a leftover. The values are compared exactly, which
    // means the decimal text must bring back the same floats.
    for (int program = 0; program < p.getNumPrograms(); ++program)
    {
        p.setCurrentProgram (program);
        const auto bytes = UI::patchBytes (Randomise::current (p));
        const auto r = UI::readPatch (q, bytes.getData(), bytes.getSize(), "x");
        ASSERT_TRUE (r.has_value()) << program;
        Randomise::apply (q, *r);
        expectSameSound (Heard (p), Heard (q));
    }
}

TEST (PatchFileRead, RootAndNameRules)
{
    DorrikProcessor p;

    // lower-case root tag loads; the file name names a patch without a name
    auto r = read (p, "<dorrikpatch/>", "Found Sound");
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name, "Found Sound");

    // present but empty name stays empty
    r = read (p, "<DorrikPatch name=\"\"/>", "Found Sound");
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name, "");

    // Other root tags, no text at all, plain prose, a root tag that never closes and a declaration
    // with no element after it must each give an empty result, not a sound full of defaults.
    for (const char* foreign : { "<Patch version=\"1\"/>", "<Dorrik/>", "", "not xml at all", "<DorrikPatch", "<?xml version=\"1.0\"?>" })
        EXPECT_FALSE (read (p, foreign).has_value()) << foreign;
}

TEST (PatchFileRead, EmptyRootLoadsDefaults)
{
    DorrikProcessor p;
    juce::Random random (3);
    scramble (p, random); // defaults, not the current values

    const auto r = read (p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<DorrikPatch/>\r\n", "Blank");
    ASSERT_TRUE (r.has_value());
    expectSane (p, *r);
    // expectSane has just shown that the result holds every sound parameter, so this loop covers
    // them all and not merely the ones the reader chose to fill in.
    for (const auto& [id, value] : r->params)
        EXPECT_EQ (value, defaultOf (p, id)) << id;
    EXPECT_EQ (r->matA, 3.0f);
    EXPECT_EQ (r->matB, 3.0f);
    EXPECT_EQ (r->matC, 1.0f);
    EXPECT_EQ (r->name, "Blank");
    EXPECT_TRUE (r->accepted);
}

TEST (PatchFileRead, ValuesAreSnappedAndNonFiniteNumbersNeverPass)
{
    DorrikProcessor p;
    // The steps count from the bottom of the range, not from zero. For 0.26 that is (0.26 + 18) /
    // 0.1 = 182.6, which rounds to step 183, or 0.3.
    const auto trimAt = [] (int step) { return -18.0f + 0.1f * (float) step; };

    struct Case
    {
        const char* id;
        const char* value; // nullptr: no value attribute
        float expected;    // NaN: the parameter's default
    };
    // NaN can mark "expect the default" because no row can expect it as a result. It compares
    // unequal even to itself, so it has to be detected with isnan further down.
    const auto byDefault = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] {
        { "a_octave", "7", 2.0f },                     // clamped to the top
        { "a_octave", "-7", -2.0f },
        { "filterType", "1.4", 1.0f },                 // between steps
        { "filterType", "1.6", 2.0f },
        { "a_topology", "0.7", 1.0f },                 // a switch
        { "trim", "0.26", trimAt (183) },              // steps of 0.1 counted from -18
        { "trim", "99", 18.0f },
        { "a_x", "-2.5", -2.3f },
        { "a_x", "1.25", 1.25f },
        { "attack", "abc", 0.0f },                     // no number reads 0
        { "attack", "  0.5xyz", 0.5f },                // leading spaces, trailing text
        { "attack", "", 0.0f },
        { "a_x", "1e3", 2.3f },
        { "a_x", "1e400", 2.3f },
        { "a_x", "-1e99999999999999999999", -2.3f },  // an exponent beyond any int
        { "a_x", "1e-99999999999999999999", 0.0f },
        { "a_x", "inf", 2.3f },                        // infinities end at the range's ends
        { "a_x", "-Infinity", -2.3f },
        { "a_octave", "inf", 2.0f },
        { "trim", "-inf", -18.0f },
        { "a_x", "nan", byDefault },                   // not a number: as if missing
        { "a_x", "-NaN", byDefault },
        { "a_octave", "nan", byDefault },
        { "filterType", "NAN", byDefault },
        { "a_x", nullptr, byDefault },
    };

    for (const auto& c : cases)
    {
        // A null value leaves the attribute out altogether, which isn't the same as an empty one:
        // missing gives the default, while an empty string is read as a number and gives 0.
        const auto text = juce::String ("<DorrikPatch><param id=\"") + c.id + "\""
                          + (c.value != nullptr ? juce::String (" value=\"") + c.value + "\"" : juce::String())
                          + "/></DorrikPatch>";
        const auto r = read (p, text.toStdString());
        ASSERT_TRUE (r.has_value()) << text;
        expectSane (p, *r);
        const auto expected = std::isnan (c.expected) ? defaultOf (p, c.id) : c.expected;
        // The tolerance is for trim: trimAt works out its float by its own arithmetic, which may
        // differ from the range's snapping in the last bits.
        EXPECT_NEAR (r->params.at (c.id), expected, 1.0e-5f) << text;
    }
}

TEST (PatchFileRead, MaterialPositions)
{
    DorrikProcessor p;
    struct Case
    {
        const char* attributes;
        float a, b, c;
    };
    // The three attributes are judged one by one, so a bad one doesn't spoil its neighbours. 1e300
    // is more than a float can hold and must still end at 5, and a word reads as 0 where a missing
    // attribute gives 3, 3 or 1.
    const Case cases[] {
        { "matA=\"0.5\" matB=\"4.25\" matC=\"2\"", 0.5f, 4.25f, 2.0f },
        { "matA=\"7.5\" matB=\"-3\" matC=\"1e300\"", 5.0f, 0.0f, 5.0f },    // within 0..5
        { "matA=\"inf\" matB=\"-inf\" matC=\"5\"", 5.0f, 0.0f, 5.0f },
        { "matA=\"nan\" matB=\"NaN\" matC=\"nan\"", 3.0f, 3.0f, 1.0f },     // not a number: the defaults
        { "matA=\"wood\" matB=\"\" matC=\" 4\"", 0.0f, 0.0f, 4.0f },        // no number reads 0
        { "matB=\"2\"", 3.0f, 2.0f, 1.0f },                                 // missing: the defaults
        { "MATA=\"2\" matc=\"4\"", 3.0f, 3.0f, 1.0f },                      // names are exact
    };
    for (const auto& c : cases)
    {
        const auto r = read (p, std::string ("<DorrikPatch ") + c.attributes + "/>");
        ASSERT_TRUE (r.has_value()) << c.attributes;
        EXPECT_EQ (r->matA, c.a) << c.attributes;
        EXPECT_EQ (r->matB, c.b) << c.attributes;
        EXPECT_EQ (r->matC, c.c) << c.attributes;
    }
}

TEST (PatchFileRead, WhatIsIgnoredAndWhatCounts)
{
    DorrikProcessor p;
    const auto r = read (p, "<DorrikPatch name=\"Mixed\">"
                            "<param id=\"transpose\" value=\"2\"/>"
                            "<param id=\"volume\" value=\"-20\"/>"
                            "<param id=\"noSuchThing\" value=\"1\"/>"
                            "<param value=\"1\"/>"
                            "<other id=\"attack\" value=\"0.9\"/>"
                            "<PARAM id=\"release\" value=\"0.75\"/>"   // tags ignore case
                            "<param ID=\"res\" value=\"0.75\"/>"     // attribute names do not
                            "<param id=\"mix\" value=\"0.2\"/>"
                            "<param id=\"mix\" value=\"0.4\"/>"   // document order: the last wins
                            "<param id=\"mix\"/>"                 // no value: keeps 0.4
                            "<group><param id=\"ampDecay\" value=\"0.125\"/></group>" // direct children only
                            "</DorrikPatch>");
    ASSERT_TRUE (r.has_value());
    expectSane (p, *r);
    // Transpose and volume are real parameters but belong to the player. They must be absent from
    // the result, not just at their defaults, so that applying it can't move them.
    EXPECT_EQ (r->params.count ("transpose"), 0u);
    EXPECT_EQ (r->params.count ("volume"), 0u);
    EXPECT_EQ (r->params.count ("noSuchThing"), 0u);
    EXPECT_EQ (r->params.at ("attack"), defaultOf (p, "attack"));
    EXPECT_EQ (r->params.at ("release"), 0.75f);
    EXPECT_EQ (r->params.at ("res"), defaultOf (p, "res"));
    // The third mix element has no value and must leave the earlier 0.4 alone. The default applies
    // only when no element for the id supplied a usable value.
    EXPECT_EQ (r->params.at ("mix"), 0.4f);
    EXPECT_EQ (r->params.at ("ampDecay"), defaultOf (p, "ampDecay"));
    EXPECT_EQ (r->name, "Mixed");
}

TEST (PatchFileRead, FileNamesAndEncodings)
{
    TempFolder temp;
    DorrikProcessor p;

    // There is no name here, so the sound must take the file's. matA is 2 and not the default 3,
    // which lets the byte order mark case show that the content was really read.
    const std::string body = "<DorrikPatch matA=\"2\"/>";
    auto r = UI::readPatch (p, temp.write ("Morning Bell.dorrik", body));
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name, "Morning Bell");

    r = UI::readPatch (p, temp.write ("bom.dorrik", "\xef\xbb\xbf" + body));
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->matA, 2.0f);

    // FF FE marks little-endian UTF-16, so each ASCII character below is followed by a zero byte.
    // The attribute says "Wide" and the file is called "wide", which shows where the name came
    // from.
    std::string utf16 = "\xff\xfe";
    for (char c : std::string ("<DorrikPatch name=\"Wide\"/>"))
        utf16 += std::string { c, '\0' };
    r = UI::readPatch (p, temp.write ("wide.dorrik", utf16));
    ASSERT_TRUE (r.has_value());
    EXPECT_EQ (r->name, "Wide");

    EXPECT_FALSE (UI::readPatch (p, temp.file ("missing.dorrik")).has_value());
    EXPECT_FALSE (UI::readPatch (p, temp.folder).has_value());
    EXPECT_FALSE (UI::readPatch (p, temp.write ("empty.dorrik", "")).has_value());
}

// Writes real saved files for the patch fuzzer's seed corpus:
//   DORRIK_PATCH_CORPUS=tests/fuzz/patch-corpus editor_tests
//       --gtest_also_run_disabled_tests --gtest_filter='PatchFileTool.*'
TEST (PatchFileTool, DISABLED_WriteSeedCorpus)
{
    // A relative path is taken from the directory the tests are started in. getChildFile also
    // accepts an absolute path and then uses it as it stands.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (
        juce::SystemStats::getEnvironmentVariable ("DORRIK_PATCH_CORPUS", "patch-corpus"));
    ASSERT_TRUE (folder.createDirectory());

    DorrikProcessor p;
    for (int program : { 0, 5, 11, 19 })
    {
        p.setCurrentProgram (program);
        ASSERT_TRUE (UI::writePatch (Randomise::current (p), folder.getChildFile ("preset-" + juce::String (program) + ".dorrik")));
    }

    // A fixed seed makes a second run write the same scrambled sound, so the seed file doesn't
    // change for no reason.
    juce::Random random (2024);
    scramble (p, random);
    // One name covers a letter outside ASCII, markup characters, quotes and enough length to wrap
    // the root element.
    p.setPatchName (juce::String::fromUTF8 ("Gl\xc3\xa4serner Klang <&> \"mit\" einem langen Namen, der umbricht"));
    ASSERT_TRUE (UI::writePatch (Randomise::current (p), folder.getChildFile ("scrambled.dorrik")));
}
