/*
 * Paints a table's scroll thumb and header titles from the geometry the framework passes in,
 * keeping nothing between calls. A header column is built in layers: mouse highlight, sort mark,
 * title. The mark takes its strip off the rectangle that the title is then fitted into, so it has
 * to come first.
 */
#include "gui/presets/SavePresetLookAndFeel.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

SavePresetLookAndFeel::~SavePresetLookAndFeel() = default;

// Empty on purpose: without this override the inherited look would paint its arrow.
void SavePresetLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool)
{
}

void SavePresetLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                           bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (Palette::accentRed.withAlpha ((juce::uint8) 0x99));

    // Thumb start and size run along the bar's long axis, so they stand for y and height in a
    // vertical bar, x and width in a horizontal one.
    if (isScrollbarVertical)
        g.fillRect (x, thumbStartPosition, width, thumbSize);
    else
        g.fillRect (thumbStartPosition, y, thumbSize, height);
}

void SavePresetLookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header,
                                                   const juce::String& columnName, int, int width, int height,
                                                   bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);
    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    // Before the editor's first layout the header's own height stands in.
    const auto scale = EditorContext::scaleOf (header);
    // A header 24 pixels high gets a unit of 6 this way, hence a 12-pixel title instead of one
    // with no height.
    const auto unit = scale.unit > 0.0f ? scale.unit : (float) height / 4.0f;
    auto area = juce::Rectangle<float> ((float) width, (float) height).reduced (0.4f * unit, 0.0f);

    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        juce::Path mark;
        // y grows downwards, so the negative tip of a forward sort points up.
        mark.addTriangle (0.0f, 0.0f, 0.5f, (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0 ? -0.8f : 0.8f,
                          1.0f, 0.0f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.fillPath (mark, mark.getTransformToScaleToFit (area.removeFromRight (1.5f * unit).reduced (0.2f * unit), true));
    }

    // The general font height, smaller only where the title would not fit
    // its column whole: never squeezed, never cut to "...".
    juce::Font font (2.0f * unit, juce::Font::bold);
    const auto titleWidth = font.getStringWidthFloat (columnName);
    // Text width is proportional to font height, so one step is enough: a title 120 wide with room
    // for 90 drops from height 12 to 9.
    if (titleWidth > area.getWidth() && area.getWidth() > 0.0f)
        font.setHeight (font.getHeight() * area.getWidth() / titleWidth);

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (font);
    g.drawText (columnName, area, juce::Justification::centredLeft, false);
}
