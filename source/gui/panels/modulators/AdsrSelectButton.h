#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The transparent click area over an envelope picture: it only washes the
// picture white while the mouse is over it; the owner's onClick opens the
// curve menu. Message thread.
class AdsrSelectButton : public juce::Button
{
public:
    AdsrSelectButton();
    ~AdsrSelectButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrSelectButton)
};
