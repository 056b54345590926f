/*
 * Draws the framework's file dialog in the editor's palette by handing the framework a nine-colour
 * scheme and overriding the few steps where its result does not suit. The layout and label
 * overrides lean on the base class, for the placing of the boxes and for labels outside the path
 * box; the window frame and the file rows are drawn here in full. Path shortening is a static
 * function of text, font and width, so it can be used without a dialog. The look keeps no state
 * between calls.
 */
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
    // The framework places everything first; the code below moves nothing but the name box's left
    // edge, so it has to run after this.
    juce::LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);

    if (filenameBox == nullptr)
        return;

    // The caption is a label attached to the box's left, as wide as the room
    // there; it follows the box.
    constexpr int margin = 6;
    // The caption is measured after translation, so a longer word gets more room: 28 pixels of
    // text make 28 + 2 * 6 = 40.
    const auto captionWidth = juce::roundToInt (juce::Font (15.0f).getStringWidthFloat (TRANS ("file:"))) + 2 * margin;
    // The larger value wins, so the box's left edge can move right but not left. With the path box
    // at 8 and a caption of 40, a name box at 50 stays there; with a caption of 60 it starts at
    // 68.
    const auto left = juce::jmax (filenameBox->getX(), currentPathBox != nullptr ? currentPathBox->getX() + captionWidth
                                                                                 : captionWidth);
    // The right edge stays where it was: the box gets narrower and does not run into what lies to
    // its right.
    filenameBox->setBounds (filenameBox->getBounds().withLeft (left));
}

void FileDialogLAF::drawResizableWindowBorder (juce::Graphics& g, int width, int height, const juce::BorderSize<int>&,
                                               juce::ResizableWindow&)
{
    g.setColour (Palette::outlineGrey);
    // The thickness is taken inward from the window's bounds, so the frame covers the outermost
    // pixels of the window itself.
    g.drawRect (juce::Rectangle<int> (width, height).toFloat(), frameThickness);
}

void FileDialogLAF::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                        bool isDirectory, bool isItemSelected, int,
                                        juce::DirectoryContentsDisplayComponent& display)
{
    // The framework's geometry: an icon column, the name, and on a wide row
    // the size and the date right-aligned in the last three tenths.
    const auto colourOf = [&display, this] (int colourId)
    {
        // The display interface is not itself a component, hence the cast across to the list that
        // implements it. Asking the list first lets a colour set on it win over this look's.
        if (auto* list = dynamic_cast<juce::Component*> (&display))
            return list->findColour (colourId);
        return findColour (colourId);
    };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    constexpr int iconColumn = 32;
    // Two pixels clear on each side: a row 22 high leaves 28 by 18 for the icon.
    const auto iconArea = juce::Rectangle<int> (2, 2, iconColumn - 4, height - 4);
    // Without a usable icon the row falls back to the look's folder or document image. Either way
    // the picture may shrink to fit but is not enlarged.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
    else if (auto* image = isDirectory ? getDefaultFolderImage() : getDefaultDocumentFileImage())
        image->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                           1.0f);

    const auto textColour = colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                     : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setColour (textColour);
    g.setFont ((float) height * 0.7f);

    // At a width of exactly 450 the name still has the row to itself, and a folder's name has it
    // at any width.
    if (width <= 450 || isDirectory)
    {
        g.drawFittedText (filename, iconColumn, 0, width - iconColumn, height, juce::Justification::centredLeft, 1);
        return;
    }

    // On a row 500 wide the name runs from 32 to 350, the size ends at 392 and the date runs from
    // 400 to 492, which leaves 8 pixels after each of the last two.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (filename, iconColumn, 0, sizeX - iconColumn, height, juce::Justification::centredLeft, 1);

    g.setFont ((float) height * 0.5f);
    g.setColour (isItemSelected ? textColour : textColour.withMultipliedAlpha (0.7f));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

namespace
{
// The dialog's box of the folder it shows: the framework's only combo box in
// a file browser.
bool isPathBoxText (const juce::Label& label)
{
    // Either cast gives null for a label with another parent or none, so labels elsewhere, such as
    // those in message boxes, are not taken for the path box.
    auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent());
    return box != nullptr && dynamic_cast<juce::FileBrowserComponent*> (box->getParentComponent()) != nullptr;
}
} // namespace

void FileDialogLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While the path is being edited a text editor lies over the label and shows the whole path,
    // so the framework's drawing applies then too.
    if (! isPathBoxText (label) || label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // The framework's drawing with the shown text in place of the whole path,
    // set at its full width.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    // A minimum scale of 1.0 forbids squeezing the glyphs; the text was already cut to the area's
    // width in this same font.
    g.drawFittedText (pathEndThatFits (label.getText(), font, (float) area.getWidth()), area,
                      label.getJustificationType(), 1, 1.0f);
    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    g.drawRect (label.getLocalBounds());
}

// Tries candidates from longest to shortest and returns the first that fits. With "/" as
// separator, "/music/presets/bass" is tried whole, then as ".../presets/bass", ".../bass",
// "...bass", "...ass" and so on. Searching from index 1 passes over a leading separator, so the
// first cut removes a real folder. A path without separators goes straight to the second loop,
// which then starts at its first character.
juce::String FileDialogLAF::pathEndThatFits (const juce::String& path, const juce::Font& font, float width)
{
    const auto fits = [&font, width] (const juce::String& text) { return font.getStringWidthFloat (text) <= width; };
    if (fits (path))
        return path;

    const juce::String dots ("...");
    const auto separator = juce::File::getSeparatorString();

    // From the second-to-first folder on: the longest tail of whole folders.
    for (auto from = path.indexOf (1, separator); from > 0; from = path.indexOf (from + 1, separator))
        if (fits (dots + path.substring (from)))
            return dots + path.substring (from);

    // Not even the last folder whole: as much of its end as fits.
    for (auto from = juce::jmax (0, path.lastIndexOf (separator)); from < path.length(); ++from)
        if (fits (dots + path.substring (from)))
            return dots + path.substring (from);

    // Reached when not even one character fits after the dots, which are returned without being
    // measured themselves.
    return dots;
}
