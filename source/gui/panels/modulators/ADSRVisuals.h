#pragma once

#include "synth/AdsrLookupTableGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// The picture of an envelope: attack, decay and release segments bent along
// one of the thirteen curve shapes the engine's envelopes use, the sustain a
// flat run, filled underneath with a fading colour. The envelope panel shows
// one large; the curve menu shows thirteen as its items. Message thread.
class ADSRVisuals : public juce::Component
{
public:
    ADSRVisuals();
    ~ADSRVisuals() override;

    // Takes the curve type (1 … 13) and its table, without a repaint. Any
    // other type has no table and pictures no envelope.
    void setShape (int s);

    // The widths of the attack, decay, sustain and release segments in a
    // picture w pixels wide.
    struct Segments
    {
        float attack, decay, sustain, release;
    };
    Segments segmentWidths (float w) const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::unique_ptr<AdsrLookupTableGenerator::Table> curveTable;
    float attack = 0.5f;
    float decay = 0.5f;
    float sustain = 1.0f;
    float release = 0.5f;
    std::function<void (int)> onClick;
    bool isSelected = false;
    AdsrLookupTableGenerator tableGenerator { 500 };
    juce::Colour colour { juce::Colours::white };
    int shape = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRVisuals)
};
