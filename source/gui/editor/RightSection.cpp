/*
 * Builds the editor's right column, lays it out and routes events between its children and the
 * editor. The constructor wires child events to callback members that the editor fills in later,
 * to the console or to the processor's change record. resized() places most children as a chain in
 * which one child's bounds give the next one's, so the order of its statements matters, and
 * paint() reuses the scope rectangle stored there. The console pointer is null before its creation
 * and once teardown begins, which its users check.
 */
#include "gui/editor/RightSection.h"

#include "gui/toolkit/CallbackRelay.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <algorithm>

// The member processor is declared last and therefore bound last, so the children are built from
// processorToUse instead.
RightSection::RightSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters,
                            QuorvaneAudioProcessor& processorToUse, DragAndDropManager& dragAndDropManager,
                            SliderCommunicationInterface& communication)
    : globalSizer (sizer),
      mainPresetBar (processorToUse.mainPresetManager),
      rightBottomSection (sizer, parameters, processorToUse, dragAndDropManager, communication),
      scope (parameters, processorToUse),
      outputGain (parameters, processorToUse),
      variationPresetBar (processorToUse.varPresetManager),
      slopKnob (dragAndDropManager, "SLOP", processorToUse.modMatrixInterface, communication, true),
      processor (processorToUse)
{
    // The editor can fill these members only after construction, so a relay has to refer to the
    // member itself; a copy taken now would stay empty.
    rightBottomSection.onSourceDragStarted = relayTo (onModulationDragStarted);
    rightBottomSection.openLfoMenu1 = relayTo (showLfoMenu1);
    rightBottomSection.openLfoMenu2 = relayTo (showLfoMenu2);
    rightBottomSection.openLfoMenu3 = relayTo (showLfoMenu3);
    rightBottomSection.openAdsrMenu1 = relayTo (showAdsrMenu1);
    rightBottomSection.openAdsrMenu2 = relayTo (showAdsrMenu2);
    rightBottomSection.openAdsrMenu3 = relayTo (showAdsrMenu3);

    setupRotaryKnob (slopKnob, slopLabel, parameters, "SLOP", slopAttachment, *this);

    voiceVarianceButton.setLookAndFeel (&voiceVarianceLookAndFeel);
    addAndMakeVisible (voiceVarianceButton);
    voiceVarianceButton.onClick = relayTo (onVoiceVarianceClicked);

    mainPresetBar.patchesOpensBrowser = true;
    mainPresetBar.onPatchesClicked = relayTo (onPatchesClicked);
    mainPresetBar.onPresetSaved = [this]
    {
        processor.lastChange.store (ParameterChangeRecord::savedIndex, 0.0f);
    };
    mainPresetBar.onPresetSelected = [this] (juce::String name)
    {
        // Calling an empty std::function throws, hence the test.
        if (onPresetNameChosen)
            onPresetNameChosen (name);
    };

    outputGain.prepare ((int) processor.blockSize.load());

    for (auto* child : std::initializer_list<juce::Component*> { &rightBottomSection, &scope, &outputGain, &mainPresetBar,
                                                                 &variationPresetBar })
        addAndMakeVisible (child);

    variationPresetBar.showButtons = false;
    variationPresetBar.isVariation = true;

    console = std::make_unique<Console>();
    addAndMakeVisible (*console);

    variationPresetBar.onPresetSelected = relayTo (onVoiceVarPresetChanged);

    // The status is dropped, so the console line reads the same whatever the cause.
    for (auto* bar : { &mainPresetBar, &variationPresetBar })
        bar->onLoadFailed = [this] (PresetStatus, juce::String name) { reportPresetNotLoaded (name); };
}

void RightSection::reportPresetNotLoaded (const juce::String& name)
{
    if (console != nullptr)
        console->addLine ("NOT LOADED: " + name);
}

