#pragma once

#include "gui/toolkit/ModSourceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// A tab button that is also a modulation source: a click runs clickCallback
// (its owner selects the tab), and the first movement of a press drags the
// source onto a knob instead, in the editor's drag container, with the source
// ID as description and title. Only the release decides about the click, so a
// press never shows the framework's pressed state. The owner's look draws it.
// Message thread.
class ModSourceButton : public juce::TextButton,
                        public ModSourceComponent
{
public:
    ModSourceButton (const juce::String& name, const juce::String& buttonText, const juce::String& sourceIdToUse);
    ~ModSourceButton() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    // Runs clickCallback at once (the framework's own click is asynchronous):
    // what the owner does when a drag of this button ends on the button.
    void triggerClick() override;

    std::function<void()> clickCallback;
    bool isPressed = false;
    bool isDragging = false;
    std::function<void (juce::Point<int>)> dragStartCallback;
    juce::Point<int> dragStartPosition;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSourceButton)
};
