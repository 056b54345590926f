/*
 * Lays out three child panels in one column. The work is in resized, which derives their bounds
 * from the column's size and the editor's unit, then passes the right edge of the effects panel's
 * frame to the tabbed pages above.
 */
#include "gui/editor/LeftSection.h"

#include "gui/editor/GlobalSizer.h"
#include "gui/toolkit/EditorContext.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <algorithm>

LeftSection::LeftSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters,
                          QuorvaneAudioProcessor& processor, DragAndDropManager& dragAndDropManager,
                          SliderCommunicationInterface& communication)
    : globalSizer (sizer),
      leftTopSection (sizer, parameters, processor, dragAndDropManager, communication),
      filterPanel (parameters, sizer, dragAndDropManager, processor.modMatrixInterface, communication, processor),
      fxPanel (parameters, processor.effectChain, dragAndDropManager, processor.modMatrixInterface, communication)
{
    addAndMakeVisible (leftTopSection);
    addAndMakeVisible (filterPanel);
    addAndMakeVisible (fxPanel);
}

LeftSection::~LeftSection() = default;

void LeftSection::paint (juce::Graphics&) {}

void LeftSection::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    const auto width = getWidth(), height = getHeight();
    // A height of 600 gives 375 to the top; the bottom takes the remaining 225, so rounding leaves
    // no gap.
    const auto topHeight = std::min (height, (int) ((double) height * sectionUpperShare));
    const auto bottomHeight = height - topHeight;

    leftTopSection.setBounds (0, 0, width, topHeight);
    filterPanel.setBounds (0, topHeight, (int) ((double) width * 0.5), bottomHeight);

    // The effects panel reaches g past the right edge and is clipped there.
    fxPanel.setBounds ((int) ((float) filterPanel.getRight() + g), filterPanel.getY(), (int) ((double) width * 0.5),
                       bottomHeight);
    // frameRight counts from the effects panel's own left edge. LeftTopSection reads frameRightX
    // in paint, hence the repaint even when its size has not changed.
    leftTopSection.frameRightX = (int) ((float) (fxPanel.getX() + fxPanel.frameRight) - g);
    leftTopSection.repaint();
}
