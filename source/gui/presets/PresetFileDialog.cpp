#include "gui/presets/PresetFileDialog.h"

#include "gui/presets/FileDialogLAF.h"
#include "presets/PresetFolder.h"

PresetFileDialog::PresetFileDialog (juce::Component* viewToPlaceOver)
    : view (viewToPlaceOver)
{
}

PresetFileDialog::~PresetFileDialog()
{
    openDialog.reset();
}

void PresetFileDialog::launch (Request request, ResultHandler onResult)
{
    // The framework shows one dialog of a chooser at a time: the open one goes first.
    openDialog.reset();

    if (request.view == nullptr)
        request.view = view.getComponent();

    openDialog = opener (request, std::move (onResult));
}

namespace
{
// An open dialog: the framework's chooser and the look its window is drawn
// with, which outlives it.
struct FrameworkDialog
{
    explicit FrameworkDialog (const PresetFileDialog::Request& request)
        // Not the platform's dialog: asking for it makes the framework look
        // for the desktop's dialog programs, and run one, through child
        // processes.
        : chooser (request.title, request.startingPoint, request.filePattern, false, false, nullptr)
    {
    }

    FileDialogLAF look;
    juce::FileChooser chooser;
};
} // namespace

std::shared_ptr<void> PresetFileDialog::openFrameworkDialog (const Request& request, ResultHandler finished)
{
    // Destroying the chooser closes its dialog and drops the callback unused.
    auto dialog = std::make_shared<FrameworkDialog> (request);
    dialog->chooser.launchAsync (request.flags, [finished = std::move (finished)] (const juce::FileChooser& done)
    {
        finished (done.getResult());
    });

    // The chooser opened its window as the modal component on top, in the
    // default look, at a fixed size over whatever window was active.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
    {
        box->setLookAndFeel (&dialog->look);
        box->setBackgroundColour (dialog->look.findColour (juce::ResizableWindow::backgroundColourId));

        auto* editor = request.view != nullptr ? request.view->getTopLevelComponent() : nullptr;
        if (editor != nullptr && editor->isShowing())
        {
            const auto onScreen = editor->getScreenBounds();
            if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (onScreen))
                box->setBounds (boundsOver (onScreen, display->userArea));
        }
    }

    return dialog;
}

juce::Rectangle<int> PresetFileDialog::boundsOver (juce::Rectangle<int> editorOnScreen, juce::Rectangle<int> displayArea)
{
    // Below 440 x 340 the dialog's path box, list, name field and buttons
    // crowd; above 900 x 700 the list is mostly empty width.
    const auto width = juce::jlimit (440, 900, juce::roundToInt (0.6 * editorOnScreen.getWidth()));
    const auto height = juce::jlimit (340, 700, juce::roundToInt (0.8 * editorOnScreen.getHeight()));

    return juce::Rectangle<int> (width, height).withCentre (editorOnScreen.getCentre())
                                                .constrainedWithin (displayArea);
}

PresetFileDialog::Request PresetFileDialog::saveRequest (const PresetManager& manager)
{
    return { "Please enter the name of the preset to save", manager.getPresetFolder(), "*." + manager.fileExtension,
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles };
}

PresetFileDialog::Request PresetFileDialog::openRequest (const PresetManager& manager)
{
    return { "Open a preset", manager.getPresetFolder(), "*." + manager.fileExtension,
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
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

juce::File PresetFileDialog::saveTargetFor (const juce::File& chosen, const PresetManager& manager)
{
    const auto name = presetNameFor (chosen, manager);
    if (PresetFolder::checkPresetName (name, manager.fileExtension) != PresetStatus::ok)
        return {};

    return PresetFolder::presetFile (chosen.getParentDirectory(), name, manager.fileExtension);
}

juce::File PresetFileDialog::existingPresetFile (const juce::String& name, const PresetManager& manager)
{
    if (PresetFolder::checkPresetName (name, manager.fileExtension) != PresetStatus::ok)
        return {};

    return manager.findPresetFile (manager.getPresetFolder(), name);
}

juce::File PresetFileDialog::pendingTarget (const juce::String& pendingFile, const PresetManager& manager)
{
    if (! juce::File::isAbsolutePath (pendingFile))
        return {};

    const juce::File file (pendingFile);
    return saveTargetFor (file, manager) == file ? file : juce::File();
}
