/*
 * Builds and lays out an editor with a header of two knobs around a filter band, above two
 * matching oscillator columns. The caller's ids decide which parameters the controls drive, so the
 * same code serves different effects. Construction creates each control, binds it and makes it
 * visible; resized then places them all in two grids. The oscillators must exist before the first
 * layout, which dereferences both.
 */
#include "gui/panels/effects/ModulatedDelayComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"

using Px = juce::Grid::Px;
using Fr = juce::Grid::Fr;

// An Oscillator is not a component itself: it owns its controls, but they become children of
// parent, which also lays them out. They therefore use parent's coordinates.
ModulatedDelayComponent::Oscillator::Oscillator (int number, const OscillatorIds& ids,
                                                 juce::AudioProcessorValueTreeState& parameters,
                                                 DragAndDropManager& manager, ModMatrixInterface& matrix,
                                                 SliderCommunicationInterface& communication, juce::Component& parent)
    : shapeMenu ("OSC" + juce::String (number) + " SHAPE"),
      depthKnob (manager, ids.depth, matrix, communication, true),
      frequencyKnob (manager, ids.frequency, matrix, communication, true),
      stereoKnob (manager, ids.phase, matrix, communication, true),
      depthCaption ("OSC" + juce::String (number) + " DEPTH"),
      frequencyCaption ("OSC" + juce::String (number) + " FREQ"),
      stereoCaption ("OSC" + juce::String (number) + " STEREO")
{
    // The menu offers the parameter's own choices: item k is choice k − 1.
    if (auto* shape = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (ids.shape)))
        shapeMenu.addItemList (shape->choices, 1);
    // Bound only after the menu is filled, so that the attachment meets a menu that already has
    // its items. If the parameter is not a choice, the menu stays empty.
    shapeAttachment = std::make_unique<PolledComboBoxAttachment> (parameters, ids.shape, shapeMenu);

    setupRotaryKnob (frequencyKnob, frequencyCaption, parameters, ids.frequency, frequencyAttachment, parent);
    setupRotaryKnob (depthKnob, depthCaption, parameters, ids.depth, depthAttachment, parent);
    // The bar captioned STEREO drives the parameter given as phase.
    setupRotaryKnob (stereoKnob, stereoCaption, parameters, ids.phase, stereoAttachment, parent);
    // These share the rotary setup with the header's knobs and differ from them by this style.
    for (auto* bar : { &depthKnob, &frequencyKnob, &stereoKnob })
        bar->knobStyle = TavrinSlider::bar;

    parent.addAndMakeVisible (shapeMenu);
}

ModulatedDelayComponent::Oscillator::~Oscillator() = default;

ModulatedDelayComponent::ModulatedDelayComponent (juce::AudioProcessorValueTreeState& state, const Ids& ids,
                                                  const juce::String& title, DragAndDropManager& manager,
                                                  ModMatrixInterface& matrix,
                                                  SliderCommunicationInterface& communication)
    : EffectComponent (state),
      levelKnob (manager, ids.level, matrix, communication, true),
      feedbackKnob (manager, ids.feedback, matrix, communication, true),
      levelCaption (ids.levelCaption),
      filterBand (state, ids.highPass, ids.lowPass, *this)
{
    setupRotaryKnob (levelKnob, levelCaption, state, ids.level, levelAttachment, *this);
    setupRotaryKnob (feedbackKnob, feedbackCaption, state, ids.feedback, feedbackAttachment, *this);

    // The index counts from 0 and the captions from 1, so oscillators[0] is labelled OSC1 and
    // takes ids.oscillators[0].
    for (size_t i = 0; i < oscillators.size(); ++i)
        oscillators[i] = std::make_unique<Oscillator> ((int) i + 1, ids.oscillators[i], state, manager, matrix,
                                                       communication, *this);

    // The header's outer captions take their columns' whole width (the
    // flutter's "DEPTH" needs it), the filter band's wide column keeping them
    // apart. The oscillators' captions keep their margins, the two columns
    // standing close, and narrow rather than set "OSC1 STEREO" smaller than
    // the captions above it.
    for (auto* caption : { &levelCaption, &feedbackCaption })
        caption->setBorderSize ({ 0, 0, 0, 0 });
    for (auto& oscillator : oscillators)
        for (auto* caption : { &oscillator->depthCaption, &oscillator->frequencyCaption, &oscillator->stereoCaption })
            keepCaptionHeight (*caption);

    setTitle (title);
}

