#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/ADSRVisuals.h"
#include "gui/panels/modulators/ShapeMenuCells.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <vector>

// The overlay in which the user picks an envelope's curve shape: thirteen
// previews of one envelope in a grid of four by five, the present curve
// framed, the cell under the mouse shaded. A press reports the cell's number
// (1 … 20, the empty cells too) through onShapeSelected; the editor closes
// the menu and applies the choice. The previews are rendered into pictures
// once per opening and the menu paints from those; the pictures live in a
// list the processor owns. Message thread.
class AdsrMenuPanel : public juce::Component,
                      private EditorAsyncUpdater
{
public:
    static constexpr int numPreviews = 13;

    AdsrMenuPanel (std::function<void (int)> shapeSelected, std::vector<juce::Image>* snapshots);
    ~AdsrMenuPanel() override;

    // Frames the preview of currentShape and renders the pictures anew; the
    // owner calls it before each opening.
    void refreshSelection();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (int)> onShapeSelected;
    // Called when Escape closes the menu without a choice; the owner hides it.
    std::function<void()> onDismissed;
    int currentShape = 0;
    juce::Image background;
    std::array<ADSRVisuals, numPreviews> previews;
    std::vector<juce::Image>* itemSnapshots;
    ShapeMenuCells cells;

private:
    void handleAsyncUpdate() override;

    juce::Grid grid;
    // Used when the owner gives no list of its own.
    std::vector<juce::Image> ownSnapshots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrMenuPanel)
};
