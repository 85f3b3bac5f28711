#include "randomise/Randomise.h"

#include <cmath>

namespace Dorrik::Randomise
{

namespace
{
    // A material position from a record: limited to 0..5 before anything reads
    // a table with it; one that is not a number gives the body its default.
    double materialPosition (float position, int body)
    {
        if (std::isnan (position))
            return (double) materialDefaults[body];
        return (double) juce::jlimit (0.0f, 5.0f, position);
    }
} // namespace

Result current (const DorrikProcessor& processor)
{
    Result result;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            if (const auto id = ranged->getParameterID(); ! isPlayerParameter (id))
                result.params[id] = ranged->convertFrom0to1 (ranged->getValue());

    result.matA = processor.getMaterial (0);
    result.matB = processor.getMaterial (1);
    result.matC = processor.getMaterial (2);
    result.name = processor.getPatchName();
    result.accepted = true;
    return result;
}

void apply (DorrikProcessor& processor, const Result& result)
{
    for (const auto& [id, value] : result.params)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // A value that is not a number leaves the parameter as it is; an
        // infinity ends at the nearer end of the range, as any value beyond it.
        if (parameter == nullptr || std::isnan (value))
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto plain = juce::jlimit (range.start, range.end, value);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        parameter->endChangeGesture();
    }

    const float materials[3] { result.matA, result.matB, result.matC };
    for (int body = 0; body < 3; ++body)
        processor.apvts.state.setProperty (materialKeys[body], materialPosition (materials[body], body), nullptr);

    processor.setPatchName (result.name);
    ++processor.patchChanges;
}

juce::File patchFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("Melsor")
                            .getChildFile ("Dorrik")
                            .getChildFile ("Patches");
    folder.createDirectory();
    return folder;
}

} // namespace Dorrik::Randomise
