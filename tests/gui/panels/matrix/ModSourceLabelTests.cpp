// Both ends of making a connection by drag and drop: the source label that is
// dragged and the drop target every knob is.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/ModDestinationComponent.h"
#include "gui/panels/matrix/ModSourceLabel.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/TavrinSlider.h"
#include "processor/QuorvaneAudioProcessor.h"

using namespace knobtest;

namespace
{
using Drops = std::vector<std::pair<juce::String, juce::String>>;

// The bare drop target without any knob around it. It keeps each reported (source, destination)
// pair in `drops`, in the order of the drops.
struct RecordingTarget : ModDestinationComponent
{
    explicit RecordingTarget (juce::String id)
    {
        destinationId = std::move (id);
        onItemDropped = [this] (juce::String source, juce::String destination) { drops.emplace_back (source, destination); };
    }

    Drops drops;
};

// The description is unrelated text, so a target that took the source id from it would fail the
// tests. `SourceDetails` refers to the component weakly and doesn't keep it alive.
juce::DragAndDropTarget::SourceDetails droppedFrom (juce::Component& source)
{
    return { juce::var ("a description no target reads"), &source, { 3, 3 } };
}
} // namespace

TEST (ModSources, ALabelDropsAsItsTitleOnAKnobWithTheKnobsParameterId)
{
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager (processor);
    RecordingCommunication communication;
    TavrinSlider knob (manager, communication, "FILTERFREQ", true);
    Drops drops;
    knob.onItemDropped = [&drops] (juce::String source, juce::String destination) { drops.emplace_back (source, destination); };

    ModSourceLabel modWheel ("MODWHEEL", "MODWHEEL", "MODWHEEL");
    EXPECT_EQ (modWheel.sourceId, "MODWHEEL");
    EXPECT_EQ (modWheel.getTitle(), "MODWHEEL");
    // The drop is handed to the knob directly, with no mouse gesture or drag container involved.
    knob.itemDropped (droppedFrom (modWheel));

    // Built empty, titled later by its owner (an envelope panel's label).
    ModSourceLabel envelope ("", "", "");
    envelope.setTitle ("ADSR1");
    envelope.setText ("ADSR 1", juce::dontSendNotification);
    knob.itemDropped (droppedFrom (envelope));
    // The id given at construction stays empty, yet the drop below counts as "ADSR1". So the title
    // decides, not `sourceId`, and not the text either, which is "ADSR 1" with a space.
    EXPECT_TRUE (envelope.sourceId.isEmpty());

    // Anything with a title will do.
    juce::TextButton lfoButton ("LFO 1");
    lfoButton.setTitle ("LFO1");
    knob.itemDropped (droppedFrom (lfoButton));

    // The destination is the knob's parameter id each time, and the pairs keep the order of the
    // drops.
    EXPECT_EQ (drops, (Drops { { "MODWHEEL", "FILTERFREQ" }, { "ADSR1", "FILTERFREQ" }, { "LFO1", "FILTERFREQ" } }));
}

TEST (ModSources, ATargetIgnoresAGoneSourceAndDropsWithoutACallback)
{
    RecordingTarget target ("FILTERRES");
    {
        // Held by pointer so that it can be destroyed between making the details and dropping
        // them, as when a source disappears in the middle of a drag. The weak reference then reads
        // null.
        auto label = std::make_unique<ModSourceLabel> ("LFO2", "LFO2", "LFO2");
        const auto details = droppedFrom (*label);
        label.reset();
        target.itemDropped (details);
    }
    EXPECT_TRUE (target.drops.empty());

    // Calling an empty `std::function` throws, so the target has to test the callback before using
    // it.
    target.onItemDropped = nullptr;
    ModSourceLabel velocity ("VELOCITY", "VELOCITY", "VELOCITY");
    EXPECT_NO_THROW (target.itemDropped (droppedFrom (velocity)));

    // Hovering is welcome from every source and changes nothing.
    EXPECT_TRUE (target.isInterestedInDragSource (droppedFrom (velocity)));
    target.itemDragEnter (droppedFrom (velocity));
    target.itemDragMove (droppedFrom (velocity));
    target.itemDragExit (droppedFrom (velocity));
    EXPECT_TRUE (target.drops.empty());
}

TEST (ModSources, EveryDragEventOfALabelReportsTheOriginOnlyInsideADragContainer)
{
    // JUCE looks for the drag container among a component's parents, so it has to be a `Component`
    // as well to hold the label.
    struct Container : juce::Component, juce::DragAndDropContainer {};
    ModSourceLabel label ("KEYTRACK", "KEYTRACK", "KEYTRACK");
    label.setSize (60, 20);
    std::vector<juce::Point<int>> reports;
    label.onMouseDragged = [&reports] (juce::Point<int> p) { reports.push_back (p); };

    // The press stays at (5, 10) while x moves, so the three events below lie 5, 15 and 25 pixels
    // from it.
    const auto dragEvent = [&label] (float x) { return mouseEvent (label, { x, 10 }, leftButton, { 5, 10 }, 1, true); };

    label.mouseDrag (dragEvent (10));
    EXPECT_TRUE (reports.empty()) << "no container: the gesture does nothing";

    Container editor;
    editor.addAndMakeVisible (label);
    for (const float x : { 10.0f, 20.0f, 30.0f })
        label.mouseDrag (dragEvent (x));
    // One report for each event, also after the drag has begun, and each gives (0, 0) instead of
    // the mouse position.
    EXPECT_EQ (reports, (std::vector<juce::Point<int>> (3, { 0, 0 })));
}
