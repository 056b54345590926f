/*
 * Shows one LFO's controls and keeps them in step with parameters that may change on other
 * threads. The constructor reads the present values, builds the components from them and registers
 * the listener last. After that parameterChanged writes atomics: a new phase raises a flag that
 * poll picks up on the editor's tick, while shape and sync changes ask for handleAsyncUpdate.
 * rateShowsSynced records which rate knob is on show, and resized depends on it to fill the rate
 * cell.
 */
#include "gui/panels/modulators/LfoComponent.h"

#include "gui/panels/modulators/PictureFrame.h"
#include "gui/toolkit/Palette.h"
#include "parameters/VocabularyTables.h"
#include "processor/QuorvaneAudioProcessor.h"

namespace
{
// An id with no parameter behind it reads as 0 instead of dereferencing null.
float rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* value = state.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}
}

// The knobs are handed the member dragAndDropManager, not the argument, which is gone once the
// constructor returns. Members are built in the order of their declaration, so it has to stay
// declared ahead of them.
LfoComponent::LfoComponent (QuorvaneAudioProcessor&, juce::AudioProcessorValueTreeState& state, juce::String name,
                            juce::String retriggerId, juce::String waveTypeId, juce::String freqId,
                            juce::String syncMultId, juce::String, juce::String phaseId, juce::String syncId,
                            juce::String globalId, DragAndDropManager manager, ModMatrixInterface& matrixInterface,
                            SliderCommunicationInterface& communication)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      parameters (state),
      waveTypeID (waveTypeId),
      syncID (syncId),
      globalID (globalId),
      retriggerID (retriggerId),
      phaseID (phaseId),
      dragAndDropManager (manager),
      lfoName (name),
      rateKnob (dragAndDropManager, freqId, matrixInterface, communication, true),
      syncMultSlider (dragAndDropManager, communication, syncMultId, true),
      phaseSlider (dragAndDropManager, communication, phaseId, true),
      syncToggle ("LFO_SYNC", state, syncId),
      retriggerToggle ("LFO RETRIGGER", state, retriggerId),
      globalToggle ("GLOBAL SYNC", state, globalId)
{
    shapeButton.onClick = [this]
    {
        // Calling an empty std::function throws, so a click without an owner's handler does
        // nothing.
        if (onShapeMenuRequested)
            onShapeMenuRequested();
    };

    const auto shape = (int) rawValue (parameters, waveTypeID);
    // A value outside the list of names gives an empty text rather than an index past its end.
    shapeButton.setButtonText (juce::isPositiveAndBelow (shape, lfoShapeNames.size()) ? lfoShapeNames[shape] : juce::String());
    shapeButton.colour = Palette::sand;
    shapeButton.setShape (shape);
    waveType = shape;

    syncValue = rawValue (parameters, syncID) != 0.0f ? 1.0f : 0.0f;

    for (auto* toggle : { &syncToggle, &retriggerToggle, &globalToggle })
    {
        toggle->onColour = Palette::sand;
        // The cast picks the overload that counts alpha from 0 to 255; 0x33 is 51, a fifth of full
        // opacity.
        toggle->offColour = Palette::sand.withAlpha ((juce::uint8) 0x33);
    }

    rateKnob.valueColour = Palette::sand;
    syncMultSlider.valueColour = Palette::sand;

    addAndMakeVisible (syncToggle);
    addAndMakeVisible (shapeButton);
    addAndMakeVisible (retriggerToggle);
    addAndMakeVisible (globalToggle);

    for (auto* label : { &retriggerLabel, &globalLabel, &syncLabel })
    {
        addAndMakeVisible (*label);
        label->setJustificationType (juce::Justification::centred);
    }

    setupRotaryKnob (rateKnob, rateLabel, parameters, freqId, rateAttachment, *this);
    setupRotaryKnob (syncMultSlider, syncMultLabel, parameters, syncMultId, syncMultAttachment, *this);
    setupRotaryKnob (phaseSlider, phaseLabel, parameters, phaseId, phaseAttachment, *this);
    phaseSlider.knobStyle = TavrinSlider::barNoModulation;
    phaseSlider.valueColour = Palette::sand;

    // Both rate knobs keep their attachments; only the one of the present
    // mode shows.
    rateShowsSynced = showsSyncedRate();
    rateKnob.setVisible (! rateShowsSynced);
    syncMultSlider.setVisible (rateShowsSynced);

    phase = (double) rawValue (parameters, phaseID);
    // Starting lastPhase at the present value keeps a first notification with that same value from
    // causing a repaint.
    lastPhase = (float) phase.load();
    shapeButton.phase = phase.load();
    shapeButton.repaint();

    // The callback must be in place before the registration below, since a parameter can change on
    // another thread as soon as the listener is added.
    listener.callback = [this] (const juce::String& id, float value) { parameterChanged (id, value); };
    for (const auto& id : { waveTypeID, retriggerID, globalID, syncID, phaseID })
        parameters.addParameterListener (id, &listener);
}

LfoComponent::~LfoComponent()
{
    // Listeners go first: with them removed, no parameter change can request another update after
    // the pending one is cancelled.
    for (const auto& id : { waveTypeID, syncID, globalID, retriggerID, phaseID })
        parameters.removeParameterListener (id, &listener);

    cancelPendingUpdate();
}

