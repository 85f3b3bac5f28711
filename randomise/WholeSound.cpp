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
    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("Melsor")
                            .getChildFile ("Dorrik")
                            .getChildFile ("Patches");
    outcome = juce::Result::ok();

    // Every missing level, outermost first, the documents folder among them.
    std::vector<juce::File> missing;
    for (auto level = folder; ! level.isDirectory() && level != level.getParentDirectory(); level = level.getParentDirectory())
        missing.insert (missing.begin(), level);

    // One level at a time, so that a failure can take back what this call
    // made and leave the disk as it was.
    std::vector<juce::File> made;
    for (const auto& level : missing)
    {
        const auto created = level.exists() ? juce::Result::fail (level.getFileName() + " is a file, not a folder")
                                            : level.createDirectory();
        if (created.failed())
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                it->deleteFile();
            outcome = created;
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
