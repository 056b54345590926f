/*
 * Draws the current waveform as a button and, on a click, offers all eight in a popup menu.
 * paintButton records its size in lastPaintedBounds, which buildMenu later hands to each entry as
 * its icon size, so the menu follows the button as it was last painted. A pick comes back through
 * the entry's own callback, not through the menu's result.
 */
#include "gui/panels/oscillators/WaveSelectButton.h"

#include "gui/panels/oscillators/WaveMenuItemComponent.h"
#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PopupMenuHelper.h"

WaveSelectButton::WaveSelectButton() : juce::Button ("WaveSelectButton") {}

WaveSelectButton::~WaveSelectButton() = default;

juce::PopupMenu WaveSelectButton::buildMenu()
{
    juce::PopupMenu menu;
    const auto unit = EditorContext::scaleOf (*this).unit;

    // Item ids start at 1, since JUCE reports 0 for a menu closed without a choice.
    for (int number = 1; number <= 8; ++number)
    {
        // The menu may outlive the button (an editor closed with it open).
        auto onChosen = [button = juce::Component::SafePointer<WaveSelectButton> (this)] (int chosen)
        {
            if (auto* target = button.getComponent())
            {
                // Set before the owner is told, so a handler that reads waveform already sees the
                // new number.
                target->waveform = chosen;
                if (target->onWaveformChosen)
                    target->onWaveformChosen (chosen);
            }
        };

        menu.addCustomItem (number,
                            std::make_unique<WaveMenuItemComponent> (number, std::move (onChosen), number == waveform,
                                                                     lastPaintedBounds, unit),
                            nullptr, WaveformIcons::waveformName (number));
    }

    return menu;
}

void WaveSelectButton::clicked()
{
    // The entries act in their own mouseUp; the menu's result has no use.
    showPopupMenu (buildMenu(), *this, [] (int) {});
}

void WaveSelectButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    g.fillAll (isMouseOver || isButtonDown ? juce::Colours::white.withAlpha ((juce::uint8) 0x17)
                                           : juce::Colours::transparentBlack);

    // Empty until the first paint; entries built before then report an ideal size of 0 by 0.
    lastPaintedBounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> icon (4.0f, 4.0f, juce::jmax ((float) getWidth() - 8.0f, 0.0f),
                                       juce::jmax ((float) getHeight() - 8.0f, 0.0f));
    WaveformIcons::drawWaveform (g, waveform, icon, Palette::cyan, strokeThickness, shapeValue,
                                 EditorContext::scaleOf (*this).unit);
}
