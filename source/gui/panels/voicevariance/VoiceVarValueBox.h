#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The value text box over one of the voice-variance window's bars. A click
// opens it for typing, with the whole value fitted into the narrow bar; a
// double-click returns the bar to its default instead: the first click of a
// double-click has already opened the box, so the second, which lands in the
// open box, closes it unchanged and hands the double-click on
// (onDoubleClick, installed by the look that creates the box). Wheel moves
// are left to the bar. Message thread.
class VoiceVarValueBox : public juce::Label
{
public:
    VoiceVarValueBox();
    ~VoiceVarValueBox() override;

    // Called with the second click of a double-click whose first click
    // opened the box; the box may be gone when it returns.
    std::function<void (const juce::MouseEvent&)> onDoubleClick;

    // A click opens the box; the later clicks of a double- or triple-click
    // leave it to the bar, which returns to its default.
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    // Watches the open box's first press: a second click of a double-click
    // arrives there.
    struct FirstPressWatcher : public juce::MouseListener
    {
        explicit FirstPressWatcher (VoiceVarValueBox& owner) : box (owner) {}
        void mouseDown (const juce::MouseEvent&) override;

        VoiceVarValueBox& box;
        bool pressed = false;
    };
    FirstPressWatcher firstPress { *this };

    JUCE_DECLARE_NON_COPYABLE (VoiceVarValueBox)
};
