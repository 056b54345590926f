/*
 * Derives the shared layout units from the editor's width and finds the resolution of the display
 * an editor is on. The setter writes the globals, while the dpi functions only return a value and
 * leave displayDpi to their caller.
 */
#include "gui/toolkit/GuiScale.h"

#include <optional>

void setGlobalSizeForEditorWidth (int editorWidth)
{
    // A width of 1000 gives a unit of 5.5, and 38.5 and 11 for the two multiples.
    const auto unit = (float) ((double) editorWidth * 0.0055);
    globalSize = unit;
    globalSizeTimes7 = 7.0f * unit;
    globalSizeTimes2 = unit + unit;
}

int dpiOfDisplayAt (juce::Point<int> screenPoint,
                    const juce::Array<juce::Displays::Display>& displays,
                    const juce::Displays::Display* mainDisplay)
{
    for (const auto& display : displays)
        if (display.userArea.contains (screenPoint))
            return (int) display.dpi;

    return mainDisplay != nullptr ? (int) mainDisplay->dpi : 72;
}

int displayDpiForEditor (const juce::Component& editor)
{
    const auto& desktopDisplays = juce::Desktop::getInstance().getDisplays();
    // Copies, because the Linux branch overwrites their dpi.
    auto displays = desktopDisplays.displays;
    std::optional<juce::Displays::Display> mainDisplay;

    if (auto* primary = desktopDisplays.getPrimaryDisplay())
        mainDisplay = *primary;

   #if JUCE_LINUX
    for (auto& display : displays)
        display.dpi = 72.0;

    if (mainDisplay)
        mainDisplay->dpi = 72.0;
   #endif

    return dpiOfDisplayAt (editor.getScreenPosition(), displays, mainDisplay ? &*mainDisplay : nullptr);
}
