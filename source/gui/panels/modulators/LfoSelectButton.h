#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The LFO page's picture of its shape; a click asks for the shape menu.
// Until its own drawing replaces it, it only keeps the shape.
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
    std::function<void (int)> onShapeChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoSelectButton)
};
