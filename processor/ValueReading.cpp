#include "processor/ValueReading.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// A parameter's texts are monotonic in its value (the words some show, "off",
// "still", "A only", stand at the ends of the range). So a typed number is
// found by bisection among the values whose own texts show it, after both are
// brought to one scale (kHz to Hz, ms to s); no text needs an inverse of its own.

namespace Dorrik
{

namespace
{
    // A number in a text, with the word before it ("k", "mass", "A") and its
    // unit ("Hz", "%"), both in lower case.
    struct Entry
    {
        juce::String label;
        double number = 0.0;
        juce::String unit;
    };

    struct Reading
    {
        std::vector<Entry> entries;
        juce::String rest;       // words after the last number, or the whole text without one
        bool wellFormed = true;  // false for numbers such as "1.000,5", "1.2.3" and "--5"
    };

    // More numbers than any text shows: the reading stops there.
    constexpr size_t mostEntries = 8;

    bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
    bool isSign (juce::juce_wchar c) { return c == '+' || c == '-' || c == 0x2212; }
    bool isSeparator (juce::juce_wchar c) { return c == '.' || c == ','; }

    bool numberStarts (juce::String::CharPointerType p)
    {
        if (isSign (*p))
            ++p;
        if (isSeparator (*p))
            ++p;
        return isDigit (*p);
    }

    bool exponentStarts (juce::String::CharPointerType p)
    {
        if (*p != 'e' && *p != 'E')
            return false;
        ++p;
        if (isSign (*p))
            ++p;
        return isDigit (*p);
    }

    // A second point or comma straight after a number's digits ("1,000.5").
    bool separatorFollows (juce::String::CharPointerType p) { return isSeparator (*p) && isDigit (p[1]); }

    // The number at p, with a decimal point or comma and an exponent ("6.5e-1",
    // "0,5"); nothing when another point or comma follows its digits. Only its
    // first digits are kept, so a long one is read in one pass; beyond the
    // range of a double it is the largest one.
    std::optional<double> readNumber (juce::String::CharPointerType& p)
    {
        const bool negative = isSign (*p) && *p != '+';
        if (isSign (*p))
            ++p;

        constexpr size_t keptDigits = 40;
        constexpr long longestExponent = 100000;
        std::string digits;
        long scale = 0; // the number is digits * 10^scale

        for (; isDigit (*p); ++p)
        {
            if (digits.empty() && *p == '0')
                continue;
            if (digits.size() < keptDigits)
                digits += (char) *p;
            else
                ++scale;
        }

        if (*p == '.' || separatorFollows (p))
        {
            for (++p; isDigit (*p); ++p)
            {
                if (digits.size() >= keptDigits)
                    continue;
                if (! digits.empty() || *p != '0')
                    digits += (char) *p;
                --scale;
            }
        }
        if (separatorFollows (p))
            return std::nullopt;

        if (exponentStarts (p))
        {
            ++p;
            const bool negativeExponent = isSign (*p) && *p != '+';
            if (isSign (*p))
                ++p;
            long exponent = 0;
            for (; isDigit (*p); ++p)
                exponent = juce::jmin (longestExponent, exponent * 10 + (*p - '0'));
            scale += negativeExponent ? -exponent : exponent;
            if (separatorFollows (p))
                return std::nullopt;
        }

        double value = 0.0;
        const auto magnitude = scale + (long) digits.size(); // the number is below 10^magnitude
        if (digits.empty() || magnitude < -400)
            value = 0.0;
        else if (magnitude > 400)
            value = std::numeric_limits<double>::max();
        else
            value = juce::jmin (std::numeric_limits<double>::max(),
                                juce::String (digits + "e" + std::to_string (scale)).getDoubleValue());
        return negative ? -value : value;
    }

    Reading read (const juce::String& text)
    {
        Reading reading;
        auto p = text.getCharPointer();
        auto labelStart = p;

        while (! p.isEmpty())
        {
            if (! numberStarts (p))
            {
                ++p;
                continue;
            }

            Entry entry;
            entry.label = juce::String (labelStart, p).trim().toLowerCase();
            // A sign apart from its digits, or doubled ("- 5", "+-5").
            if (entry.label.isNotEmpty() && isSign (entry.label.getLastCharacter()))
                reading.wellFormed = false;

            const auto number = readNumber (p);
            if (! number.has_value())
                reading.wellFormed = false;
            entry.number = number.value_or (0.0);

            p = p.findEndOfWhitespace();
            const auto wordStart = p;
            while (! p.isEmpty() && ! p.isWhitespace() && ! numberStarts (p))
                ++p;

            // A word straight before another number names that number ("A55 B45").
            if (numberStarts (p.findEndOfWhitespace()))
            {
                labelStart = wordStart;
            }
            else
            {
                entry.unit = juce::String (wordStart, p).toLowerCase();
                labelStart = p;
            }

            reading.entries.push_back (entry);
            if (! reading.wellFormed || reading.entries.size() > mostEntries)
            {
                reading.wellFormed = false;
                return reading;
            }
        }

        reading.rest = juce::String (labelStart, p).trim();
        return reading;
    }

