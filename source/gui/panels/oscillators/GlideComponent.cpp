/*
 * Builds the glide controls with their captions and stacks them in one column. The constructor
 * ties the knob and the toggles to their parameters, and resized sizes the rows from the editor's
 * unit, so the layout follows the editor's scale.
 */
#include "gui/panels/oscillators/GlideComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

GlideComponent::GlideComponent (juce::AudioProcessorValueTreeState& state, DragAndDropManager& dragAndDropManager,
                                ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication)
    : parameters (state),
      alwaysGlideToggle ("Always Glide", state, "ALWAYSGLIDE"),
      scaledGlideToggle ("SCALEDTOGGLE", state, "SCALEDTOGGLE"),
      glideKnob (dragAndDropManager, "GLIDEAMOUNT", matrixInterface, communication, true)
{
    setupRotaryKnob (glideKnob, glideAmountLabel, parameters, "GLIDEAMOUNT", glideAttachment, *this);
    addAndMakeVisible (alwaysGlideToggle);
    addAndMakeVisible (alwaysGlideLabel);
    // Captions sit at the bottom of their rows, next to the control below.
    for (auto* label : { &glideAmountLabel, &alwaysGlideLabel, &scaledGlideLabel })
        label->setJustificationType (juce::Justification::centredBottom);
    addAndMakeVisible (scaledGlideToggle);
    addAndMakeVisible (scaledGlideLabel);

    for (auto* toggle : { &alwaysGlideToggle, &scaledGlideToggle })
    {
        toggle->onColour = Palette::cyan;
        // The off state is the same cyan at alpha 0x33, which is 51 of 255 or a fifth.
        toggle->offColour = Palette::cyan.withAlpha ((juce::uint8) 0x33);
    }
}

GlideComponent::~GlideComponent() = default;

void GlideComponent::resized()
{
    using Track = juce::Grid::TrackInfo;
    using juce::Grid;
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;
    const auto inset = (int) (2.0f * g);

    // Clamped, so a panel smaller than its two insets gets 0 rather than a negative size.
    const auto w = juce::jmax (0, getWidth() - 2 * inset);
    const auto h = juce::jmax (0, getHeight() - 2 * inset);

    Grid grid;
    grid.templateColumns = { Track (Grid::Fr (1)) };
    // Rows are fixed in pixels and don't shrink with the panel: five of two units, one of
    // unitTimes7 and five gaps of one unit.
    grid.templateRows = { Track (Grid::Px (2.0f * g)), Track (Grid::Px (scale.unitTimes7)), Track (Grid::Px (2.0f * g)),
                          Track (Grid::Px (2.0f * g)), Track (Grid::Px (2.0f * g)), Track (Grid::Px (2.0f * g)) };
    grid.rowGap = Grid::Px (g);
    grid.columnGap = Grid::Px (0);
    // The items fill the single column from the top, so their order must match the row heights
    // above: the knob has to stay second to get the tall row.
    grid.items = { juce::GridItem (glideAmountLabel), juce::GridItem (glideKnob), juce::GridItem (scaledGlideLabel),
                   juce::GridItem (scaledGlideToggle), juce::GridItem (alwaysGlideLabel),
                   juce::GridItem (alwaysGlideToggle) };
    grid.performLayout ({ inset, inset, w - juce::jmin (inset, w), h - juce::jmin (inset, h) });
}
