#include "editor/PatchFiles.h"

#include "editor/Elided.h"
#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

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

    bool isPatchRoot (const juce::XmlElement* xml)
    {
        return xml != nullptr && xml->getTagName().equalsIgnoreCase (rootTag);
    }

    // The text as UTF-8, as the framework reads a text file: a byte order
    // mark names the encoding and is no part of the text.
    std::string utf8Text (const char* bytes, size_t size)
    {
        if (size >= 2 && ((bytes[0] == '\xff' && bytes[1] == '\xfe') || (bytes[0] == '\xfe' && bytes[1] == '\xff')))
            return juce::String::createStringFromData (bytes, (int) size).toStdString();
        if (size >= 3 && bytes[0] == '\xef' && bytes[1] == '\xbb' && bytes[2] == '\xbf')
            return { bytes + 3, size - 3 };
        return { bytes, size };
    }

    // Whether the text opens as a patch file does: an optional XML
    // declaration, then the root's start tag. Tells a damaged patch from a
    // file that is none without parsing it.
    bool beginsLikeAPatch (const std::string& utf8)
    {
        // The text ends at its first zero byte.
        const std::string_view text (utf8.data(), std::min (utf8.find ('\0'), utf8.size()));
        const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        size_t at = 0;
        const auto skipSpace = [&] { while (at < text.size() && isSpace (text[at])) ++at; };

        skipSpace();
        if (text.compare (at, 5, "<?xml") == 0)
        {
            const auto end = text.find ("?>", at);
            if (end == std::string_view::npos)
                return false;
            at = end + 2;
            skipSpace();
        }

        const auto tag = "<" + rootTag.toStdString();
        const auto lower = [] (char c) { return (char) std::tolower ((unsigned char) c); };
        if (text.size() - at < tag.size() || ! std::equal (tag.begin(), tag.end(), text.begin() + (std::ptrdiff_t) at,
                                                            [&] (char a, char b) { return lower (a) == lower (b); }))
            return false;
        at += tag.size();
        return at == text.size() || isSpace (text[at]) || text[at] == '/' || text[at] == '>';
    }

    // Writes all of bytes to a new file. A write cut short (a full disk, a
    // size limit) leaves no reason in the stream; trying the rest once more
    // makes the system give one.
    juce::Result writeWhole (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        const auto total = (juce::int64) bytes.getSize();
        for (juce::int64 done = 0; done < total;)
        {
            juce::FileOutputStream out (file); // appends to what is there
            if (! out.openedOk())
                return out.getStatus();
            out.write (static_cast<const char*> (bytes.getData()) + done, (size_t) (total - done));
            out.flush();
            if (out.getStatus().failed())
                return out.getStatus();

            const auto now = file.getSize();
            if (now <= done)
                return juce::Result::fail ("the file could not be written whole");
            done = now;
        }
        return juce::Result::ok();
    }

    std::optional<Randomise::Result> refuse (Refusal* why, Refusal::Kind kind, const juce::String& reason = {})
    {
        if (why != nullptr)
            *why = { kind, reason };
        return std::nullopt;
    }

