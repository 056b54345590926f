#include "gui/panels/matrix/ModMatrixPanel.h"

#include "parameters/ModMatrixInterface.h"

ModMatrixPanel::ModMatrixPanel (juce::AudioProcessorValueTreeState&, DragAndDropManager, SliderCommunicationInterface&,
                                ModMatrixInterface& matrixInterfaceToUse)
    : matrixInterface (matrixInterfaceToUse)
{
    matrixInterface.installCallback (matrixInterface.onMatrixChanged, [this] { refreshUI(); });
}

ModMatrixPanel::~ModMatrixPanel()
{
    // Later matrix changes (on any thread) reach a function that does nothing.
    matrixInterface.installCallback (matrixInterface.onMatrixChanged, {});
}

void ModMatrixPanel::refreshUI()
{
    const std::scoped_lock lock (matrixInterface.matrixMutex);
    juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<ModMatrixPanel> (this)]
    {
        if (panel != nullptr)
            ++panel->rebuildCount;
    });
}
