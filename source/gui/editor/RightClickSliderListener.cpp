/*
 * Turns each slider change into a new amount for one matrix connection, addressed by row id plus
 * destination ID; if the slider or the interface is null, the change is dropped.
 */
#include "gui/editor/RightClickSliderListener.h"

#include "parameters/ModMatrixInterface.h"

RightClickSliderListener::RightClickSliderListener (int parentIdToUse, juce::String destinationIdToUse,
                                                    ModMatrixInterface* matrixInterfaceToUse)
    : parentId (parentIdToUse),
      destinationId (std::move (destinationIdToUse)),
      matrixInterface (matrixInterfaceToUse)
{
}

void RightClickSliderListener::sliderValueChanged (juce::Slider* slider)
{
    if (matrixInterface != nullptr && slider != nullptr)
        matrixInterface->setConnectionAmount (parentId, destinationId, (float) slider->getValue());
}
