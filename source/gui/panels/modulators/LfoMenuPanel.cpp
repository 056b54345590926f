#include "gui/panels/modulators/LfoMenuPanel.h"

LfoMenuPanel::LfoMenuPanel (std::function<void (int)> shapeSelected)
    : onShapeSelected (std::move (shapeSelected))
{
}

LfoMenuPanel::~LfoMenuPanel() = default;

void LfoMenuPanel::refreshSelection()
{
    repaint();
}
