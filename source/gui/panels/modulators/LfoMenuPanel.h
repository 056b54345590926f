#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/LfoDrawing.h"
#include "gui/panels/modulators/ShapeMenuCells.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <vector>

// The overlay in which the user picks an LFO's shape: the twenty shapes in a
// grid of four by five, the present one framed, the cell under the mouse
// shaded. A press reports the cell's shape type (1 … 20) through
// onShapeSelected; the editor closes the menu and applies it. The drawings
// are rendered once per opening into one picture, which the menu paints
// from. Message thread.
class LfoMenuPanel : public juce::Component,
                     private EditorAsyncUpdater
{
public:
    static constexpr int numShapes = 20;

    explicit LfoMenuPanel (std::function<void (int)> shapeSelected);
    ~LfoMenuPanel() override;

    // Frames the drawing of currentShape and renders the pictures anew; the
    // owner calls it before each opening.
    void refreshSelection();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int currentShape = 0;
    std::function<void (int)> onShapeSelected;
    // Called when Escape closes the menu without a choice; the owner hides it.
    std::function<void()> onDismissed;
    juce::Image background;
    std::array<LfoDrawing, numShapes> drawings;
    std::vector<juce::Image> itemSnapshots;
    juce::Image renderedItems;
    ShapeMenuCells cells;

private:
    void handleAsyncUpdate() override;

    juce::Grid grid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoMenuPanel)
};
