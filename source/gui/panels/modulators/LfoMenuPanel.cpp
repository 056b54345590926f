/*
 * Shows the twenty shapes from a cached picture, not from live children. refreshSelection marks
 * the current drawing and posts an update; handleAsyncUpdate then takes a snapshot of each
 * drawing, hides them all and composes the snapshots into renderedItems. paint stacks the
 * background, that picture and the hover shade. With the drawings hidden, the mouse handlers find
 * the shape by its cell, so the order of the drawings must match the order of the cells.
 */
#include "gui/panels/modulators/LfoMenuPanel.h"

LfoMenuPanel::LfoMenuPanel (std::function<void (int)> shapeSelected) : EditorAsyncUpdater (static_cast<juce::Component&> (*this)), onShapeSelected (std::move (shapeSelected))
{
    setOpaque (true);
    setBufferedToImage (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Takes the keys while it is open, so that Escape reaches it.
    setWantsKeyboardFocus (true);

    // The first four start where their picture reads best: the sine and the
    // triangle on the midline rising, the saw half-way down its ramp.
    const float phases[] { 0.25f, 0.5f, 0.25f, 0.0f };

    // Index, grid place and type go together: drawing 5 sits in the second row, second column and
    // has type 6. mouseDown relies on the same step of one.
    for (int i = 0; i < numShapes; ++i)
    {
        auto& drawing = drawings[(size_t) i];
        drawing.type = i + 1;
        if (i < 4)
            drawing.phase = phases[i];
        // This is a copy, so assigning onShapeSelected later changes what mouseDown calls but not
        // what the drawings hold.
        drawing.onClick = onShapeSelected;
        addAndMakeVisible (drawing);
        grid.items.add (juce::GridItem (drawing));
    }

    using Track = juce::Grid::TrackInfo;
    grid.templateRows = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)),
                          Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)) };
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)),
                             Track (juce::Grid::Fr (1)) };

    refreshSelection();
}

LfoMenuPanel::~LfoMenuPanel()
{
    cancelPendingUpdate();
}

void LfoMenuPanel::refreshSelection()
{
    itemSnapshots.clear();

    for (auto& drawing : drawings)
    {
        drawing.setVisible (true);
        // Types start at 1, so the initial currentShape of 0 selects no drawing.
        drawing.isSelected = drawing.type == currentShape;
        drawing.repaint();
    }

    triggerAsyncUpdate();
}

void LfoMenuPanel::handleAsyncUpdate()
{
    itemSnapshots.clear();

    // A drawing without a size still adds a null image, which keeps snapshot k in step with cell
    // k; paintPicture skips it.
    for (auto& drawing : drawings)
        itemSnapshots.push_back (drawing.getWidth() > 0 && drawing.getHeight() > 0
                                     ? drawing.createComponentSnapshot (drawing.getLocalBounds(), true, 1.0f)
                                     : juce::Image());

    // Children paint above their parent, so drawings left visible would cover the hover shade.
    for (auto& drawing : drawings)
        drawing.setVisible (false);

    if (getWidth() > 0 && getHeight() > 0)
    {
        // Starts fully transparent, so the background shows between the shapes.
        renderedItems = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (renderedItems);

        for (size_t k = 0; k < itemSnapshots.size(); ++k)
            cells.paintPicture (g, itemSnapshots[k], (int) k);
    }

    repaint();
}

void LfoMenuPanel::mouseMove (const juce::MouseEvent& e)
{
    cells.hover (*this, e.getPosition());
}

void LfoMenuPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto k = cells.cellAt (e.getPosition());

    if (k >= 0)
        onShapeSelected (k + 1);
}

bool LfoMenuPanel::keyPressed (const juce::KeyPress& key)
{
    return ShapeMenuCells::dismissOnEscape (key, onDismissed);
}

bool LfoMenuPanel::hitTest (int x, int y)
{
    // Claims the whole rectangle, including the strip outside the cells.
    return x >= 0 && y >= 0 && x < getWidth() && y < getHeight();
}

void LfoMenuPanel::paint (juce::Graphics& g)
{
    ShapeMenuCells::paintBackground (g, background, getLocalBounds());

    if (renderedItems.isValid())
        g.drawImageAt (renderedItems, 0, 0);

    cells.paintHover (g);
}

void LfoMenuPanel::resized()
{
    grid.performLayout (getLocalBounds());
    cells.layOut (getWidth(), getHeight());
    // A new size makes the snapshots and the composed picture stale.
    refreshSelection();
}