    // Texts compared as a user types them: any case, any spacing.
    juce::String squeezed (const juce::String& text)
    {
        return text.removeCharacters (" \t\r\n").toLowerCase();
    }

    struct Scale
    {
        const char* unit;
        const char* family;
        double factor;
    };

    constexpr Scale scales[] { { "hz", "hz", 1.0 }, { "khz", "hz", 1000.0 }, { "ms", "s", 0.001 }, { "s", "s", 1.0 } };

    juce::String familyOf (const juce::String& unit)
    {
        for (const auto& scale : scales)
            if (unit == scale.unit)
                return scale.family;
        return unit;
    }

    double factorOf (const juce::String& unit)
    {
        for (const auto& scale : scales)
            if (unit == scale.unit)
                return scale.factor;
        return 1.0;
    }

    // The entry of a shown text that a typed number with this label speaks of:
    // the one with the same label, else the last ("45" is the B of "A55 B45").
    std::optional<Entry> entryFor (const Reading& shown, const juce::String& label)
    {
        if (shown.entries.empty())
            return std::nullopt;
        for (const auto& entry : shown.entries)
            if (entry.label == label)
                return entry;
        return shown.entries.back();
    }

    double inBaseUnit (const Entry& entry) { return entry.number * factorOf (entry.unit); }

    // Values 0..1 as the bits of their floats, which are ordered as the values.
    constexpr std::uint32_t oneBits = 0x3f800000;
    constexpr std::uint32_t pastOne = oneBits + 1;

