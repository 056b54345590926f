#pragma once

#include "gui/toolkit/QuorComponent.h"

#include <functional>

// The overlay in which the user picks an LFO's shape; a click reports the
// chosen shape type (1 … 20) through onShapeSelected. Until its own menu
// replaces it, it shows as a framed placeholder.
class LfoMenuPanel : public QuorComponent
{
public:
    explicit LfoMenuPanel (std::function<void (int)> shapeSelected);
    ~LfoMenuPanel() override;

    // Marks the item of currentShape; the owner calls it before each opening.
    void refreshSelection();

    int currentShape = 0;
    std::function<void (int)> onShapeSelected;
    juce::Image background;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoMenuPanel)
};
