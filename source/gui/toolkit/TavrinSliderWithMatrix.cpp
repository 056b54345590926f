/*
 * Ties a knob to the modulation matrix through its parameter ID. Construction takes over the
 * modulated state and registers two callbacks, which the destructor withdraws. A refresh request
 * from the matrix raises a flag, and pollDerived later turns it into a new state and connection
 * list on the message thread. The popup does not wait for that, since opening it collects the list
 * itself.
 */
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include "gui/toolkit/ShownChanges.h"

#include <mutex>

TavrinSliderWithMatrix::TavrinSliderWithMatrix (DragAndDropManager& manager, juce::String name,
                                                ModMatrixInterface& matrixInterfaceToUse,
                                                SliderCommunicationInterface& communicationToUse, bool flag)
    : TavrinSlider (manager, communicationToUse, name, flag),
      parameterId (name),
      matrixInterface (matrixInterfaceToUse)
{
    // Connections made before this knob registered are not reported by the callbacks below, so the
    // state is asked for once here.
    if (matrixInterface.isDestinationModulated (parameterId))
        setIsModulated (true);

    matrixInterface.setKnobCallbacks (parameterId,
                                      [this] (bool modulated) { setIsModulated (modulated); },
                                      [this]
                                      {
                                          refreshRequested = true;
                                          ShownChanges::note();
                                      });

    reopenRightClickMenu = [this]
    {
        collectModulationDestinations();
        openRightClickMenu();
    };
}

TavrinSliderWithMatrix::~TavrinSliderWithMatrix()
{
    // Under the matrix mutex: once this returns, the matrix calls neither
    // entry again, and a call in progress on another thread has finished.
    matrixInterface.removeKnobCallbacks (parameterId);
}

void TavrinSliderWithMatrix::openRightClickMenu()
{
    const auto value = (float) getValue();
    const auto minimum = (float) getMinimum();
    const auto maximum = (float) getMaximum();

    collectModulationDestinations();
    communication.showRightClickMenu (this, &matrixInterface, destinations, reopenRightClickMenu, value, minimum, maximum);
}

void TavrinSliderWithMatrix::collectModulationDestinations()
{
    destinations = matrixInterface.getRowsOf (parameterId);
}

void TavrinSliderWithMatrix::pollDerived()
{
    if (refreshRequested.load())
    {
        // Lowered before the refresh: a request that arrives while the list is being rebuilt
        // raises the flag again and is served at the next poll, whereas lowering it afterwards
        // would drop that request.
        refreshRequested = false;
        refreshModulationState();
    }
}

void TavrinSliderWithMatrix::refreshModulationState()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    setIsModulated (matrixInterface.isDestinationModulated (parameterId));
    collectModulationDestinations();
}
