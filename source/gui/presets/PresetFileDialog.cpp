#include "gui/presets/PresetFileDialog.h"

#include "presets/PresetFolder.h"

PresetFileDialog::~PresetFileDialog()
{
    close();
}

void PresetFileDialog::launch (const Request& request, ResultHandler onResult)
{
    close();
    workingDirectoryBefore = juce::File::getCurrentWorkingDirectory();
    open = true;

    openDialog = opener (request, [this, onResult = std::move (onResult)] (const juce::File& result)
    {
        // The result was resolved against the working directory the dialog
        // set; the host's is put back before anything acts on it.
        if (open)
        {
            open = false;
            workingDirectoryBefore.setAsCurrentWorkingDirectory();
        }
        onResult (result);
    });
}

std::shared_ptr<void> PresetFileDialog::openPlatformDialog (const Request& request, ResultHandler finished)
{
    // Destroying the chooser closes its dialog and drops the callback unused.
    auto chooser = std::make_shared<juce::FileChooser> (request.title, request.startingPoint, request.filePattern,
                                                        true, false, nullptr);
    chooser->launchAsync (request.flags, [finished = std::move (finished)] (const juce::FileChooser& done)
    {
        finished (done.getResult());
    });
    return chooser;
}

void PresetFileDialog::close()
{
    openDialog.reset();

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
    const auto extension = "." + manager.fileExtension;
    return fileName.endsWith (extension) ? fileName.dropLastCharacters (extension.length()) : fileName;
}

juce::File PresetFileDialog::presetFileFor (const juce::String& name, const PresetManager& manager)
{
    if (PresetFolder::checkPresetName (name, manager.fileExtension) != PresetStatus::ok)
        return {};

    return PresetFolder::presetFile (manager.getPresetFolder(), name, manager.fileExtension);
}

juce::String PresetFileDialog::pendingPresetName (const juce::String& pendingFile, const PresetManager& manager)
{
    if (! juce::File::isAbsolutePath (pendingFile))
        return {};

    const juce::File file (pendingFile);
    const auto name = presetNameFor (file, manager);
    return presetFileFor (name, manager) == file ? name : juce::String();
}
