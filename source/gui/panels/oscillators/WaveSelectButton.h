#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The waveform selector of an oscillator row and of the oscillator macros:
// the current waveform drawn small; a click opens the menu of the eight
// waveforms (without a modal loop). A pick sets waveform and tells the owner
// through onWaveformChosen, which writes the parameter. Message thread.
class WaveSelectButton : public juce::Button
{
public:
    WaveSelectButton();
    ~WaveSelectButton() override;

    void clicked() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    // The menu clicked() shows, with an entry for each waveform 1 to 8.
    juce::PopupMenu buildMenu();

    int waveform = 0;
    const float strokeThickness = 1.0f;
    float shapeValue = 0.0f;
    juce::Rectangle<float> lastPaintedBounds;
    std::function<void (int)> onWaveformChosen;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveSelectButton)
};
