#pragma once

#include "gui/toolkit/QuorDropTarget.h"

// The base of the editor's smaller panels (filter, LFO, oscillator, matrix
// rows). Until a panel replaces paint, it shows as a framed placeholder with
// its class name, which is how the editor shows panels not built yet.
class QuorComponent : public QuorDropTarget
{
public:
    ~QuorComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
};
