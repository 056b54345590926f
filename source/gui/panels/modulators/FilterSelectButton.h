#pragma once

#include "gui/panels/modulators/FilterDrawingManual.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

// The picture of a filter's response that is also its type selector: the
// owning editor pushes cutoff, resonance, mix, overdrive and type through
// setFilterState and repaints; a click opens a menu of the ten models drawn
// as curves, and a choice comes back through onFilterTypeChanged for the
// owner to write its type parameter. The envelope and LFO pictures fill
// their curves with the same two routines. Message thread.
class FilterSelectButton : public juce::Button
{
public:
    FilterSelectButton();
    ~FilterSelectButton() override;

    // Takes a new type (1 … 10) and tells onFilterTypeChanged, unless it is
    // the type shown already. Does not repaint.
    void setFilterType (int type);

    // Stores the values the next paint draws, then takes the type as
    // setFilterType does. Does not repaint.
    void setFilterState (float cutoff, float resonance, float mix, float overdrive, int type);

    // The type menu as a click opens it: one drawn entry per model, the
    // current one framed.
    juce::PopupMenu createTypeMenu();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void clicked() override;

    // A copy of curve with every point held inside area.
    static juce::Path clampCurveToArea (const juce::Path& curve, juce::Rectangle<float> area);

    // Fills the space under curve with stripes of colour that fade towards
    // the bottom, one per unit of height, then fills and strokes the curve.
    // It leaves the graphics clipped to the space under the curve. A unit of
    // 0 (before the first layout) draws no stripes.
    static void fillAndStrokeCurve (juce::Graphics&, const juce::Path& curve, juce::Colour colour,
                                    juce::Rectangle<float> area, float unit);

    // Menu entry titles and item labels, indexed by type − 1.
    static const std::array<const char*, 10> typeTitles;
    static const std::array<const char*, 10> typeLabels;

    float cutoff = 2000.0f;
    float resonance = 0.0f;
    float mix = 0.0f;
    float overdrive = 0.0f;
    int filterType = 2;
    juce::Rectangle<float> localArea;
    std::function<void (int)> onFilterTypeChanged;
    FilterDrawingManual drawing;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSelectButton)
};
