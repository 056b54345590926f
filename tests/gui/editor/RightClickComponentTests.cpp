// The right-click popup: its size and place in the editor, the value text it
// opens with, a typed value read, clamped and handed to the knob (or, for
// text that is no number, the "Value Error" box), Escape, the rows of the
// knob's connections with their amount sliders and "X", and the popup's
// safety when the knob goes or the connection array is rebuilt on another
// thread while it is open.
#include "EditorTestSupport.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "processor/ProcessorTestSupport.h"

#include <atomic>
#include <thread>

using namespace editortest;
using knobtest::leftButton;
using knobtest::rightButton;

namespace
{
// Looks at direct children only and returns the first match, or null when none has the name. The
// synced-rate tests use it to reach LFO knobs that carry their parameter id as their component
// name.
juce::Component* findChildNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}

// The message box shown on the test display, once it shows (null if none
// ever does).
juce::AlertWindow* waitForAlertWindow()
{
    // The desktop is rescanned at each poll, and with several alert windows open the last one in
    // desktop order wins. The check is repeated after the wait because a wait that ran out may
    // leave a box that was found but is not showing.
    juce::AlertWindow* box = nullptr;
    runMessagesUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                box = alert;
        return box != nullptr && box->isShowing();
    });
    return box != nullptr && box->isShowing() ? box : nullptr;
}

// The box's warning triangle, found by its translucent red, stands whole
// inside the box, clear of its edges, in the column left of the text.
void expectWholeWarningTriangle (juce::AlertWindow& box)
{
    const auto image = guitest::snapshot (box);
    guitest::saveScreenshot (image, "alert-value-error");
    juce::Rectangle<int> triangle;
    // A pixel counts when its red exceeds both green and blue by more than 40, so greys and the
    // white text drop out and a dim translucent red still counts. The matching pixels are joined
    // into one bounding rectangle, which starts as the first hit because an empty rectangle has no
    // position to unite with.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getRed() > p.getGreen() + 40 && p.getRed() > p.getBlue() + 40)
                triangle = triangle.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : triangle.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (triangle.isEmpty()) << "no warning triangle";
    EXPECT_GE (triangle.getY(), 6) << "its tip is cut off by the box's top edge: " << triangle.toString();
    EXPECT_GE (triangle.getX(), 6) << triangle.toString();
    EXPECT_LE (triangle.getRight(), 80) << "it runs into the text: " << triangle.toString();
    EXPECT_LE (triangle.getBottom(), image.getHeight() - 6) << triangle.toString();
    EXPECT_NEAR (triangle.getWidth(), triangle.getHeight(), 4) << "not the whole triangle: " << triangle.toString();
}

// Types a text into the popup's field and presses a key there, as a user
// does; the field reports Return and Escape asynchronously.
void typeAndPress (RightClickComponent& popup, const juce::String& text, int keyCode)
{
    // The text is set without a change notification and the key goes straight to the field, so
    // this works without a window or keyboard focus. The short message run lets the Return or
    // Escape callback arrive before the caller checks anything.
    popup.valueEditor.setText (text, juce::dontSendNotification);
    popup.valueEditor.keyPressed (juce::KeyPress (keyCode));
    runMessages (20);
}

// Fixture for the tests that need no real window: clicks and keys are handed to the components
// directly. Rows are made through the processor and read back from its connection array under the
// matrix lock, while the popup is reached through the editor that owns it.
class RightClickTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the processor and editor used below are its members.
        EditorFixture::SetUp();
        processor->prepareToPlay (processortest::sampleRate, processortest::blockSize);
        editor->setVisible (true);
        runMessages (20);   // the knobs take their parameters' values
    }

    void TearDown() override
    {
        // The knob was built with the editor, its drag-and-drop manager and the processor's matrix
        // interface, so it goes before the base class takes those down.
        filterKnob.reset();
        EditorFixture::TearDown();
    }

    // The filter cutoff knob as the filter panel will hold it (a per-voice
    // destination, so each row has a copy per voice).
    TavrinSliderWithMatrix& makeFilterKnob()
    {
        // The fixture owns the knob; adding it to the left section makes it a child but passes no
        // ownership. A second call would destroy the previous knob.
        filterKnob = std::make_unique<TavrinSliderWithMatrix> (editor->dragAndDropManager, "FILTERFREQ",
                                                               processor->modMatrixInterface, *editor, true);
        filterKnob->setRange (20.0, 20000.0);
        filterKnob->setBounds (100, 480, 60, 60);
        editor->leftSection.addAndMakeVisible (*filterKnob);
        return *filterKnob;
    }

    // Returns the id of the row just added: the row counter, read under the lock, equals the
    // newest row's id. That holds only while no other thread adds a row between the two steps.
    int addRow (const juce::String& source, const juce::String& destination, float amount = 0.5f)
    {
        processor->addConnection (source, destination, "NONE", -1, false, amount);
        const std::scoped_lock lock (processor->matrixMutex);
        return processor->matrixEditor.rowCounter;
    }

    // The amount of every connection of a row: the row and its per-voice copies.
    std::vector<float> amountsOfRow (int rowId)
    {
        // The values are copied out while the lock is held, as another thread may rebuild the
        // array. A deleted or unknown row gives an empty list, which the deletion test relies on.
        std::vector<float> amounts;
        const std::scoped_lock lock (processor->matrixMutex);
        for (const auto& connection : processor->connections)
            if (connection.parentId == rowId)
                amounts.push_back (connection.amount);
        return amounts;
    }

    // Reads the editor's pointer anew at each call, because every right click builds a new popup
    // and destroys the old one. A reference kept across a second right click would dangle.
    RightClickComponent& popup()
    {
        EXPECT_NE (editor->rightClickComponent, nullptr);
        return *editor->rightClickComponent;
    }

    // The source names in the popup's own row order, so index 0 here belongs to the same row as
    // amountSliders[0] and deleteButtons[0].
    juce::StringArray rowSources()
    {
        juce::StringArray sources;
        for (auto* label : popup().sourceLabels)
            sources.add (label->getText());
        return sources;
    }

    // A right click on a knob, as it reaches the knob.
    static void rightClick (TavrinSlider& knob)
    {
        // Press and release are at the same point, so the knob sees a click and no drag. The popup
        // belongs to whichever knob received the latest such click.
        knob.mouseDown (knobtest::mouseEvent (knob, { 5, 5 }, rightButton, { 5, 5 }));
        knob.mouseUp (knobtest::mouseEvent (knob, { 5, 5 }, {}, { 5, 5 }));
    }

    // Owned here rather than by the panel, so that a test can destroy it while the popup is still
    // open.
    std::unique_ptr<TavrinSliderWithMatrix> filterKnob;
};
} // namespace

