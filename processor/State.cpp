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
//  - a "program" that is not a whole number within the int range counts as
//    missing (0);
//  - a document with a DTD, or nested more deeply than any state we write, is
//    ignored like one that does not parse: the framework's parser expands DTD
//    entities and descends into elements recursively, without a limit.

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

    // A copy with a terminating zero: the framework's UTF-8 decoding reads a
    // byte beyond a trailing lead byte, and the length may run to the end.
    const std::string utf8 (reinterpret_cast<const char*> (bytes + 8), (size_t) std::min (length, sizeInBytes - 8));
    const auto text = juce::String::fromUTF8 (utf8.c_str(), (int) utf8.size());

    if (text.contains ("<!DOCTYPE") || nestingDepth (text) > maxDepth)
        return;

    const auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // Rebuilt under our own type so that a state read from "DORRIK" is saved as "Dorrik".
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);

    // The framework connects a parameter to any child carrying its ID.
    for (auto child : tree)
    {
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
