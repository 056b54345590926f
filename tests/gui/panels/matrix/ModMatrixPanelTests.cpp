// The matrix page's hold on the matrix interface: it takes onMatrixChanged
// for its lifetime, rebuilds on the message thread whatever thread reports a
// change, and leaves a function that does nothing behind.
#include "gui/GuiTestSupport.h"
#include "gui/panels/matrix/ModMatrixPanel.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <thread>

TEST (ModMatrixPanel, RebuildsOnTheMessageThreadForEveryChangeAndLeavesANoOpBehind)
{
    QuorvaneAudioProcessor processor;
    knobtest::RecordingCommunication communication;
    auto& matrix = processor.modMatrixInterface;
    auto panel = std::make_unique<ModMatrixPanel> (processor.parameters, DragAndDropManager (processor), communication, matrix);

    std::thread audio ([&]
    {
        const std::scoped_lock lock (processor.matrixMutex);
        matrix.onMatrixChanged();
        matrix.onMatrixChanged();
    });
    audio.join();
    EXPECT_EQ (panel->rebuildCount, 0) << "nothing is rebuilt on the reporting thread";
    EXPECT_TRUE (runMessagesUntil ([&] { return panel->rebuildCount == 2; }));

    // A rebuild posted before the panel went finds nothing to do, and later
    // changes reach a function that does nothing.
    panel->refreshUI();
    panel.reset();
    runMessages();
    const std::scoped_lock lock (processor.matrixMutex);
    EXPECT_NO_THROW (matrix.onMatrixChanged());
}
