/*
 * Binds the delay's knobs and switches to their parameters and lays them out in a grid whose time
 * cells hold one of two knob pairs. The constructor binds everything, applies the current sync
 * value and only then listens for changes. A later change travels from the listener through the
 * atomic syncState and syncReaction to setSyncMode, which swaps the visible pair and calls
 * resized. resized reads synced to choose which pair enters the grid, so the flag must be set
 * before it runs.
 */
#include "gui/panels/effects/DelayComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

using Px = juce::Grid::Px;
using Fr = juce::Grid::Fr;

// The band slider takes the high-pass id first, the reverse of this constructor's own parameter
// order.
DelayComponent::DelayComponent (juce::AudioProcessorValueTreeState& state, juce::String rateLeftId,
                                juce::String rateRightId, juce::String syncRateLeftId, juce::String syncRateRightId,
                                juce::String dryWetId, juce::String lowPassId, juce::String highPassId,
                                juce::String feedbackId, DragAndDropManager& manager, ModMatrixInterface& matrix,
                                SliderCommunicationInterface& communication)
    : EffectComponent (state),
      rateLeftKnob (manager, rateLeftId, matrix, communication, true),
      rateRightKnob (manager, rateRightId, matrix, communication, true),
      syncRateLeftSlider (manager, communication, syncRateLeftId),
      syncRateRightSlider (manager, communication, syncRateRightId),
      dryWetKnob (manager, dryWetId, matrix, communication, true),
      feedbackKnob (manager, feedbackId, matrix, communication, true),
      filterBand (state, highPassId, lowPassId, *this),
      pingPongToggle ("PING PONG", state, "DELAYPINGPONG"),
      freezeToggle ("FREEZE", state, "DELAYFREEZE"),
      syncToggle ("SYNC", state, "DELAYSYNC")
{
    setupRotaryKnob (rateLeftKnob, rateLeftCaption, state, rateLeftId, rateLeftAttachment, *this);
    setupRotaryKnob (rateRightKnob, rateRightCaption, state, rateRightId, rateRightAttachment, *this);
    // The division knobs reuse the captions of the free-time knobs, since one pair is visible at a
    // time and both stand in the same cells under the same text.
    setupRotaryKnob (syncRateLeftSlider, rateLeftCaption, state, syncRateLeftId, syncRateLeftAttachment, *this);
    setupRotaryKnob (syncRateRightSlider, rateRightCaption, state, syncRateRightId, syncRateRightAttachment, *this);
    setupRotaryKnob (dryWetKnob, dryWetCaption, state, dryWetId, dryWetAttachment, *this);
    setupRotaryKnob (feedbackKnob, feedbackCaption, state, feedbackId, feedbackAttachment, *this);

    for (auto* toggle : { &pingPongToggle, &freezeToggle, &syncToggle })
    {
        toggle->onColour = Palette::accentRed.withAlpha ((juce::uint8) 0xff);
        toggle->offColour = Palette::accentRed.withAlpha ((juce::uint8) 0x33);
    }

    for (auto* child : std::initializer_list<juce::Component*> { &freezeToggle, &freezeCaption, &pingPongToggle,
                                                                 &pingPongCaption, &syncToggle, &syncCaption })
        addAndMakeVisible (child);

    // Three columns of captions as wide as the delay's own: every caption has
    // its column's whole width, margins left to the gaps between columns, and
    // the switches' captions read as one row at the captions' height.
    for (auto* caption : { &rateLeftCaption, &rateRightCaption, &dryWetCaption, &feedbackCaption, &pingPongCaption,
                           &freezeCaption, &syncCaption })
        caption->setBorderSize ({ 0, 0, 0, 0 });
    for (auto* caption : { &pingPongCaption, &freezeCaption, &syncCaption })
        keepCaptionHeight (*caption);

    setTitle ("DELAY");

    // A value that is not a number counts as synced, like any other non-zero.
    const auto* sync = state.getRawParameterValue ("DELAYSYNC");
    // The null test comes first, so a missing parameter is never read and the editor starts out
    // synced.
    syncState = sync == nullptr || sync->load() != 0.0f || std::isnan (sync->load());
    setSyncMode (syncState);

    // This may run off the message thread, so it touches no component: it stores the state and
    // then triggers the reaction. The store has to come first, or setSyncMode could read the old
    // value.
    syncListener.callback = [this] (const juce::String&, float value)
    {
        syncState = value != 0.0f || std::isnan (value);
        syncReaction();
    };
    parameters.addParameterListener ("DELAYSYNC", &syncListener);
}

