/*
 * Draws a filter's response as a button face and turns a menu choice into a type change. Values
 * pushed through setFilterState land both in the public members and in drawing, which paintButton
 * uses for the curve; painting also records localArea, which the menu entries are built with. A
 * choice can reach setFilterType through an entry's own callback or through the menu's result, and
 * the check for an unchanged type means the owner hears of it once. The two static routines at the
 * end keep no state of their own.
 */
#include "gui/panels/modulators/FilterSelectButton.h"

#include "gui/panels/modulators/FilterMenuItemComponent.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PopupMenuHelper.h"

#include <cmath>

const std::array<const char*, 10> FilterSelectButton::typeTitles {
    "Ladder LP2", "Ladder LP4", "Ladder BP2", "Ladder BP4", "Ladder HP2",
    "Ladder HP4", "KR LP",      "KP HP",      "DIODE LP",   "KR Mix"
};

const std::array<const char*, 10> FilterSelectButton::typeLabels {
    "LP2", "LP4", "BP2", "BP4", "HP2", "HP4", "KR LP", "KR HP", "DIODE LP", "KR MIX"
};

// Type 2 matches the initial filterType. The two must agree, because a first setFilterType (2)
// returns early and would not correct drawing.
FilterSelectButton::FilterSelectButton() : juce::Button ("FilterSelectButton")
{
    drawing.cutoff = 2000.0f;
    drawing.resonance = 0.0f;
    drawing.mix = 1.0f;
    drawing.overdrive = 0.0f;
    drawing.filterType = 2;
}

FilterSelectButton::~FilterSelectButton() = default;

void FilterSelectButton::setFilterType (int type)
{
    if (type == filterType)
        return;

    // Both copies change before the callback, so an owner that reads the button inside
    // onFilterTypeChanged finds the new type.
    filterType = type;
    drawing.filterType = type;

    if (onFilterTypeChanged)
        onFilterTypeChanged (type);
}

void FilterSelectButton::setFilterState (float newCutoff, float newResonance, float newMix, float newOverdrive, int type)
{
    cutoff = newCutoff;
    resonance = newResonance;
    mix = newMix;
    overdrive = newOverdrive;
    setFilterType (type);
    drawing.cutoff = cutoff;
    drawing.resonance = resonance;
    drawing.mix = mix;
    drawing.overdrive = overdrive;
}

void FilterSelectButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    g.fillAll (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? juce::Colour (0x17ffffff)
                                                                       : juce::Colours::transparentBlack);

    localArea = getLocalBounds().toFloat();
    drawing.unit = EditorContext::scaleOf (*this).unit;
    // The curve keeps a margin of 4 pixels a side; a button 6 pixels wide gives a width of 0
    // instead of -2.
    drawing.drawFilterCurve (g, { 4.0f, 4.0f, (float) juce::jmax (getWidth() - 8, 0), (float) juce::jmax (getHeight() - 8, 0) },
                             Palette::cyan);
}

juce::PopupMenu FilterSelectButton::createTypeMenu()
{
    juce::PopupMenu menu;
    const auto unit = EditorContext::scaleOf (*this).unit;
    // The callbacks below can run after the button has been deleted; the pointer is then null and
    // the choice is dropped.
    juce::Component::SafePointer<FilterSelectButton> safeThis (this);

    for (int type = 1; type <= (int) typeTitles.size(); ++type)
    {
        auto item = std::make_unique<FilterMenuItemComponent> (
            type,
            [safeThis] (int chosen)
            {
                if (safeThis != nullptr)
                    safeThis->setFilterType (chosen);
            },
            type == filterType, localArea, unit);

        // Each entry answers with its own type: the menu's result and the
        // entry's release agree, and no entry carries the ID 0 the menu
        // reserves for a dismissal.
        menu.addCustomItem (type, std::move (item), nullptr, typeTitles[(size_t) type - 1]);
    }

    return menu;
}

void FilterSelectButton::clicked()
{
    juce::Component::SafePointer<FilterSelectButton> safeThis (this);

    showPopupMenu (createTypeMenu(), *this, [safeThis] (int chosen)
    {
        if (safeThis != nullptr && chosen > 0)
            safeThis->setFilterType (chosen);
    });
}

juce::Path FilterSelectButton::clampCurveToArea (const juce::Path& curve, juce::Rectangle<float> area)
{
    // Limits x and y separately: in an area from 4 to 104 both ways, (50, -20) becomes (50, 4).
    // Control points go through it too, and since a Bezier curve stays within the hull of its
    // points, the curved segments also end up inside.
    const auto hold = [area] (float x, float y)
    {
        return juce::Point<float> (juce::jlimit (area.getX(), area.getRight(), x),
                                   juce::jlimit (area.getY(), area.getBottom(), y));
    };

    juce::Path clamped;

    for (juce::Path::Iterator it (curve); it.next();)
    {
        const auto p1 = hold (it.x1, it.y1);
        const auto p2 = hold (it.x2, it.y2);
        const auto p3 = hold (it.x3, it.y3);

        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: clamped.startNewSubPath (p1); break;
            case juce::Path::Iterator::lineTo:          clamped.lineTo (p1); break;
            case juce::Path::Iterator::quadraticTo:     clamped.quadraticTo (p1, p2); break;
            case juce::Path::Iterator::cubicTo:         clamped.cubicTo (p1, p2, p3); break;
            case juce::Path::Iterator::closePath:       clamped.closeSubPath(); break;
            default: break;
        }
    }

    return clamped;
}

void FilterSelectButton::fillAndStrokeCurve (juce::Graphics& g, const juce::Path& curve, juce::Colour colour,
                                             juce::Rectangle<float> area, float unit)
{
    auto shape = curve;

    if (shape.getLength() > 0.0f)
    {
        const auto bounds = curve.getBounds();
        shape.lineTo (bounds.getRight(), area.getHeight());
        shape.lineTo (bounds.getX(), area.getHeight());
        shape.closeSubPath();
    }

    g.reduceClipRegion (shape);

    // Rounds up so that the stripes reach the full height: 50 high with a unit of 8 gives 7
    // stripes, with alphas from 1 down to 1/7.
    const int n = unit > 0.0f ? (int) std::ceil (area.getHeight() / unit) : 0;

    for (int i = 0; i < n; ++i)
    {
        g.setColour (colour.withAlpha (1.0f - (float) i / (float) n));
        // Starting 1/16 unit early and running 1.125 units makes neighbours overlap by 1/8 unit,
        // which leaves no seam where edges fall between pixels.
        g.fillRect (juce::Rectangle<float> (area.getX(), (float) i * unit - unit / 16.0f, area.getWidth(), 1.125f * unit));
    }

    if (n == 0)
        g.setColour (colour);

    bool hasSegment = false;
    for (juce::Path::Iterator it (curve); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::quadraticTo
            || it.elementType == juce::Path::Iterator::cubicTo)
            hasSegment = true;

    if (! g.isClipEmpty() && hasSegment)
        g.fillPath (curve);

    // The clip set above still applies, so the half of the line that lies outside the filled shape
    // is cut away.
    g.strokePath (curve, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
