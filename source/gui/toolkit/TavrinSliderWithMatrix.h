#pragma once

#include "gui/toolkit/TavrinSlider.h"
#include "parameters/ModMatrixInterface.h"
#include "parameters/ModulationDestination.h"

#include <functional>
#include <vector>

// The knob of a parameter that is a modulation destination. It registers
// under its parameter ID with the matrix interface, which tells it when
// connections to it come and go, and keeps the list of those connections for
// its right-click popup.
//
// The matrix calls the registrations on the thread that changed it (a state
// restore or a voice rebuild may run on the host's threads) while holding the
// matrix mutex; the knob only stores flags there and does the rest (repaint,
// list rebuild) at the next tick of its editor's clock. Construction, destruction and the popup
// are message-thread work.
class TavrinSliderWithMatrix : public TavrinSlider
{
public:
    TavrinSliderWithMatrix (DragAndDropManager& manager, juce::String name, ModMatrixInterface& matrixInterface,
                            SliderCommunicationInterface& communication, bool unusedFlag);
    ~TavrinSliderWithMatrix() override;

    // Collects the list and asks the editor for the popup with it.
    void openRightClickMenu() override;

    // Rebuilds destinations: the rows (not per-voice copies) whose
    // destination is this knob's parameter, in the order of the matrix.
    void collectModulationDestinations();

    // Works the modulated state and the list out again from the matrix.
    // Message thread; the matrix's request for it is taken at the next tick.
    void refreshModulationState();

    std::function<void()> reopenRightClickMenu;
    juce::String parameterId;
    ModMatrixInterface& matrixInterface;
    std::vector<ModulationDestination> destinations;

protected:
    void pollDerived() override;

private:
    RelaxedAtomic<bool> refreshRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinSliderWithMatrix)
};
