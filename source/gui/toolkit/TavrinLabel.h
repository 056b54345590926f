#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plain caption label of the panels. Built with a text, its component name
// is that text too.
class TavrinLabel : public juce::Label
{
public:
    TavrinLabel();
    explicit TavrinLabel (const juce::String& text);
    ~TavrinLabel() override;
};