void LfoComponent::parameterChanged (const juce::String& id, float value)
{
    // Any thread: store, and leave the components to the message thread.
    if (id == phaseID)
    {
        phase = (double) value;
        // Hosts may repeat a value, and a repeat leaves the flag alone. The new phase is stored
        // before the flag is raised, so poll finds it when it sees the flag.
        if ((float) value != lastPhase.load())
        {
            lastPhase = (float) value;
            needsRepaint = true;
        }
    }
    else if (id == waveTypeID)
    {
        // handleAsyncUpdate reads the atomics when it runs, so after several quick changes it
        // shows the latest value.
        waveType = (int) value;
        triggerAsyncUpdate();
    }
    else if (id == syncID)
    {
        syncValue = value != 0.0f ? 1.0f : 0.0f;
        triggerAsyncUpdate();
    }
    // The retrigger and global switches follow their parameters themselves.
}

void LfoComponent::handleAsyncUpdate()
{
    shapeButton.setShape (waveType.load());

    // A new shape alone needs no layout. If sync goes on and off again before this runs, the
    // recorded mode still matches and nothing moves.
    if (rateShowsSynced != showsSyncedRate())
    {
        rateShowsSynced = showsSyncedRate();
        syncMultSlider.setVisible (rateShowsSynced);
        rateKnob.setVisible (! rateShowsSynced);
        // resized places just the knob on show, so the one that has now appeared needs a new
        // layout to get the cell's bounds.
        resized();
    }
}

void LfoComponent::poll()
{
    // Phase automation may arrive at the host's rate: one repaint per tick.
    if (needsRepaint.exchange (false))
    {
        // poll has already cleared the flag when it reads the phase. A change that arrives in
        // between raises it again and is drawn at the next tick.
        shapeButton.phase = phase.load();
        shapeButton.repaint();
    }
}

void LfoComponent::resized()
{
    const auto u = EditorContext::scaleOf (*this);
    const auto m = (int) (4.0f * u.unit);
    auto bounds = getLocalBounds();
    bounds.removeFromLeft (juce::jmin (m, bounds.getWidth()));
    bounds.removeFromRight (juce::jmin (m, bounds.getWidth()));
    bounds.removeFromTop (juce::jmin (m, bounds.getHeight()));
    // The half is taken of the full height, not of what the margin left: at a height of 200 and a
    // unit of 5, the margin takes 20, the picture 100, and 80 remain.
    drawArea = bounds.removeFromTop (juce::jmin ((int) (0.5 * getHeight()), bounds.getHeight()));

    using Track = juce::Grid::TrackInfo;
    using Px = juce::Grid::Px;

    juce::Grid shapeGrid;
    shapeGrid.templateColumns = { Track (juce::Grid::Fr (1)) };
    shapeGrid.templateRows = { Track (Px (13.0f * u.unit)), Track (Px (u.unit)) };
    shapeGrid.rowGap = Px (u.unitTimes2);
    shapeGrid.columnGap = Px (u.unitTimes2);
    // With a single column, the order of the items puts the button in the first row and the phase
    // bar in the second. The button's height follows drawArea, not its row.
    shapeGrid.items = { juce::GridItem (shapeButton).withHeight ((float) (0.9 * drawArea.getHeight())),
                        juce::GridItem (phaseSlider) };
    shapeGrid.performLayout (drawArea);

    bounds.removeFromTop (juce::jmin ((int) u.unit, bounds.getHeight()));

    juce::Grid controlsGrid;
    controlsGrid.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (1)),
                                     Track (juce::Grid::Fr (1)) };
    controlsGrid.templateRows = { Track (Px (u.unitTimes2)), Track (Px (u.unitTimes7)) };
    const auto toggleItem = [&u] (juce::Component& toggle)
    {
        return juce::GridItem (toggle).withSize (u.unitTimes2, u.unitTimes2)
            .withJustifySelf (juce::GridItem::JustifySelf::center)
            .withAlignSelf (juce::GridItem::AlignSelf::center);
    };
    // The hidden knob keeps its old bounds; rateLabel heads the cell in both modes.
    auto& rateControl = rateShowsSynced ? static_cast<juce::Component&> (syncMultSlider) : rateKnob;
    // Cells fill row by row, four to a row, so each control must stand four places after its
    // label.
    controlsGrid.items = { juce::GridItem (retriggerLabel), juce::GridItem (globalLabel), juce::GridItem (rateLabel),
                           juce::GridItem (syncLabel),      toggleItem (retriggerToggle), toggleItem (globalToggle),
                           juce::GridItem (rateControl),     toggleItem (syncToggle) };
    controlsGrid.performLayout (bounds);
}

// Child components paint after their parent, so the shape and the phase bar appear on top of these
// lines.
void LfoComponent::paint (juce::Graphics& g)
{
    const auto u = EditorContext::scaleOf (*this).unit;
    PictureFrame::paintRuledLines (g, drawArea.toFloat(), u);
    PictureFrame::paintCornerMarks (g, drawArea.toFloat(), u);
}
