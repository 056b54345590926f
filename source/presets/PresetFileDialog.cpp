/*
 * Runs one asynchronous file dialog at a time and puts the process's working directory back when
 * the dialog finishes or is closed. launch, its callback and close share the open flag, which is
 * true only while a directory is waiting to be restored. The static functions build the requests
 * and convert between a chosen file and a preset name. When a launcher is set it replaces the
 * dialog entirely, and none of this state is touched.
 */
#include "presets/PresetFileDialog.h"

#include "presets/PresetFolder.h"

PresetFileDialog::~PresetFileDialog()
{
    close();
}

void PresetFileDialog::launch (const Request& request, ResultHandler onResult)
{
    if (launcher)
    {
        launcher (request, std::move (onResult));
        return;
    }

    // Comes before the directory is read: an earlier dialog still up may have changed it, and that
    // directory would then be saved as the one to go back to.
    close();
    workingDirectoryBefore = juce::File::getCurrentWorkingDirectory();
    open = true;

    chooser = std::make_unique<juce::FileChooser> (request.title, request.startingPoint, request.filePattern,
                                                   true, false, nullptr);
    chooser->launchAsync (request.flags, [this, onResult = std::move (onResult)] (const juce::FileChooser& finished)
    {
        // The result is resolved against the working directory the dialog
        // set, so it is taken before the host's directory is put back.
        const auto result = finished.getResult();
        if (open)
        {
            // Cleared before onResult runs, so a later close does not set the directory a second
            // time.
            open = false;
            workingDirectoryBefore.setAsCurrentWorkingDirectory();
        }
        // After a cancel the result is an empty File, which presetNameFor turns into an empty
        // name.
        onResult (result);
    });
}

void PresetFileDialog::close()
{
    // The chooser goes first, so its dialog cannot change the directory after it has been
    // restored.
    chooser.reset();

    if (open)
    {
        open = false;
        workingDirectoryBefore.setAsCurrentWorkingDirectory();
    }
}

PresetFileDialog::Request PresetFileDialog::saveRequest (const PresetManager& manager)
{
    return { "Please enter the name of the preset to save", manager.getPresetFolder(), "*." + manager.fileExtension,
             juce::FileBrowserComponent::saveMode };
}

PresetFileDialog::Request PresetFileDialog::openRequest (const PresetManager& manager)
{
    return { "Open a preset", manager.getPresetFolder(), "*." + manager.fileExtension,
             juce::FileBrowserComponent::openMode };
}

PresetFileDialog::Request PresetFileDialog::findRequest (const juce::File& presetsRoot, const juce::String& fileExtension)
{
    return { "Please locate the 'Quorvane' directory. This is usually located in your (username)/Documents/Tavrinaudio/ folder",
             presetsRoot, "*." + fileExtension,
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
}

juce::String PresetFileDialog::presetNameFor (const juce::File& chosen, const PresetManager& manager)
{
    if (chosen == juce::File())
        return {};

    const auto fileName = chosen.getFileName();
    // Only one extension is dropped, and only the manager's own, in the same case: with "xyz",
    // "Lead.v2.xyz" gives "Lead.v2", while "Lead.v2" stays whole.
    const auto extension = "." + manager.fileExtension;
    return fileName.endsWith (extension) ? fileName.dropLastCharacters (extension.length()) : fileName;
}

juce::File PresetFileDialog::presetFileFor (const juce::String& name, const PresetManager& manager)
{
    // A name with a separator in it could lead getChildFile out of the preset folder, so a refused
    // name gives an empty File instead.
    if (PresetFolder::checkPresetName (name) != PresetStatus::ok)
        return {};

    return manager.getPresetFolder().getChildFile (name + "." + manager.fileExtension);
}

juce::String PresetFileDialog::pendingPresetName (const juce::String& pendingFile, const PresetManager& manager)
{
    // juce::File expects an absolute path, so relative or empty text is turned away before one is
    // made.
    if (! juce::File::isAbsolutePath (pendingFile))
        return {};

    const juce::File file (pendingFile);
    const auto name = presetNameFor (file, manager);
    // Going from file to name and back must give the same file. One in a subfolder, Sub/Lead.xyz,
    // gives the name "Lead" but then the path Lead.xyz in the preset folder itself, so it is
    // refused, as is a file with another extension.
    return presetFileFor (name, manager) == file ? name : juce::String();
}
