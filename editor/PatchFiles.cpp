#include "editor/PatchFiles.h"

#include "editor/Panel.h"

#include "processor/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Dorrik::UI
{

namespace
{
    const juce::String rootTag { "DorrikPatch" };
    const juce::String paramTag { "param" };

    // The framework's reading of a number (leading spaces, sign, digits,
    // exponent; "nan" and "inf" as such; no number reads 0), except that an
    // exponent of more than four digits, which overflows the framework's int,
    // is read as 9999.
    double readNumber (const juce::String& text)
    {
        auto bytes = text.toStdString();
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (bytes[i] != 'e' && bytes[i] != 'E')
                continue;

            auto from = i + 1;
            if (from < bytes.size() && (bytes[from] == '-' || bytes[from] == '+'))
                ++from;
            auto to = from;
            int significant = 0;
            for (; to < bytes.size() && bytes[to] >= '0' && bytes[to] <= '9'; ++to)
                if (significant > 0 || bytes[to] != '0')
                    ++significant;

            if (significant > 4)
                bytes.replace (from, to - from, "9999");
        }
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()).getDoubleValue();
    }

    // A double for a float: beyond the float range it saturates to the
    // largest float, which the range snapping then takes to the range's end.
    float toFloat (double value)
    {
        constexpr auto largest = (double) std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, value);
    }

    // The framework's parser takes a text that stops inside the root's start
    // tag ("<DorrikPatch name=\"Ti") for a whole element. Every complete
    // document ends in '>' (before trailing white space), so a file cut short
    // is refused rather than loaded as a patch of defaults.
    bool endsLikeADocument (const std::string& utf8)
    {
        auto end = std::min (utf8.find ('\0'), utf8.size());
        while (end > 0 && (utf8[end - 1] == ' ' || utf8[end - 1] == '\t' || utf8[end - 1] == '\r' || utf8[end - 1] == '\n'))
            --end;
        return end > 0 && utf8[end - 1] == '>';
    }

    bool isPatchRoot (const juce::XmlElement* xml)
    {
        return xml != nullptr && xml->getTagName().equalsIgnoreCase (rootTag);
    }
} // namespace

std::unique_ptr<juce::XmlElement> patchXml (const Randomise::Result& sound)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", "1");
    root->setAttribute ("name", sound.name);

    const float materials[3] { sound.matA, sound.matB, sound.matC };
    for (int body = 0; body < 3; ++body)
        root->setAttribute (materialKeys[body], (double) limitedMaterial (materials[body], body));

    // The map is already in the framework string's order.
    for (const auto& [id, value] : sound.params)
    {
        // A value that is not finite has no text a reader takes back; the
        // parameter then loads its default.
        if (! std::isfinite (value))
            continue;

        auto* param = root->createNewChildElement (paramTag);
        param->setAttribute ("id", id);
        param->setAttribute ("value", (double) value);
    }
    return root;
}

juce::MemoryBlock patchBytes (const Randomise::Result& sound)
{
    juce::MemoryOutputStream out;
    patchXml (sound)->writeTo (out);
    return out.getMemoryBlock();
}

