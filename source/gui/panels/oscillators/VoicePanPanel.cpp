/*
 * Gives each voice a pan knob with a number above it, and a title that acts on all the knobs at
 * once. The constructor ties each knob to its parameter through an attachment. A double click on
 * the title sets the knobs alternately to the centre and to a left-right spread, and the new
 * values travel on through the knobs' own notifications.
 */
#include "gui/panels/oscillators/VoicePanPanel.h"

#include "gui/toolkit/EditorContext.h"

VoicePanPanel::VoicePanPanel (juce::AudioProcessorValueTreeState& state, DragAndDropManager dragAndDropManager,
                              ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // Voice numbers start at 1, so i = 0 gives "V1PAN"; knob and attachment get the same id.
        const auto id = "V" + juce::String (i + 1) + "PAN";
        knobs[i] = std::make_unique<TavrinSliderWithMatrix> (dragAndDropManager, id, matrixInterface, communication, true);
        auto& knob = *knobs[i];
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 25);
        // With no text box, the value shows in a popup while dragging, but not on hover.
        knob.setPopupDisplayEnabled (true, false, this, 50);
        addAndMakeVisible (knob);
        attachments[i] = createSliderAttachment (state, id, knob);
        knob.isBipolar = true;

        auto& label = numberLabels[i];
        label.setName (juce::String (i + 1));
        label.setText (juce::String (i + 1), juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centredTop);
        addAndMakeVisible (label);
    }

    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);
    // The label takes its own clicks, so the panel hears of them only by listening to it.
    titleLabel.addMouseListener (this, false);
}

VoicePanPanel::~VoicePanPanel()
{
    titleLabel.removeMouseListener (this);
}

void VoicePanPanel::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Double clicks on the panel's own background arrive here too and must not move the pans.
    if (event.eventComponent != &titleLabel)
        return;

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // State 0 centres every voice. State 1 gives voices 1, 3, 5 and 7 spreadPan and the even
        // ones its negative. Knobs moved by hand in between do not affect which comes next.
        const auto pan = spreadState == 0 ? 0.0f : (i % 2 == 0 ? spreadPan : -spreadPan);
        knobs[i]->setValue (pan, juce::sendNotificationAsync);
    }

    spreadState = 1 - spreadState;
}

void VoicePanPanel::resized()
{
    using Track = juce::Grid::TrackInfo;
    using juce::Grid;
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;
    const auto w = getWidth();
    const auto h = getHeight();

    // The numbers fit the strip above their knobs at every editor size.
    for (auto& label : numberLabels)
    {
        // The floor keeps the font height above zero when the panel has no scale yet to speak of;
        // at unitTimes2 = 20 the text is 18 high.
        label.setFont (juce::Font (juce::jmax (0.1f, 0.9f * scale.unitTimes2), juce::Font::plain));
        label.setBorderSize ({});
    }

    // Each height is capped by the space left. At g = 10 and h = 40 the title starts at 30 with
    // height 10, the gap is 0 and the grid gets 0, not a negative height.
    const auto titleTop = juce::jmin (h, (int) (3.0f * g));
    const auto titleHeight = juce::jmin (h - titleTop, (int) scale.unitTimes2);
    titleLabel.setBounds (0, titleTop, w, titleHeight);
    const auto gap = juce::jmin (h - titleTop - titleHeight, (int) (2.0f * g));

    Grid grid;
    grid.templateRows = { Track (Grid::Px (scale.unitTimes2)), Track (Grid::Px (scale.unitTimes7)),
                          Track (Grid::Px (scale.unitTimes2)), Track (Grid::Px (scale.unitTimes7)) };
    grid.templateColumns = { Track (Grid::Fr (1)), Track (Grid::Fr (1)), Track (Grid::Fr (1)), Track (Grid::Fr (1)) };
    grid.columnGap = Grid::Px (g);
    grid.rowGap = Grid::Px (0.5f * g);
    // Items name no cell, so the order of adding places them: numbers 1 to 4, their knobs, numbers
    // 5 to 8, their knobs.
    for (size_t half = 0; half < 2; ++half)
    {
        for (size_t i = 4 * half; i < 4 * half + 4; ++i)
            grid.items.add (juce::GridItem (numberLabels[i]));
        for (size_t i = 4 * half; i < 4 * half + 4; ++i)
            grid.items.add (juce::GridItem (*knobs[i]));
    }
    const auto top = titleTop + titleHeight + gap;
    grid.performLayout ({ 0, top, w, h - top });
}
