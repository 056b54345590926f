#pragma once

#include "synth/AdsrLookupTableGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

// One LFO shape as a picture: faint ruled lines and the shape filled between
// its curve and the midline in stripes that fade towards the midline. The
// shape menu shows twenty of these as its items; the LFO panel's shape button
// holds one it never shows and borrows its painters. Message thread.
class LfoDrawing : public juce::Component
{
public:
    LfoDrawing();
    ~LfoDrawing() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Draws shape type t (1 … 21; 20 and 21 share a curve) in area with the
    // painter of its family; nothing for any other type.
    void drawShape (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, int t, double phase);

    void drawSine (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, double phase);
    void drawSaw (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, double phase);
    void drawTriangle (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, double phase);
    void drawSquare (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, double phase);
    void drawNoise (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawSampleAndHold (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawDriftTriangle (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawNormalSampleAndHold (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawCauchySampleAndHold (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    void drawSineSpeedVariable (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
    // Reads curveTable, which the caller has just made for the shape.
    void drawTable (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, double phase);

    // Fills between curve and the area's midline in stripes of pitch unit,
    // opaque at the outer edges and faint next to the midline. A unit of 0
    // (before the first layout) fills nothing.
    static void fillShape (juce::Graphics&, const juce::Path& curve, juce::Rectangle<float> area, juce::Colour colour,
                           float unit);

    // The opacity of upper stripe j of nU; the lower stripes mirror them.
    static float stripeOpacity (int j, int nU);

    std::vector<float> randomValues;
    int type = 2;
    int numRandomValues = 30;
    float phase = 0.0f;
    std::unique_ptr<AdsrLookupTableGenerator::Table> curveTable;
    std::function<void (int)> onClick;
    AdsrLookupTableGenerator tableGenerator { 4096 };
    bool isSelected = false;

    // The stripe pitch: its editor's unit, taken at each paint; an owner that
    // borrows the painters sets it first.
    float unit = 0.0f;

private:
    void generateRandomValues();
    void drawSampled (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour, double phase, double offset,
                      const std::function<float (int i, int n)>& value);
    void drawBumps (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour,
                    const std::vector<float>& widths, const std::vector<float>& levels);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoDrawing)
};
