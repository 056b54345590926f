#pragma once

// One of the editor's sections built on its own, as the editor builds it, at
// the size unit of a 1173-pixel-wide editor unless a test sets another.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <memory>

namespace sectiontest
{
template <typename Section>
class SectionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        section = std::make_unique<Section> (sizer, processor.parameters, processor, manager, communication);
    }

    void TearDown() override
    {
        section.reset();
        runMessages (5);
    }

    guitest::ScopedGuiScale scale { 1173 };
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    GlobalSizer sizer;
    std::unique_ptr<Section> section;
};

// Sets the size unit itself (a unit no editor width gives exactly).
inline void setUnit (float g)
{
    globalSize = g;
    globalSizeTimes7 = 7.0f * g;
    globalSizeTimes2 = g + g;
}
} // namespace sectiontest
