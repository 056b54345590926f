#pragma once

// What the knob, attachment and drop tests share: a stand-in for the editor's
// right-click popup interface that records each call, synthetic mouse events
// for driving components without a window, and a listener that records the
// values and gestures a host would receive.

#include "gui/toolkit/SliderCommunicationInterface.h"
#include "gui/toolkit/TavrinSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <vector>

namespace knobtest
{
struct RecordingCommunication : SliderCommunicationInterface
{
    struct Call
    {
        TavrinSlider* knob = nullptr;
        ModMatrixInterface* matrix = nullptr;
        std::vector<ModulationDestination> destinations;
        bool hasReopen = false;
        float value = 0.0f, minimum = 0.0f, maximum = 0.0f;
    };

    void showRightClickMenu (TavrinSlider* knob, ModMatrixInterface* matrix, std::vector<ModulationDestination>& list,
                             std::function<void()> reopen, float value, float minimum, float maximum) override
    {
        calls.push_back ({ knob, matrix, list, static_cast<bool> (reopen), value, minimum, maximum });
    }

    void showRightClickMenu (TavrinSlider* knob, float value, float minimum, float maximum) override
    {
        calls.push_back ({ knob, nullptr, {}, false, value, minimum, maximum });
    }

    void setCurrentSlider (TavrinSlider* knob) override { currentSlider = knob; }

    std::vector<Call> calls;
    TavrinSlider* currentSlider = nullptr;
};

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             now, downPosition, now, clicks, dragged);
}

// A press at from, drags through each of to, and (unless release is false) a release.
inline void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> to,
                  juce::ModifierKeys mods = leftButton, bool release = true)
{
    component.mouseDown (mouseEvent (component, from, mods, from));
    auto last = from;
    for (auto point : to)
    {
        component.mouseDrag (mouseEvent (component, point, mods, from, 1, true));
        last = point;
    }
    if (release)
        component.mouseUp (mouseEvent (component, last, mods.withoutMouseButtons(), from, 1, to.size() > 0));
}

// What a host hears of one parameter: every value and every gesture edge.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    explicit HostRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        values.push_back (value);
    }

    void parameterGestureChanged (int, bool starting) override
    {
        (starting ? gestureStarts : gestureEnds)++;
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    std::atomic<int> gestureStarts { 0 }, gestureEnds { 0 };
};
} // namespace knobtest
