/*
 * Wires the settings controls to their parameters and places them. The constructor connects the
 * knob and switches by parameter id and routes the button's clicks to onCreditsClicked. resized()
 * places the speed knob first, because the captions, switches and button take their height from
 * it; the version text is placed from the panel's size alone.
 */
#include "gui/panels/oscillators/SettingsPanel.h"

#include "gui/toolkit/CallbackRelay.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

SettingsPanel::SettingsPanel (GlobalSizer&, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor&,
                              DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication)
    : speedKnob (dragAndDropManager, communication, "SYNTHQUALITY", true),
      scopeToggle ("SCOPEON", parameters, "SCOPEON"),
      freeOscToggle ("RANDOMOSCPHASE", parameters, "RANDOMOSCPHASE")
{
    setupRotaryKnob (speedKnob, speedLabel, parameters, "SYNTHQUALITY", speedAttachment, *this);

    addAndMakeVisible (lowLabel);
    addAndMakeVisible (extremeLabel);
    addAndMakeVisible (creditsButton);
    addAndMakeVisible (scopeToggle);
    addAndMakeVisible (scopeLabel);
    addAndMakeVisible (freeOscToggle);
    addAndMakeVisible (freeOscLabel);
    addAndMakeVisible (versionLabel);

    for (auto* label : { &scopeLabel, &freeOscLabel })
        label->setJustificationType (juce::Justification::centred);

    for (auto* toggle : { &scopeToggle, &freeOscToggle })
    {
        toggle->onColour = Palette::cyan;
        // The cast selects the 0 to 255 overload of withAlpha rather than the float one: 0x33 is
        // 51 of 255, a fifth of full opacity.
        toggle->offColour = Palette::cyan.withAlpha ((juce::uint8) 0x33);
    }

    creditsButton.setLookAndFeel (&creditsButtonLookAndFeel);
    // onCreditsClicked is still empty at this point. The relay lets the owner set it later, where
    // a plain copy would keep the empty function.
    creditsButton.onClick = relayTo (onCreditsClicked);
    creditsButton.setButtonText ("CREDITS");
}

SettingsPanel::~SettingsPanel()
{
    // The look-and-feel is declared after the button and so destroyed before it; the button must
    // let go of it first.
    creditsButton.setLookAndFeel (nullptr);
}

void SettingsPanel::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;
    const auto g2 = scale.unitTimes2;
    const auto g7 = scale.unitTimes7;
    const auto w = (float) getWidth();
    const auto h = getHeight();

    speedKnob.setBounds ((int) (10.0f * g), (int) (10.0f * g), (int) g7, (int) g7);
    // Read back from the knob, so what follows lines up with its whole-pixel position.
    const auto kx = (float) speedKnob.getX();
    const auto ky = (float) speedKnob.getY();

    const auto place = [] (juce::Component& c, float x, float y, float width, float height)
    { c.setBounds ((int) x, (int) y, (int) width, (int) height); };

    // Captions are as wide as their letters need at 2g, centred where they belong.
    place (speedLabel, kx + 0.5f * g7 - 9.0f * g, ky - g2, 18.0f * g, g2);
    place (lowLabel, kx - 6.0f * g, ky + g7 - g2, g7, g2);
    // Wider than "LOW": its seven letters would be squeezed into 7g.
    place (extremeLabel, kx + g7, ky + g7 - g2, 11.0f * g, g2);
    // Switches and button are measured from the right edge. This caption runs from w - 32g to w -
    // 18g and its switch from w - 26g to w - 24g, so both are centred on w - 25g; the FREE OSC
    // pair shares w - 45g.
    place (scopeLabel, w - 32.0f * g, ky - g2, 14.0f * g, g2);
    place (scopeToggle, w - 30.0f * g + 5.0f * g - g, ky + g2, g2, g2);
    place (freeOscLabel, w - 52.0f * g, ky - g2, 14.0f * g, g2);
    place (freeOscToggle, w - 50.0f * g + 5.0f * g - g, ky + g2, g2, g2);
    place (creditsButton, w - 15.0f * g, ky, 10.0f * g, 10.0f * g);

    // The bottom half inset by a tenth on every side; the text starts 8g left
    // of its centre line and 10g above it.
    const auto padX = (int) (0.1f * w);
    const auto padY = (int) (0.1f * (float) h);
    const auto halfHeight = std::min (h, (int) (0.5f * (float) h));
    const auto width = std::max (0, getWidth() - 2 * padX);
    const auto height = std::max (0, halfHeight - 2 * padY);
    // With w = 400, h = 300 and g = 10, padX is 40, padY 30 and width 320, so the label starts at
    // x = 40 + 160 - 80 = 120 and y = 150 + 30 - 100 = 80.
    versionLabel.setBounds ((int) ((float) (padX + width / 2) - 8.0f * g), (int) ((float) (h - halfHeight + padY) - 10.0f * g),
                            width, height);
}
