#include "gui/panels/modulators/AdsrMenuPanel.h"

AdsrMenuPanel::AdsrMenuPanel (std::function<void (int)> shapeSelected, std::vector<juce::Image>* snapshots)
    : onShapeSelected (std::move (shapeSelected)),
      itemSnapshots (snapshots)
{
}

AdsrMenuPanel::~AdsrMenuPanel() = default;

void AdsrMenuPanel::refreshSelection()
{
    repaint();
}
