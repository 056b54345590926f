#pragma once

#include "gui/panels/modulators/FilterDrawingManual.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

// One entry of the filter type menu: the model's curve at a fixed, telling
// setting beside its short label. A release anywhere on the entry, its label
// included, selects the model. Message thread.
class FilterMenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    // buttonArea is the opening button's size: the entry is as high as the
    // button and 1.75 times as wide. unit is the opening editor's, for the
    // ruled lines behind the curve.
    FilterMenuItemComponent (int type, std::function<void (int)> onSelect, bool isCurrent,
                             juce::Rectangle<float> buttonArea, float unit);
    ~FilterMenuItemComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void mouseUp (const juce::MouseEvent&) override;

    int filterType;
    std::function<void (int)> onSelect;
    juce::Rectangle<float> buttonArea;
    std::array<juce::Label, 10> typeLabels;
    bool isCurrent;
    FilterDrawingManual drawing;

private:
    float unit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterMenuItemComponent)
};
