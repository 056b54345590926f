#include "gui/editor/RightClickSliderListener.h"

#include "parameters/ModMatrixInterface.h"

RightClickSliderListener::RightClickSliderListener (int parentIdToUse, ModMatrixInterface* matrixInterfaceToUse)
    : parentId (parentIdToUse),
      matrixInterface (matrixInterfaceToUse)
{
}

void RightClickSliderListener::sliderValueChanged (juce::Slider* slider)
{
    if (matrixInterface != nullptr && slider != nullptr)
        matrixInterface->setConnectionAmount (parentId, (float) slider->getValue());
}