#if ! JUCE_WINDOWS
    juce::String systemReason (int error)
    {
        return std::strerror (error);
    }

    // Why what is there is not read: only a regular file is, since opening
    // or reading a pipe or a device can wait for ever.
    juce::String notAFile (mode_t mode)
    {
        if (S_ISDIR (mode))
            return systemReason (EISDIR);
        if (S_ISFIFO (mode))
            return "Is a pipe";
        if (S_ISSOCK (mode))
            return "Is a socket";
        if (S_ISCHR (mode) || S_ISBLK (mode))
            return "Is a device";
        return "Is no regular file";
    }

    struct Descriptor
    {
        int fd;
        ~Descriptor() { if (fd >= 0) ::close (fd); }
    };

    // Up to `limit` bytes of a regular file. The type is looked at before
    // the file is opened and again on what was opened (it may have been
    // replaced meanwhile); the open itself never waits.
    juce::Result readRegularFile (const juce::File& file, size_t limit, juce::MemoryBlock& data)
    {
        const auto path = file.getFullPathName();
        struct stat info {};
        if (::stat (path.toRawUTF8(), &info) != 0)
            return juce::Result::fail (systemReason (errno));
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail (notAFile (info.st_mode));

        const Descriptor in { ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
        if (in.fd < 0)
            return juce::Result::fail (systemReason (errno));
        if (::fstat (in.fd, &info) != 0)
            return juce::Result::fail (systemReason (errno));
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail (notAFile (info.st_mode));

        data.setSize (limit);
        size_t done = 0;
        while (done < limit)
        {
            const auto got = ::read (in.fd, static_cast<char*> (data.getData()) + done, limit - done);
            if (got == 0)
                break;
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                return juce::Result::fail (systemReason (errno));
            }
            done += (size_t) got;
        }
        data.setSize (done);
        return juce::Result::ok();
    }
#else
    // Windows has no named pipes in the file system's folders.
    juce::Result readRegularFile (const juce::File& file, size_t limit, juce::MemoryBlock& data)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return in.getStatus();
        in.readIntoMemoryBlock (data, (ssize_t) limit);
        return in.getStatus();
    }
#endif
} // namespace

std::unique_ptr<juce::XmlElement> patchXml (const Randomise::Result& sound)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("version", "1");
    root->setAttribute ("name", plainText (sound.name));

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

juce::Result writePatch (const Randomise::Result& sound, const juce::File& file)
{
    const auto bytes = patchBytes (sound);

    // A short name of its own, so that a target name near the file system's
    // limit does not fail for its temporary file's sake.
    juce::TemporaryFile temporary (file, file.getSiblingFile (".dorrik-save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp"));
    if (const auto written = writeWhole (temporary.getFile(), bytes); written.failed())
        return written;

    const auto from = temporary.getFile().getFullPathName(), to = file.getFullPathName();
    if (std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0)
        return juce::Result::ok();

    // Where a rename cannot replace a file (another system, another disk),
    // the framework's own way may.
    const juce::String reason (std::strerror (errno));
    if (temporary.getFile().replaceFileIn (file))
        return juce::Result::ok();
    return juce::Result::fail (reason);
}

std::optional<Randomise::Result> readPatch (const DorrikProcessor& processor, const void* data, size_t size,
                                            const juce::String& fileStem, Refusal* why)
{
    if (data == nullptr || size == 0)
        return refuse (why, Refusal::notAPatch);

    const auto* bytes = static_cast<const char*> (data);
    if (size > (size_t) maxPatchBytes)
        return refuse (why, beginsLikeAPatch (utf8Text (bytes, 4096)) ? Refusal::tooLarge : Refusal::notAPatch);

    const auto utf8 = utf8Text (bytes, size);
    const auto broken = beginsLikeAPatch (utf8) ? Refusal::damaged : Refusal::notAPatch;
    const auto xml = parseUntrustedXml (utf8.data(), utf8.size());
    if (! isPatchRoot (xml.get()))
        return refuse (why, broken);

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

    sound.name = plainText (xml->hasAttribute ("name") ? xml->getStringAttribute ("name") : fileStem);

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

std::optional<Randomise::Result> readPatch (const DorrikProcessor& processor, const juce::File& file, Refusal* why)
{
    // One byte more than a patch may hold tells a file that is too large
    // without reading all of it.
    juce::MemoryBlock data;
    if (const auto read = readRegularFile (file, (size_t) maxPatchBytes + 1, data); read.failed())
        return refuse (why, Refusal::unreadable, read.getErrorMessage());
    return readPatch (processor, data.getData(), data.getSize(), file.getFileNameWithoutExtension(), why);
}

} // namespace Dorrik::UI
