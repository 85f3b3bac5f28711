#pragma once

// Whether parameters read their own value texts back: each at ten values
// 0..1, its text typed in gives a value that shows the same text.

#include <juce_audio_processors/juce_audio_processors.h>

namespace TestSupport
{

struct TextRoundTrip
{
    int texts = 0;
    juce::StringArray misread; // "name: "text" reads back as "other""
};

template <typename Parameters>
TextRoundTrip readOwnTextsBack (const Parameters& parameters)
{
    TextRoundTrip result;
    for (auto* p : parameters)
    {
        for (int i = 0; i < 10; ++i)
        {
            const auto text = p->getText ((float) i / 9.0f, 1024);
            const auto back = p->getText (p->getValueForText (text), 1024);
            ++result.texts;
            if (back != text)
                result.misread.add (p->getName (100) + ": \"" + text + "\" reads back as \"" + back + "\"");
        }
    }
    return result;
}

} // namespace TestSupport
