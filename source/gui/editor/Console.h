#pragma once

#include "gui/editor/ConsoleText.h"
#include "gui/toolkit/EditorContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The read-out box of the editor's right section: one line per parameter
// change ("ID: value"), the newest at the bottom, the oldest dropped when the
// box is full, a cursor "|" blinking on its own line below them and a faint
// grid behind the text. The cursor blinks on the editor's clock: it is drawn
// by a small component of its own over the text, exactly where the text would
// show it, so a blink repaints the cursor's few pixels and never lays the
// text out again.
//
// The text is drawn by a component of our own, not by a text box of the
// framework: the console lives as long as the editor, and such a box would
// keep the framework polling the pointer all that time.
//
// Message thread only. The editor's clock reads the processor's record
// of the last changed parameter and hands each new pair to updateConsole; the
// console never reads the processor. A read-out is applied by a posted call,
// which finds nothing to do once the console is gone. The grid is drawn into
// a cached image, again only after a layout that asked for it with a new size.
class Console : public juce::Component
{
public:
    // The cursor turns on or off every this many clock ticks (about 500 ms).
    static constexpr int blinkTicks = 500 / EditorClock::intervalMs;

    Console();
    ~Console() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Adds the line "name: value" (the value in six significant digits).
    void updateConsole (const juce::String& name, float value);

    // Adds a line of text as it is: what the editor reports beside the
    // parameter read-outs ("NOT LOADED: name").
    void addLine (const juce::String& text);

    // The owner sets this in every layout pass; the next paint then rebuilds
    // the grid if the console's size changed.
    bool needsGridRedraw = true;

    const juce::Image& getGridImage() const noexcept { return gridImage; }
    // The lines shown, as laid out now.
    const ConsoleText& getReadOut() const noexcept { return readOut; }

    // One cursor blink, as every blinkTicks-th tick does it.
    void blinkCursor();
    bool isCursorShowing() const noexcept;

private:
    class Cursor;

    void applyReadOut (const juce::String& line);
    // Puts the cursor on the line below the text as it is laid out now.
    void placeCursor();

    ConsoleText readOut;
    std::unique_ptr<Cursor> cursor;
    juce::Image gridImage;
    juce::String consoleText;
    juce::CriticalSection textLock;
    bool updatePending = false;
    int ticksSinceBlink = 0;
    EditorTick tick { *this, [this]
    {
        if (++ticksSinceBlink >= blinkTicks)
        {
            ticksSinceBlink = 0;
            blinkCursor();
        }
    } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Console)
};
