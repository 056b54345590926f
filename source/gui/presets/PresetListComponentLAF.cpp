/*
 * Paints a preset combo box and its menu rows, building each font from fontSize at the moment it
 * is needed. Painting therefore follows a changed fontSize at the next repaint, but the box's text
 * label keeps the font it was given, and only positionComboBoxText renews that. After fontSize
 * changes, the box must be laid out again, or the label stays at the old height while the menu and
 * the placeholder use the new one.
 */
#include "gui/presets/PresetListComponentLAF.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/GuiScale.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

PresetListComponentLAF::PresetListComponentLAF()
    // The owning bar sets the height of its own editor at every layout;
    // until then the last layout's.
    : fontSize (globalSizeTimes2)
{
}

PresetListComponentLAF::~PresetListComponentLAF() = default;

void PresetListComponentLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                const juce::String& text, const juce::String& shortcutKeyText,
                                                const juce::Drawable* icon, const juce::Colour*)
{
    g.fillAll (Palette::nearBlack);

    if (isSeparator)
        return;

    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (Palette::cyan.withAlpha ((juce::uint8) 0x99));
        g.fillRect (r);
    }

    g.setColour (juce::Colours::white);
    // Has to follow setColour, which would reset the alpha. The text, tick, arrow and shortcut all
    // inherit the dimming; an icon brings its own colours and stays at full strength.
    if (! isActive)
        g.setOpacity (0.3f);

    // Unlike the framework's rows, the font keeps its height whatever the row's.
    const auto font = getPopupMenuFont();
    g.setFont (font);

    // The icon column is kept in every row, so all texts start at one edge.
    const auto iconWidth = juce::jmin (r.getWidth(), (5 * r.getHeight()) / 4);
    // A 200 by 20 row gives r 198 by 18, an icon column of 5 * 18 / 4 = 22 and an icon area of 16
    // by 12. An icon takes precedence over a tick, so a ticked row with an icon shows no tick.
    const auto iconArea = r.withWidth (iconWidth).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    auto textArea = r.withTrimmedLeft (iconWidth);

    if (hasSubMenu)
    {
        // The strip taken off the text area is arrowH wide and the triangle only 0.6 of that: an
        // ascent of 20 gives a 12 pixel strip and a 7.2 pixel wide arrow, leaving a gap after the
        // text.
        const auto arrowH = 0.6f * font.getAscent();
        const auto x = (float) textArea.removeFromRight (juce::jmin (textArea.getWidth(), (int) arrowH)).getX();
        const auto centreY = (float) (r.getY() + r.getHeight() / 2);

        juce::Path arrow;
        arrow.addTriangle (x, centreY - arrowH * 0.5f, x, centreY + arrowH * 0.5f, x + 0.6f * arrowH, centreY);
        g.fillPath (arrow);
    }

    textArea.removeFromRight (3);
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (font.withHeight (font.getHeight() * 0.75f).withHorizontalScale (0.95f));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}

juce::Font PresetListComponentLAF::getPopupMenuFont()
{
    // The base look also measures rows with this font, so the menu's width suits the text drawn.
    return listFont();
}

void PresetListComponentLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                           juce::ComboBox& box)
{
    const auto unit = EditorContext::scaleOf (box).unit;
    const auto w = (float) width, h = (float) height;

    if (box.isMouseOverOrDragging())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (Palette::grey);
    g.drawLine (0.0f, h - 1.0f, w, h - 1.0f, unit);

    juce::Path arrow;
    // One unit wide and high, ending half a unit from the right edge: w 100, h 20 and unit 4 give
    // (94, 8), (98, 8) and the tip (96, 12).
    arrow.addTriangle (w - 1.5f * unit, 0.5f * h - 0.5f * unit,
                       w - 0.5f * unit, 0.5f * h - 0.5f * unit,
                       w - unit, 0.5f * h + 0.5f * unit);
    g.setColour (juce::Colours::white);
    g.fillPath (arrow);
}

juce::Font PresetListComponentLAF::getComboBoxFont (juce::ComboBox&)
{
    return listFont();
}

juce::Label* PresetListComponentLAF::createComboBoxTextBox (juce::ComboBox&)
{
    // Clicks on the text go to the box, which opens its menu.
    auto* label = new juce::Label();
    label->setFont (listFont());
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void PresetListComponentLAF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Whole pixels: a fontSize of 15.6 gives height 15 and top 9. The width leaves 10 pixels free
    // on the right for the arrow.
    const auto height = (int) fontSize;
    label.setBounds (4, (int) (0.666f * (float) height), box.getWidth() - 14, height);
    label.setFont (listFont());

    if (label.getJustificationType() != juce::Justification::centredBottom)
        label.setJustificationType (juce::Justification::centredBottom);
}

void PresetListComponentLAF::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                                  juce::Label& label)
{
    if (box.getSelectedId() != 0)
        return;

    const auto font = listFont();
    const auto text = box.getTextWhenNothingSelected();
    g.setColour (juce::Colours::white);
    g.setFont (font);

    // Placed from the label's size alone, not its position in the box.
    const auto border = label.getBorderSize();
    // Rounded up, since the text is drawn without an ellipsis and a narrower area could clip it.
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (text));
    const auto x = border.getLeft() + (label.getWidth() - border.getLeftAndRight() - textWidth) / 2;
    // Half a font height below centred: fontSize 16, label height 16 and borders of 1 give 1 - 1 +
    // 8 = 8.
    const auto y = (int) ((float) border.getTop()
                          + (float) (int) (((float) (label.getHeight() - border.getTopAndBottom()) - fontSize) * 0.5f)
                          + 0.5f * fontSize);
    g.drawText (text, x, y, textWidth, (int) fontSize, juce::Justification::centred, false);
}
