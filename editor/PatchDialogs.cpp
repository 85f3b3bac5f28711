#include "editor/Elided.h"
#include "editor/Panel.h"
#include "editor/PatchFiles.h"

// The panel's Load and Save: the dialogs, their start folder, the names they
// propose and the alerts that say why a file was not saved or loaded.

namespace Dorrik::UI
{

namespace
{
    juce::String refusalMessage (const juce::String& fileName, const Refusal& why)
    {
        const auto name = elidedPath (fileName);
        switch (why.kind)
        {
            case Refusal::damaged: return name + " is a damaged Dorrik patch.";
            case Refusal::tooLarge: return name + " is too large for a Dorrik patch.";
            case Refusal::unreadable: return name + " can't be read: " + why.reason + ".";
            case Refusal::notAPatch: break;
        }
        return name + " isn't a Dorrik patch.";
    }
} // namespace

void Panel::wireFiles()
{
    loadButton.onClick = [this] { loadPatch(); };
    saveButton.onClick = [this] { savePatch(); };

    showAlert = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        keyFocus.letGo();
        juce::AlertWindow::showAsync (options.withAssociatedComponent (this), std::move (done));
    };
}

juce::File Panel::patchStartFolder (juce::Result& outcome) const
{
    outcome = juce::Result::ok();
    if (lastFolder.getFullPathName().isNotEmpty() && lastFolder.isDirectory())
        return lastFolder;
    return Randomise::patchFolder (outcome);
}

juce::File Panel::patchStartFolder() const
{
    auto ignored = juce::Result::ok();
    return patchStartFolder (ignored);
}

juce::File Panel::proposedPatchFile (const juce::File& folder) const
{
    auto name = plainText (processor.getPatchName());
    if (name.isEmpty())
        name = "Untitled";
    return folder.getChildFile (juce::File::createLegalFileName (name) + ".dorrik");
}

juce::File Panel::proposedPatchFile() const
{
    return proposedPatchFile (patchStartFolder());
}

juce::File Panel::patchFileFor (const juce::File& chosen)
{
    // Every character the user typed stays, dots too, but control characters
    // become spaces: only the extension is added, never doubled.
    const auto name = plainText (chosen.getFileName());
    return chosen.getSiblingFile (name.endsWithIgnoreCase (".dorrik") ? name : name + ".dorrik");
}

void Panel::warn (const juce::String& message, std::function<void()> then)
{
    if (showAlert == nullptr)
    {
        if (then != nullptr)
            then();
        return;
    }

    showAlert (juce::MessageBoxOptions()
                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                   .withTitle ("Dorrik")
                   .withMessage (message)
                   .withButton ("OK"),
               then == nullptr ? std::function<void (int)>() : [then] (int) { then(); });
}

void Panel::inStartFolder (std::function<void (const juce::File&)> open)
{
    auto outcome = juce::Result::ok();
    const auto folder = patchStartFolder (outcome);
    if (outcome.wasOk())
    {
        open (folder);
        return;
    }

    // Say why, then let the dialog start in the nearest folder that is there.
    auto nearest = folder.getParentDirectory();
    while (! nearest.isDirectory() && nearest != nearest.getParentDirectory())
        nearest = nearest.getParentDirectory();

    warn ("Couldn't create the patch folder " + elidedPath (folder.getFullPathName()) + ": " + outcome.getErrorMessage(),
          [safe = juce::Component::SafePointer<Panel> (this), open, nearest]
          {
              if (safe != nullptr)
                  open (nearest);
          });
}

void Panel::openChooser (const juce::String& title, const juce::File& start, int flags,
                         std::function<void (Panel&, const juce::File&)> use)
{
    // The desktop's chooser is another program, and this window takes clicks
    // while it is open: a second one would kill the first and leave it
    // unreaped. The open one stays; the click does nothing.
    if (chooserOpen)
        return;

    keyFocus.letGo();
    chooserOpen = true;
    chooser = std::make_unique<juce::FileChooser> (title, start, "*.dorrik");
    chooser->launchAsync (flags, [safe = juce::Component::SafePointer<Panel> (this), use] (const juce::FileChooser& fc)
    {
        if (safe == nullptr)
            return;
        safe->chooserOpen = false;
        safe->keyFocus.dialogClosed();
        if (const auto chosen = fc.getResult(); chosen != juce::File())
            use (*safe, chosen);
    });
}

void Panel::savePatch()
{
    inStartFolder ([this] (const juce::File& start)
    {
        openChooser ("Save patch", proposedPatchFile (start),
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting,
                     [] (Panel& panel, const juce::File& chosen) { panel.savePatchAs (chosen); });
    });
}

void Panel::savePatchAs (const juce::File& chosen)
{
    const auto file = patchFileFor (chosen);

    auto save = [this, file]
    {
        lastFolder = file.getParentDirectory();

        // The sound takes its new name only once the file holds it.
        auto sound = Randomise::current (processor);
        sound.name = file.getFileNameWithoutExtension();
        if (const auto written = writePatch (sound, file); written.failed())
            warn ("Couldn't save " + elidedPath (file.getFullPathName()) + ": " + written.getErrorMessage());
        else
            processor.setPatchName (sound.name);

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
                       .withMessage (elidedPath (file.getFileName()) + " already exists. Do you want to replace it?")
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
    inStartFolder ([this] (const juce::File& start)
    {
        openChooser ("Load patch", start, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                     [] (Panel& panel, const juce::File& chosen) { panel.loadPatchFrom (chosen); });
    });
}

void Panel::loadPatchFrom (const juce::File& file)
{
    lastFolder = file.getParentDirectory();

    Refusal why;
    const auto sound = readPatch (processor, file, &why);
    if (! sound.has_value())
    {
        warn (refusalMessage (file.getFileName(), why));
        return;
    }

    pushHistory();
    putSound (*sound);
}

} // namespace Dorrik::UI
