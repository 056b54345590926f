#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The value text box over one of the voice-variance window's bars. A click
// opens it for typing, with the whole value in view at the editor's font
// height: where the narrow bar has no room for it, the bar widens over its
// neighbours while the value is typed. A double-click returns the bar to its
// default instead: the first click of a double-click has already opened the
// box, so the second, which lands in the open box, closes it unchanged and
// hands the double-click on (onDoubleClick, installed by the look that
// creates the box). Wheel moves are left to the bar. A change of its text is
// told to its bar (VoiceVarBar::onValueTextChanged). Message thread.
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
    void editorShown (juce::TextEditor*) override;
    void editorAboutToBeHidden (juce::TextEditor*) override;
    void textWasChanged() override;

private:
    // The editor keeps a border pixel on each side, the indent before the
    // text and two pixels beside the caret.
    static constexpr int indent = 1, border = 1, caretSpace = 2;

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

    // The bar's bounds before it widened for typing, and where it went.
    juce::Rectangle<int> barBeforeTyping, barWhileTyping;

    JUCE_DECLARE_NON_COPYABLE (VoiceVarValueBox)
};
