#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The stylised response of one filter model at given cutoff, resonance, mix
// and overdrive. The type button and each entry of the type menu hold one as
// their curve state and painter; nobody adds it as a child. Each painter
// clamps the state it reads and stores the clamped values back, so the state
// always says what was drawn. Message thread.
class FilterDrawingManual : public juce::Button
{
public:
    FilterDrawingManual();
    ~FilterDrawingManual() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Draws the curve of filterType in area; nothing for a type outside 1 … 10.
    void drawFilterCurve (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

    void drawLP2 (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawLP4 (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawBP2 (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawBP4 (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawHP2 (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawHP4 (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawKrLP (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawKrHP (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawDiodeLP (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawKrMix (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

    // The resonance as the painters weigh it in levels and slopes: a value
    // passed through a steeply skewed 0 … 10 range and back, which settles the
    // middle of the range on 5.
    static float resonanceAmount (float a);

    float cutoff = 2000.0f;
    float resonance = 0.0f;
    float mix = 1.0f;
    float overdrive = 0.0f;
    int filterType = 2;

    // The stripe pitch of the fill; the owner sets it from its editor's unit
    // before it draws.
    float unit = 0.0f;

private:
    void clampState();
    void drawBandPass (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, bool fourPole);
    void drawHighPass (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, bool fourPole);
    void finish (juce::Graphics&, const juce::Path&, juce::Rectangle<float> area, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterDrawingManual)
};
