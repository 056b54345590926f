#pragma once

#include "gui/toolkit/QuorComponent.h"

// The picture of an envelope whose segments follow one of the thirteen
// curve shapes. Until its own drawing replaces it, it only keeps the shape.
class ADSRVisuals : public QuorComponent
{
public:
    ADSRVisuals();
    ~ADSRVisuals() override;

    // Stores the curve type (1 … 13) without a repaint.
    void setShape (int s);

    int shape = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRVisuals)
};
