#pragma once

// The user's home (and so the documents folder under it) moved to a fresh
// folder of its own for as long as this lives, then put back and removed.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>

namespace TestSupport
{

struct TemporaryHome
{
    TemporaryHome()
    {
        if (const char* old = std::getenv ("HOME"))
            savedHome = old;
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (savedHome.isNotEmpty())
            setenv ("HOME", savedHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        home.deleteRecursively();
    }

    // Everything under home, with each file's content.
    std::map<juce::String, juce::String> tree() const
    {
        std::map<juce::String, juce::String> found;
        for (const auto& f : home.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true, "*",
                                                  juce::File::FollowSymlinks::no))
            found[f.getRelativePathFrom (home)] = f.isDirectory() ? "<folder>" : f.loadFileAsString();
        return found;
    }

    juce::File documents() const { return home.getChildFile ("Documents"); }
    juce::File patches() const { return documents().getChildFile ("Melsor/Dorrik/Patches"); }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dorrik-home", "");
    juce::String savedHome;

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;
};

} // namespace TestSupport
