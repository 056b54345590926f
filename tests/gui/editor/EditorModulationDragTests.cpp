// The modulation cable in the editor: shown from a source's drag start,
// sampled at most every 32 ms, kept going (not restarted) by a source label
// that reports every drag event, ended by any release in this editor, drop or
// not (another instance's window is not this editor's); and a
// source dropped on a knob through a user's drag becomes one matrix row.
#include "EditorTestSupport.h"
#include "LiveViewTestSupport.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <cstdint>

using namespace editortest;
using knobtest::leftButton;

namespace
{
class EditorModulationDragTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->dragClock = [this] { return now; };
    }

    void advanceMs (int milliseconds) { now += (std::int64_t) milliseconds * 1'000'000; }

    // A drag event of one of the editor's components (or of another window's)
    // as the editor's mouse listener hears it.
    void dragOver (juce::Component& component, juce::Point<int> localPoint)
    {
        const auto point = localPoint.toFloat();
        editor->mouseDrag (knobtest::mouseEvent (component, point, leftButton, point, 1, true));
    }

    void releaseOver (juce::Component& component)
    {
        editor->mouseUp (knobtest::mouseEvent (component, { 3, 3 }, {}, { 3, 3 }));
    }

    int rowCount()
    {
        const std::scoped_lock lock (processor->matrixMutex);
        int rows = 0;
        for (const auto& connection : processor->connections)
            rows += connection.isChild ? 0 : 1;
        return rows;
    }

    std::int64_t now = 5'000'000'000;
};
} // namespace

TEST_F (EditorModulationDragTest, TheCableFollowsThePointerAtMostEvery32MsAndAnyReleaseInThisEditorEndsIt)
{
    auto& e = *editor;
    auto& line = e.lineComponent;
    EXPECT_FALSE (line.isVisible());

    e.startModulationDragAt ({ 800, 560 });
    EXPECT_TRUE (e.dragActive);
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.start, juce::Point<int> (800, 560));
    EXPECT_EQ (line.trail, (std::vector<juce::Point<int>> { { 800, 560 } }));

    advanceMs (20);
    dragOver (e.leftSection, { 300, 400 });
    EXPECT_EQ (line.trail.size(), 1u) << "within 32 ms of the start";

    advanceMs (20);
    dragOver (e.leftSection, { 300, 400 });
    ASSERT_EQ (line.trail.size(), 2u);
    EXPECT_EQ (line.trail.back(), juce::Point<int> (325, 425)) << "in the editor's coordinates";
    EXPECT_EQ (e.dragEnd, juce::Point<int> (325, 425));

    advanceMs (31);
    dragOver (e.leftSection, { 200, 400 });
    EXPECT_EQ (line.trail.size(), 2u) << "a second event within 32 ms changes nothing";

    // Another window's drag is not this cable's.
    juce::Component elsewhere;
    elsewhere.setSize (50, 50);
    advanceMs (40);
    dragOver (elsewhere, { 5, 5 });
    EXPECT_EQ (line.trail.size(), 2u);

    advanceMs (40);
    dragOver (e.leftSection, { 200, 400 });
    EXPECT_EQ (line.trail.size(), 3u);
    EXPECT_EQ (line.start, juce::Point<int> (800, 560));

    // A release that dropped nothing ends the cable and leaves the matrix as it was.
    releaseOver (e.leftSection);
    EXPECT_FALSE (e.dragActive);
    EXPECT_FALSE (line.isVisible());
    EXPECT_TRUE (line.trail.empty());
    EXPECT_TRUE (line.controlPoints.empty());
    EXPECT_EQ (rowCount(), 0);

    // A release in another window (another instance's) is not this cable's
    // end; the next release in this editor is, wherever it started.
    e.startModulationDragAt ({ 10, 10 });
    releaseOver (elsewhere);
    EXPECT_TRUE (e.dragActive);
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.trail.size(), 1u);
    releaseOver (e.rightSection);
    EXPECT_FALSE (e.dragActive);
    EXPECT_FALSE (line.isVisible());
    EXPECT_TRUE (line.trail.empty());

    // Drags without a cable move nothing.
    advanceMs (40);
    dragOver (e.leftSection, { 100, 100 });
    EXPECT_TRUE (line.trail.empty());
}