TEST (RightClickComponent, OpensWithSixSignificantDigitsOrFourDecimalsWhenThatWouldShowFiveOrMore)
{
    // 1234.5678 in six significant digits is 1234.57, with two decimals, and stays. 0.1234567
    // would need six decimals, so it falls back to four and gives 0.1235; by the same rule
    // 0.000015 becomes 0.0000. 100.125 fits in six digits, and whole numbers get no decimal point.
    const std::pair<float, const char*> cases[] = {
        { 0.5f, "0.5" },         { 1234.5678f, "1234.57" }, { 0.1234567f, "0.1235" }, { 0.000015f, "0.0000" },
        { 20000.0f, "20000" },   { -0.25f, "-0.25" },       { 0.0f, "0" },           { 100.125f, "100.125" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (RightClickComponent::valueText (value), juce::String (text)) << value;

    // The arguments are the matrix interface, the connections to list, the value, and the two ends
    // of the range. Null and an empty list give a popup with the value area alone.
    RightClickComponent popup (nullptr, {}, 1234.5678f, 20.0f, 20000.0f);
    EXPECT_EQ (popup.valueEditor.getText(), "1234.57");
}

TEST (RightClickComponent, ATypedNumberIsReadAsFarAsItGoesAndClampedToTheKnobsRange)
{
    struct Case
    {
        const char* text;
        float start, end;
        float expected;
    };
    // Reading stops at the first character that cannot continue the number: "1.2.3" gives 1.2 and
    // "5-3" gives 5. A lone "-" reads as 0. Clamping comes afterwards, so "2" in 0 to 1 becomes 1,
    // "-5" becomes 0, and the long run of nines ends at 10.
    const Case cases[] = {
        { "2", 0.0f, 1.0f, 1.0f },        { "-5", 0.0f, 1.0f, 0.0f },     { "", 0.0f, 1.0f, 0.0f },
        { "0.25", 0.0f, 1.0f, 0.25f },    { "-", -1.0f, 1.0f, 0.0f },     { "1.2.3", 0.0f, 10.0f, 1.2f },
        { "5-3", 0.0f, 10.0f, 5.0f },     { ".5", 0.0f, 1.0f, 0.5f },     { "-0.75", -1.0f, 1.0f, -0.75f },
        { "99999999999999999999999999999999999999999999", 0.0f, 10.0f, 10.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        RightClickComponent popup (nullptr, {}, 0.5f, c.start, c.end);
        // Collecting the values in a list, rather than keeping the last one, also shows that a
        // single Return reports exactly once. The size is asserted because the next check indexes
        // the list.
        std::vector<float> entered;
        popup.onValueEntered = [&entered] (float value) { entered.push_back (value); };

        typeAndPress (popup, c.text, juce::KeyPress::returnKey);
        ASSERT_EQ (entered.size(), 1u);
        EXPECT_FLOAT_EQ (entered[0], c.expected);
        EXPECT_FLOAT_EQ (popup.enteredValue, c.expected);
    }

    // Escape cancels and enters nothing.
    RightClickComponent popup (nullptr, {}, 0.5f, 0.0f, 1.0f);
    // "0.7" would be a valid entry for this range, so the zero count shows that Escape itself
    // discards it rather than the text being refused.
    int entered = 0, cancelled = 0;
    popup.onValueEntered = [&entered] (float) { ++entered; };
    popup.onCancel = [&cancelled] { ++cancelled; };
    typeAndPress (popup, "0.7", juce::KeyPress::escapeKey);
    EXPECT_EQ (entered, 0);
    EXPECT_EQ (cancelled, 1);
}

TEST_F (RightClickTest, APlainKnobsPopupHoldsOnlyTheValueFieldAndOkAtThreeBySevenUnitsWide)
{
    auto& slop = editor->rightSection.slopKnob;
    // Called directly, with no knob, matrix or connections, to check the bare layout; the right
    // click further down takes the usual path through a knob.
    editor->setupRightClickComponent ({ 300, 200 }, 1.0f, 0.0f, 2.0f, nullptr, {}, {});

    // g = 6.4515: 3 × 45.1605 wide, 2 × 45.1605 high.
    auto& p = popup();
    // Seven units are 45.1605 pixels. Three times that is 135.48 and twice is 90.32, and both are
    // cut to whole pixels: 135 × 90. The field and the OK button take one strip of 45 each.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (300, 200, 135, 90));
    EXPECT_EQ (p.valueEditor.getBounds(), juce::Rectangle<int> (0, 0, 135, 45));
    EXPECT_EQ (p.okButton.getBounds(), juce::Rectangle<int> (0, 45, 135, 45));
    EXPECT_EQ (p.okButton.getButtonText(), "OK");
    EXPECT_FALSE (p.cancelButton.isShowing()) << "Escape's button is never shown";
    EXPECT_TRUE (p.sourceLabels.isEmpty());
    EXPECT_TRUE (p.isVisible());
    // JUCE paints children in index order, so the greater index lies in front.
    EXPECT_GT (editor->getIndexOfChildComponent (&p), editor->getIndexOfChildComponent (&editor->resizingAnimation))
        << "in front of the overlays";

    // A knob with the matrix but no connection gets the same popup.
    rightClick (slop);
    // A right click also records which knob the popup is for, and that is where an accepted value
    // goes. Opening the popup through setupRightClickComponent with a bare value, as above, names
    // no knob.
    EXPECT_EQ (editor->currentSlider.getComponent(), &slop);
    EXPECT_EQ (popup().getWidth(), 135);
    EXPECT_EQ (popup().getHeight(), 90);
    EXPECT_TRUE (popup().sourceLabels.isEmpty());
    EXPECT_EQ (popup().valueEditor.getText(), "1") << "the knob's value";
}

TEST_F (RightClickTest, ASyncRateKnobsPopupShowsTheDivisionItsBubbleShowsAndTakesOneBack)
{
    // The LFO's synced rate and the delay's synced time: each reads as its
    // division in the popup as in the bubble.
    struct Typed
    {
        const char* text;
        float index;
    };
    struct Case
    {
        const char* syncId;
        const char* knobId;
        TavrinSlider* knob;
        float index;
        const char* shown;
        std::vector<Typed> typed;
    };
    // The two knobs number their divisions in opposite directions. For the LFO, 16 is index 0, 1
    // is 4, 1/8 is 7 and 1/32 is 9; for the delay, 1/64 is 0, 1/8 is 3, 1/2 is 5 and 1 is 6. The
    // same text "1/8" must therefore become 7 in one and 3 in the other, so a shared table would
    // fail here.
    const Case cases[] = {
        { "LFO1SYNC", "LFO1SYNCMULT",
          dynamic_cast<TavrinSlider*> (findChildNamed (editor->rightSection.rightBottomSection.lfoPanel1, "LFO1SYNCMULT")),
          7.0f, "1/8",
          { { "1/8", 7.0f }, { "1/32", 9.0f }, { " 16 ", 0.0f }, { "1", 4.0f } } },
        { "DELAYSYNC", "DELAYSYNCRATEL", &editor->leftSection.fxPanel.delayEditor.syncRateLeftSlider, 3.0f, "1/8",
          { { "1/8", 3.0f }, { "1/64", 0.0f }, { " 1/2 ", 5.0f }, { "1", 6.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobId);
        // Sync is switched on first, then the index is set. The popup opens with the knob's own
        // value, so the test goes on only once the knob has caught up with its parameter.
        processortest::setParameter (processor->parameters, c.syncId, 1.0f);
        processortest::setParameter (processor->parameters, c.knobId, c.index);
        runMessages (20);
        auto* knob = c.knob;
        // The LFO's knob comes from a lookup by name and a cast, and either can give null; stop
        // before it is used.
        ASSERT_NE (knob, nullptr);
        ASSERT_TRUE (runMessagesUntil ([&] { return knob->getValue() == (double) c.index; }));

        // The drag bubble and the popup read alike.
        EXPECT_EQ (knob->getTextFromValue (knob->getValue()), juce::String (c.shown));
        rightClick (*knob);
        EXPECT_EQ (popup().valueEditor.getText(), juce::String (c.shown));

        // Return on the text it opened with keeps the value; a typed division
        // (spaces around it allowed) is taken.
        for (const auto& [text, index] : c.typed)
        {
            SCOPED_TRACE (text);
            // Each entry opens a fresh popup, since the previous Return hid the last one. The
            // first entry of each list is the opening text itself, which must lead back to the
            // same index.
            rightClick (*knob);
            typeAndPress (popup(), text, juce::KeyPress::returnKey);
            EXPECT_FALSE (popup().isVisible());
            // JUCE's raw parameter value is in the parameter's own units, not 0 to 1, so it can be
            // compared with the index directly.
            EXPECT_EQ (processor->parameters.getRawParameterValue (c.knobId)->load(), index);
        }
    }
}

TEST_F (RightClickTest, WithOneConnectionAt840PixelsThePopupIs97By92WithTheRowUnderAGap)
{
    editor->setSize (840, 498);
    // The unit follows the editor's width: 840 × 0.0055 = 4.62, just as 1173 × 0.0055 gives the
    // 6.4515 of the plain popup. All the pixel numbers below rest on it, hence the assertion.
    ASSERT_FLOAT_EQ (globalSize, 4.62f);
    auto& knob = makeFilterKnob();
    addRow ("LFO1", "FILTERFREQ");

    // Fills the knob's list of connections from the matrix. It has to run after the row is added,
    // because the popup shows the list it is handed.
    knob.collectModulationDestinations();
    editor->setupRightClickComponent ({ 10, 20 }, 1000.0f, 20.0f, 20000.0f, &processor->modMatrixInterface,
                                      knob.destinations, {});
    auto& p = popup();
    // Seven units are 32.34, so the width is 3 × 32.34 = 97.02. The height is 2 × 32.34 for field
    // and OK plus six units, 27.72, for one row: 92.40, cut to 92.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (10, 20, 97, 92));

    struct Case
    {
        const char* what;
        juce::Component* part;
        juce::Rectangle<int> bounds;
    };
    // The row fills only the lower part of its 27.72 pixels, from 77 to 92, which leaves the gap
    // under OK. Its three columns are about 32 wide; the slider is set in by two pixels at the top
    // and bottom and has a two-pixel space on either side.
    const Case cases[] = {
        { "value field", &p.valueEditor, { 0, 0, 97, 32 } },
        { "OK", &p.okButton, { 0, 32, 97, 32 } },
        { "source", p.sourceLabels[0], { 0, 77, 32, 15 } },
        { "amount", p.amountSliders[0], { 34, 79, 28, 11 } },
        { "X", p.deleteButtons[0], { 64, 77, 33, 15 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.part->getBounds(), c.bounds) << c.what;

    EXPECT_EQ (rowSources(), juce::StringArray ("LFO1"));
    EXPECT_EQ (p.deleteButtons[0]->getButtonText(), "X");
    EXPECT_EQ (p.deleteButtons[0]->getTooltip(), "Delete this modulation connection");
    EXPECT_EQ (p.destinationId, "FILTERFREQ");
    EXPECT_EQ (p.amountSliders[0]->getValue(), 0.5);
    EXPECT_EQ (p.amountSliders[0]->getMinimum(), -1.0);
    EXPECT_EQ (p.amountSliders[0]->getMaximum(), 1.0);

    // The value area and the rows are parted by a white line.
    const auto image = guitest::snapshot (p);
    // OK ends at 64, so the line is the first pixel row beneath it; 70 lies in the gap, before the
    // row begins at 77.
    EXPECT_TRUE (guitest::pixelNear (image, 5, 64, Palette::white));
    EXPECT_TRUE (guitest::pixelNear (image, 5, 70, Palette::nearBlack));
}

TEST_F (RightClickTest, NearTheRightOrBottomEdgeThePopupEndsAtTheEdgeAndNeverPassesTheTopLeftCorner)
{
    struct Case
    {
        const char* what;
        juce::Point<int> position;
        juce::Point<int> topLeft;
    };
    // The plain popup is 135 × 90 in the 1173 × 700 editor.
    const Case cases[] = {
        { "inside", { 500, 300 }, { 500, 300 } },
        { "near the right edge", { 1100, 300 }, { 1173 - 135, 300 } },
        { "near the bottom edge", { 500, 680 }, { 500, 700 - 90 } },
        { "near the corner", { 1170, 699 }, { 1038, 610 } },
        { "exactly fitting", { 1038, 610 }, { 1038, 610 } },
        { "left of and above the editor", { -40, -3 }, { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // Each axis is limited by itself. At x 1100 the popup would reach 1235, past 1173, so it
        // moves to 1173 − 135 = 1038 while y stays 300. A popup ending exactly at 1173 × 700 is
        // not moved, and negative positions become 0.
        editor->setupRightClickComponent (c.position, 0.5f, 0.0f, 1.0f, nullptr, {}, {});
        EXPECT_EQ (popup().getPosition(), c.topLeft) << c.what;
    }
}

TEST_F (RightClickTest, AnAcceptedValueReachesTheKnobAndItsParameterAndEscapeChangesNothing)
{
    // The three entries build on each other: 1.5 is taken, 7 is limited to 2, and the cancelled
    // 0.1 must then leave that 2 in place. Any reordering changes the expected numbers.
    auto& slop = editor->rightSection.slopKnob;
    auto* parameter = processor->parameters.getParameter ("SLOP");

    rightClick (slop);
    typeAndPress (popup(), "1.5", juce::KeyPress::returnKey);
    EXPECT_FALSE (popup().isVisible());
    runMessages (20);
    EXPECT_NEAR (slop.getValue(), 1.5, 1.0e-6);
    // A JUCE parameter stores its value as 0 to 1, so it is converted back to the knob's range
    // before comparing.
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 1.5f, 1.0e-4f);

    // A number past the range sets the range's end.
    rightClick (slop);
    typeAndPress (popup(), "7", juce::KeyPress::returnKey);
    runMessages (20);
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 2.0f, 1.0e-4f);

    rightClick (slop);
    // The address is kept to show that Escape leaves the same popup object in place, merely
    // invisible.
    auto* opened = editor->rightClickComponent.get();
    typeAndPress (popup(), "0.1", juce::KeyPress::escapeKey);
    runMessages (20);
    EXPECT_EQ (editor->rightClickComponent.get(), opened) << "hidden, not destroyed";
    EXPECT_FALSE (popup().isVisible());
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 2.0f, 1.0e-4f);
}

TEST_F (RightClickTest, WhenTheKnobGoesWhileThePopupIsOpenOkOnlyHidesIt)
{
    auto& knob = makeFilterKnob();
    rightClick (knob);
    ASSERT_EQ (editor->currentSlider.getComponent(), &knob);

    // A rebuilt panel (a matrix row's amount knob, for one) takes its knob away.
    filterKnob.reset();
    // The editor's reference to the knob clears itself when the knob is destroyed. Accepting a
    // value has to check it first, or the Return below would write to a deleted knob.
    EXPECT_EQ (editor->currentSlider.getComponent(), nullptr);

    typeAndPress (popup(), "440", juce::KeyPress::returnKey);
    runMessages (20);
    EXPECT_FALSE (popup().isVisible());
}

TEST_F (RightClickTest, ARowsSliderSetsTheAmountOfTheRowAndEveryPerVoiceCopyAndOpeningWritesNothing)
{
    auto& knob = makeFilterKnob();
    // The amount 1.5 lies outside the popup slider's range of -1 to 1. If building the slider
    // announced its limited value, merely opening the popup would overwrite the row with 1.0; the
    // checks below would catch that.
    const auto row = addRow ("LFO2", "FILTERFREQ", 1.5f);
    ASSERT_GT (amountsOfRow (row).size(), 1u) << "a parent and a copy per voice";
    // The matrix page rebuilds its rows for the new one, and its last row
    // takes the edit-finished slot: count from after that.
    runMessages (30);

    int stores = 0;
    auto& matrix = processor->modMatrixInterface;
    matrix.installCallback (matrix.onEditFinished, [&stores] { ++stores; });

    rightClick (knob);
    runMessages (30);
    EXPECT_EQ (stores, 0) << "opening edits no amount";
    for (auto amount : amountsOfRow (row))
        EXPECT_EQ (amount, 1.5f) << "an amount beyond the slider's range is kept";

    // A synchronous notification writes the amounts before this call returns, so they can be read
    // at once without running messages.
    popup().amountSliders[0]->setValue (-0.25, juce::sendNotificationSync);
    const auto amounts = amountsOfRow (row);
    EXPECT_EQ (amounts, std::vector<float> (amounts.size(), -0.25f));
    // The parent and all its voice copies change, yet the edit is reported as finished once, not
    // once per copy.
    EXPECT_EQ (stores, 1);
}

TEST_F (RightClickTest, XDeletesItsConnectionAndThePopupStaysOpenAtItsSizeUntilOnlyTheValueAreaIsLeft)
{
    auto& knob = makeFilterKnob();
    // Two rows reach the filter knob and a third goes to SLOP. The popup must list the first two,
    // and deleting them must leave the third alone.
    const auto first = addRow ("LFO1", "FILTERFREQ");
    addRow ("ADSR2", "FILTERFREQ", -0.3f);
    addRow ("LFO3", "SLOP");
    // The knob takes the matrix's news at its editor's next tick.
    ASSERT_TRUE (runMessagesUntil ([&] { return knob.isModulated.load(); }));

    rightClick (knob);
    const auto bounds = popup().getBounds();
    EXPECT_EQ (rowSources(), juce::StringArray ("LFO1", "ADSR2"));
    // Twice 45.16 for the value area plus two rows of 3 × 12.903 each: 90.32 + 77.42 = 167.74, cut
    // to 167.
    EXPECT_EQ (bounds.getHeight(), (int) (2.0f * globalSizeTimes7 + 2.0f * globalSizeTimes2 * 3.0f));

    // triggerClick only posts the click, so the deletion happens in the message run that follows.
    // That run lasts three editor ticks, which gives the knob time to notice the change;
    // isModulated still being true afterwards then means something.
    popup().deleteButtons[0]->triggerClick();
    runMessages (3 * EditorClock::intervalMs);
    EXPECT_TRUE (amountsOfRow (first).empty()) << "the row and its copies are gone";
    EXPECT_EQ (rowSources(), juce::StringArray ("ADSR2"));
    EXPECT_TRUE (popup().isVisible());
    EXPECT_EQ (popup().getBounds(), bounds);
    EXPECT_TRUE (knob.isModulated.load()) << "another connection still reaches it";
    EXPECT_FLOAT_EQ ((float) popup().amountSliders[0]->getValue(), -0.3f);

    // The rows were rebuilt after the first deletion, so index 0 is now the ADSR2 row.
    popup().deleteButtons[0]->triggerClick();
    runMessages (20);
    EXPECT_TRUE (popup().sourceLabels.isEmpty());
    EXPECT_TRUE (popup().isVisible());
    EXPECT_EQ (popup().getBounds(), bounds);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! knob.isModulated.load(); })) << "its ring goes with the last";
    EXPECT_TRUE (processor->modMatrixInterface.isDestinationModulated ("SLOP")) << "other knobs' rows stay";

    const auto image = guitest::snapshot (popup());
    EXPECT_TRUE (guitest::pixelNear (image, 5, popup().topAreaHeight, Palette::nearBlack)) << "no line without rows";
}

TEST_F (RightClickTest, ASecondRightClickReplacesThePopupAndAPressOutsideHidesIt)
{
    auto& knob = makeFilterKnob();
    editor->setupRightClickComponent ({ 100, 100 }, 0.5f, 0.0f, 1.0f, nullptr, {}, {});
    // A SafePointer turns null when its component is deleted, which tells a destroyed popup from
    // one that is merely hidden.
    const juce::Component::SafePointer<RightClickComponent> first (editor->rightClickComponent.get());

    editor->setupRightClickComponent ({ 400, 300 }, 0.5f, 0.0f, 1.0f, nullptr, {}, {});
    EXPECT_EQ (first.getComponent(), nullptr) << "the old popup is gone";
    EXPECT_EQ (popup().getPosition(), juce::Point<int> (400, 300));

    pressAt (*editor, popup(), { 10, 10 });
    EXPECT_TRUE (popup().isVisible()) << "a press inside keeps it";
    pressAt (*editor, popup().valueEditor, { 3, 3 });
    EXPECT_TRUE (popup().isVisible());

    // This component has no place in the editor's tree. The editor gets a press carrying it as the
    // source and must leave the popup open, as a press in the message box should not close it.
    juce::Component elsewhere;
    elsewhere.setSize (50, 50);
    editor->mouseDown (knobtest::mouseEvent (elsewhere, { 5, 5 }, leftButton, { 5, 5 }));
    EXPECT_TRUE (popup().isVisible()) << "a press in another window (the message box) is not outside";

    pressAt (*editor, knob, { 3, 3 });
    EXPECT_FALSE (popup().isVisible());
}

TEST_F (RightClickTest, RowsComeFromCopiesSoAnArrayRebuiltBetweenCollectingAndShowingHurtsNothing)
{
    auto& knob = makeFilterKnob();
    const auto row = addRow ("LFO1", "FILTERFREQ");

    // The list as collected for the popup; before the popup shows, a voice
    // rebuild makes every connection anew (same row ids) and more rows make
    // the array grow into new memory.
    knob.collectModulationDestinations();
    // A copy by value, which no longer depends on the knob's list or on the processor's array.
    // What follows deliberately makes it out of date.
    const auto collected = knob.destinations;
    processor->prepareSynthVoices (processortest::sampleRate, processortest::blockSize);
    for (int i = 0; i < 20; ++i)
        addRow ("LFO2", "SLOP");

    editor->setupRightClickComponent ({ 50, 50 }, 1000.0f, 20.0f, 20000.0f, &processor->modMatrixInterface,
                                      collected, {});
    EXPECT_EQ (rowSources(), juce::StringArray ("LFO1"));
    // The slider belongs to a copied row, so the write must look the live connections up by row
    // id; an address or index remembered from before the rebuild would no longer fit.
    popup().amountSliders[0]->setValue (0.8, juce::sendNotificationSync);
    const auto amounts = amountsOfRow (row);
    ASSERT_FALSE (amounts.empty());
    EXPECT_EQ (amounts, std::vector<float> (amounts.size(), 0.8f)) << "the rebuilt row, found by its id";

    // A row removed meanwhile: its slider and "X" change nothing else, and
    // the rescan after "X" shows what is there now.
    processor->modMatrixInterface.removeConnection (row);
    // Gets an id of its own, different from the removed row's. The popup opened next still shows
    // LFO1, because it lists what it was handed and does not ask the matrix first.
    const auto other = addRow ("ADSR3", "FILTERFREQ");
    editor->setupRightClickComponent ({ 50, 50 }, 1000.0f, 20.0f, 20000.0f, &processor->modMatrixInterface,
                                      collected, {});
    EXPECT_EQ (rowSources(), juce::StringArray ("LFO1"));
    // The row with this id is gone, so the edit must find nothing to write; the new row keeps the
    // 0.5 it was added with.
    popup().amountSliders[0]->setValue (-0.6, juce::sendNotificationSync);
    EXPECT_EQ (amountsOfRow (other), std::vector<float> (amountsOfRow (other).size(), 0.5f));
    // After "X" the popup lists the connections its destination has now, which swaps the stale
    // LFO1 row for the ADSR3 row.
    popup().deleteButtons[0]->triggerClick();
    runMessages (20);
    EXPECT_EQ (rowSources(), juce::StringArray ("ADSR3"));
    EXPECT_EQ (popup().amountSliders[0]->getValue(), 0.5);
    EXPECT_FALSE (amountsOfRow (other).empty());
}

TEST_F (RightClickTest, AfterAStateRestoreGaveTheRowsIdToAnotherKnobsRowTheSliderAndXLeaveThatRowAlone)
{
    auto& knob = makeFilterKnob();

    // Two states of one row each; a restore numbers its rows from 1.
    const auto row = addRow ("LFO1", "FILTERFREQ");
    // One state holds LFO1 to FILTERFREQ, the other LFO2 to SLOP with amount 0.3. Since a restore
    // numbers from 1, the single row of either state gets the same id, and an id kept from before
    // the restore then names a different row.
    const auto filterState = processortest::stateOf (*processor);
    processor->modMatrixInterface.removeConnection (row);
    addRow ("LFO2", "SLOP", 0.3f);
    const auto slopState = processortest::stateOf (*processor);

    const auto restoreOnTheHostsThread = [this] (const juce::MemoryBlock& state)
    {
        // The restore runs on a second thread, as a host may do it. It is joined first, and
        // messages run afterwards so that the editor can catch up.
        std::thread host ([this, &state] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
        host.join();
        runMessages (30);
    };

    struct Case { const char* what; std::function<void (RightClickComponent&)> edit; };
    const Case cases[] {
        { "the amount slider", [] (RightClickComponent& p) { p.amountSliders[0]->setValue (-0.6, juce::sendNotificationSync); } },
        { "X", [] (RightClickComponent& p) { p.deleteButtons[0]->triggerClick(); runMessages (20); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each round goes back to the filter state, so that the popup opens on a row that really
        // exists.
        restoreOnTheHostsThread (filterState);
        rightClick (knob);
        ASSERT_EQ (rowSources(), juce::StringArray ("LFO1"));

        // The popup stays open across a restore that gives its row's id to a row of another knob.
        restoreOnTheHostsThread (slopState);
        const auto slopRows = processor->modMatrixInterface.getRowsOf ("SLOP");
        ASSERT_EQ (slopRows.size(), 1u);
        // The situation under test: the open popup's id now belongs to SLOP's row. Without this
        // match the checks below would pass without proving anything.
        ASSERT_EQ (slopRows[0].connection.parentId, popup().destinations[0].parentId);

        // An edit that went by the id alone would set the SLOP row to -0.6 or delete it. The row
        // must also still be the connection the popup shows.
        c.edit (popup());
        const auto after = processor->modMatrixInterface.getRowsOf ("SLOP");
        ASSERT_EQ (after.size(), 1u) << "the other knob's row is still there";
        for (const auto amount : amountsOfRow (after[0].connection.parentId))
            EXPECT_EQ (amount, 0.3f) << "and keeps its amount";
    }
}

TEST_F (RightClickTest, OpeningAndDeletingWhileAnotherThreadRebuildsTheMatrixIsSafe)
{
    auto& knob = makeFilterKnob();
    // Four rows to begin with, so the first popups have sliders and buttons to use while the other
    // thread is at work.
    for (int i = 0; i < 4; ++i)
        addRow ("LFO1", "FILTERFREQ");

    // The host's threads add, replace and remove rows and rebuild the voices.
    std::atomic<bool> running { true };
    std::thread host ([this, &running]
    {
        // The round limit ends the thread even if the flag is never cleared; clearing the flag
        // ends it sooner.
        for (int round = 0; running && round < 300; ++round)
        {
            processor->addConnection (round % 2 == 0 ? "LFO2" : "ADSR2", "FILTERFREQ", "NONE", -1, false, 0.3f);
            if (round % 5 == 0)
                processor->prepareSynthVoices (processortest::sampleRate, processortest::blockSize);
            int newest;
            {
                const std::scoped_lock lock (processor->matrixMutex);
                newest = processor->matrixEditor.rowCounter;
            }
            // Every third round removes the row before the newest, so rows vanish while the popup
            // may be listing them.
            if (round % 3 == 0)
                processor->modMatrixInterface.removeConnection (newest - 1);
        }
    });

    for (int round = 0; round < 60; ++round)
    {
        rightClick (knob);
        // The other thread decides how many rows there are at any moment, so each list is checked
        // before index 0 is used. The click is only posted and takes effect in runMessages, after
        // the slider has been moved.
        if (! popup().deleteButtons.isEmpty())
            popup().deleteButtons[0]->triggerClick();
        if (! popup().amountSliders.isEmpty())
            popup().amountSliders[0]->setValue (0.1, juce::sendNotificationSync);
        runMessages (2);
    }

    // The thread uses the fixture's processor and this local flag, so it must have ended before
    // the test returns. Its timing differs between runs, so no row count is checked: the test is
    // that nothing breaks and the popup is still open.
    running = false;
    host.join();
    runMessages (20);
    EXPECT_TRUE (popup().isVisible());
}

//==============================================================================
TEST (RightClickComponentOnDesktop, ARightClickOpensThePopupAtThePointerWithTheFieldFocusedAndTextIsNoNumber)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    QuorvaneAudioProcessorEditor editor (processor);
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });
    auto& slop = editor.rightSection.slopKnob;
    auto* parameter = processor.parameters.getParameter ("SLOP");
    // Keys go in through the window's peer and reach whichever component has the focus. Unlike
    // typeAndPress, this also tests that the field received the focus, which is why the tests here
    // wait for it.
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto click = slop.getLocalBounds().getCentre();
    sendMouse (slop, click, rightButton);
    sendMouse (slop, click, {});
    ASSERT_NE (editor.rightClickComponent, nullptr);
    auto& popup = *editor.rightClickComponent;
    EXPECT_TRUE (popup.isVisible()) << "the press that opened it lies inside it";
    EXPECT_EQ (popup.getPosition(), editor.getLocalPoint (&slop, click));
    EXPECT_TRUE (runMessagesUntil ([&] { return popup.valueEditor.hasKeyboardFocus (false); }));

    // Text that is no number: the warning box, and the popup stays as typed.
    popup.valueEditor.setText ("1e5", juce::dontSendNotification);
    // "1e5" is refused as a whole and not read as 1, in contrast to "1.2.3", which is read as far
    // as it goes.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    auto* box = waitForAlertWindow();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Value Error");
    EXPECT_EQ (box->getDescription(), "Value Error. Please enter a numeric value!");
    EXPECT_EQ (box->getNumButtons(), 1);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (popup.valueEditor.getText(), "1e5");
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 1.0f, 1.0e-4f) << "the knob keeps its value";

    // A click on its "OK" is no press outside the popup.
    juce::Button* ok = nullptr;
    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "OK")
            ok = button;
    ASSERT_NE (ok, nullptr);
    // The box is deleted once it closes, so the wait watches a SafePointer and does not touch the
    // raw pointer again.
    const juce::Component::SafePointer<juce::AlertWindow> openBox (box);
    sendMouse (*ok, { 5, 5 }, leftButton);
    sendMouse (*ok, { 5, 5 }, {});
    EXPECT_TRUE (runMessagesUntil ([&] { return openBox == nullptr; })) << "the box closes";
    EXPECT_TRUE (popup.isVisible());

    // Escape in the field closes the popup and changes nothing.
    popup.valueEditor.grabKeyboardFocus();
    runMessagesUntil ([&] { return popup.valueEditor.hasKeyboardFocus (false); });
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    runMessages (30);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 1.0f, 1.0e-4f);
}

