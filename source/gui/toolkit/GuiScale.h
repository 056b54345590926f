#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The interface scales with the editor: every length, margin, line width and
// font height is a multiple of globalSize, which follows the editor's width.
// One set per process, written by every editor's layout pass (message
// thread): they hold the last layout's values, so two editors at different
// sizes would read each other's. A component reads the unit of its own
// editor (EditorContext::scaleOf); these serve code outside any component. They read 0 until the first
// editor is laid out, so code that runs before it (constructors, snapshot
// tests) must cope with a unit of 0: no division by it, no loop stepping by it.
inline float globalSize = 0.0f;         // editor width × 0.0055
inline float globalSizeTimes7 = 0.0f;   // a second, larger standard length
inline float globalSizeTimes2 = 0.0f;   // the general font height
inline int displayDpi = 0;              // point-sized fonts are scaled by displayDpi / 72

// Sets globalSize, globalSizeTimes7 and globalSizeTimes2 for an editor this wide.
void setGlobalSizeForEditorWidth (int editorWidth);

// The dots per inch, truncated, that a window whose top-left corner is at
// screenPoint is shown with: the first display whose user area holds the
// point, else the main display (72 when there is none).
int dpiOfDisplayAt (juce::Point<int> screenPoint,
                    const juce::Array<juce::Displays::Display>& displays,
                    const juce::Displays::Display* mainDisplay);

// The dpi of the editor's display from the desktop's displays. Linux reports
// the physical resolution, which would set point-sized fonts a third larger
// than the layout was drawn for, so every display counts as 72 dpi there.
int displayDpiForEditor (const juce::Component& editor);

// The height of a font given in points on the editor's display.
inline float pointsToFontHeight (float points)
{
    return points * (float) displayDpi / 72.0f;
}
