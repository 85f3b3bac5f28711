#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

// Host state: the parameter tree as XML in the framework's binary wrapper.
//
// Project files get copied, edited and damaged, so a restored tree is checked
// before it becomes the parameter state:
//  - a parameter value that is not a plain decimal number ("nan", "inf", "",
//    "0.5x") gives the parameter its default (the framework would read "nan"
//    as NaN and hand it to the parameter); a number beyond the range, however
//    large, is limited to the range, as the parameter itself would do;
//  - a material position that is not a plain decimal number gives the body
//    its default material (3, 3, 1); a number is limited to 0..5, the span the
//    material table, the editor and the randomiser work in;
//  - "program" is read as the framework reads a whole number, except that
//    one beyond the int range counts as missing (0);
//  - bytes that are not well-formed UTF-8 become U+FFFD and the text is
//    padded with zeros before it reaches the framework's parser, which could
//    otherwise read past its end;
//  - an attribute given twice keeps its first value, the one that is read
//    (the tree would otherwise save the last);
//  - a document with a DTD, with a processing instruction after its start, or
//    nested more deeply than any state we write, is ignored like one that does
//    not parse: the framework's parser expands DTD entities and descends into
//    elements recursively without a limit, and loops for ever on a processing
//    instruction followed by text inside an element.

namespace
{
    const juce::Identifier stateType { "Dorrik" };
    const juce::Identifier idKey { "id" };
    const juce::Identifier valueKey { "value" };
    const juce::Identifier programKey { "program" };

    constexpr std::uint32_t stateMagic = 0x21324356;
    // A saved state is the root and one level of PARAM children.
    constexpr int maxDepth = 32;

    std::uint32_t readLittleEndian (const std::uint8_t* p)
    {
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    struct Number
    {
        double value;
        bool framework; // the framework reads the same value from the text
    };

    // A decimal number such as the framework writes ("0.5", "-2", "1e-05"),
    // with optional surrounding spaces; anything else, "nan" and "inf" among
    // them, is not a number here. One too large for a double reads as the
    // largest double, so that it ends at the top of a range as "1e300" does.
    std::optional<Number> readNumber (const juce::var& v)
    {
        if (v.isInt() || v.isInt64() || v.isDouble())
        {
            const auto d = (double) v;
            return std::isfinite (d) ? std::optional<Number> ({ d, true }) : std::nullopt;
        }

        if (! v.isString())
            return std::nullopt;

        const auto text = v.toString().trim();
        auto p = text.getCharPointer();

        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        int digits = 0;
        bool nonZero = false;
        auto countDigits = [&]
        {
            for (; isDigit (*p); ++p, ++digits)
                nonZero = nonZero || *p != '0';
        };

        countDigits();
        if (*p == '.')
        {
            ++p;
            countDigits();
        }

        if (digits == 0)
            return std::nullopt;

        // The framework's reading overflows an int on a long exponent, so one of
        // more than four significant digits is settled here.
        int exponentDigits = 0;
        bool negativeExponent = false;
        if (*p == 'e' || *p == 'E')
        {
            ++p;
            negativeExponent = *p == '-';
            if (*p == '-' || *p == '+')
                ++p;
            if (! isDigit (*p))
                return std::nullopt;
            for (; isDigit (*p); ++p)
                if (exponentDigits > 0 || *p != '0')
                    ++exponentDigits;
        }

        if (! p.isEmpty())
            return std::nullopt;

        const auto largest = negative ? std::numeric_limits<double>::lowest() : std::numeric_limits<double>::max();

        if (exponentDigits > 4)
            return Number { negativeExponent || ! nonZero ? 0.0 : largest, false };

        const auto d = text.getDoubleValue();
        if (std::isnan (d))
            return std::nullopt;
        return std::isinf (d) ? Number { largest, false } : Number { d, true };
    }

    // The framework's whole-number reading (leading spaces, an optional minus,
    // digits up to the first other character), without its overflow.
    int readProgram (const juce::var& v)
    {
        if (v.isVoid())
            return 0;

        if (! v.isString())
        {
            const auto d = (double) v;
            return std::isfinite (d) && std::abs (d) < 2147483648.0 ? (int) d : 0;
        }

        const auto text = v.toString();
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';
        if (negative)
            ++p;

        std::int64_t n = 0;
        while (isDigit (*p))
        {
            n = n * 10 + (*p - '0');
            if (n > (std::int64_t) std::numeric_limits<int>::max())
                return 0;
            ++p;
        }
        return (int) (negative ? -n : n);
    }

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

    // XML may repeat an attribute; the tree then holds the name twice, reads the
    // first and saves the last. Keep only the first, the one that was read.
    void keepFirstOfEachProperty (juce::ValueTree& tree)
    {
        juce::NamedValueSet first;
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (! first.contains (name))
                first.set (name, tree.getProperty (name));
        }

        if (first.size() == tree.getNumProperties())
            return;

        tree.removeAllProperties (nullptr);
        for (const auto& property : first)
            tree.setProperty (property.name, property.value, nullptr);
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
}

void DorrikProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void DorrikProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (readLittleEndian (bytes) != stateMagic)
        return;

