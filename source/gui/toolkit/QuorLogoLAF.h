#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product title shown by the output level view: the label's text in the
// embedded typeface at the general font height, slightly spaced out, over the
// label's background colour. The owner colours the text.
class QuorLogoLAF : public juce::LookAndFeel_V4
{
public:
    ~QuorLogoLAF() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
};
