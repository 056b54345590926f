#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// A text button that shows only an icon, parsed once from SVG data drawn in
// plain black, fitted and centred in its bounds: no text, no background, no
// hover look. setIconColour recolours the black of the icon (once: a second
// call finds no black left). The voice-variance window's random and clear
// buttons are the two kinds. Message thread.
class IconButton : public juce::TextButton
{
public:
    IconButton (const void* svgData, size_t svgSize);
    ~IconButton() override;

    void setIconColour (juce::Colour colour);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::unique_ptr<juce::Drawable> icon;   // empty when the data did not parse
    juce::Colour iconColour;
};
