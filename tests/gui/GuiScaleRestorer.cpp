#include "gui/toolkit/GuiScale.h"

#include <gtest/gtest.h>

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

// Only the binary that holds the GUI tests links this file; the host tests
// share the test main and have no size globals to restore.
const bool registered = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new GuiScaleRestorer);
    return true;
}();
} // namespace