// The "Value Error" box opens over the editor whose field it is about,
// centred on its window, at the default and the smallest size, wherever the
// window stands on the screen.
TEST (RightClickComponentOnDesktop, TheValueErrorBoxOpensCentredOnTheEditor)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    QuorvaneAudioProcessorEditor editor (processor);
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });
    auto& slop = editor.rightSection.slopKnob;
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    struct Case { const char* name; juce::Point<int> size; };
    // Both sizes run through the same editor and window, so each round has to clean up after
    // itself at its end.
    for (const auto& c : { Case { "default", { guitest::defaultEditorWidth, 700 } }, Case { "minimum", { 600, 356 } } })
    {
        SCOPED_TRACE (c.name);
        editor.setSize (c.size.x, c.size.y);
        runMessages (20);
        const auto at = slop.getLocalBounds().getCentre();
        sendMouse (slop, at, rightButton);
        sendMouse (slop, at, {});
        ASSERT_NE (editor.rightClickComponent, nullptr);
        auto& popup = *editor.rightClickComponent;
        ASSERT_TRUE (runMessagesUntil ([&] { return popup.valueEditor.hasKeyboardFocus (false); }));
        popup.valueEditor.setText ("x", juce::dontSendNotification);
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));

        const juce::Component::SafePointer<juce::AlertWindow> box (waitForAlertWindow());
        ASSERT_NE (box, nullptr);
        const auto onEditor = editor.getScreenBounds();
        const auto boxOnScreen = box->getScreenBounds();
        // Both rectangles are in screen coordinates, so the window's own position drops out. One
        // pixel is allowed because halving odd sizes rounds.
        EXPECT_LE (boxOnScreen.getCentre().getDistanceFrom (onEditor.getCentre()), 1) << boxOnScreen.toString() << " over "
                                                                                      << onEditor.toString();
        EXPECT_TRUE (onEditor.contains (boxOnScreen)) << boxOnScreen.toString() << " over " << onEditor.toString();

        // What a musician sees: the box over the editor.
        auto picture = guitest::snapshot (editor);
        {
            // The inner block ends the drawing before the picture is saved. The box's screen
            // position minus the editor's gives its place inside the editor's picture.
            juce::Graphics g (picture);
            g.drawImageAt (guitest::snapshot (*box), boxOnScreen.getX() - onEditor.getX(), boxOnScreen.getY() - onEditor.getY());
        }
        guitest::saveScreenshot (picture, juce::String ("value-error-over-editor-") + c.name);

        // The box must be gone before the next round, or waitForAlertWindow could find this one
        // again. The popup is hidden by hand because closing the box leaves it open.
        box->exitModalState (0);
        runMessagesUntil ([&] { return box == nullptr; });
        popup.setVisible (false);
    }
}

