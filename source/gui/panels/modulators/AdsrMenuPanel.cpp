/*
 * Offers the curve shapes as a grid of pictures and reports the pressed cell. refreshSelection
 * makes the previews visible and posts an update; handleAsyncUpdate renders them into
 * itemSnapshots and hides them, and from then on paint draws the stored images while the panel
 * itself takes the mouse. currentShape has to be set before refreshSelection, since the frame is
 * rendered into the picture.
 */
#include "gui/panels/modulators/AdsrMenuPanel.h"

#include "gui/toolkit/Palette.h"

AdsrMenuPanel::AdsrMenuPanel (std::function<void (int)> shapeSelected, std::vector<juce::Image>* snapshots)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      onShapeSelected (std::move (shapeSelected)),
      itemSnapshots (snapshots != nullptr ? snapshots : &ownSnapshots)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Takes the keys while it is open, so that Escape reaches it.
    setWantsKeyboardFocus (true);

    for (int i = 0; i < numPreviews; ++i)
    {
        auto& preview = previews[(size_t) i];
        preview.setShape (i + 1);
        // A copy: assigning onShapeSelected later does not change what the previews call.
        preview.onClick = onShapeSelected;
        // With these times each moving segment takes about 23% of the width and the sustain about
        // 31%, so the whole envelope fits its cell.
        preview.attack = 1.5f;
        preview.decay = 1.5f;
        preview.sustain = 0.5f;
        preview.release = 1.5f;
        preview.colour = Palette::sand;
        addAndMakeVisible (preview);
        grid.items.add (juce::GridItem (preview));
    }

    using Track = juce::Grid::TrackInfo;
    grid.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)),
                          Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)),
                             Track (juce::Grid::Fr (1)) };

    refreshSelection();
}

AdsrMenuPanel::~AdsrMenuPanel()
{
    cancelPendingUpdate();
}

void AdsrMenuPanel::refreshSelection()
{
    itemSnapshots->clear();

    for (auto& preview : previews)
    {
        preview.setVisible (true);
        preview.isSelected = preview.shape == currentShape;
        preview.repaint();
    }

    triggerAsyncUpdate();
}

void AdsrMenuPanel::handleAsyncUpdate()
{
    itemSnapshots->clear();

    // A preview without a size still adds an empty image, because an image's index is its cell
    // number.
    for (auto& preview : previews)
        itemSnapshots->push_back (preview.getWidth() > 0 && preview.getHeight() > 0
                                      ? preview.createComponentSnapshot (preview.getLocalBounds(), true, 1.0f)
                                      : juce::Image());

    for (auto& preview : previews)
    {
        preview.setVisible (false);
        preview.repaint();
    }

    repaint();
}

void AdsrMenuPanel::mouseMove (const juce::MouseEvent& e)
{
    cells.hover (*this, e.getPosition());
}

void AdsrMenuPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto k = cells.cellAt (e.getPosition());

    // Cells count from 0 and shapes from 1, so the first cell reports 1; a press outside the cells
    // gives a negative k and reports nothing.
    if (k >= 0)
        onShapeSelected (k + 1);
}

bool AdsrMenuPanel::keyPressed (const juce::KeyPress& key)
{
    return ShapeMenuCells::dismissOnEscape (key, onDismissed);
}

bool AdsrMenuPanel::hitTest (int x, int y)
{
    return x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
}

void AdsrMenuPanel::paint (juce::Graphics& g)
{
    ShapeMenuCells::paintBackground (g, background, getLocalBounds());

    for (size_t k = 0; k < itemSnapshots->size(); ++k)
        cells.paintPicture (g, (*itemSnapshots)[k], (int) k);

    cells.paintHover (g);
}

void AdsrMenuPanel::resized()
{
    // The previews need their new bounds before refreshSelection asks for new pictures, as these
    // are rendered at the previews' size.
    grid.performLayout (getLocalBounds());
    cells.layOut (getWidth(), getHeight());
    refreshSelection();
}