ModulatedDelayComponent::~ModulatedDelayComponent() = default;

// Nothing is drawn here; the child controls paint themselves.
void ModulatedDelayComponent::paint (juce::Graphics&) {}

void ModulatedDelayComponent::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto u = scale.unit;

    auto area = getLocalBounds();
    area.removeFromTop ((int) (4.0f * u));
    area.removeFromRight ((int) (u + u));
    area.removeFromLeft ((int) (u + u));

    // The header is cut off the top before its own margins are taken, so the oscillators keep the
    // full width that is left. With a unit of 10, unitTimes7 of 70 and unitTimes2 of 20 it takes
    // 100, and the 10 removed below leaves 90, just what its rows of 20 and 70 need.
    auto header = area.removeFromTop ((int) ((double) scale.unitTimes7 + 1.5 * (double) scale.unitTimes2));
    header.removeFromBottom ((int) u);
    header.removeFromRight ((int) u);
    header.removeFromLeft ((int) u);
    headerGridArea = header;
    oscillatorGridArea = area;

    juce::Grid headerGrid;
    // The middle column is twice as wide as the outer ones: a header 340 wide with a unit of 10
    // loses 4 to the two gaps and splits into 84, 168 and 84.
    headerGrid.templateColumns = { Fr (1), Fr (2), Fr (1) };
    headerGrid.templateRows = { Px (2.0f * u), Px (7.0f * u) };
    headerGrid.columnGap = Px (u / 5.0f);
    // Items carry no cell numbers and fill the grid row by row, so their order is their placement:
    // three captions, then the three controls beneath them. The slider, 14 units wide and 4 high,
    // is centred at the top of its 7-unit row, close under its caption.
    headerGrid.items = { juce::GridItem (levelCaption), juce::GridItem (filterBand.caption),
                         juce::GridItem (feedbackCaption), juce::GridItem (levelKnob),
                         juce::GridItem (filterBand.slider)
                             .withWidth (14.0f * u)
                             .withHeight (4.0f * u)
                             .withJustifySelf (juce::GridItem::JustifySelf::center)
                             .withAlignSelf (juce::GridItem::AlignSelf::start),
                         juce::GridItem (feedbackKnob) };
    headerGrid.performLayout (header);

    // Keeps menus and bars at 10 units however wide the column is; the captions are added without
    // it and may use the full column.
    const auto narrow = [u] (juce::Component& control)
    {
        return juce::GridItem (control).withWidth (10.0f * u).withJustifySelf (juce::GridItem::JustifySelf::center);
    };

    auto& one = *oscillators[0];
    auto& two = *oscillators[1];
    juce::Grid grid;
    grid.templateColumns = { Fr (1), Fr (1) };
    // The rows are fixed in units and do not stretch with the area: four of 3.5 and three of 2
    // make 20 units, and six gaps of a third add 2, so a unit of 10 needs a height of 220.
    grid.templateRows = { Px (3.5f * u), Px (2.0f * u), Px (3.5f * u), Px (2.0f * u),
                          Px (3.5f * u), Px (2.0f * u), Px (3.5f * u) };
    grid.columnGap = Px (u / 5.0f);
    grid.rowGap = Px (u / 3.0f);
    // The two oscillators must alternate, since filling goes across before it goes down: the first
    // of each pair lands in the left column, the second in the right. Adding a control to only one
    // of them would shift every later item by a cell.
    grid.items = { narrow (one.shapeMenu), narrow (two.shapeMenu),
                   juce::GridItem (one.depthCaption), juce::GridItem (two.depthCaption),
                   narrow (one.depthKnob), narrow (two.depthKnob),
                   juce::GridItem (one.frequencyCaption), juce::GridItem (two.frequencyCaption),
                   narrow (one.frequencyKnob), narrow (two.frequencyKnob),
                   juce::GridItem (one.stereoCaption), juce::GridItem (two.stereoCaption),
                   narrow (one.stereoKnob), narrow (two.stereoKnob) };
    grid.performLayout (area);
}
