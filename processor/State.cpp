#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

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
//    one beyond the int range counts as missing (0); one that is none of our
//    programs (a later version may have more) is kept, but the host reads the
//    nearest of ours and nothing is loaded over the restored sound;
//  - bytes that are not well-formed UTF-8 become U+FFFD;
//  - an attribute given twice keeps its first value, the one that is read
//    (the tree would otherwise save the last);
//  - a document with a DTD, with a processing instruction after its start,
//    nested more deeply than any state we write, with an element of hundreds
//    of attributes, or with tens of thousands of elements or attributes, is
//    ignored like one that does not parse (processor/SafeXml reads it without
//    recursion);
//  - a text longer than maxStateBytes is ignored unread, and so is one whose
//    tree would be saved longer than that (escaping writes a stray byte as
//    eight), which could not be read back.

namespace
{
    const juce::Identifier stateType { "Dorrik" };
    const juce::Identifier idKey { "id" };
    const juce::Identifier valueKey { "value" };
    const juce::Identifier programKey { "program" };

    constexpr std::uint32_t stateMagic = 0x21324356;

    // A state of ours is about 6 kB plus the patch name. The longest name comes
    // from a patch file of up to 1 MB in UTF-16 made of unpaired surrogates:
    // each two bytes become three U+FFFD, each written here as "&#65533;", so
    // the state is 12.6 MB. No sound of ours comes near this.
    constexpr std::int64_t maxStateBytes = 16 << 20;

    // A parameter without a child in the restored tree gets one when it is
    // saved: '<PARAM id="' with its ID, '" value="', up to 24 digits and '"/>'.
    constexpr std::int64_t addedChildBytes = 96;

    // Counts the bytes the tree would be written as.
    struct ByteCount : juce::OutputStream
    {
        std::int64_t bytes = 0;
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return bytes; }
        bool write (const void*, size_t n) override
        {
            bytes += (std::int64_t) n;
            return true;
        }
    };

    std::int64_t savedSize (const juce::ValueTree& tree)
    {
        ByteCount count;
        if (auto xml = tree.createXml())
            xml->writeTo (count, juce::XmlElement::TextFormat().singleLine());
        return count.bytes;
    }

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

    // An attribute and its "base64:" form give the tree the name twice; it
    // reads the first and saves the last. Keep only the first, the one read.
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
}

void DorrikProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = apvts.copyState();
    {
        const juce::ScopedLock lock (statePropertiesLock);
        for (const auto& property : stateProperties)
            tree.setProperty (property.name, property.value, nullptr);
    }

    if (auto xml = tree.createXml())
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

    const auto textBytes = std::min (length, sizeInBytes - 8);
    if (textBytes > maxStateBytes)
        return;

    const auto xml = Dorrik::parseUntrustedXml (bytes + 8, (size_t) textBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    // Rebuilt under our own type so that a state read from "DORRIK" is saved as "Dorrik".
    auto restored = juce::ValueTree::fromXml (*xml);
    keepFirstOfEachProperty (restored);
    juce::ValueTree tree (stateType);
    tree.copyPropertiesAndChildrenFrom (restored, nullptr);

    // The framework connects a parameter to any child carrying its ID.
    std::vector<bool> present ((size_t) getParameters().size());
    for (auto child : tree)
    {
        keepFirstOfEachProperty (child);

        auto* parameter = apvts.getParameter (child.getProperty (idKey).toString());
        if (parameter == nullptr)
            continue;
        present[(size_t) parameter->getParameterIndex()] = true;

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

    const auto missing = std::count (present.begin(), present.end(), false);
    if (savedSize (tree) + addedChildBytes * missing > maxStateBytes)
        return;

    // The root's attributes become the sound's properties; the framework gets
    // the parameters alone.
    juce::NamedValueSet restoredProperties;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        restoredProperties.set (name, tree.getProperty (name));
    }
    tree.removeAllProperties (nullptr);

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

    currentProgram = readProgram (restoredProperties[programKey]);
    {
        const juce::ScopedLock lock (statePropertiesLock);
        stateProperties = std::move (restoredProperties);
    }
    noteRestore();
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
