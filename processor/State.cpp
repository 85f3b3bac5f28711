#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

// Host state: the parameter tree as XML in the framework's binary wrapper.
//
// Project files get copied, edited and damaged, so a restored tree is checked
// before it becomes the parameter state:
//  - a parameter value that is not a plain decimal number, or is not finite,
//    gives the parameter its default (the framework would read "nan" as NaN and
//    hand it to the parameter); a finite value beyond the range is limited to
//    the range, as the parameter itself would do;
//  - a material position that is not a finite number gives the body its
//    default material (3, 3, 1); a finite one is limited to 0..5, the span the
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
    const juce::Identifier materialKeys[3] { "matA", "matB", "matC" };
    constexpr double materialDefaults[3] { 3.0, 3.0, 1.0 };

    constexpr std::uint32_t stateMagic = 0x21324356;
    // A saved state is the root and one level of PARAM children.
    constexpr int maxDepth = 32;

    std::uint32_t readLittleEndian (const std::uint8_t* p)
    {
        return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
    }

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

    // A decimal number such as the framework writes ("0.5", "-2", "1e-05"),
    // with optional surrounding spaces; anything else is not a number here.
    std::optional<double> readNumber (const juce::var& v)
    {
        if (v.isInt() || v.isInt64() || v.isDouble())
        {
            const auto d = (double) v;
            return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
        }

        if (! v.isString())
            return std::nullopt;

        const auto text = v.toString().trim();
        auto p = text.getCharPointer();

        if (*p == '-' || *p == '+')
            ++p;

        int digits = 0;
        while (isDigit (*p)) { ++p; ++digits; }

        if (*p == '.')
        {
            ++p;
            while (isDigit (*p)) { ++p; ++digits; }
        }

        if (digits == 0)
            return std::nullopt;

        if (*p == 'e' || *p == 'E')
        {
            ++p;
            if (*p == '-' || *p == '+')
                ++p;
            if (! isDigit (*p))
                return std::nullopt;
            while (isDigit (*p))
                ++p;
        }

        if (! p.isEmpty())
            return std::nullopt;

        const auto d = text.getDoubleValue();
        return std::isfinite (d) ? std::optional<double> (d) : std::nullopt;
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

    // The framework steps over a UTF-8 lead byte without looking at what follows,
    // so an ill-formed sequence could carry its parser past the end of the text.
    // Each byte that does not start a well-formed sequence becomes U+FFFD; the
    // text ends at the first zero byte, as it would for the framework.
    std::string wellFormedUtf8 (const std::uint8_t* bytes, size_t size)
    {
        std::string out;
        out.reserve (size);
        for (size_t i = 0; i < size && bytes[i] != 0;)
        {
            const auto lead = bytes[i];
            const size_t extra = lead < 0x80 ? 0 : lead < 0xc0 ? 4 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : lead < 0xf8 ? 3 : 4;
            bool complete = extra < 4 && i + extra < size;
            for (size_t k = 1; complete && k <= extra; ++k)
                complete = (bytes[i + k] & 0xc0) == 0x80;

            if (complete)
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
        else if (*value < range.start || *value > range.end)
            child.setProperty (valueKey, juce::jlimit ((double) range.start, (double) range.end, *value), nullptr);
    }

    for (int body = 0; body < 3; ++body)
    {
        if (! tree.hasProperty (materialKeys[body]))
            continue;

        const auto position = readNumber (tree.getProperty (materialKeys[body]));
        if (! position.has_value())
            tree.setProperty (materialKeys[body], materialDefaults[body], nullptr);
        else if (*position < 0.0 || *position > 5.0)
            tree.setProperty (materialKeys[body], juce::jlimit (0.0, 5.0, *position), nullptr);
    }

    apvts.replaceState (tree);
    currentProgram = readProgram (apvts.state.getProperty (programKey));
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