TEST_F (EditorModulationDragTest, ASourceLabelsEveryDragEventCarriesTheCableOnFromWhereItStarted)
{
    auto& e = *editor;
    auto& line = e.lineComponent;

    e.startModulationDragAt ({ 900, 600 });
    advanceMs (40);
    e.startModulationDragAt ({ 850, 500 });
    advanceMs (10);
    e.startModulationDragAt ({ 820, 450 });
    advanceMs (30);
    e.startModulationDragAt ({ 700, 300 });

    EXPECT_EQ (line.start, juce::Point<int> (900, 600)) << "the start stays";
    EXPECT_EQ (line.trail, (std::vector<juce::Point<int>> { { 900, 600 }, { 850, 500 }, { 700, 300 } }))
        << "the trail grows, one sample per 32 ms";
    EXPECT_FALSE (line.controlPoints.empty()) << "so the cable can sag";

    // The next drag starts afresh.
    releaseOver (e.rightSection);
    e.startModulationDragAt ({ 950, 620 });
    EXPECT_EQ (line.start, juce::Point<int> (950, 620));
    EXPECT_EQ (line.trail.size(), 1u);
    EXPECT_TRUE (line.controlPoints.empty());
    releaseOver (e.rightSection);

    // The labels of the right bottom section reach it through the sections'
    // relays on every drag event.
    auto& label = e.rightSection.rightBottomSection.modWheelLabel;
    for (int i = 0; i < 4; ++i)
    {
        label.onMouseDragged ({ 0, 0 });
        advanceMs (33);
    }
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.trail.size(), 4u);
    releaseOver (label);
    EXPECT_FALSE (line.isVisible());
}

TEST_F (EditorModulationDragTest, ASampleRepaintsTheCablesAreaNotTheWholeEditorAndTheCableCoversTheEditorAtEverySize)
{
    auto& e = *editor;
    e.setVisible (true);
    e.startModulationDragAt ({ 800, 560 });
    auto& repaints = liveviews::RepaintRecorder::installOn (e);
    runMessages (20);
    repaints.reset();

    advanceMs (40);
    dragOver (e.leftSection, { 400, 420 });
    const auto area = repaints.unionOfAreas();
    EXPECT_FALSE (area.isEmpty());
    EXPECT_LT (area.getWidth() * area.getHeight(), e.getWidth() * e.getHeight() / 2) << area.toString();
    EXPECT_TRUE (area.contains (juce::Rectangle<int> (425, 445, 375, 115)));
    releaseOver (e.leftSection);
    e.setCachedComponentImage (nullptr);

    e.setSize (900, 534);
    EXPECT_EQ (e.lineComponent.getBounds(), juce::Rectangle<int> (0, 0, 900, 534));
    bool clicksOnIt = true, clicksOnChildren = true;
    e.lineComponent.getInterceptsMouseClicks (clicksOnIt, clicksOnChildren);
    EXPECT_FALSE (clicksOnIt || clicksOnChildren) << "drops reach the knobs under it";
}

//==============================================================================
TEST (EditorModulationDragOnDesktop, DraggingTheLfo1TabOntoTheFilterCutoffKnobAddsOneRowAndShowsTheCableMeanwhile)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    QuorvaneAudioProcessorEditor editor (processor);
    guitest::ScopedDesktopWindow window (editor, { 10, 10 });

    // The filter cutoff knob as the filter panel will hold it.
    TavrinSliderWithMatrix knob (editor.dragAndDropManager, "FILTERFREQ", processor.modMatrixInterface, editor, true);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setBounds (100, 480, 60, 60);
    editor.leftSection.addAndMakeVisible (knob);

    auto& tab = editor.rightSection.rightBottomSection.lfoButton1;
    const auto rows = [&processor]
    {
        std::vector<MatrixConnection> found;
        const std::scoped_lock lock (processor.matrixMutex);
        for (const auto& connection : processor.connections)
            if (! connection.isChild)
                found.push_back (connection);
        return found;
    };

    const auto dragTabTo = [&] (juce::Component& target, juce::Point<int> pointOnTarget)
    {
        const auto from = tab.getLocalBounds().getCentre();
        sendMouse (tab, from, leftButton);
        const auto to = tab.getLocalPoint (&target, pointOnTarget);
        for (int step = 1; step <= 6; ++step)
        {
            juce::Thread::sleep (35);
            sendMouse (tab, from + (to - from) * step / 6, leftButton);
        }
    };

    dragTabTo (knob, { 30, 30 });
    EXPECT_TRUE (editor.lineComponent.isVisible());
    EXPECT_GE (editor.lineComponent.trail.size(), 3u);
    sendMouse (knob, { 30, 30 }, {});
    runMessages (50);

    EXPECT_FALSE (editor.lineComponent.isVisible());
    EXPECT_TRUE (editor.lineComponent.trail.empty());
    auto found = rows();
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].source.lock()->id, "LFO1");
    EXPECT_EQ (found[0].destination.lock()->id, "FILTERFREQ");
    EXPECT_EQ (found[0].secondarySource.lock()->id, "NONE");
    EXPECT_EQ (found[0].amount, 0.5f);
    EXPECT_TRUE (knob.isModulated.load()) << "the knob shows its ring";

    // Released over no knob: the cable goes, nothing is added.
    dragTabTo (*editor.backgroundComponent, { 600, 60 });
    EXPECT_TRUE (editor.lineComponent.isVisible());
    sendMouse (*editor.backgroundComponent, { 600, 60 }, {});
    runMessages (50);
    EXPECT_FALSE (editor.lineComponent.isVisible());
    EXPECT_EQ (rows().size(), 1u);

    editor.leftSection.removeChildComponent (&knob);
}
