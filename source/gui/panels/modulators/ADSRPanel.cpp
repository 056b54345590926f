/*
 * Shows one envelope as a picture above four knobs and keeps the picture in step with five
 * parameters. A parameter change reaches the listener, which posts an update; handleAsyncUpdate
 * then has readParameters copy the values into display and repaints it. The knobs reach the same
 * parameters through their attachments, so a knob turn comes back to the picture by this route
 * too.
 */
#include "gui/panels/modulators/ADSRPanel.h"

#include "gui/panels/modulators/PictureFrame.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

// The knobs are built from the member dragAndDropManager, not from the argument, so it must stay
// declared before them.
ADSRPanel::ADSRPanel (juce::String, juce::AudioProcessorValueTreeState& state, QuorvaneAudioProcessor&,
                      juce::String attackId, juce::String decayId, juce::String sustainId, juce::String releaseId,
                      juce::String shapeId, DragAndDropManager manager, ModMatrixInterface& matrixInterface,
                      SliderCommunicationInterface& communication)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      parameters (state),
      shapeID (shapeId),
      attackID (attackId),
      decayID (decayId),
      sustainID (sustainId),
      releaseID (releaseId),
      dragAndDropManager (manager),
      attackKnob (dragAndDropManager, attackId, matrixInterface, communication, true),
      decayKnob (dragAndDropManager, decayId, matrixInterface, communication, true),
      sustainKnob (dragAndDropManager, sustainId, matrixInterface, communication, true),
      releaseKnob (dragAndDropManager, releaseId, matrixInterface, communication, true)
{
    TavrinSlider* knobs[] { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob };
    juce::Label* captions[] { &attackCaption, &decayCaption, &sustainCaption, &releaseCaption };
    // The three arrays and attachments share one order: attack, decay, sustain, release. The
    // attachments are declared after the knobs and so are destroyed before them.
    const juce::String ids[] { attackID, decayID, sustainID, releaseID };

    for (size_t i = 0; i < 4; ++i)
    {
        setupRotaryKnob (*knobs[i], *captions[i], parameters, ids[i], attachments[i], *this);
        knobs[i]->valueColour = Palette::sand;
    }

    display.colour = Palette::sand;
    // Gives the picture its curve and values at once; the listener reports later changes only.
    readParameters();

    shapeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    shapeButton.setColour (juce::TextButton::textColourOffId, juce::Colours::transparentBlack);
    shapeButton.onClick = [this]
    {
        if (onShapeMenuRequested)
            onShapeMenuRequested();
    };

    addAndMakeVisible (display);
    // Added after display, so it lies on top and takes the clicks meant for the picture.
    addAndMakeVisible (shapeButton);

    // Whatever thread changed a parameter, the picture is read again on the
    // message thread.
    listener.callback = [this] (const juce::String&, float) { triggerAsyncUpdate(); };
    for (const auto& id : { shapeID, attackID, decayID, sustainID, releaseID })
        parameters.addParameterListener (id, &listener);
}

ADSRPanel::~ADSRPanel()
{
    // The listener goes first: once it is removed, no parameter change can post an update after
    // the cancel below.
    for (const auto& id : { shapeID, attackID, decayID, sustainID, releaseID })
        parameters.removeParameterListener (id, &listener);

    cancelPendingUpdate();
}

// Changes the picture alone; the shape parameter is not written here.
void ADSRPanel::setShape (int shape)
{
    display.setShape (shape);
}

void ADSRPanel::readParameters()
{
    const auto raw = [this] (const juce::String& id)
    {
        // An ID the state does not know reads as 0.
        auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };

    const auto shape = (int) raw (shapeID);
    // The table is fetched again just when the shape changes or there is none yet, so moving a
    // knob does not recalculate it.
    if (shape != display.shape || display.curveTable == nullptr)
        display.setShape (shape);

    display.attack = raw (attackID);
    display.decay = raw (decayID);
    display.sustain = raw (sustainID);
    display.release = raw (releaseID);
}

void ADSRPanel::handleAsyncUpdate()
{
    readParameters();
    display.repaint();
}

void ADSRPanel::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto m = (int) (4.0f * scale.unit);
    auto bounds = getLocalBounds();
    bounds.removeFromTop (juce::jmin (m, bounds.getHeight()));
    bounds.removeFromRight (juce::jmin (m, bounds.getWidth()));
    bounds.removeFromLeft (juce::jmin (m, bounds.getWidth()));
    bounds.removeFromBottom (juce::jmin ((int) scale.unit, bounds.getHeight()));

    // Half of the panel's full height, not of what the margins leave: with unit 10 and height 400,
    // the picture takes 200 from y = 40 and the knobs get the 150 above the bottom margin of 10.
    displayArea = bounds.removeFromTop (juce::jmin ((int) (getHeight() * 0.5), bounds.getHeight()));
    display.setBounds (displayArea);
    shapeButton.setBounds (displayArea);

    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    grid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)),
                             Track (juce::Grid::Fr (1)) };
    grid.templateRows = { Track (juce::Grid::Px (scale.unitTimes2)), Track (juce::Grid::Px (scale.unitTimes7)) };
    // Placed left to right, row by row: four captions fill the first row and the four knobs land
    // under them.
    grid.items = { juce::GridItem (attackCaption), juce::GridItem (decayCaption), juce::GridItem (sustainCaption),
                   juce::GridItem (releaseCaption), juce::GridItem (attackKnob), juce::GridItem (decayKnob),
                   juce::GridItem (sustainKnob), juce::GridItem (releaseKnob) };
    grid.performLayout (bounds);
}

void ADSRPanel::paint (juce::Graphics& g)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    PictureFrame::paintRuledLines (g, displayArea.toFloat(), u);
    PictureFrame::paintCornerMarks (g, displayArea.toFloat(), u);
}
