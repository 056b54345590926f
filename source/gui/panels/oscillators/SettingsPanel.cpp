#include "gui/panels/oscillators/SettingsPanel.h"

#include "gui/toolkit/CallbackRelay.h"
#include "gui/toolkit/EditorContext.h"

#include <algorithm>

SettingsPanel::SettingsPanel (GlobalSizer&, juce::AudioProcessorValueTreeState&, QuorvaneAudioProcessor&,
                              DragAndDropManager&, SliderCommunicationInterface&)
{
    addAndMakeVisible (creditsButton);
    addAndMakeVisible (versionLabel);
    creditsButton.setLookAndFeel (&creditsButtonLookAndFeel);
    creditsButton.onClick = relayTo (onCreditsClicked);
    creditsButton.setButtonText ("CREDITS");
}

SettingsPanel::~SettingsPanel()
{
    creditsButton.setLookAndFeel (nullptr);
}

void SettingsPanel::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    const auto w = (float) getWidth();
    const auto h = getHeight();
    const auto knobY = (int) (10.0f * g);

    creditsButton.setBounds ((int) (w - 15.0f * g), knobY, (int) (10.0f * g), (int) (10.0f * g));

    // The bottom half inset by a tenth on every side; the text starts 8g left
    // of its centre line and 10g above it.
    const auto padX = (int) (0.1f * w);
    const auto padY = (int) (0.1f * (float) h);
    const auto halfHeight = std::min (h, (int) (0.5f * (float) h));
    const auto width = std::max (0, getWidth() - 2 * padX);
    const auto height = std::max (0, halfHeight - 2 * padY);
    versionLabel.setBounds ((int) ((float) (padX + width / 2) - 8.0f * g), (int) ((float) (h - halfHeight + padY) - 10.0f * g),
                            width, height);
}
