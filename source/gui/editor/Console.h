#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The read-out box of the editor's right section: one line per parameter
// change ("ID: value"), the newest at the bottom, the oldest dropped when the
// box is full, a cursor "|" blinking on its own line below them and a faint
// grid behind the text.
//
// Message thread only. The editor's 60 ms timer reads the processor's record
// of the last changed parameter and hands each new pair to updateConsole; the
// console never reads the processor. A read-out is applied by a posted call,
// which finds nothing to do once the console is gone. The grid is drawn into
// a cached image, again only after a layout that asked for it with a new size.
class Console : public juce::Component,
                public juce::Timer
{
public:
    static constexpr int blinkIntervalMs = 500;

    Console();
    ~Console() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Adds the line "name: value" (the value in six significant digits).
    void updateConsole (const juce::String& name, float value);

    // The owner sets this in every layout pass; the next paint then rebuilds
    // the grid if the console's size changed.
    bool needsGridRedraw = true;

    const juce::Image& getGridImage() const noexcept { return gridImage; }
    const juce::TextEditor& getTextEditor() const noexcept { return *textEditor; }

    // One cursor blink, as the 500 ms timer does it.
    void timerCallback() override;

private:
    void showText();
    void applyReadOut (const juce::String& line);

    std::shared_ptr<juce::TextEditor> textEditor;
    std::weak_ptr<juce::TextEditor> weakTextEditor;
    juce::Image gridImage;
    juce::String consoleText;
    juce::CriticalSection textLock;
    bool updatePending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Console)
};
