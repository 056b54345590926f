// The matrix page: one row per connection sorted by id, rebuilt on the
// message thread whatever thread reports a change, its "+" and its layout.
#include "MatrixTestSupport.h"
#include "gui/editor/LiveViewTestSupport.h"

#include <thread>

using namespace matrixtest;

namespace
{
class ModMatrixPanelTest : public MatrixPanelFixture
{
};
} // namespace

TEST_F (ModMatrixPanelTest, EmptyMatrixShowsOnlyThePlusAtTheTop)
{
    // `refreshUI` only asks for a rebuild. The "+" sitting in the row container is the sign that
    // the rebuild has taken place.
    panel->refreshUI();
    ASSERT_TRUE (runMessagesUntil ([&] { return panel->addButton.getParentComponent() == &panel->rowContainer; }));

    const auto s = EditorContext::scaleOf (*panel).unit;
    // Seven units, cut to whole pixels. At unit 5 a row is 35 high and the empty container 5 + 35
    // = 40: one unit of space plus the line of the "+".
    const auto rowHeight = (int) (7.0f * s);
    EXPECT_TRUE (panel->rows.isEmpty());
    EXPECT_EQ (panel->addButton.getBounds().getY(), 0);
    EXPECT_EQ (panel->addButton.getHeight(), rowHeight);
    EXPECT_EQ (panel->rowContainer.getHeight(), (int) (s + (float) rowHeight));
    EXPECT_EQ (panel->rowContainer.getChildren().getLast(), &panel->addButton);

    for (auto* header : { &panel->sourceHeader, &panel->destinationHeader, &panel->amountHeader, &panel->clearHeader,
                          &panel->secondSourceHeader })
        EXPECT_EQ (header->getText(), header->getName());
    // The second source is the last column, after "CLEAR".
    EXPECT_LT (panel->clearHeader.getX(), panel->secondSourceHeader.getX());
    EXPECT_LT (panel->amountHeader.getX(), panel->clearHeader.getX());
}

TEST_F (ModMatrixPanelTest, RowsShowEachConnectionOnceSortedByIdWithItsNamesAndAmount)
{
    const auto perVoice = addRow ("LFO1", "FILTERFREQ", 0.25f);
    const auto global = addRow ("ADSR2", "SATIN", -0.5f);
    // A precondition of the test: several connections share this row's id, so showing them as one
    // row is a real grouping.
    ASSERT_GT (rowsOf (processor)[0].connections, 1) << "the filter cutoff is modulated per voice";
    ASSERT_TRUE (rebuildShowing (2));

    // Re-creating the first row moves its connections to the end of the array;
    // the page still lists rows by id.
    panel->rows[0]->chooseSource ("LFO2");
    // Proves that the array order now differs from the id order. Without that, a page that simply
    // followed the array would pass as well.
    ASSERT_EQ (rowsOf (processor).back().id, perVoice);
    ASSERT_TRUE (runMessagesUntil ([&] { return panel->rows.size() == 2 && panel->rows[0]->sourceId == "LFO2"; }));

    struct Expected
    {
        int id;
        const char *source, *destination, *secondSource, *amountText;
    };
    // Listed by id, which is the order the page must show. The amounts are texts because the knob
    // shows two decimals: -0.5 reads "-0.50".
    const Expected expected[] = { { perVoice, "LFO 2", "Filter Freq", "NONE", "0.25" },
                                  { global, "Filter ADSR", "Saturation Input", "NONE", "-0.50" } };
    for (int i = 0; i < 2; ++i)
    {
        auto& row = *panel->rows[i];
        SCOPED_TRACE (i);
        EXPECT_EQ (row.connectionId, expected[i].id);
        EXPECT_EQ (row.sourceButton.getButtonText(), expected[i].source);
        EXPECT_EQ (row.destinationButton.getButtonText(), expected[i].destination);
        EXPECT_EQ (row.secondSourceButton.getButtonText(), expected[i].secondSource);
        EXPECT_EQ (row.amountSlider.getTextFromValue (row.amountSlider.getValue()), expected[i].amountText);
        EXPECT_EQ (row.getParentComponent(), &panel->rowContainer);
    }
    EXPECT_LT (panel->rows[0]->getY(), panel->rows[1]->getY());
    EXPECT_GT (panel->addButton.getY(), panel->rows[1]->getY());
}

