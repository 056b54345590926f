#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The saturation's band: its frequency, Q and amount drawn as a bump over a
// logarithmic axis from 60 Hz to 20 kHz, filled with bands that fade
// downwards. A click offers the five saturation types. Message thread.
class SaturationDrawing : public juce::Button
{
public:
    SaturationDrawing();
    ~SaturationDrawing() override;

    void clicked() override;

    // The type menu: "Saturation Type 1" … "Saturation Type 5", the current one ticked.
    juce::PopupMenu createTypeMenu() const;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // The bump's centre, as an x in this drawing (60 Hz at the plot's left edge).
    float centreX() const;

    float frequency = 2000.0f;
    float resonance = 0.0f;
    float amount = 0.0f;
    int saturationType = 1;
    std::function<void (int)> onTypeChosen;

    static constexpr int numTypes = 5;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationDrawing)
};
