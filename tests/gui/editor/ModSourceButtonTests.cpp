// The source tabs: a click selects, the first movement of a press drags the
// source, once per press.
#include "EditorTestSupport.h"
#include "SectionTestSupport.h"
#include "gui/editor/ModSourceButton.h"
#include "gui/editor/RightBottomSection.h"

using knobtest::drag;
using knobtest::leftButton;
using knobtest::mouseEvent;

namespace
{
// Keeps the description of each drag started inside it, in order and never cleared, so comparing
// the list checks how many drags there were as well as which sources they carried.
struct DragContainer : juce::Component, juce::DragAndDropContainer
{
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override
    {
        descriptions.add (details.description.toString());
    }

    juce::StringArray descriptions;
};

// A button wired to its own counters. The callbacks capture this, so they write into the object
// that owns the button and need it alive while events are sent.
struct CountingButton
{
    CountingButton()
    {
        button.setSize (80, 24);
        button.clickCallback = [this] { ++clicks; };
        button.dragStartCallback = [this] (juce::Point<int> p) { dragStarts.push_back (p); };
    }

    ModSourceButton button { "LFO 1", "LFO 1", "LFO1" };
    int clicks = 0;
    std::vector<juce::Point<int>> dragStarts;
};
} // namespace

TEST (ModSourceButton, AClickRunsItsCallbackOnceAndAReleaseOutsideRunsNothing)
{
    CountingButton counting;
    auto& button = counting.button;
    EXPECT_EQ (button.sourceId, "LFO1");
    EXPECT_EQ (button.getTitle(), "LFO1");
    EXPECT_EQ (button.getButtonText(), "LFO 1");
    EXPECT_EQ (button.getName(), "LFO 1");

    // With no moves between press and release the press counts as a click, so the drag list stays
    // empty.
    drag (button, { 10, 10 }, {});
    EXPECT_EQ (counting.clicks, 1);
    EXPECT_TRUE (counting.dragStarts.empty());
    EXPECT_FALSE (button.isPressed || button.isDragging);

    // Press and release are sent singly here so that the state in between can be checked.
    button.mouseDown (mouseEvent (button, { 10, 10 }, leftButton, { 10, 10 }));
    EXPECT_TRUE (button.isPressed);
    EXPECT_EQ (button.getState(), juce::Button::buttonNormal) << "a press never shows the framework's pressed state";
    // x = 200 lies beyond the 80-pixel width. The count stays at the 1 left by the first click,
    // yet the press must still be cleared.
    button.mouseUp (mouseEvent (button, { 200, 10 }, {}, { 10, 10 }));
    EXPECT_EQ (counting.clicks, 1);
    EXPECT_FALSE (button.isPressed || button.isDragging);

    // Outside any drag container a drag starts nothing; without callbacks nothing fails.
    drag (button, { 10, 10 }, { { 30, 10 }, { 50, 10 } });
    EXPECT_TRUE (counting.dragStarts.empty());
    ModSourceButton bare ("ADSR 2", "ADSR 2", "ADSR2");
    bare.setSize (80, 24);
    drag (bare, { 5, 5 }, { { 9, 5 } });
    bare.triggerClick();
}

TEST (ModSourceButtonOnDesktop, APressThatMovesStartsOneDragOfItsSourceAndAReleaseOnItsOwnTabSelectsIt)
{
    GUITEST_REQUIRE_DISPLAY();
    guitest::ScopedGuiScale scale (1173);
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager (processor);
    knobtest::RecordingCommunication communication;
    GlobalSizer sizer;

    // Declared before the section, so that the section is destroyed first, while its parent still
    // exists.
    DragContainer container;
    RightBottomSection section (sizer, processor.parameters, processor, manager, communication);
    container.setSize (412, 244);
    container.addAndMakeVisible (section);
    section.setBounds (container.getLocalBounds());
    std::vector<juce::Point<int>> dragStarts;
    section.onSourceDragStarted = [&dragStarts] (juce::Point<int> p) { dragStarts.push_back (p); };

    guitest::ScopedDesktopWindow window (container, { 200, 200 });
    auto& lfo1 = section.lfoButton1;
    const auto centre = lfo1.getLocalBounds().getCentre();

    editortest::sendMouse (lfo1, centre, leftButton);
    // The first of three moves with the button held. This one starts the drag; the two after it
    // must add neither a description nor a start point.
    editortest::sendMouse (lfo1, centre + juce::Point<int> (3, 0), leftButton);
    editortest::sendMouse (lfo1, centre + juce::Point<int> (6, 1), leftButton);
    editortest::sendMouse (lfo1, centre + juce::Point<int> (9, 1), leftButton);
    EXPECT_EQ (container.descriptions, juce::StringArray ("LFO1")) << "one drag for the press";
    ASSERT_EQ (dragStarts.size(), 1u);
    // The reported point is that of the first move, 3 pixels right of the press, not the press
    // itself. The section fills the container from its origin, so both share the same coordinates.
    EXPECT_EQ (dragStarts[0], container.getLocalPoint (&lfo1, centre + juce::Point<int> (3, 0)));
    EXPECT_TRUE (lfo1.isDragging);

    editortest::sendMouse (lfo1, centre + juce::Point<int> (9, 1), {});
    // The drag has to be over before the panels are checked.
    runMessagesUntil ([&] { return ! container.isDragAndDropActive(); });
    EXPECT_TRUE (section.lfoPanel1.isVisible());
    EXPECT_FALSE (section.adsrPanel1.isVisible());
    EXPECT_EQ (section.titleLabel.getText(), "LFO 1");
    EXPECT_FALSE (lfo1.isPressed || lfo1.isDragging);

    // Dragged onto another tab and released there, nothing changes.
    auto& adsr2 = section.adsrButton2;
    editortest::sendMouse (adsr2, adsr2.getLocalBounds().getCentre(), leftButton);
    editortest::sendMouse (adsr2, adsr2.getLocalBounds().getCentre() + juce::Point<int> (4, 0), leftButton);
    // Events go to the tab that was pressed, even when the mouse is over another one, so the
    // target's centre is converted into the pressed tab's coordinates.
    const auto overLfo3 = adsr2.getLocalPoint (&section.lfoButton3, section.lfoButton3.getLocalBounds().getCentre());
    editortest::sendMouse (adsr2, overLfo3, leftButton);
    editortest::sendMouse (adsr2, overLfo3, {});
    runMessagesUntil ([&] { return ! container.isDragAndDropActive(); });
    // The list still holds the first press's drag; the second press adds one entry for its two
    // moves.
    EXPECT_EQ (container.descriptions, juce::StringArray ({ "LFO1", "ADSR2" }));
    // LFO 1 was selected by the earlier release, so selecting either the dragged tab or the one
    // under the mouse would show here.
    EXPECT_EQ (section.titleLabel.getText(), "LFO 1");
    EXPECT_TRUE (section.lfoPanel1.isVisible());
}
