#pragma once

#include "gui/toolkit/BaseCommunicationInterface.h"
#include "parameters/ModulationDestination.h"

#include <functional>
#include <vector>

class ModMatrixInterface;
class TavrinSlider;

// How a knob asks the editor for its right-click popup (exact value entry,
// and for a modulatable knob the list of its connections). Every knob holds
// the editor by this interface; the editor is its only implementation. Called
// on the message thread from the knob's mouse press.
class SliderCommunicationInterface : public BaseCommunicationInterface
{
public:
    // A modulatable knob: its matrix interface, the connections that target it
    // (per-voice copies excluded), a function that collects the list again and
    // repeats this call, then its value and range in the parameter's units.
    virtual void showRightClickMenu (TavrinSlider* knob, ModMatrixInterface* matrixInterface,
                                     std::vector<ModulationDestination>& destinations,
                                     std::function<void()> reopen,
                                     float value, float minimum, float maximum) = 0;

    // A plain knob: its value and range in the parameter's units.
    virtual void showRightClickMenu (TavrinSlider* knob, float value, float minimum, float maximum) = 0;

    // The knob whose value the popup edits.
    virtual void setCurrentSlider (TavrinSlider* knob) = 0;
};
