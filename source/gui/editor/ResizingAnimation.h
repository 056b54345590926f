#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The "Resizing" notice the editor shows over its content while it lays
// itself out, with one to three dots that advance every 333 ms. The dots
// keep moving while the notice is hidden, so it never starts from the same
// text twice in a row. Message thread.
class ResizingAnimation : public juce::Component,
                          public juce::Timer
{
public:
    static constexpr int tickIntervalMs = 333;

    ResizingAnimation();
    ~ResizingAnimation() override;

    void resized() override;
    void timerCallback() override;

    juce::Label label;
    int step = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResizingAnimation)
};
