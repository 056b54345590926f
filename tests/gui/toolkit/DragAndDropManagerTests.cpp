// A source dropped on a knob becomes one new matrix row, and the matrix
// interface hears of it once, in order, without the matrix mutex held.
#include "gui/toolkit/DragAndDropManager.h"
#include "parameters/MatrixTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>

TEST (DragAndDropManager, ADropAddsOneRowThenTellsTheMatrixOnceThatItChangedAndWhichDestinationTookIt)
{
    QuorvaneAudioProcessor processor;
    auto& matrix = processor.modMatrixInterface;
    std::vector<juce::String> heard;
    bool heardUnderTheMutex = false;
    const auto hear = [&] (const juce::String& what)
    {
        heard.push_back (what);
        heardUnderTheMutex = heardUnderTheMutex || matrixtest::heldElsewhere (processor.matrixMutex);
    };
    matrix.installCallback (matrix.onMatrixChanged, [&hear] { hear ("changed"); });
    matrix.installCallback (matrix.onConnectionDropped, [&hear] (juce::String id) { hear ("dropped " + id); });

    DragAndDropManager manager (processor);
    const DragAndDropManager copy (manager);

    // A per-voice destination (a parent row and a copy per voice), a global
    // one, and a name the matrix does not know, which makes no row; the
    // notices go out all the same.
    struct Case { const char* destination; bool makesRow; };
    const Case cases[] { { "FILTERFREQ", true }, { "SLOP", true }, { "LFO1PHASE", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.destination);
        heard.clear();
        heardUnderTheMutex = false;
        copy.onDrop ("LFO1", c.destination);

        std::vector<MatrixConnection> rows;
        {
            const std::scoped_lock lock (processor.matrixMutex);
            for (const auto& connection : processor.connections)
                if (! connection.isChild && connection.destination.lock()->id == c.destination)
                    rows.push_back (connection);
        }
        EXPECT_EQ (copy.isDestinationModulated (c.destination), c.makesRow);
        EXPECT_EQ (heard, (std::vector<juce::String> { "changed", juce::String ("dropped ") + c.destination }));
        EXPECT_FALSE (heardUnderTheMutex);
        if (! c.makesRow)
        {
            EXPECT_TRUE (rows.empty());
            continue;
        }

        ASSERT_EQ (rows.size(), 1u);
        EXPECT_EQ (rows[0].source.lock()->id, "LFO1");
        EXPECT_EQ (rows[0].secondarySource.lock()->id, "NONE");
        EXPECT_EQ (rows[0].amount, 0.5f);
        EXPECT_EQ (rows[0].parentId, processor.matrixEditor.rowCounter) << "a new row";
    }
}
