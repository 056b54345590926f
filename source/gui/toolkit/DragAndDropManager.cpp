#include "gui/toolkit/DragAndDropManager.h"

#include "processor/QuorvaneAudioProcessor.h"

DragAndDropManager::DragAndDropManager (QuorvaneAudioProcessor& processorToUse)
    : processor (processorToUse),
      parameters (processorToUse.parameters)
{
    onDrop = [&processorToUse] (juce::String source, juce::String destination)
    {
        // The drop tells the matrix interface itself, once, and not under the
        // matrix mutex: the matrix page rebuilds its rows when it hears, and
        // the audio thread must not wait for that.
        processorToUse.matrixEditor.addConnectionUntold (source, destination, "NONE", -1, false, 0.5f);

        auto& matrix = processorToUse.modMatrixInterface;
        matrix.callOutsideLock (matrix.onMatrixChanged);
        matrix.callOutsideLock (matrix.onConnectionDropped, destination);
    };
}

bool DragAndDropManager::isDestinationModulated (const juce::String& destinationId) const
{
    return processor.modMatrixInterface.isDestinationModulated (destinationId);
}