TEST (RightClickComponentOnDesktop, AUsersClickOnXDeletesTheConnectionAndTheRows)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    QuorvaneAudioProcessorEditor editor (processor);
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });
    processor.addConnection ("LFO1", "SLOP", "NONE", -1, false, 0.5f);
    processor.addConnection ("ADSR3", "SLOP", "NONE", -1, false, 0.2f);
    auto& slop = editor.rightSection.slopKnob;

    sendMouse (slop, { 5, 5 }, rightButton);
    sendMouse (slop, { 5, 5 }, {});
    ASSERT_NE (editor.rightClickComponent, nullptr);
    auto& popup = *editor.rightClickComponent;
    ASSERT_EQ (popup.deleteButtons.size(), 2);

    // Valid only until the deletion rebuilds the rows. The second click therefore fetches
    // deleteButtons[0] again, which by then is the ADSR3 row's button.
    auto* x = popup.deleteButtons[0];
    sendMouse (*x, { 4, 4 }, leftButton);
    sendMouse (*x, { 4, 4 }, {});
    runMessages (20);
    ASSERT_EQ (popup.sourceLabels.size(), 1);
    EXPECT_EQ (popup.sourceLabels[0]->getText(), "ADSR3");
    EXPECT_TRUE (popup.isVisible());

    sendMouse (*popup.deleteButtons[0], { 4, 4 }, leftButton);
    sendMouse (*popup.deleteButtons[0], { 4, 4 }, {});
    runMessages (20);
    EXPECT_TRUE (popup.sourceLabels.isEmpty());
    EXPECT_TRUE (popup.isVisible());
    EXPECT_FALSE (processor.modMatrixInterface.isDestinationModulated ("SLOP"));
}

