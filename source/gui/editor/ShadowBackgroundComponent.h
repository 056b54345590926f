#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dark layer the editor lays over its sections behind a shape menu or the
// preset browser, so that only the overlay stands out.
class ShadowBackgroundComponent : public juce::Component
{
public:
    ~ShadowBackgroundComponent() override;

    void paint (juce::Graphics&) override;
};
