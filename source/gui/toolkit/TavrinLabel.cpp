/*
 * Builds caption labels, either empty or with one string as name and text.
 */
#include "gui/toolkit/TavrinLabel.h"

TavrinLabel::TavrinLabel() = default;

TavrinLabel::TavrinLabel (const juce::String& text)
    : juce::Label (text, text)
{
    setText (text, juce::sendNotification);
}

TavrinLabel::~TavrinLabel() = default;