TEST (RightClickComponentOnDesktop, ASyncRateKnobRefusesATextThatNamesNoDivision)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    // Set before the editor is built, so the knob has its index from the start: 3, which reads as
    // "2" in the LFO's list.
    processortest::setParameter (processor.parameters, "LFO2SYNC", 1.0f);
    processortest::setParameter (processor.parameters, "LFO2SYNCMULT", 3.0f);
    QuorvaneAudioProcessorEditor editor (processor);
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });
    auto& bottom = editor.rightSection.rightBottomSection;
    // The section opens on ADSR1's page, so the LFO 2 tab has to be clicked before its knob is on
    // screen and can take mouse events.
    sendMouse (bottom.lfoButton2, bottom.lfoButton2.getLocalBounds().getCentre(), leftButton);
    sendMouse (bottom.lfoButton2, bottom.lfoButton2.getLocalBounds().getCentre(), {});
    auto* knob = findChildNamed (bottom.lfoPanel2, "LFO2SYNCMULT");
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (runMessagesUntil ([&] { return knob->isShowing(); }));
    auto* peer = editor.getPeer();

    const auto at = knob->getLocalBounds().getCentre();
    sendMouse (*knob, at, rightButton);
    sendMouse (*knob, at, {});
    ASSERT_NE (editor.rightClickComponent, nullptr);
    auto& popup = *editor.rightClickComponent;
    EXPECT_EQ (popup.valueEditor.getText(), juce::String ("2"));
    ASSERT_TRUE (runMessagesUntil ([&] { return popup.valueEditor.hasKeyboardFocus (false); }));

    // "3" is a number but no division: the warning, and nothing changes.
    popup.valueEditor.setText ("3", juce::dontSendNotification);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    const juce::Component::SafePointer<juce::AlertWindow> box (waitForAlertWindow());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Value Error");
    EXPECT_EQ (box->getDescription(), "Value Error. Please enter a division such as 1/4!") << "what the knob takes";
    // This knob's message differs from the plain one, and the triangle is measured to show that
    // the icon fits beside it.
    expectWholeWarningTriangle (*box);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (processor.parameters.getRawParameterValue ("LFO2SYNCMULT")->load(), 3.0f);
    box->exitModalState (0);
    runMessagesUntil ([&] { return box == nullptr; });

    // The division as typed by a user goes in.
    popup.valueEditor.grabKeyboardFocus();
    runMessagesUntil ([&] { return popup.valueEditor.hasKeyboardFocus (false); });
    popup.valueEditor.setText ("1/64", juce::dontSendNotification);
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    runMessages (30);
    EXPECT_FALSE (popup.isVisible());
    // The popup stayed open through the warning, so the same field takes the second attempt: 1/64
    // is index 10 in the LFO's list, one past the 1/32 at 9.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("LFO2SYNCMULT")->load(), 10.0f);
}
