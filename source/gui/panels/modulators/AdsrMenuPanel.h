#pragma once

#include "gui/toolkit/QuorComponent.h"

#include <functional>
#include <vector>

// The overlay in which the user picks an envelope's curve shape; a click
// reports the chosen cell (1 … 20) through onShapeSelected. It keeps the
// pictures of its items in a list the processor owns, so a reopened editor
// finds them. Until its own menu replaces it, it shows as a framed
// placeholder.
class AdsrMenuPanel : public QuorComponent
{
public:
    AdsrMenuPanel (std::function<void (int)> shapeSelected, std::vector<juce::Image>* snapshots);
    ~AdsrMenuPanel() override;

    // Marks the item of currentShape; the owner calls it before each opening.
    void refreshSelection();

    std::function<void (int)> onShapeSelected;
    int currentShape = 0;
    juce::Image background;
    std::vector<juce::Image>* itemSnapshots;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrMenuPanel)
};