    const auto length = (std::int32_t) readLittleEndian (bytes + 4);
    if (length <= 0)
        return;

    // The parser looks a few characters ahead of where it is and, after some
    // malformed entities, steps over the terminator; zeros behind the text (the
    // string keeps them, as it copies UTF-8 bytes as they are) stop it there.
    auto utf8 = wellFormedUtf8 (bytes + 8, (size_t) std::min (length, sizeInBytes - 8));
    utf8.append (16, '\0');
    const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());

    if (text.contains ("<!DOCTYPE") || text.trimStart().indexOf (1, "<?") >= 0 || nestingDepth (text) > maxDepth)
        return;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // Rebuilt under our own type so that a state read from "DORRIK" is saved as "Dorrik".
    auto restored = juce::ValueTree::fromXml (*xml);
    keepFirstOfEachProperty (restored);
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (restored, nullptr);

    // The framework connects a parameter to any child carrying its ID.
    for (auto child : tree)
    {
        keepFirstOfEachProperty (child);

        auto* parameter = apvts.getParameter (child.getProperty (idKey).toString());
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto value = readNumber (child.getProperty (valueKey));

        if (! value.has_value())
            child.setProperty (valueKey, (double) parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        else if (! value->framework || value->value < range.start || value->value > range.end)
            child.setProperty (valueKey, juce::jlimit ((double) range.start, (double) range.end, value->value), nullptr);
    }

    for (int body = 0; body < 3; ++body)
    {
        const auto& key = Dorrik::materialKeys[body];
        if (! tree.hasProperty (key))
            continue;

        const auto position = readNumber (tree.getProperty (key));
        if (! position.has_value())
            tree.setProperty (key, (double) Dorrik::materialDefaults[body], nullptr);
        else if (! position->framework || position->value < 0.0 || position->value > 5.0)
            tree.setProperty (key, juce::jlimit (0.0, 5.0, position->value), nullptr);
    }

    apvts.replaceState (tree);

    // The framework leaves a parameter alone when its restored plain value equals
    // the current one, while the parameter may still hold a value the host wrote
    // between two steps (a switch at 0.127 is off, and still reads 0.127). Each
    // one is moved onto the normalised form of its restored value, so that the
    // host reads back what was saved.
    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto restored = ranged->convertTo0to1 (apvts.getRawParameterValue (ranged->getParameterID())->load());
            if (ranged->getValue() != restored)
                ranged->setValueNotifyingHost (restored);
        }
    }

    currentProgram = readProgram (apvts.state.getProperty (programKey));
    ++restoredStates;
    ++patchChanges;
}

DorrikProcessor& DorrikProcessor::getLab()
{
    if (lab == nullptr)
    {
        lab = std::make_unique<DorrikProcessor>();
        lab->setPlayConfigDetails (0, 2, 48000.0, 512);
        lab->prepareToPlay (48000.0, 512);
    }
    return *lab;
}
