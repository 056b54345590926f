/*
 * Steps a centred label through a fixed table of texts on a timer that runs from construction to
 * destruction.
 */
#include "gui/editor/ResizingAnimation.h"

ResizingAnimation::ResizingAnimation()
{
    label.setText ({}, juce::dontSendNotification);
    label.setFont (label.getFont().withHeight (20.0f));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
    startTimer (tickIntervalMs);
}

ResizingAnimation::~ResizingAnimation()
{
    stopTimer();
}

void ResizingAnimation::resized()
{
    label.setBounds (getLocalBounds());
}

void ResizingAnimation::timerCallback()
{
    static const char* const texts[] = { "Resizing", "Resizing.", "Resizing..", "Resizing..." };
    label.setText (texts[step], juce::dontSendNotification);
    // Wraps by the table's size: after step 3, (3 + 1) % 4 gives 0.
    step = (step + 1) % (int) std::size (texts);
}
