#pragma once

#include "gui/toolkit/EditorContext.h"

#include <algorithm>
#include <functional>

class TavrinSlider;

// Watches the live (modulated) value of one knob and reports each change.
// Panels that draw from a knob's modulated value (a filter curve that follows
// a modulated resonance) use one per knob, so a connection moves the picture
// while the knob itself stays still. It polls on the clock of the knob's
// editor, every second tick (about 33 ms), and reports only changes. The
// owner declares it after the knob, so it goes first. Message thread.
class SliderValueChecker
{
public:
    SliderValueChecker (TavrinSlider& slider, std::function<void (float)> onValueChanged);
    ~SliderValueChecker();

    // One poll, as the clock does about every 33 ms.
    void check();

    static constexpr int ticksPerCheck = std::max (1, 33 / EditorClock::intervalMs);

private:
    TavrinSlider& slider;
    float lastValue = 0.0f;
    std::function<void (float)> onValueChanged;
    int tickCount = 0;
    EditorTick tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderValueChecker)
};