TEST_F (ModMatrixPanelTest, PlusAddsAnEmptyRowAfterEveryRowWithALowerId)
{
    addRow ("LFO1", "SATIN", 0.1f);
    addRow ("LFO2", "SATOUT", 0.2f);
    ASSERT_TRUE (rebuildShowing (2));

    panel->addButton.triggerClick();
    ASSERT_TRUE (runMessagesUntil ([&] { return panel->rows.size() == 3; }));

    // The reference is taken only after the wait, since the rebuild that adds the third row
    // replaces the earlier row objects.
    const auto& added = *panel->rows.getLast();
    EXPECT_GT (added.connectionId, panel->rows[1]->connectionId);
    for (auto* button : { &added.sourceButton, &added.destinationButton, &added.secondSourceButton })
        EXPECT_EQ (button->getButtonText(), "NONE");
    // A new row starts at half amount, although its source and destinations are still "NONE".
    EXPECT_DOUBLE_EQ (added.amountSlider.getValue(), 0.5);
}

TEST_F (ModMatrixPanelTest, OpeningThePageNeverRoundsTheStoredAmounts)
{
    // Finer than the knob's interval of 0.001: if building a row wrote the knob's value back,
    // 0.12345 would turn into 0.123.
    const auto id = addRow ("LFO1", "FILTERFREQ", 0.12345f);
    for (int opening = 0; opening < 3; ++opening)
        ASSERT_TRUE (rebuildShowing (1));
    // Gives late notifications from the rebuilt knobs time to arrive before the stored amounts are
    // read.
    runMessages (50);

    for (auto amount : amountsOfRow (processor, id))
        EXPECT_FLOAT_EQ (amount, 0.12345f);
    EXPECT_EQ (panel->rows[0]->amountSlider.getTextFromValue (panel->rows[0]->amountSlider.getValue()), "0.12");
    // The arc's position comes from the unrounded amount on the -1 … 1 scale: (1 + 0.12345) / 2 =
    // 0.561725, where a value rounded to 0.123 would give 0.5615.
    EXPECT_FLOAT_EQ (panel->rows[0]->amountSlider.baseProportion.load(), (1.0f + 0.12345f) * 0.5f);
}

TEST_F (ModMatrixPanelTest, ManyRowsScrollVerticallyNeverHorizontally)
{
    // Each row gets a destination of its own, taken from index 1 onwards.
    for (int i = 0; i < 12; ++i)
        addRow ("LFO1", modDestinationIds[1 + i], 0.5f);
    ASSERT_TRUE (rebuildShowing (12));

    // The container grows with the rows while the viewport keeps its size, which is what makes the
    // page scroll. Its width has to stay within the viewport, or the horizontal bar would appear.
    EXPECT_GT (panel->rowContainer.getHeight(), panel->viewport.getHeight());
    EXPECT_TRUE (panel->viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (panel->viewport.getHorizontalScrollBar().isVisible());
    EXPECT_LE (panel->rowContainer.getWidth(), panel->viewport.getWidth());
}

TEST_F (ModMatrixPanelTest, ChangesFromAnyThreadRebuildOnTheMessageThreadOnlyAndStopWithThePanel)
{
    ASSERT_TRUE (rebuildShowing (0));
    frame.setVisible (true);
    auto& recorder = liveviews::RepaintRecorder::installOn (*panel);

    // The host's thread edits the matrix while the page is open.
    std::thread host ([&]
    {
        for (int i = 0; i < 3; ++i)
            processor.addConnection ("LFO1", modDestinationIds[1 + i], "NONE", -1, false, 0.3f);
        // The change is reported from the host's thread with the matrix mutex held, after the
        // three connections are in. The lock ends with the lambda, so the message thread can take
        // the mutex when it rebuilds.
        const std::scoped_lock lock (processor.matrixMutex);
        processor.modMatrixInterface.onMatrixChanged();
    });
    // Joined before messages run, so the three rows that appear afterwards are built by this
    // thread's message loop.
    host.join();
    EXPECT_TRUE (runMessagesUntil ([&] { return panel->rows.size() == 3; }));
    EXPECT_EQ (recorder.offMessageThread, 0);

    // A rebuild asked for before the panel went finds nothing to do, and
    // later changes reach a function that does nothing.
    panel->refreshUI();
    // The request from `refreshUI` is still queued when the panel is destroyed, and the next line
    // delivers it. The queued call must notice that its panel is gone.
    panel.reset();
    runMessages();
    const std::scoped_lock lock (processor.matrixMutex);
    EXPECT_NO_THROW (processor.modMatrixInterface.onMatrixChanged());
}
