/*
 * Shows values on a modulated knob and counts what a checker reports to its callback, first by
 * calling check directly and then by ticking the frame's clock. The knob's modulated value links
 * the two sides: the bench writes it, and the checker compares it with the last value it reported.
 */
#include "gui/GuiTestSupport.h"
#include "gui/panels/modulators/SliderValueChecker.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct CheckerBench
{
    CheckerBench()
    {
        knob.setBounds (0, 0, 40, 40);
        // Members are built before this body runs, so the checker already exists when the knob
        // enters the frame and can only meet the frame's clock from here on.
        frame.hold (knob);
        knob.setIsModulated (true);
    }

    void show (float value) { knob.setModulatedValue (value, 0.5f); }

    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    guitest::TestEditorFrame frame;
    TavrinSlider knob { manager, communication, "FILTERRES", true };
    std::vector<float> reports;
    SliderValueChecker checker { knob, [this] (float v) { reports.push_back (v); } };
};
}

TEST (SliderValueChecker, ReportsEachChangeOfTheModulatedValueOnce)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Step
    {
        float shown;
        int reportsAfter;
    };

    // 0 is what it starts from, so it is no change; a NaN never equals the
    // last report and keeps reporting.
    const Step steps[] { { 0.0f, 0 }, { 0.5f, 1 }, { 0.5f, 1 }, { 2.0f, 2 }, { nan, 3 }, { nan, 4 }, { 2.0f, 5 } };

    CheckerBench bench;

    // The closing 2 reports again although 2 was reported earlier, because the last report by then
    // is NaN.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.shown);
        bench.show (step.shown);
        bench.checker.check();
        // A wrong count ends the test here, since back() below needs a list that is not empty.
        ASSERT_EQ ((int) bench.reports.size(), step.reportsAfter);
        if (! std::isnan (step.shown) && step.reportsAfter > 0)
            EXPECT_FLOAT_EQ (bench.reports.back(), step.shown);
    }
}

TEST (SliderValueChecker, ChecksAboutEvery33MsOfItsEditorsClock)
{
    CheckerBench bench;
    bench.show (0.25f);

    // Starting at 1 stops one tick short of a check.
    for (int i = 1; i < SliderValueChecker::ticksPerCheck; ++i)
        bench.frame.editorClock.tick();
    EXPECT_TRUE (bench.reports.empty());
    // Staying within half an interval of 33 ms makes the count the nearest whole number of ticks.
    EXPECT_NEAR (SliderValueChecker::ticksPerCheck * EditorClock::intervalMs, 33, EditorClock::intervalMs / 2);

    bench.frame.editorClock.tick();
    ASSERT_EQ (bench.reports.size(), 1u);
    EXPECT_FLOAT_EQ (bench.reports[0], 0.25f);

    // Nothing changed: the next checks stay silent.
    for (int i = 0; i < 6; ++i)
        bench.frame.editorClock.tick();
    EXPECT_EQ (bench.reports.size(), 1u);
}
