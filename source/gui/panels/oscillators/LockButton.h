#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// The padlock between detune and pan spread: grey while open, cyan while the
// two are locked together. What a click does is its owner's (onClick).
class LockButton : public juce::TextButton
{
public:
    LockButton();
    ~LockButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows the locked or the open colour.
    void showLocked (bool locked);

    static juce::Colour lockedColour();
    static juce::Colour openColour();

    bool hovered = false;
    bool isLocked = false;
    std::unique_ptr<juce::Drawable> icon;
    juce::Colour iconColour { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockButton)
};
