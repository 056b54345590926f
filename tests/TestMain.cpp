// The unit tests run with the framework's message manager up (the
// parameter states start timers) and with HOME pointing at a fresh folder, so
// nothing a test saves can touch a real user's presets or settings. GUI tests
// run on the display scripts/test.sh gives them (Xvfb).
#include "TestDisplay.h"
#include "gui/toolkit/GuiScale.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
// An editor laid out in a test writes the process-wide size globals. Each test
// runs in a process of its own under ctest; run together in one binary, every
// test still starts from the globals as they were before it, so a test of
// "before the first layout" does not read the last editor's size.
class GuiScaleRestorer : public ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        saved = { globalSize, globalSizeTimes7, globalSizeTimes2, displayDpi };
    }

    void OnTestEnd (const ::testing::TestInfo&) override
    {
        globalSize = saved.unit;
        globalSizeTimes7 = saved.unitTimes7;
        globalSizeTimes2 = saved.unitTimes2;
        displayDpi = saved.dpi;
    }

    struct Saved { float unit, unitTimes7, unitTimes2; int dpi; } saved {};
};
} // namespace

int main (int argc, char** argv)
{
    const testdisplay::ScopedTemporaryHome home;
    const testdisplay::ScopedPreparedDisplay display;
    const testdisplay::HangReport hangReport;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append (new GuiScaleRestorer);
    return RUN_ALL_TESTS();
}
