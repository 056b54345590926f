#include "gui/presets/PresetFileDialog.h"

#include "gui/presets/FileDialogBackdrop.h"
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

    auto* lastFolder = request.lastFolder;
    if (lastFolder != nullptr && lastFolder->isDirectory())
        request.startingPoint = *lastFolder;

    openDialog = opener (request, [lastFolder, onResult = std::move (onResult)] (const juce::File& chosen)
    {
        if (lastFolder != nullptr && chosen != juce::File())
            *lastFolder = chosen.getParentDirectory();
        onResult (chosen);
    });
}

namespace
{
// The first component of that type inside parent (depth first) for which
// matches holds.
template <typename Type>
Type* findInDialog (juce::Component& parent, const std::function<bool (Type&)>& matches)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child); c != nullptr && matches (*c))
            return c;
        if (auto* inner = findInDialog<Type> (*child, matches))
            return inner;
    }
    return nullptr;
}

// An open dialog: the framework's chooser, the look its window and its boxes
// are drawn with, which outlives them, and the backdrop over the editor it
// belongs to.
struct FrameworkDialog
{
    explicit FrameworkDialog (const PresetFileDialog::Request& request)
        // Not the platform's dialog: asking for it makes the framework look
        // for the desktop's dialog programs, and run one, through child
        // processes.
        : chooser (request.title, request.startingPoint, request.filePattern, false, false, nullptr)
    {
    }

    // The framework's New Folder box, in this look: the framework's own is a
    // window of its own in the process's default look.
    void askForNewFolder (juce::FileChooserDialogBox& box, juce::FileBrowserComponent& browser)
    {
        newFolderBox = makeBox ("New Folder", "Please enter the name for the folder", box);
        newFolderBox->addTextEditor ("Folder Name", {}, {}, false);
        newFolderBox->addButton (TRANS ("Create Folder"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        newFolderBox->addButton (TRANS ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The box goes with this dialog, and the framework then still calls
        // back, with nothing to answer.
        const juce::Component::SafePointer<juce::AlertWindow> asked (newFolderBox.get());
        newFolderBox->enterModalState (true, juce::ModalCallbackFunction::create ([this, asked, &box, &browser] (int result)
        {
            if (asked == nullptr)
                return;

            const auto name = juce::File::createLegalFileName (newFolderBox->getTextEditorContents ("Folder Name"));
            newFolderBox->setVisible (false);
            if (result == 0 || name.isEmpty())
                return;

            if (! browser.getRoot().getChildFile (name).createDirectory())
            {
                newFolderBox = makeBox ("New Folder", "Couldn't create the folder!", box);
                newFolderBox->addButton (TRANS ("OK"), 0, juce::KeyPress (juce::KeyPress::returnKey));
                newFolderBox->enterModalState (true, nullptr, false);
            }
            browser.refresh();
        }), false);
    }

    std::unique_ptr<juce::AlertWindow> makeBox (const juce::String& title, const juce::String& message, juce::Component& over)
    {
        auto alert = std::make_unique<juce::AlertWindow> (TRANS (title), TRANS (message), juce::MessageBoxIconType::NoIcon, &over);
        // Before anything is added: the box takes its items' colours from its look.
        alert->setLookAndFeel (&look);
        return alert;
    }

    FileDialogLAF look;
    juce::FileChooser chooser;
    std::unique_ptr<FileDialogBackdrop> backdrop;
    std::unique_ptr<juce::AlertWindow> newFolderBox;
};
} // namespace

std::shared_ptr<void> PresetFileDialog::openFrameworkDialog (const Request& request, ResultHandler finished)
{
    // Destroying the chooser closes its dialog and drops the callback unused.
    auto dialog = std::make_shared<FrameworkDialog> (request);
    dialog->chooser.launchAsync (request.flags, [open = std::weak_ptr<FrameworkDialog> (dialog),
                                                 finished = std::move (finished)] (const juce::FileChooser& done)
    {
        if (auto closed = open.lock())
            closed->backdrop.reset();
        finished (done.getResult());
    });

    // The chooser opened its window as the modal component on top, in the
    // default look, at a fixed size over whatever window was active.
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (box == nullptr)
        return dialog;

    box->setLookAndFeel (&dialog->look);
    box->setBackgroundColour (dialog->look.findColour (juce::ResizableWindow::backgroundColourId));

    auto* editor = request.view != nullptr ? request.view->getTopLevelComponent() : nullptr;
    if (editor != nullptr && editor->isShowing())
    {
        const auto onScreen = editor->getScreenBounds();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (onScreen))
            box->setBounds (boundsOver (onScreen, display->userArea));
        dialog->backdrop = std::make_unique<FileDialogBackdrop> (*editor);
    }

    auto* browser = findInDialog<juce::FileBrowserComponent> (*box, [] (auto&) { return true; });
    auto* newFolder = findInDialog<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == TRANS ("New Folder"); });
    if (browser != nullptr && newFolder != nullptr)
        newFolder->onClick = [dialogToAsk = dialog.get(), box, browser] { dialogToAsk->askForNewFolder (*box, *browser); };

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

PresetFileDialog::Request PresetFileDialog::saveRequest (PresetManager& manager)
{
    const auto title = manager.presetType == PresetType::voiceVariation ? "Please enter the name of the voice variation to save"
                                                                        : "Please enter the name of the preset to save";
    return { title, manager.getPresetFolder(), "*." + manager.fileExtension,
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, nullptr,
             &manager.lastSaveDialogFolder };
}

PresetFileDialog::Request PresetFileDialog::openRequest (PresetManager& manager)
{
    const auto title = manager.presetType == PresetType::voiceVariation ? "Open a voice variation" : "Open a preset";
    return { title, manager.getPresetFolder(), "*." + manager.fileExtension,
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, nullptr,
             &manager.lastOpenDialogFolder };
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

juce::File PresetFileDialog::pendingTarget (const juce::String& pendingFile, const PresetManager& manager)
{
    if (! juce::File::isAbsolutePath (pendingFile))
        return {};

    const juce::File file (pendingFile);
    return saveTargetFor (file, manager) == file ? file : juce::File();
}
