#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob artwork, parsed once per process on first use and shared by every
// look-and-feel and editor; the framework's shutdown releases it.
class KnobDrawables : public juce::DeletedAtShutdown
{
public:
    KnobDrawables();
    ~KnobDrawables() override;

    // 64 × 64 units: a ring around the centre and a pointer from the top edge
    // towards the centre, so rotating it shows a knob's value.
    const std::unique_ptr<juce::Drawable> knobFace;

    JUCE_DECLARE_SINGLETON (KnobDrawables, false)
};
