#include "gui/panels/voicevariance/VoiceVarWindow.h"

#include "gui/toolkit/CallbackRelay.h"
#include "gui/toolkit/EditorContext.h"

VoiceVarWindow::VoiceVarWindow (juce::AudioProcessorValueTreeState&, PresetManager& presetManager, DragAndDropManager&,
                                SliderCommunicationInterface&, juce::AudioProcessorValueTreeState&)
    : presetBar (presetManager)
{
    closeButton.setButtonText ("CLOSE");
    closeButton.onClick = [this]
    {
        setVisible (false);
        if (closeHook)
            closeHook();
    };
    closeButton.setLookAndFeel (&buttonLook);
    addAndMakeVisible (closeButton);

    addAndMakeVisible (presetBar);
    presetBar.isVariation = true;
    presetBar.onPresetSelected = relayTo (presetLoadedHook);
}

VoiceVarWindow::~VoiceVarWindow()
{
    closeButton.setLookAndFeel (nullptr);
}

void VoiceVarWindow::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    presetBar.setBounds ((int) (3.0f * g), (int) (3.0f * g), (int) (28.0f * g), (int) (8.0f * g));
    closeButton.setBounds ((int) ((float) getWidth() - 13.0f * g), (int) (3.0f * g), (int) (10.0f * g), (int) (4.0f * g));
}
