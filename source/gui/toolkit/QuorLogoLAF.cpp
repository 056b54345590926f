/*
 * Fills the label's background first, then draws the text over it at the scale found for that
 * label.
 */
#include "gui/toolkit/QuorLogoLAF.h"

#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/EditorContext.h"

QuorLogoLAF::~QuorLogoLAF() = default;

void QuorLogoLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    drawLabelInEmbeddedFont (g, label, EditorContext::scaleOf (label).unitTimes2);
}
