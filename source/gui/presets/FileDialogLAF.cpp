#include "gui/presets/FileDialogLAF.h"

#include "gui/toolkit/Palette.h"

FileDialogLAF::FileDialogLAF()
    : juce::LookAndFeel_V4 ({ Palette::nearBlack,                       // window background
                              Palette::darkBrown,                       // widget background
                              Palette::nearBlack,                       // menu background
                              Palette::grey,                            // outline
                              Palette::white,                           // default text
                              Palette::cyan,                            // default fill
                              Palette::white,                           // highlighted text
                              Palette::cyan.withMultipliedAlpha (0.6f), // highlighted fill
                              Palette::white })                         // menu text
{
}

FileDialogLAF::~FileDialogLAF() = default;

void FileDialogLAF::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                juce::DirectoryContentsDisplayComponent* list,
                                                juce::FilePreviewComponent* preview, juce::ComboBox* currentPathBox,
                                                juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    juce::LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);

    if (filenameBox == nullptr)
        return;

    // The caption is a label attached to the box's left, as wide as the room
    // there; it follows the box.
    constexpr int margin = 6;
    const auto captionWidth = juce::roundToInt (juce::Font (15.0f).getStringWidthFloat (TRANS ("file:"))) + 2 * margin;
    const auto left = juce::jmax (filenameBox->getX(), currentPathBox != nullptr ? currentPathBox->getX() + captionWidth
                                                                                 : captionWidth);
    filenameBox->setBounds (filenameBox->getBounds().withLeft (left));
}
