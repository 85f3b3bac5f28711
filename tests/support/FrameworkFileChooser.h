#pragma once

// The framework's own file chooser for this process, whichever desktop
// choosers (zenity, kdialog) the machine has: the framework asks `which` for
// them the first time a chooser is made and keeps the answer for the process.
// Asked here with a PATH that holds `which` alone, the answer is no.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace TestSupport
{

// True when this process's choosers are the framework's own; false when a
// desktop chooser was asked for before the first call.
inline bool useFrameworkFileChooser()
{
    static const bool own = []
    {
        const juce::String path = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("dorrik-path", "");
        folder.createDirectory();
        for (const auto& dir : juce::StringArray::fromTokens (path, ":", {}))
        {
            if (! juce::File::isAbsolutePath (dir))
                continue;
            if (const auto which = juce::File (dir).getChildFile ("which"); which.existsAsFile())
            {
                which.createSymbolicLink (folder.getChildFile ("which"), true);
                break;
            }
        }

        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
        const bool desktopChooser = juce::FileChooser::isPlatformDialogAvailable();
        setenv ("PATH", path.toRawUTF8(), 1);
        folder.deleteRecursively();
        return ! desktopChooser;
    }();
    return own;
}

} // namespace TestSupport
