/*
 * Checks how the processor's host state is written and read back, from the exact bytes of a save
 * to damaged, hostile and oversized input. The helpers build a binary state around an XML text,
 * pass it to setStateInformation and look at the processor through its parameters, materials,
 * program and patch name. A taken state must raise patchChanges by exactly one, while an ignored
 * one must leave everything in an Observed snapshot equal, that counter included. The checks
 * follow straight after the restoring call, so a restore has to be complete when it returns. Most
 * tests make a fresh processor per case; those that keep one across cases rely on each restore
 * replacing what the last one left.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // The low byte goes first whatever the byte order of the machine: wrap's default magic
    // 0x21324356 comes out as 0x56 0x43 0x32 0x21, the 'V' 'C' '2' '!' that SavedLayout expects.
    void putLittleEndian (Bytes& b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) (v >> (8 * i)));
    }

    // The binary wrapper around an XML text, with the length field and the end as given.
    Bytes wrap (const std::string& xml, std::int64_t length = -1, bool trailingZero = true, std::uint32_t magic = 0x21324356)
    {
        Bytes b;
        putLittleEndian (b, magic);
        // A negative length stands for the true size of the text, without the zero byte after it.
        // The parameter has 64 bits so that 0x80000000 arrives as a positive number and is written
        // as given; in a 32-bit int it would turn negative and select the true size instead.
        putLittleEndian (b, (std::uint32_t) (length < 0 ? (std::int64_t) xml.size() : length));
        b.insert (b.end(), xml.begin(), xml.end());
        if (trailingZero)
            b.push_back (0);
        return b;
    }

    std::string document (const std::string& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
    }

    // Copies the block into a vector, so that two saves can be compared with == and single bytes
    // can be damaged without touching the processor.
    Bytes save (DorrikProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        const auto* data = static_cast<const std::uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    // Cuts off the 8 header bytes and the final zero, so the state needs at least 9 bytes, as a
    // save has; a shorter one would make the two iterators cross.
    std::string xmlOf (const Bytes& state)
    {
        return std::string (state.begin() + 8, state.end() - 1);
    }

    void restore (DorrikProcessor& p, const Bytes& state)
    {
        p.setStateInformation (state.data(), (int) state.size());
    }

    // The id must be one the processor has, because the pointer is dereferenced right after the
    // check. The check is an EXPECT since gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a reference.
    juce::RangedAudioParameter& parameter (DorrikProcessor& p, const char* id)
    {
        auto* param = p.apvts.getParameter (id);
        EXPECT_NE (param, nullptr) << id;
        return *param;
    }

    // Gives the value in the parameter's own units, such as -2.3..2.3 for a position, whereas
    // getValue() gives the normalised 0..1.
    float raw (DorrikProcessor& p, const char* id)
    {
        return p.apvts.getRawParameterValue (id)->load();
    }

    // Everything the host state can touch, for "nothing changed".
    struct Observed
    {
        // Normalised values in the order of getParameters(), so an index here matches the same
        // parameter in another processor.
        std::vector<float> values;
        int program = 0;
        // Counting the changes also catches a restore that ran but happened to write the values
        // already there.
        int patchChanges = 0;
        float materials[3] {};
        juce::String patchName;

        explicit Observed (DorrikProcessor& p)
        {
            for (auto* param : p.getParameters())
                values.push_back (param->getValue());
            program = p.getCurrentProgram();
            patchChanges = p.patchChanges.load();
            for (int body = 0; body < 3; ++body)
                materials[body] = p.getMaterial (body);
            patchName = p.getStateProperty ("patchName").toString();
        }

        // Floats are compared exactly, as an ignored state must not even cause a rounding
        // difference. A NaN among them makes a snapshot unequal to itself, so it cannot pass as
        // unchanged.
        bool operator== (const Observed& o) const
        {
            return values == o.values && program == o.program && patchChanges == o.patchChanges
                   && std::equal (std::begin (materials), std::end (materials), std::begin (o.materials))
                   && patchName == o.patchName;
        }
    };

    // Moves every parameter across half of its range, so that each one differs
    // from where it was (switches flip, choices move).
    void moveEveryParameter (DorrikProcessor& p)
    {
        int i = 0;
        for (auto* param : p.getParameters())
        {
            // The shade runs from 0 to 0.3 * 6 / 7, about 0.257. A value below 0.5 thus lands in
            // 0.6..0.857 and any other in 0.1..0.357, so no target falls in the half it came from.
            // Neighbours get different shades, which would show values restored to the wrong
            // parameter.
            const float shade = 0.3f * (float) (i++ % 7) / 7.0f;
            param->setValueNotifyingHost (param->getValue() < 0.5f ? 0.6f + shade : 0.1f + shade);
        }
    }

    // What must hold after any input, whatever it was.
    void expectSane (DorrikProcessor& p, const std::string& what)
    {
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            // A failed ASSERT leaves only this function; the calling test goes on with its next
            // input.
            ASSERT_NE (ranged, nullptr);
            const auto normalised = ranged->getValue();
            const auto plain = p.apvts.getRawParameterValue (ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();
            EXPECT_TRUE (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
                << what << ": " << ranged->getParameterID() << " normalised " << normalised;
            // The range is asked of the parameter itself, so this check holds for switches,
            // choices and positions alike. Both forms are checked because the normalised value and
            // the raw one are read from different places and could disagree.
            EXPECT_TRUE (std::isfinite (plain) && plain >= range.start && plain <= range.end)
                << what << ": " << ranged->getParameterID() << " = " << plain;
        }
        for (int body = 0; body < 3; ++body)
        {
            const auto m = p.getMaterial (body);
            EXPECT_TRUE (std::isfinite (m) && m >= 0.0f && m <= 5.0f) << what << ": material " << body << " = " << m;
        }
    }
}

// Pins the format byte by byte, since states already stored by hosts depend on it: 4 magic bytes,
// 4 length bytes, the XML on a single line and one zero byte.
TEST (HostState, SavedLayout)
{
    DorrikProcessor p;
    auto& x = parameter (p, "a_x");
    x.setValueNotifyingHost (x.convertTo0to1 (1.15f));
    const auto state = save (p);
    // More than 9 bytes means there is text between header and zero byte; it is asserted because
    // the indexing below and xmlOf need it.
    ASSERT_GT (state.size(), 9u);

    EXPECT_EQ (state[0], 'V');
    EXPECT_EQ (state[1], 'C');
    EXPECT_EQ (state[2], '2');
    EXPECT_EQ (state[3], '!');
    // The bytes are promoted to int before the shift. Only the top one needs the cast, because its
    // highest bit would otherwise be shifted into the sign.
    const std::uint32_t length = state[4] | (state[5] << 8) | (state[6] << 16) | ((std::uint32_t) state[7] << 24);
    // The 9 bytes left out are the 8 of the header and the closing zero, so the stored length
    // covers the text alone.
    EXPECT_EQ (length, state.size() - 9);
    EXPECT_EQ (state.back(), 0);

    const auto xml = xmlOf (state);
    EXPECT_EQ (xml.find ('\0'), std::string::npos);
    EXPECT_EQ (xml.find ('\n'), std::string::npos);
    EXPECT_EQ (xml.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

    const auto element = juce::parseXML (juce::String::fromUTF8 (xml.data(), (int) xml.size()));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), juce::String ("Dorrik"));
    const char* properties[] { "matA", "matB", "matC", "program", "patchName" };
    ASSERT_EQ (element->getNumAttributes(), 5);
    // Attributes are compared by position, so a change in their order fails here even if all five
    // are present.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (element->getAttributeName (i), juce::String (properties[i]));
    EXPECT_EQ (element->getNumChildElements(), 124);
    for (auto* child : element->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), juce::String ("PARAM"));
        EXPECT_TRUE (child->hasAttribute ("id") && child->hasAttribute ("value"));
    }
    // plain values, not normalised
    const auto savedX = element->getChildByAttribute ("id", "a_x")->getStringAttribute ("value").getFloatValue();
    // A tolerance is needed because 1.15 went through the normalised form and back, which may
    // round. The next check is exact: the saved text must have enough digits to give the very same
    // float again.
    EXPECT_NEAR (savedX, 1.15f, 1e-6f);
    EXPECT_EQ (savedX, raw (p, "a_x"));
}

// The root's attributes come back in a later save as restored: their order,
// one we do not know, and none that was missing.
TEST (HostState, RestoredRootAttributesAreSavedAgainAsTheyCame)
{
    DorrikProcessor p;
    // The order differs from that of a fresh save, matA and matB are left out and "future" is a
    // name the program does not write itself.
    restore (p, wrap (document ("<Dorrik patchName=\"Late\" future=\"kept\" matC=\"0.5\" program=\"2\">"
                                "<PARAM id=\"cutoff\" value=\"0.3\"/></Dorrik>")));

    const auto element = juce::parseXML (juce::String (xmlOf (save (p))));
    ASSERT_NE (element, nullptr);
    const char* expected[][2] { { "patchName", "Late" }, { "future", "kept" }, { "matC", "0.5" }, { "program", "2" } };
    // Four, not six: restoring must not fill in matA and matB with their defaults.
    ASSERT_EQ (element->getNumAttributes(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (element->getAttributeName (i), juce::String (expected[i][0]));
        EXPECT_EQ (element->getAttributeValue (i), juce::String (expected[i][1]));
    }

    // Set afterwards, a missing one joins at the end.
    p.setMaterial (0, 4.0f);
    const auto again = juce::parseXML (juce::String (xmlOf (save (p))));
    ASSERT_NE (again, nullptr);
    // Five shows that only matA was added; matB is still missing after a material was set.
    ASSERT_EQ (again->getNumAttributes(), 5);
    EXPECT_EQ (again->getAttributeName (4), juce::String ("matA"));
    EXPECT_EQ (again->getDoubleAttribute ("matA"), 4.0);
}

// The two processors share nothing but the saved bytes, so whatever q shows beyond its defaults
// must have come through the state.
TEST (HostState, RoundTripOfTheWholeSound)
{
    DorrikProcessor p;
    p.setMaterial (0, 1.25f);
    p.setMaterial (1, 4.5f);
    p.setMaterial (2, 0.4f);
    moveEveryParameter (p);
    // The name holds a dash outside ASCII and the characters < > & and ", which XML has to escape
    // inside an attribute.
    const auto name = juce::String::fromUTF8 ("Glass harp \xe2\x80\x94 <dark> & \"wide\"");
    p.setPatchName (name);
    // Only the saved property is set, so q has to work out its current program from the restored
    // state.
    p.setStateProperty ("program", 7);

    DorrikProcessor q;
    const Observed fresh (q);
    restore (q, save (p));

    int i = 0;
    for (auto* param : q.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto id = ranged->getParameterID();
        // Guards the comparison that follows: a parameter that still had its default would match p
        // even if the restore had skipped it. The index works because q and fresh list the same
        // parameters in the same order.
        EXPECT_NE (param->getValue(), fresh.values[(size_t) i++]) << id << " was not moved";
        EXPECT_EQ (q.apvts.getRawParameterValue (id)->load(), p.apvts.getRawParameterValue (id)->load()) << id;
    }
    EXPECT_EQ (q.getMaterial (0), 1.25f);
    EXPECT_EQ (q.getMaterial (1), 4.5f);
    EXPECT_EQ (q.getMaterial (2), 0.4f);
    EXPECT_EQ (q.getPatchName(), name);
    EXPECT_EQ (q.getCurrentProgram(), 7);
    EXPECT_EQ (q.patchChanges.load(), fresh.patchChanges + 1);

    // and what it saves again is the same state
    EXPECT_EQ (save (q), save (p));
}

// A host may leave a switch, a choice or a whole number between its steps; the
// restored value equals the plain value it stands for, and still the parameter
// must end on the restored step, and the host must hear of it.
TEST (HostState, RestoreMovesParametersLeftBetweenStepsOntoTheirStep)
{
    // "between" is the normalised value the host leaves, "saved" the plain step in the state and
    // "normalised" where that step lies. For transpose, 0.55 of -3..3 is 0.3, which rounds to 0,
    // and 0 lies at 0.5. For cMotion, 0.26 of the choices 0..5 is 1.3, which rounds to 1, and 1
    // lies at 1/5 = 0.2.
    struct Case { const char* id; float between; const char* saved; float normalised; };
    const Case cases[] {
        { "reverbOn", 0.751f, "1", 1.0f },    // on from 0.5
        { "cRetrig", 0.127f, "0", 0.0f },
        { "lfo2Sync", 0.359f, "0", 0.0f },
        { "transpose", 0.55f, "0", 0.5f },    // -3..3
        { "cMotion", 0.26f, "1", 0.2f },      // six motions
    };

    // Plays the part of the host and keeps the last value told for each parameter index, so
    // earlier notifications within one restore do not matter.
    struct Heard : juce::AudioProcessorListener
    {
        std::map<int, float> last;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { last[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    DorrikProcessor p;
    std::string xml = "<Dorrik>";
    for (const auto& c : cases)
    {
        parameter (p, c.id).setValueNotifyingHost (c.between);
        // The test proves something only if the plain value already equals the saved one; a
        // restore that compared plain values alone would then see nothing to do.
        ASSERT_EQ (raw (p, c.id), juce::String (c.saved).getFloatValue()) << c.id << " does not stand for its step";
        xml += std::string ("<PARAM id=\"") + c.id + "\" value=\"" + c.saved + "\"/>";
    }
    xml += "</Dorrik>";

    std::vector<float> before;
    for (const auto& c : cases)
        before.push_back (parameter (p, c.id).getValue());
    EXPECT_EQ (before[0], 0.751f); // a switch keeps the value it was given

    Heard heard;
    // Listening starts after the set-up and ends after the restore, so the values set above cannot
    // be taken for notifications.
    p.addListener (&heard);
    restore (p, wrap (document (xml)));
    p.removeListener (&heard);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto& param = parameter (p, c.id);
        EXPECT_EQ (param.getValue(), c.normalised) << c.id;
        // A parameter that moved onto its step as soon as it was set has nothing left to change,
        // so no notification is required for it.
        if (before[i] == c.normalised)
            continue;
        const auto told = heard.last.find (param.getParameterIndex());
        ASSERT_NE (told, heard.last.end()) << c.id << ": the host was not told";
        EXPECT_EQ (told->second, c.normalised) << c.id;
    }
}

TEST (HostState, WhichDataIsTakenAndWhichIgnored)
{
    DorrikProcessor source;
    source.setMaterial (0, 2.0f);
    moveEveryParameter (source);
    source.setStateProperty ("program", 5);
    const auto valid = save (source);
    const auto xml = xmlOf (valid);

    // Puts another root name into both tags. The closing tag is replaced first, because a name of
    // another length, such as "Other" with 5 letters for 6, would shift the position found for it.
    // The offsets 2 and 1 step over "</" and "<".
    auto renamed = [&] (const std::string& root)
    {
        auto text = xml;
        const auto open = text.find ("<Dorrik");
        const auto close = text.rfind ("</Dorrik>");
        text.replace (close + 2, 6, root);
        text.replace (open + 1, 6, root);
        return wrap (text);
    };

    Bytes wrongMagic = valid;
    wrongMagic[3] = '?';

    struct Case { const char* what; Bytes data; bool taken; };
    // The taken cases show what the reader tolerates: the root's name in any of these spellings, a
    // missing zero byte, and a length larger than the data, which must be cut to what is there. A
    // length that is zero, negative as a signed number or short of the text makes the whole state
    // ignored, even though the full text follows.
    const Case cases[] {
        { "as saved", valid, true },
        { "root DORRIK", renamed ("DORRIK"), true },
        { "root dorrik", renamed ("dorrik"), true },
        { "without the zero byte", wrap (xml, -1, false), true },
        { "length beyond the data", wrap (xml, 0x7fffffff), true },
        { "foreign root", renamed ("Other"), false },
        { "empty", Bytes(), false },
        { "one byte", Bytes { 'V' }, false },
        { "header only (8 bytes)", Bytes (valid.begin(), valid.begin() + 8), false },
        { "wrong magic", wrongMagic, false },
        { "length zero", wrap (xml, 0), false },
        { "negative length", wrap (xml, 0x80000000), false },
        { "length short of the text", wrap (xml, (std::int64_t) xml.size() / 2), false },
        { "not XML", wrap ("Dorrik matA=2"), false },
        { "XML cut short", wrap (xml.substr (0, xml.size() - 40)), false },
        { "declaration only", wrap (document ("")), false },
    };

    for (const auto& c : cases)
    {
        DorrikProcessor p;
        p.apvts.getParameter ("cutoff")->setValueNotifyingHost (0.1f);
        // Property and member are set to the same program, so the processor starts out consistent
        // and differs from the 5 in the source state.
        p.setStateProperty ("program", 3);
        p.currentProgram = 3;
        const Observed before (p);

        // An empty state is passed as a null pointer with size 0, so the reader must look at the
        // size before it touches the data.
        p.setStateInformation (c.data.empty() ? nullptr : c.data.data(), (int) c.data.size());

        if (c.taken)
        {
            EXPECT_EQ (p.patchChanges.load(), before.patchChanges + 1) << c.what;
            EXPECT_EQ (p.getCurrentProgram(), 5) << c.what;
            EXPECT_EQ (raw (p, "cutoff"), raw (source, "cutoff")) << c.what;
            EXPECT_EQ (p.getMaterial (0), 2.0f) << c.what;
            // The tree keeps the one spelling "Dorrik" even when the document's root was written
            // as DORRIK or dorrik, so the next save uses it too.
            EXPECT_EQ (p.apvts.state.getType().toString(), juce::String ("Dorrik")) << c.what;
        }
        else
        {
            EXPECT_TRUE (Observed (p) == before) << c.what << " changed something";
        }
    }
}

// A restore replaces the whole sound instead of merging into it: what the document does not
// mention must lose the value it had before.
TEST (HostState, MissingPartsReturnToDefaults)
{
    DorrikProcessor p;
    moveEveryParameter (p);
    p.currentProgram = 9;
    p.setMaterial (1, 0.5f);

    // The a_x element has an id but no value, which must count as missing and not as zero.
    restore (p, wrap (document ("<Dorrik matA=\"2.5\" patchName=\"Sparse\">"
                                "<PARAM id=\"cutoff\" value=\"0.3\"/><PARAM id=\"a_x\"/></Dorrik>")));

    EXPECT_FLOAT_EQ (raw (p, "cutoff"), 0.3f);
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto id = ranged->getParameterID();
        if (id != "cutoff")
        {
            EXPECT_EQ (p.apvts.getRawParameterValue (id)->load(), ranged->convertFrom0to1 (ranged->getDefaultValue())) << id;
        }
    }
    // Defaults written out as numbers, because the loop above compares with the parameter's own
    // default and would follow any change to it.
    EXPECT_FLOAT_EQ (raw (p, "a_x"), -0.45f);
    EXPECT_FLOAT_EQ (raw (p, "volume"), 0.0f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (p.getMaterial (0), 2.5f);
    EXPECT_FLOAT_EQ (p.getMaterial (1), 3.0f);
    EXPECT_FLOAT_EQ (p.getMaterial (2), 1.0f);
    // getMaterial falls back to 3 for the second body, but that fallback is not written into the
    // state, so the property stays void.
    EXPECT_TRUE (p.getStateProperty ("matB").isVoid());
    EXPECT_EQ (p.getPatchName(), juce::String ("Sparse"));

    // the missing parameters are back in the tree, so the next save has all of them
    const auto again = juce::parseXML (juce::String (xmlOf (save (p))));
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->getNumChildElements(), 124);
}

TEST (HostState, DamagedValues)
{
    // unit parameters run 0..1 (cutoff defaults to 0.75), positions -2.3..2.3
    // (a_x defaults to -0.45), the filter type is a choice of six (default 0)
    struct Case { const char* id; const char* text; float expected; };
    // The whole text must be one decimal number, with spaces around it allowed: "0.5abc", "0x1"
    // and "1e" give the default, not the part that could be read. The words nan and inf give the
    // default too, but a number too large for a float, such as "1e400", is still a number and goes
    // to the end of the range. An exponent too long for an integer follows the same rule, and zero
    // times any power stays 0. A choice is rounded, then limited: "2.6" gives 3 and "99" gives 5.
    const Case cases[] {
        { "cutoff", "0.25", 0.25f },
        { "cutoff", " 0.25 ", 0.25f },
        { "cutoff", "2.5e-1", 0.25f },
        { "cutoff", "nan", 0.75f },
        { "cutoff", "-NaN", 0.75f },
        { "cutoff", "inf", 0.75f },
        { "cutoff", "-inf", 0.75f },
        { "cutoff", "abc", 0.75f },
        { "cutoff", "", 0.75f },
        { "cutoff", "0.5abc", 0.75f },
        { "cutoff", "0x1", 0.75f },
        { "cutoff", "1e", 0.75f },
        { "cutoff", "5", 1.0f },
        { "cutoff", "-5", 0.0f },
        { "cutoff", "1e300", 1.0f },
        { "cutoff", "-1e300", 0.0f },
        { "cutoff", "1e39", 1.0f },
        { "cutoff", "1e-300", 0.0f },
        { "cutoff", "1e400", 1.0f },
        { "cutoff", "-1e400", 0.0f },
        { "cutoff", "1e99999999999", 1.0f },
        { "cutoff", "-1e+0099999999999", 0.0f },
        { "cutoff", "0e99999999999", 0.0f },
        { "cutoff", "5e-99999999999", 0.0f },
        { "cutoff", "3e-00001", 0.3f },
        { "cutoff", "+.5", 0.5f },
        { "cutoff", "1.", 1.0f },
        { "cutoff", ".", 0.75f },
        { "cutoff", "-", 0.75f },
        { "cutoff", "1e+", 0.75f },
        { "a_x", "1e308", 2.3f },
        { "a_x", "-1e39", -2.3f },
        { "a_x", "nan", -0.45f },
        { "filterType", "99", 5.0f },
        { "filterType", "-3", 0.0f },
        { "filterType", "2.6", 3.0f },
        { "filterType", "inf", 0.0f },
    };

    // One processor serves all cases, so a default must be actively put back: "nan" follows a case
    // that left cutoff at 0.25 and still has to end at 0.75.
    DorrikProcessor p;
    for (const auto& c : cases)
    {
        const auto body = std::string ("<Dorrik><PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/></Dorrik>";
        restore (p, wrap (document (body)));
        EXPECT_FLOAT_EQ (raw (p, c.id), c.expected) << c.id << " = \"" << c.text << "\"";
        // Checks the parameter's own value as well, since the raw value could be right while the
        // host still reads the old one.
        EXPECT_FLOAT_EQ (parameter (p, c.id).convertFrom0to1 (parameter (p, c.id).getValue()), c.expected)
            << c.id << " = \"" << c.text << "\"";
    }
}

TEST (HostState, DamagedMaterialsAndProgram)
{
    // a material that is not a finite number falls back to 3, 3, 1; the host
    // reads a program beyond ours as the nearest of the 20
    struct Case { const char* text; bool finite; float position; int program; };
    // The same text is read in two ways. As a material it is a decimal number limited to 0..5; as
    // a program only its leading whole number counts, limited to 0..19. So "1e300" is material 5
    // but program 1, and "2.5" is program 2. "2147483647" still fits an int and becomes 19, while
    // the larger "99999999999" reads as 0.
    const Case cases[] {
        { "2.5", true, 2.5f, 2 },
        { "4", true, 4.0f, 4 },
        { " 12", true, 5.0f, 12 },
        { "7", true, 5.0f, 7 },
        { "-1", true, 0.0f, 0 },
        { "1e300", true, 5.0f, 1 },
        { "1e400", true, 5.0f, 1 },
        { "-1e99999999999", true, 0.0f, 0 },
        { "nan", false, 0.0f, 0 },
        { "inf", false, 0.0f, 0 },
        { "-inf", false, 0.0f, 0 },
        { "abc", false, 0.0f, 0 },
        { "", false, 0.0f, 0 },
        { "99999999999", true, 5.0f, 0 },
        { "-2147483648", true, 0.0f, 0 },
        { "2147483647", true, 5.0f, 19 },
    };

    DorrikProcessor p;
    for (const auto& c : cases)
    {
        const auto body = std::string ("<Dorrik matA=\"") + c.text + "\" matB=\"" + c.text + "\" matC=\"" + c.text
                          + "\" program=\"" + c.text + "\"/>";
        restore (p, wrap (document (body)));
        // "position" is used only for finite texts; the others expect the fallback of that body,
        // which is 3, 3 or 1.
        EXPECT_FLOAT_EQ (p.getMaterial (0), c.finite ? c.position : 3.0f) << c.text;
        EXPECT_FLOAT_EQ (p.getMaterial (1), c.finite ? c.position : 3.0f) << c.text;
        EXPECT_FLOAT_EQ (p.getMaterial (2), c.finite ? c.position : 1.0f) << c.text;
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.text;
    }
}

// A state from a version with more programs, or a damaged one: the restored
// sound and its name stay, nothing is loaded over them, the host reads one of
// our programs, and the number is saved again as it came.
TEST (HostState, ProgramThatIsNoneOfOursKeepsTheRestoredSound)
{
    struct Case { const char* program; int reads; };
    const Case cases[] { { "20", 19 }, { "-5", 0 }, { "2147483647", 19 } };

    for (const auto& c : cases)
    {
        // The empty name matters as much as the full one: it was restored as empty and must not be
        // replaced by the name of a program.
        for (const auto* name : { "From a later version", "" })
        {
            const auto what = std::string (c.program) + ", name \"" + name + "\"";
            DorrikProcessor p;
            // Starting from program 4 gives a sound and a number that differ from the restored
            // ones, so leftovers would show.
            p.setCurrentProgram (4);
            const auto patchChanges = p.patchChanges.load();

            restore (p, wrap (document (std::string ("<Dorrik matA=\"2.5\" program=\"") + c.program + "\" patchName=\"" + name
                                        + "\"><PARAM id=\"cutoff\" value=\"0.3\"/><PARAM id=\"a_x\" value=\"1.2\"/></Dorrik>")));

            EXPECT_EQ (p.getCurrentProgram(), c.reads) << what;
            EXPECT_EQ (p.patchChanges.load(), patchChanges + 1) << what;
            EXPECT_FLOAT_EQ (raw (p, "cutoff"), 0.3f) << what;
            EXPECT_FLOAT_EQ (raw (p, "a_x"), 1.2f) << what;
            EXPECT_FLOAT_EQ (p.getMaterial (0), 2.5f) << what;
            // and not the name of the program the host reads
            EXPECT_EQ (p.getPatchName(), juce::String (name)) << what;

            const auto element = juce::parseXML (juce::String (xmlOf (save (p))));
            ASSERT_NE (element, nullptr);
            // getCurrentProgram() gives the limited number, but the save must hold the original:
            // "20" is read as 19 and saved as "20".
            EXPECT_EQ (element->getStringAttribute ("program"), juce::String (c.program)) << what;
        }
    }
}

// A state no larger than one the program writes loads; a longer text is
// refused unread, and so is one that its escaping would save longer.
TEST (HostState, StateOverTheSizeBoundIsRefused)
{
    // 16 << 20 is 16777216 bytes and counts the XML text alone, without the 8 header bytes and the
    // closing zero.
    const size_t bound = 16 << 20;

    DorrikProcessor source;
    source.setCurrentProgram (5);
    source.apvts.getParameter ("cutoff")->setValueNotifyingHost (0.3f);
    source.setPatchName ("@");
    const auto xml = xmlOf (save (source));
    // The 11 characters of patchName=" are stepped over, which leaves the position of the @
    // itself; withName then replaces that one character in a copy of the text.
    const auto at = xml.find ("patchName=\"@\"") + 11;
    auto withName = [&] (const std::string& name) { return wrap (std::string (xml).replace (at, 1, name)); };
    // The @ gives way to the name, so the rest of the text takes xml.size() - 1 bytes.
    const auto room = bound - (xml.size() - 1); // the longest name of plain letters

    struct Case { const char* what; std::string name; bool taken; };
    // In the two cases of stray bytes the text as read is only about an eighth of the bound, so
    // the reader must work out how long the escaped form will be. With room / 8 bytes the escaped
    // name takes at most room; one byte more makes 8 * (room / 8 + 1), which is always over it.
    const Case cases[] {
        { "a text of exactly the bound", std::string (room, 'n'), true },
        { "a text one byte over the bound", std::string (room + 1, 'n'), false },
        // each stray byte is saved as "&#65533;"
        { "a name saved eight times as long, just within the bound", std::string (room / 8, '\xff'), true },
        { "a name saved eight times as long, over the bound", std::string (room / 8 + 1, '\xff'), false },
        { "a text far over the bound", std::string (40 << 20, 'n'), false },
    };

    for (const auto& c : cases)
    {
        DorrikProcessor p;
        p.setCurrentProgram (3);
        p.setPatchName ("Kept");
        const Observed before (p);

        restore (p, withName (c.name));

        if (c.taken)
        {
            EXPECT_EQ (p.patchChanges.load(), before.patchChanges + 1) << c.what;
            EXPECT_EQ (p.getCurrentProgram(), 5) << c.what;
            EXPECT_EQ (raw (p, "cutoff"), raw (source, "cutoff")) << c.what;

            // and its own save loads again
            const auto saved = save (p);
            // The 9 bytes on top of the bound are the header and the closing zero.
            EXPECT_LE (saved.size(), bound + 9) << c.what;
            restore (p, saved);
            // Two changes since the snapshot: the first restore and that of its own save.
            EXPECT_EQ (p.patchChanges.load(), before.patchChanges + 2) << c.what;
        }
        else
        {
            EXPECT_TRUE (Observed (p) == before) << c.what << " changed the sound";
            EXPECT_EQ (p.getPatchName(), juce::String ("Kept")) << c.what;
            EXPECT_EQ (p.getCurrentProgram(), 3) << c.what;
        }
    }
}

TEST (HostState, DamagedDataKeepsEverythingSane)
{
    DorrikProcessor source;
    moveEveryParameter (source);
    source.setPatchName ("Bells");
    const auto valid = save (source);
    const auto xml = xmlOf (valid);

    // Each input carries a label for the failure messages. Cut lengths go in steps of 13 bytes and
    // changed bytes in steps of 29, which spreads them over header and text alike.
    std::vector<std::pair<std::string, Bytes>> inputs;

    // every truncation of a good state
    for (size_t n = 0; n < valid.size(); n += 13)
        inputs.push_back ({ "first " + std::to_string (n) + " bytes", Bytes (valid.begin(), valid.begin() + (long) n) });

    // single bytes changed all over it
    for (size_t n = 0; n < valid.size(); n += 29)
    {
        auto damaged = valid;
        // The mask depends on the position, 0x55 at byte 0 and 0x72 at byte 29, so different bits
        // are flipped along the state.
        damaged[n] ^= (std::uint8_t) (0x55 + n);
        inputs.push_back ({ "byte " + std::to_string (n) + " changed", damaged });
    }

    // 200000 elements are opened and none is closed. A reader that calls itself for each level
    // would need as many nested calls and run out of stack.
    const std::string deep = [] {
        std::string s = "<Dorrik>";
        for (int i = 0; i < 200000; ++i) s += "<a>";
        return s;
    }();

    // Whether a body is taken or ignored is left open here; the loop below demands only sane
    // values and at most one change. The nested entities grow tenfold per level, from 10
    // characters in a to 10000 in d, so the patch name would have 100000. The literal is split
    // after \x96 because a hex escape swallows every hex digit that follows, and the d would be
    // one.
    const std::string bodies[] {
        // the framework's parser would expand these without end
        "<!DOCTYPE d [<!ENTITY x \"&&x;\">]><Dorrik matA=\"&x;\"/>",
        "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
        "<Dorrik patchName=\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"/>",
        deep,
        "<Dorrik matA=\"1\" matA=\"nan\" base64:matB=\"AAAA\"><PARAM id=\"cutoff\" value=\"0.2\" value=\"nan\"/></Dorrik>",
        "<Dorrik>text<PARAM id=\"cutoff\" base64:value=\"AAAA\"/>more text</Dorrik>",
        "<Dorrik><OTHER id=\"cutoff\" value=\"nan\"/><PARAM id=\"cutoff\" value=\"inf\"/><PARAM id=\"cutoff\" value=\"-9e99\"/></Dorrik>",
        "<Dorrik><PARAM id=\"\" value=\"1\"/><PARAM value=\"1\"/><PARAM id=\"nosuch\" value=\"nan\"/><PARAM><PARAM id=\"a_y\" value=\"nan\"/></PARAM></Dorrik>",
        "<Dorrik matA=\"&#xFFFFFFFF;\" patchName=\"&#99999999999;&#x110000;\" program=\"&#65;\"/>",
        "<Dorrik patchName=\"\xff\xfe\xf0\x80\"/>",
        "<Dorrik><PAR\xc0\xb2\xdf\x96" "d=\"b_nonlinear\" value=\"0.6\"/><PARAM id=\"cutoff\" value=\"0.6\"/></Dorrik>",
        // the parser steps over the end after an unfinished character reference
        "<Dorrik>&#x",
        "<Dorrik patchName=\"&#x",
        "<Dorrik><a=\"&#x",
        "<Dorrik><![CDATA[<<<<<<<]]><!-- <PARAM id=\"cutoff\" value=\"nan\"/> --></Dorrik>",
    };
    for (const auto& body : bodies)
        inputs.push_back ({ body.substr (0, 60), wrap (document (body)) });

    // ill-formed UTF-8, at the end of the data and in the middle
    inputs.push_back ({ "trailing lead byte", wrap (document ("<Dorrik/>\xf0"), 0x7fffffff, false) });
    // The zero bytes are built by count, because a string literal converted to std::string would
    // end at the first of them. They stand inside the text and the length field covers them.
    inputs.push_back ({ "lead bytes before a section",
                        wrap (document ("<Dorrik matA=\"2\"" + std::string (38, '\xff') + "><![CD" + std::string (50, '\0')
                                        + "ATA[x]]></Dorrik>")) });

    // The same processor takes all inputs in turn, so a bad value that slipped in would also show
    // up in later checks.
    DorrikProcessor p;
    for (const auto& [what, data] : inputs)
    {
        const auto before = p.patchChanges.load();
        p.setStateInformation (data.data(), (int) data.size());
        expectSane (p, what);
        const auto taken = p.patchChanges.load() - before;
        EXPECT_TRUE (taken == 0 || taken == 1) << what;
        if (taken == 1)
        {
            // Holds for whatever number was restored, also for a missing or damaged one: the
            // property as an int, limited to the 20 programs, is what the host reads.
            EXPECT_EQ (p.getCurrentProgram(), juce::jlimit (0, 19, (int) p.getStateProperty ("program"))) << what;

            // what was taken saves and reads back as the same sound
            const Observed restored (p);
            restore (p, save (p));
            Observed again (p);
            EXPECT_EQ (again.patchChanges, restored.patchChanges + 1) << what << ": its own save was not taken back";
            // The second restore raised the counter, as just checked; it is levelled so that the
            // comparison covers the sound alone.
            again.patchChanges = restored.patchChanges;
            EXPECT_TRUE (again == restored) << what << ": its own save reads back differently";
        }
    }
}

TEST (HostState, DocumentsWeDoNotReadAreIgnored)
{
    // Each of these is complete and closed, and matA="2" in it would be visible if it were read.
    // The last one nests 33 elements below the root, 26 from a to z and 7 more.
    const std::string bodies[] {
        "<!DOCTYPE Dorrik><Dorrik matA=\"2\"/>",
        // the parser would loop for ever on this one
        "<Dorrik matA=\"2\"><PARAM id=\"cutoff\" value=\"0.3\"/>text<?pi?>text</Dorrik>",
        "<Dorrik matA=\"2\"><?pi?></Dorrik>",
        "<Dorrik matA=\"2\">" + std::string (40, ' ') + "<a><b><c><d><e><f><g><h><i><j><k><l><m><n><o><p><q><r><s><t><u><v><w><x><y><z>"
            "<a><b><c><d><e><f><g>" + "</g></f></e></d></c></b></a>"
            "</z></y></x></w></v></u></t></s></r></q></p></o></n></m></l></k></j></i></h></g></f></e></d></c></b></a></Dorrik>",
    };
    for (const auto& body : bodies)
    {
        DorrikProcessor p;
        const Observed before (p);
        restore (p, wrap (document (body)));
        EXPECT_TRUE (Observed (p) == before) << body.substr (0, 60);
    }

    // a few levels more than the saved state are read as usual
    DorrikProcessor p;
    // Three levels below the root, PARAM, a and b, are accepted; the unknown elements inside PARAM
    // do not disturb its value.
    restore (p, wrap (document ("<Dorrik matA=\"2\"><PARAM id=\"cutoff\" value=\"0.3\"><a><b/></a></PARAM></Dorrik>")));
    EXPECT_FLOAT_EQ (p.getMaterial (0), 2.0f);
    EXPECT_FLOAT_EQ (raw (p, "cutoff"), 0.3f);
}

// Elements and attributes cost the reader far more than their bytes: a
// document may hold 65536 elements and 131072 attributes in all, each many
// times what we write; one more of either is ignored.
TEST (HostState, DocumentsOfTooManyElementsOrAttributesAreIgnored)
{
    auto repeat = [] (const std::string& s, int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    std::string fullElement = "<a"; // 256 attributes, as many as one element may have
    // Every attribute gets its own name, a0 to a255, so none is a repetition of another.
    for (int i = 0; i < 256; ++i)
        fullElement += " a" + std::to_string (i) + "=\"\"";
    fullElement += "/>";

    // with the root and its one PARAM: 2 elements, 4 attributes
    const auto param = std::string ("<PARAM id=\"x\" value=\"1\"/>");
    struct Case { const char* what; std::string children; bool taken; };
    // The sums include the root and its PARAM. Elements: 65534 + 2 = 65536. Attributes: 511 * 256
    // + 126 * 2 + 4 = 130816 + 252 + 4 = 131072, spread over only 639 elements, so the element
    // limit plays no part. The case of almost 16 MB leaves 400 bytes for the rest of the document
    // and stays within the size bound, so it is the count that refuses it.
    const Case cases[] {
        { "65536 elements", repeat ("<a/>", 65534), true },
        { "65537 elements", repeat ("<a/>", 65535), false },
        { "almost 16 MB of empty elements", repeat ("<a/>", (4 << 20) - 100), false },
        { "131072 attributes", repeat (fullElement, 511) + repeat (param, 126), true },
        { "131073 attributes", repeat (fullElement, 511) + repeat (param, 126) + "<b a=\"\"/>", false },
    };

    for (const auto& c : cases)
    {
        DorrikProcessor p;
        const Observed before (p);
        // matA and cutoff show whether it was read
        restore (p, wrap (document ("<Dorrik matA=\"2\" program=\"4\"><PARAM id=\"cutoff\" value=\"0.3\"/>" + c.children + "</Dorrik>")));
        if (c.taken)
        {
            EXPECT_FLOAT_EQ (p.getMaterial (0), 2.0f) << c.what;
            EXPECT_FLOAT_EQ (raw (p, "cutoff"), 0.3f) << c.what;
        }
        else
        {
            EXPECT_TRUE (Observed (p) == before) << c.what << " changed the sound";
        }
    }
}

TEST (HostState, RepeatedAttributesKeepTheFirst)
{
    DorrikProcessor p;
    // The first value counts even when it is unusable: for res the "x" comes first, and the valid
    // 0.9 after it must not be taken in its place.
    restore (p, wrap (document ("<Dorrik matA=\"1\" matA=\"4\"><PARAM id=\"cutoff\" value=\"0.2\" value=\"0.9\"/>"
                                "<PARAM id=\"res\" value=\"x\" value=\"0.9\"/></Dorrik>")));
    EXPECT_FLOAT_EQ (p.getMaterial (0), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "cutoff"), 0.2f);
    // Remembered instead of compared with a number, as the point is that a save and a restore
    // leave it the same.
    const auto res = raw (p, "res");

    // and the next save holds what was restored
    restore (p, save (p));
    EXPECT_FLOAT_EQ (p.getMaterial (0), 1.0f);
    EXPECT_FLOAT_EQ (raw (p, "cutoff"), 0.2f);
    EXPECT_EQ (raw (p, "res"), res);
}

TEST (HostState, IllFormedTextIsRepaired)
{
    struct Case { const char* what; std::string name; juce::String expected; };
    // Each byte that is not part of a well-formed character becomes one U+FFFD, the bytes ef bf
    // bd, and reading goes on with the next byte. A four-byte character cut after three bytes
    // therefore gives three of them, and the overlong pair c0 b2 gives two instead of the digit 2.
    // Well-formed characters pass unchanged.
    const Case cases[] {
        { "well formed", "caf\xc3\xa9", juce::String::fromUTF8 ("caf\xc3\xa9") },
        { "lead byte without its continuation", "caf\xc3", juce::String::fromUTF8 ("caf\xef\xbf\xbd") },
        { "lone continuation byte", "a\x80" "b", juce::String::fromUTF8 ("a\xef\xbf\xbd" "b") },
        { "four-byte lead cut short", "\xf0\x9f\x8e", juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") },
        { "byte beyond any lead", "\xff", juce::String::fromUTF8 ("\xef\xbf\xbd") },
        { "overlong form of 2", "\xc0\xb2", juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd") },
        { "overlong three-byte form", "\xe0\x80\xaf", juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") },
        { "surrogate", "\xed\xa0\x80", juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") },
        { "four-byte form", "\xf0\x9f\x8e\xb9", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb9") },
    };
    for (const auto& c : cases)
    {
        DorrikProcessor p;
        // The raw bytes go straight into the document, so the repair must happen on reading and
        // not in setPatchName.
        restore (p, wrap (document ("<Dorrik patchName=\"" + c.name + "\"/>")));
        EXPECT_EQ (p.getPatchName(), c.expected) << c.what;
    }
}

TEST (HostState, LabIsMadeOnceAndPrepared)
{
    DorrikProcessor p;
    // The reference must stay good across calls: the second getLab() below has to return the same
    // object, not a new one.
    auto& lab = p.getLab();
    EXPECT_NE (&lab, &p);
    EXPECT_EQ (&p.getLab(), &lab);
    // The lab comes ready at 48000 Hz with blocks of 512, although p itself was never prepared
    // here, so these settings do not depend on a host.
    EXPECT_DOUBLE_EQ (lab.getSampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ (lab.sampleRate, 48000.0);
    EXPECT_EQ (lab.getBlockSize(), 512);
    EXPECT_EQ (lab.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (lab.getTotalNumInputChannels(), 0);
    EXPECT_EQ (lab.getCurrentProgram(), 0);
    // A lab does not make a further lab for itself when it is made.
    EXPECT_EQ (lab.lab, nullptr);

    // the lab is its own sound: the live processor's edits do not reach it
    const auto labCutoff = raw (lab, "cutoff");
    // The new value is picked on the far side of 0.5 from the lab's cutoff, for example 0.1 when
    // that is 0.75, so it surely differs and a shared parameter would be noticed.
    p.apvts.getParameter ("cutoff")->setValueNotifyingHost (labCutoff > 0.5f ? 0.1f : 0.9f);
    EXPECT_EQ (raw (lab, "cutoff"), labCutoff);
}
