#pragma once

// The whole editor on a real processor whose preset folders live in the
// test's own presets root (gui/presets/PresetViewTestSupport.h), as the host
// opens it: on the test display (1600 × 1000) it opens at 1173 × 700. Mouse
// events are made as the framework hands them to the editor's own mouse
// listener, so overlays open and close as for a user; tests on the desktop
// send them through the window, as a user's mouse does.

#include "gui/editor/QuorvaneAudioProcessorEditor.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/presets/PresetViewTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace editortest
{
class EditorFixture : public presetviewtest::PresetViewFixture
{
protected:
    void SetUp() override
    {
        GUITEST_REQUIRE_DISPLAY();
        PresetViewFixture::SetUp();
        editor = std::make_unique<QuorvaneAudioProcessorEditor> (*processor);
    }

    void TearDown() override
    {
        editor.reset();
        runMessages (5);
        PresetViewFixture::TearDown();
    }

    std::unique_ptr<QuorvaneAudioProcessorEditor> editor;
};

// A press and a release at a point of one of the editor's components, as
// the editor's mouse listener hears them.
inline void pressAt (QuorvaneAudioProcessorEditor& editor, juce::Component& component, juce::Point<int> localPoint)
{
    const auto point = localPoint.toFloat();
    editor.mouseDown (knobtest::mouseEvent (component, point, knobtest::leftButton, point));
    editor.mouseUp (knobtest::mouseEvent (component, point, {}, point));
}

// The bounds of a component in the editor's coordinates.
inline juce::Rectangle<int> boundsInEditor (QuorvaneAudioProcessorEditor& editor, juce::Component& component)
{
    return editor.getLocalArea (component.getParentComponent(), component.getBounds());
}

// A mouse event at a point of a component shown on the display, delivered
// through its window as the user's mouse would (with these buttons held), at
// a time of the test's choosing when clicks must count as one double-click
// however slowly the machine runs.
inline void sendMouse (juce::Component& component, juce::Point<int> localPoint, juce::ModifierKeys buttons,
                       juce::int64 eventTime = juce::Time::currentTimeMillis())
{
    const auto screenPoint = component.localPointToGlobal (localPoint).toFloat();
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr) << "the component is not on the display";

    // The display's motion to the point comes first, with the buttons held
    // until now (a drag's last move, a press's approach), as a user's does.
    guitest::movePointerTo (screenPoint);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                               .withFlags (buttons.withOnlyMouseButtons().getRawFlags());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPoint), buttons,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            eventTime);
    runMessages (5);
}
} // namespace editortest
