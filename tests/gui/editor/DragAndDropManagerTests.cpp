// A source dropped on a knob becomes one new matrix row, and the matrix
// interface hears of it in order.
#include "gui/editor/DragAndDropManager.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>

TEST (DragAndDropManager, ADropAddsOneRowThenTellsTheMatrixItChangedAndWhichDestinationTookIt)
{
    QuorvaneAudioProcessor processor;
    auto& matrix = processor.modMatrixInterface;
    std::vector<juce::String> heard;
    matrix.installCallback (matrix.onMatrixChanged, [&heard] { heard.push_back ("changed"); });
    matrix.installCallback (matrix.onConnectionDropped, [&heard] (juce::String id) { heard.push_back ("dropped " + id); });

    DragAndDropManager manager (processor);
    const DragAndDropManager copy (manager);
    copy.onDrop ("LFO1", "FILTERFREQ");

    std::vector<MatrixConnection> rows;
    {
        const std::scoped_lock lock (processor.matrixMutex);
        for (const auto& connection : processor.connections)
            if (! connection.isChild)
                rows.push_back (connection);
    }
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].source.lock()->id, "LFO1");
    EXPECT_EQ (rows[0].destination.lock()->id, "FILTERFREQ");
    EXPECT_EQ (rows[0].secondarySource.lock()->id, "NONE");
    EXPECT_EQ (rows[0].amount, 0.5f);
    EXPECT_EQ (rows[0].parentId, processor.matrixEditor.rowCounter) << "a new row";
    EXPECT_TRUE (copy.isDestinationModulated ("FILTERFREQ"));

    // The processor may tell of its new row first; the drop's own notices come last.
    const auto lastTwo = [&heard]
    {
        return heard.size() < 2 ? heard : std::vector<juce::String> (heard.end() - 2, heard.end());
    };
    EXPECT_EQ (lastTwo(), (std::vector<juce::String> { "changed", "dropped FILTERFREQ" }));

    // A name the matrix does not know makes no row; the notices still go out.
    heard.clear();
    manager.onDrop ("LFO1", "LFO1PHASE");
    EXPECT_FALSE (manager.isDestinationModulated ("LFO1PHASE"));
    EXPECT_EQ (lastTwo(), (std::vector<juce::String> { "changed", "dropped LFO1PHASE" }));
}