bool writePatch (const Randomise::Result& sound, const juce::File& file)
{
    const auto bytes = patchBytes (sound);
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // A short write (a full disk) leaves no error in the stream's status.
    if (temporary.getFile().getSize() != (juce::int64) bytes.getSize())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

std::optional<Randomise::Result> readPatch (const DorrikProcessor& processor, const void* data, size_t size,
                                            const juce::String& fileStem)
{
    if (data == nullptr || size == 0 || size > (size_t) maxPatchBytes)
        return std::nullopt;

    // As the framework reads a text file: a byte order mark names the encoding
    // and is no part of the text.
    const auto* bytes = static_cast<const char*> (data);
    std::string utf8;
    if (size >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff')))
        utf8 = juce::String::createStringFromData (data, (int) size).toStdString();
    else if (size >= 3 && bytes[0] == '\xef' && bytes[1] == '\xbb' && bytes[2] == '\xbf')
        utf8.assign (bytes + 3, size - 3);
    else
        utf8.assign (bytes, size);

    if (! endsLikeADocument (utf8))
        return std::nullopt;

    const auto xml = parseUntrustedXml (utf8.data(), utf8.size());
    if (! isPatchRoot (xml.get()))
        return std::nullopt;

    Randomise::Result sound;
    std::map<juce::String, const juce::RangedAudioParameter*> parameters;
    for (auto* p : processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
        {
            const auto id = ranged->getParameterID();
            if (isPlayerParameter (id))
                continue;
            parameters[id] = ranged;
            sound.params[id] = ranged->convertFrom0to1 (ranged->getDefaultValue());
        }
    }

    for (auto* child : xml->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (paramTag))
            continue;

        const auto found = parameters.find (child->getStringAttribute ("id"));
        if (found == parameters.end())
            continue;

        // A value that reads as not-a-number counts as missing.
        const auto value = child->hasAttribute ("value") ? readNumber (child->getStringAttribute ("value"))
                                                         : std::numeric_limits<double>::quiet_NaN();
        if (std::isnan (value))
            continue;

        sound.params[found->first] = found->second->getNormalisableRange().snapToLegalValue (toFloat (value));
    }

    sound.name = xml->hasAttribute ("name") ? xml->getStringAttribute ("name") : fileStem;

    float* materials[3] { &sound.matA, &sound.matB, &sound.matC };
    for (int body = 0; body < 3; ++body)
    {
        const auto key = materialKeys[body].toString();
        const auto position = xml->hasAttribute (key) ? readNumber (xml->getStringAttribute (key))
                                                      : std::numeric_limits<double>::quiet_NaN();
        *materials[body] = limitedMaterial (toFloat (position), body);
    }

    sound.accepted = true;
    return sound;
}

std::optional<Randomise::Result> readPatch (const DorrikProcessor& processor, const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    // One byte more than a patch may hold tells a file that is too large
    // without reading all of it.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) maxPatchBytes + 1);
    return readPatch (processor, data.getData(), data.getSize(), file.getFileNameWithoutExtension());
}

//==============================================================================
juce::File Panel::patchStartFolder() const
{
    if (lastFolder.getFullPathName().isNotEmpty() && lastFolder.isDirectory())
        return lastFolder;
    return Randomise::patchFolder();
}

juce::File Panel::proposedPatchFile() const
{
    auto name = processor.getPatchName();
    if (name.isEmpty())
        name = "Untitled";
    return patchStartFolder().getChildFile (juce::File::createLegalFileName (name) + ".dorrik");
}

void Panel::warn (const juce::String& message)
{
    if (showAlert != nullptr)
        showAlert (juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle ("Dorrik")
                       .withMessage (message)
                       .withButton ("OK"),
                   nullptr);
}

void Panel::savePatch()
{
    chooser = std::make_unique<juce::FileChooser> ("Save patch", proposedPatchFile(), "*.dorrik");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe = juce::Component::SafePointer<Panel> (this)] (const juce::FileChooser& fc)
                          {
                              const auto chosen = fc.getResult();
                              if (safe != nullptr && chosen != juce::File())
                                  safe->savePatchAs (chosen);
                          });
}

void Panel::savePatchAs (const juce::File& chosen)
{
    const auto file = chosen.withFileExtension ("dorrik");

    auto save = [this, file]
    {
        lastFolder = file.getParentDirectory();
        processor.setPatchName (file.getFileNameWithoutExtension());

        if (! writePatch (Randomise::current (processor), file))
            warn ("Couldn't save " + file.getFullPathName());

        refreshPresetBox();
    };

    // The dialog warned about the file the user chose, not about the one the
    // extension turns it into: ask before that one is replaced.
    if (file != chosen && file.exists())
    {
        if (showAlert == nullptr)
            return;

        showAlert (juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle ("Dorrik")
                       .withMessage (file.getFileName() + " already exists. Do you want to replace it?")
                       .withButton ("Replace")
                       .withButton ("Cancel"),
                   [safe = juce::Component::SafePointer<Panel> (this), save] (int button)
                   {
                       if (safe != nullptr && button == 1)
                           save();
                   });
        return;
    }

    save();
}

void Panel::loadPatch()
{
    chooser = std::make_unique<juce::FileChooser> ("Load patch", patchStartFolder(), "*.dorrik");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<Panel> (this)] (const juce::FileChooser& fc)
                          {
                              const auto chosen = fc.getResult();
                              if (safe != nullptr && chosen != juce::File())
                                  safe->loadPatchFrom (chosen);
                          });
}

void Panel::loadPatchFrom (const juce::File& file)
{
    lastFolder = file.getParentDirectory();

    const auto sound = readPatch (processor, file);
    if (! sound.has_value())
    {
        warn (file.getFileName() + " isn't a Dorrik patch.");
        return;
    }

    pushHistory();
    putSound (*sound);
}

} // namespace Dorrik::UI
