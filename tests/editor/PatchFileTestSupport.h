#pragma once

// Shared by the patch file and random menu tests.

#include "editor/PatchFiles.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PatchTest
{

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("dorrik-patch-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File write (const juce::String& name, const std::string& bytes) const
    {
        auto f = file (name);
        // the framework deletes a file it is to fill with nothing
        if (bytes.empty())
            f.deleteFile() && f.create();
        else
            f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            result.add (f.getFileName());
        result.sort (false);
        return result;
    }
};

// A folder that takes no new files, with the system's error for a try: a
// folder of ours without write permission, or, where that does not stop
// the user (root), the system's own /sys. error is 0 when there is none.
struct ReadOnlyFolder
{
    explicit ReadOnlyFolder (const juce::File& ownFolder)
        : own (ownFolder)
    {
        own.createDirectory();
        chmod (own.getFullPathName().toRawUTF8(), 0555);
        for (const auto& candidate : { own, juce::File ("/sys") })
        {
            const auto probe = candidate.getChildFile ("dorrik-probe").getFullPathName();
            const int fd = open (probe.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
            {
                folder = candidate;
                error = errno;
                return;
            }
            close (fd);
            unlink (probe.toRawUTF8());
        }
    }

    ~ReadOnlyFolder() { chmod (own.getFullPathName().toRawUTF8(), 0755); }

    juce::File own, folder;
    int error = 0;
};

// A named pipe that nobody writes into: opening it to read waits for a
// writer. A load that waits for it fails its test instead of hanging the
// suite.
struct LonelyPipe
{
    explicit LonelyPipe (const juce::File& pipeFile)
        : file (pipeFile), made (mkfifo (pipeFile.getFullPathName().toRawUTF8(), 0644) == 0)
    {
    }

    // Runs load on this thread. When it still runs after `bound`, a writer
    // comes and goes, again and again, until it returns: the pipe then
    // reads as empty. Whether the load had the pipe open and had to be let
    // go that way; with no reader the writer cannot open it, so a load that
    // never opens the pipe is never counted, however slow the machine.
    bool heldUp (const std::function<void()>& load, std::chrono::milliseconds bound = std::chrono::seconds (5)) const
    {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::atomic<bool> released { false };

        std::thread watchdog ([&]
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (finished.wait_for (lock, bound, [&] { return done; }))
                return;
            while (! done)
            {
                lock.unlock();
                const int fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                {
                    released = true;
                    close (fd);
                }
                lock.lock();
                finished.wait_for (lock, std::chrono::milliseconds (20), [&] { return done; });
            }
        });

        load();
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        watchdog.join();
        return released;
    }

    juce::File file;
    bool made;
};

// Runs write with the process's file size limit at `bytes`: a write that
// passes it is cut short, as on a disk that fills up.
inline void withFileSizeLimit (rlim_t bytes, const std::function<void()>& write)
{
    rlimit before {};
    ASSERT_EQ (getrlimit (RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = bytes;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &small), 0);
    write();
    setrlimit (RLIMIT_FSIZE, &before);
    std::signal (SIGXFSZ, oldHandler);
}

// Every parameter but "transpose" and "volume" to a value of its own, and
// materials and a name that no preset has.
inline void scramble (DorrikProcessor& p, juce::Random& random)
{
    // as a widget would: choices, switches and whole numbers on their steps
    for (auto* param : p.getParameters())
    {
        auto* ranged = static_cast<juce::RangedAudioParameter*> (param);
        const auto& range = ranged->getNormalisableRange();
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (range.snapToLegalValue (ranged->convertFrom0to1 (random.nextFloat()))));
    }
    p.setStateProperty ("matA", 5.0 * random.nextDouble());
    p.setStateProperty ("matB", 5.0 * random.nextDouble());
    p.setStateProperty ("matC", 5.0 * random.nextDouble());
    p.setPatchName ("Scrambled " + juce::String (random.nextInt (1000)));
}

// What the host and the editor see of a sound.
struct Heard
{
    std::vector<float> values; // getValue of every parameter but the player's
    float materials[3] {};
    juce::String name;

    explicit Heard (DorrikProcessor& p)
    {
        for (auto* param : p.getParameters())
            if (! Dorrik::isPlayerParameter (static_cast<juce::RangedAudioParameter*> (param)->getParameterID()))
                values.push_back (param->getValue());
        for (int body = 0; body < 3; ++body)
            materials[body] = p.getMaterial (body);
        name = p.getPatchName();
    }
};

inline void expectSameSound (const Heard& expected, const Heard& actual)
{
    ASSERT_EQ (expected.values.size(), actual.values.size());
    for (size_t i = 0; i < expected.values.size(); ++i)
        EXPECT_EQ (expected.values[i], actual.values[i]) << "parameter " << i;
    for (int body = 0; body < 3; ++body)
        EXPECT_EQ (expected.materials[body], actual.materials[body]) << "material " << body;
    EXPECT_EQ (expected.name, actual.name);
}

// A loaded sound holds exactly the processor's 122 sound parameters, each a
// legal value of its range, and materials within 0..5.
inline void expectSane (const DorrikProcessor& p, const Dorrik::Randomise::Result& r)
{
    size_t known = 0;
    for (auto* param : p.getParameters())
    {
        auto* ranged = static_cast<const juce::RangedAudioParameter*> (param);
        const auto id = ranged->getParameterID();
        if (Dorrik::isPlayerParameter (id))
            continue;
        ++known;
        const auto found = r.params.find (id);
        ASSERT_NE (found, r.params.end()) << id;
        const auto& range = ranged->getNormalisableRange();
        const auto v = found->second;
        EXPECT_TRUE (std::isfinite (v)) << id;
        EXPECT_GE (v, range.start) << id;
        EXPECT_LE (v, range.end) << id;
        EXPECT_EQ (v, range.snapToLegalValue (v)) << id;
    }
    EXPECT_EQ (r.params.size(), known);
    for (auto m : { r.matA, r.matB, r.matC })
    {
        EXPECT_TRUE (std::isfinite (m));
        EXPECT_GE (m, 0.0f);
        EXPECT_LE (m, 5.0f);
    }
}

// A message box as the panel asked for it, and what answers it.
struct Alert
{
    juce::String title, message;
    juce::MessageBoxIconType icon;
    juce::StringArray buttons;
    std::function<void (int)> done;
};

// Every message box a panel shows, recorded instead of shown.
struct Alerts : std::vector<Alert>
{
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> recorder()
    {
        return [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
        {
            juce::StringArray buttons;
            for (int i = 0; i < o.getNumButtons(); ++i)
                buttons.add (o.getButtonText (i));
            push_back ({ o.getTitle(), o.getMessage(), o.getIconType(), buttons, std::move (done) });
        };
    }
};

inline std::string toString (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

} // namespace PatchTest
