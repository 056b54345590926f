#include "gui/editor/DragAndDropManager.h"

#include "processor/QuorvaneAudioProcessor.h"

DragAndDropManager::DragAndDropManager (QuorvaneAudioProcessor& processorToUse)
    : processor (processorToUse),
      parameters (processorToUse.parameters)
{
    onDrop = [&processorToUse] (juce::String source, juce::String destination)
    {
        processorToUse.addConnection (source, destination, "NONE", -1, false, 0.5f);

        // The interface's callbacks are swapped under the matrix mutex by their
        // installers, so they are called under it too.
        auto& matrix = processorToUse.modMatrixInterface;
        const std::scoped_lock lock (processorToUse.matrixMutex);
        matrix.onMatrixChanged();
        matrix.onConnectionDropped (destination);
    };
}

bool DragAndDropManager::isDestinationModulated (const juce::String& destinationId) const
{
    return processor.modMatrixInterface.isDestinationModulated (destinationId);
}