DelayComponent::~DelayComponent()
{
    // The listener's callback captures this, so it is unregistered before any member it uses is
    // destroyed.
    parameters.removeParameterListener ("DELAYSYNC", &syncListener);
    // A component must not keep a pointer to a look-and-feel that is destroyed before it, so the
    // switches let go of theirs here.
    for (auto* toggle : { &pingPongToggle, &freezeToggle, &syncToggle })
        toggle->setLookAndFeel (nullptr);
}

// Draws nothing itself; what shows comes from the child components.
void DelayComponent::paint (juce::Graphics&) {}

// Visibility alone is not enough: the pair shown may have no current bounds, because resized
// places just the active one, so the layout runs again on each call.
void DelayComponent::setSyncMode (bool shouldSync)
{
    synced = shouldSync;
    rateLeftKnob.setVisible (! synced);
    rateRightKnob.setVisible (! synced);
    syncRateLeftSlider.setVisible (synced);
    syncRateRightSlider.setVisible (synced);
    resized();
}

void DelayComponent::resized()
{
    const auto u = EditorContext::scaleOf (*this).unit;
    freezeCaption.setJustificationType (juce::Justification::centred);

    // With u = 10 and a width of 300, the side margins leave 260 pixels; two column gaps of 7.5
    // take 15, and each of the three columns gets about 81.7.
    auto area = getLocalBounds();
    area.removeFromTop ((int) (4.0f * u));
    area.removeFromRight ((int) (2.0f * u));
    area.removeFromLeft ((int) (2.0f * u));

    // The cast gives both branches of the conditional a common type, as the two knob classes
    // differ.
    juce::Component& leftTime = synced ? static_cast<juce::Component&> (syncRateLeftSlider) : rateLeftKnob;
    juce::Component& rightTime = synced ? static_cast<juce::Component&> (syncRateRightSlider) : rateRightKnob;

    const auto centred = juce::GridItem::JustifySelf::center;
    const auto middle = juce::GridItem::AlignSelf::center;
    const auto toggleItem = [&] (juce::Component& toggle)
    {
        return juce::GridItem (toggle).withJustifySelf (centred).withAlignSelf (middle).withWidth (2.0f * u)
            .withHeight (2.0f * u);
    };

    juce::Grid grid;
    grid.templateColumns = { Fr (1), Fr (1), Fr (1) };
    // The rows add up to 29 units: caption and knob rows twice, a 2-unit spacer, then the
    // switches' captions and the switches.
    for (const auto rowHeight : { 2.0f, 7.0f, 2.0f, 7.0f, 2.0f, 7.0f, 2.0f })
        grid.templateRows.add (Px (rowHeight * u));
    grid.columnGap = Px (0.75f * u);
    // Items have no explicit cell, so they fill the grid row by row, three to a row and 21 in all.
    // The empty items hold their places: dropping one would move every later item a cell to the
    // left. The third row, for example, is the feedback caption, an empty cell and the right
    // rate's caption.
    grid.items = { juce::GridItem (dryWetCaption), juce::GridItem (filterBand.caption), juce::GridItem (rateLeftCaption),
                   juce::GridItem (dryWetKnob),
                   juce::GridItem (filterBand.slider)
                       .withJustifySelf (centred)
                       .withAlignSelf (juce::GridItem::AlignSelf::start)
                       .withWidth (10.0f * u)
                       .withHeight (4.0f * u),
                   juce::GridItem (leftTime),
                   juce::GridItem (feedbackCaption), juce::GridItem(), juce::GridItem (rateRightCaption),
                   juce::GridItem (feedbackKnob), juce::GridItem(), juce::GridItem (rightTime),
                   juce::GridItem(), juce::GridItem(), juce::GridItem(),
                   juce::GridItem (pingPongCaption).withJustifySelf (centred),
                   juce::GridItem (freezeCaption).withJustifySelf (centred).withAlignSelf (middle),
                   juce::GridItem (syncCaption).withJustifySelf (centred).withAlignSelf (middle).withWidth (6.0f * u),
                   toggleItem (pingPongToggle), toggleItem (freezeToggle), toggleItem (syncToggle) };
    grid.performLayout (area);
}