    float fromBits (std::uint32_t bits)
    {
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    // The first of [from, to) at which holds() is true, where it is false
    // before and true after; `to` when it never is.
    template <typename Holds>
    std::uint32_t firstWhere (std::uint32_t from, std::uint32_t to, Holds&& holds)
    {
        const auto none = to;
        while (from < to)
        {
            const auto middle = from + (to - from) / 2;
            if (holds (fromBits (middle)))
                to = middle;
            else
                from = middle + 1;
        }
        return juce::jmin (from, none);
    }

    // The value to give for the values [first, last] that all show one number:
    // the end of the range when they reach it, else their middle.
    float within (std::uint32_t first, std::uint32_t last)
    {
        if (first == 0)
            return 0.0f;
        if (last >= oneBits)
            return 1.0f;
        return 0.5f * (fromBits (first) + fromBits (last));
    }

    constexpr float probes[] { 0.0f, 0.01f, 0.02f, 0.03f, 0.125f, 0.25f, 0.375f, 0.5f,
                               0.625f, 0.75f, 0.875f, 0.97f, 0.98f, 0.99f, 1.0f };

    class Search
    {
    public:
        Search (const juce::AudioProcessorParameter& p, const juce::String& typedText)
            : parameter (p), typed (squeezed (typedText)), reading (read (typedText)), current (p.getValue())
        {
            if (! reading.entries.empty())
            {
                wanted = reading.entries.front();
                if (wanted.unit == parameter.getLabel().trim().toLowerCase())
                    wanted.unit.clear();
            }
        }

        float value() const
        {
            const int steps = parameter.getNumSteps();
            if (parameter.isDiscrete() && steps >= 2 && steps <= 128)
                return stepped (steps);
            return continuous();
        }

    private:
        juce::String textAt (float value) const { return parameter.getText (value, 1024); }

        std::optional<Entry> shownAt (float value) const { return entryFor (read (textAt (value)), wanted.label); }

        // The typed number in base units, read in the unit the parameter shows
        // now when it names none, or in another of that unit's scale when only
        // that one lies within the range ("800" on a cutoff showing kHz is Hz).
        std::optional<double> target (double lowest, double highest, const juce::StringArray& families) const
        {
            if (reading.entries.empty())
                return std::nullopt;

            if (wanted.unit.isNotEmpty() || families.contains (""))
                return families.contains (familyOf (wanted.unit)) ? std::optional<double> (inBaseUnit (wanted)) : std::nullopt;

            // The unit shown now, or where the text now is a word, one shown elsewhere.
            auto shown = shownAt (current);
            for (const float probe : probes)
                if (! shown.has_value() || shown->unit.isEmpty())
                    shown = shownAt (probe);
            if (! shown.has_value())
                return std::nullopt;

            juce::StringArray units { shown->unit };
            for (const auto& scale : scales)
                if (familyOf (shown->unit) == scale.family)
                    units.addIfNotAlreadyThere (scale.unit);

            const auto tolerance = 1e-9 * juce::jmax (std::abs (lowest), std::abs (highest));
            for (const auto& unit : units)
            {
                const auto number = wanted.number * factorOf (unit);
                if (number >= lowest - tolerance && number <= highest + tolerance)
                    return number;
            }
            return wanted.number * factorOf (shown->unit);
        }

        // Choices and switches read their names; those whose names hold no
        // number also read their plain value, the number a host shows for
        // them: 0 or 1, a choice's index.
        float stepped (int steps) const
        {
            bool namesHoldNumbers = false;
            for (int i = 0; i < steps; ++i)
            {
                const auto value = (float) i / (float) (steps - 1);
                const auto text = textAt (value);
                if (squeezed (text) == typed)
                    return value;
                namesHoldNumbers = namesHoldNumbers || ! read (text).entries.empty();
            }

            const bool bareNumber = reading.wellFormed && reading.entries.size() == 1 && wanted.label.isEmpty() && wanted.unit.isEmpty()
                                 && reading.rest.isEmpty() && wanted.number == std::floor (wanted.number);
            if (bareNumber && ! namesHoldNumbers)
                if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
                    if (const auto& range = ranged->getNormalisableRange(); wanted.number >= range.start && wanted.number <= range.end)
                        return ranged->convertTo0to1 ((float) wanted.number);

            return current;
        }

        float continuous() const
        {
            for (const float end : { 0.0f, 1.0f })
                if (squeezed (textAt (end)) == typed)
                    return end;

            // The direction of the numbers and their extent, from a few values,
            // and the most numbers a text shows and their labels.
            juce::StringArray families, labels;
            size_t mostShown = 0;
            std::optional<double> first, last;
            double lowest = std::numeric_limits<double>::max(), highest = std::numeric_limits<double>::lowest();
            for (const float probe : probes)
            {
                const auto shownReading = read (textAt (probe));
                mostShown = juce::jmax (mostShown, shownReading.entries.size());
                for (const auto& entry : shownReading.entries)
                    labels.addIfNotAlreadyThere (entry.label);

                if (const auto shown = entryFor (shownReading, wanted.label))
                {
                    const auto number = inBaseUnit (*shown);
                    families.addIfNotAlreadyThere (familyOf (shown->unit));
                    if (! first.has_value())
                        first = number;
                    last = number;
                    lowest = juce::jmin (lowest, number);
                    highest = juce::jmax (highest, number);
                }
            }

            if (! understood (mostShown, labels))
                return current;

            const auto t = target (lowest, highest, families);
            if (! first.has_value() || ! t.has_value())
                return current;

            // Rising with the value: words below the numbers count as lowest,
            // words above them as highest.
            const double sign = *last < *first ? -1.0 : 1.0;
            const double goal = sign * *t;
            auto key = [&] (float value)
            {
                if (const auto shown = shownAt (value))
                    return sign * inBaseUnit (*shown);
                return value < 0.5f ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            };
            auto fromKey = [&] (double k) { return firstWhere (0, pastOne, [&] (float v) { return key (v) >= k; }); };
            auto pastKey = [&] (double k) { return firstWhere (0, pastOne, [&] (float v) { return key (v) > k; }); };

            const auto from = fromKey (goal), past = pastKey (goal);
            if (from < past)
                return shownExactly (from, past - 1);

            // No value shows the number: between the values that show its neighbours.
            if (from == 0)
                return 0.0f;
            if (from == pastOne)
                return 1.0f;

            const auto above = key (fromBits (from)), below = key (fromBits (from - 1));
            if (std::isinf (below))
                return 0.0f;
            if (std::isinf (above))
                return 1.0f;

            const auto lower = within (fromKey (below), from - 1);
            const auto upper = within (from, pastKey (above) - 1);
            return lower + (float) ((goal - below) / (above - below)) * (upper - lower);
        }

        // Typed numbers are read when they are well formed, no more of them than
        // a text shows, and when several, each named as the texts name them
        // ("A55 B45"; not "0x10").
        bool understood (size_t mostShown, const juce::StringArray& labels) const
        {
            if (! reading.wellFormed || reading.entries.size() > mostShown)
                return false;
            if (reading.entries.size() > 1)
                for (const auto& entry : reading.entries)
                    if (! labels.contains (entry.label))
                        return false;
            return true;
        }

        // Among values that all show the typed number, the ones whose text is the
        // typed text when some are ("1000 Hz" and "1.0 kHz" both show 1000 Hz).
        float shownExactly (std::uint32_t first, std::uint32_t last) const
        {
            const auto middle = within (first, last);
            if (squeezed (textAt (middle)) == typed)
                return middle;

            auto shows = [&] (float value) { return squeezed (textAt (value)) == typed; };
            if (shows (fromBits (first)))
                return within (first, firstWhere (first, last + 1, [&] (float v) { return ! shows (v); }) - 1);
            if (shows (fromBits (last)))
                return within (firstWhere (first, last + 1, shows), last);
            return middle;
        }

        const juce::AudioProcessorParameter& parameter;
        const juce::String typed; // squeezed
        const Reading reading;
        const float current;
        Entry wanted;
    };
} // namespace

float valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    return Search (parameter, text).value();
}

} // namespace Dorrik