RightSection::~RightSection()
{
    // An explicit reset leaves the pointer null, so a failure reported during the rest of teardown
    // would find no console instead of a dead one.
    console.reset();
    // The look-and-feel is declared after the button and so destroyed before it; the button must
    // let go of it first.
    voiceVarianceButton.setLookAndFeel (nullptr);
}

void RightSection::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    const auto width = getWidth(), height = getHeight();
    const auto unit28 = (int) (28.0f * g);

    // With a unit of 10 the scope takes x 30, y 15 and 280 × 280 pixels, so its right edge is 310
    // and its bottom 295.
    scopeArea = { (int) (3.0f * g), (int) (1.5 * (double) g), unit28, unit28 };
    scope.setBounds (scopeArea);

    outputGain.setBounds ((int) ((float) scopeArea.getRight() + 6.0f * g), scopeArea.getY(), (int) (28.0f * g - 2.0f * g),
                          (int) (8.0f * g));

    // Continuing with a unit of 10: y is 295 + 20 = 315 and the height 210, so the knob ends at
    // 525, where the variation bar starts.
    slopKnob.setBounds (scope.getX(), (int) ((float) scope.getBottom() + 2.0f * g), scope.getWidth(),
                        (int) ((float) scope.getHeight() * 0.75f));
    slopLabel.setBounds (slopKnob.getBounds());
    // The caption follows the unit like every text of the editor.
    slopLabel.setFont (slopLabel.getFont().withHeight (EditorContext::scaleOf (*this).unitTimes2));
    slopLabel.setJustificationType (juce::Justification::centred);
    slopLabel.setInterceptsMouseClicks (false, false);

    // Raised on every layout, because setBounds() calls the console's resized() only if its size
    // changes.
    if (console != nullptr)
        console->needsGridRedraw = true;

    const auto barHeight = (int) (4.0f * g);
    variationPresetBar.setBounds (scope.getX() + (scope.getWidth() - unit28) / 2, slopKnob.getBottom(), unit28, barHeight);

    juce::Grid buttonGrid;
    buttonGrid.templateRows = { juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    buttonGrid.templateColumns = { juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    buttonGrid.items.add (juce::GridItem (voiceVarianceButton));
    buttonGrid.performLayout ({ variationPresetBar.getX(), variationPresetBar.getBottom(), unit28, barHeight });

    // The subtracted part equals the console's own x (370 at a unit of 10), so it ends at the
    // section's right edge.
    if (console != nullptr)
        console->setBounds (outputGain.getX(), (int) ((float) outputGain.getBottom() + 4.0f * g),
                            (int) ((float) width - (6.0f * g + (float) scope.getRight())), (int) (34.0f * g));

    // Both values are capped at the section's size, so the width and height left over cannot turn
    // negative.
    const auto bottomX = std::min (width, (int) g);
    const auto topHeight = std::min (height, (int) ((double) height * sectionUpperShare));
    rightBottomSection.setBounds (bottomX, topHeight, width - bottomX, height - topHeight);

    mainPresetBar.setBounds (outputGain.getX(), (int) ((double) variationPresetBar.getBottom() - 3.8 * (double) g),
                             variationPresetBar.getWidth(), 2 * barHeight);
}

void RightSection::paint (juce::Graphics& g)
{
    // A bracket of two short lines at each corner of the oscilloscope.
    const auto unit = EditorContext::scaleOf (*this).unit;
    const auto area = scopeArea.toFloat();
    g.setColour (Palette::grey);

    // The exact float comparison holds because the corners come from the same rectangle. At a unit
    // of 10 the top right corner (310, 15) gets lines to (300, 15) and (310, 25).
    for (const auto corner : { area.getTopLeft(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight() })
    {
        const auto towardsX = corner.x == area.getX() ? unit : -unit;
        const auto towardsY = corner.y == area.getY() ? unit : -unit;
        g.drawLine (corner.x, corner.y, corner.x + towardsX, corner.y, 0.25f * unit);
        g.drawLine (corner.x, corner.y, corner.x, corner.y + towardsY, 0.25f * unit);
    }
}
