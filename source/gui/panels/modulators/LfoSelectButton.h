#pragma once

#include "gui/panels/modulators/LfoDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The LFO page's picture of its shape at the LFO's phase; a click asks for
// the shape menu. It draws with the painters of a drawing of its own, which
// it never shows, so its noise picture is its own. Message thread.
class LfoSelectButton : public juce::Button
{
public:
    LfoSelectButton();
    ~LfoSelectButton() override;

    // Takes a new shape type: tells onShapeChanged and repaints, unless the
    // shape is the one shown already.
    void setShape (int newShape);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int shape = 2;
    double phase = 0.0;
    juce::Rectangle<float> localArea;
    std::function<void (int)> onShapeChanged;
    LfoDrawing drawing;
    juce::Colour colour { juce::Colours::white };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoSelectButton)
};
