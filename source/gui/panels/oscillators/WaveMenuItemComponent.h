#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

// One entry of the waveform menu: the waveform's icon over ruled lines, its
// caption beside it, framed cyan when it is the current waveform. A release
// anywhere on it (the caption included) reports its number. Message thread.
class WaveMenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    // buttonBounds is the selector's size when the menu was built; unit is its
    // editor's size unit (the menu sits in a window of its own).
    WaveMenuItemComponent (int waveform, std::function<void (int)> onChosen, bool ticked,
                           juce::Rectangle<float> buttonBounds, float unit);
    ~WaveMenuItemComponent() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const bool isTicked;
    const int waveform;
    std::function<void (int)> callback;
    const juce::Rectangle<float> buttonBounds;
    const float unit;
    std::array<juce::Label, 8> captions;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveMenuItemComponent)
};
