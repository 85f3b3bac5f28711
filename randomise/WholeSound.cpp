#include "randomise/Randomise.h"

#include "processor/PluginProcessor.h"

#include <cmath>
#include <vector>

namespace Dorrik::Randomise
{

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
        processor.setStateProperty (materialKeys[body], (double) limitedMaterial (materials[body], body));

    processor.setPatchName (result.name);
    ++processor.patchChanges;
}

juce::File patchFolder (juce::Result& outcome)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const juce::File chain[3] { documents.getChildFile ("Melsor"),
                                documents.getChildFile ("Melsor").getChildFile ("Dorrik"),
                                documents.getChildFile ("Melsor").getChildFile ("Dorrik").getChildFile ("Patches") };
    const auto& folder = chain[2];
    outcome = juce::Result::ok();

    if (folder.isDirectory())
        return folder;

    // Only our own folders are made: a missing documents folder is the
    // user's to create, not ours.
    if (documents == juce::File() || ! documents.isDirectory())
    {
        outcome = juce::Result::fail ("There is no documents folder at " + documents.getFullPathName());
        return folder;
    }

    // One level at a time, so that a failure can take back what this call
    // made and leave the disk as it was.
    std::vector<juce::File> made;
    for (const auto& level : chain)
    {
        if (level.isDirectory())
            continue;
        if (const auto created = level.createDirectory(); created.failed())
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                it->deleteFile();
            outcome = juce::Result::fail ("Couldn't create the folder " + level.getFullPathName() + ": "
                                          + created.getErrorMessage());
            return folder;
        }
        made.push_back (level);
    }
    return folder;
}

juce::File patchFolder()
{
    auto ignored = juce::Result::ok();
    return patchFolder (ignored);
}

} // namespace Dorrik::Randomise
