/*
 * Builds the oscillator rows and their captions, then lays them out. Each row receives its
 * parameter ids at construction and no parameter value is handled here. resized() sizes the rows
 * through a grid first and reads the first row's knob rectangles afterwards to place the captions.
 */
#include "gui/panels/oscillators/OscPanel.h"

namespace
{
// Indexed up to headers.size(), so there must be a text for each label; the texts double as the
// names header() searches for.
const char* const headerTexts[] { "OSC", "WAVE", "PITCH", "TUNE", "AMP", "SHAPE", "PAN" };
}

OscPanel::OscPanel (juce::AudioProcessorValueTreeState& state, ModMatrixInterface& matrixInterface, GlobalSizer&,
                    DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication)
    : parameters (state)
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Ids count from 1: i = 0 gives "OSC1WAVETYPE", "OSC1COARSE" and so on.
        const auto osc = "OSC" + juce::String (i + 1);
        rows[i] = std::make_unique<OscComponent> (parameters, juce::String (i + 1), osc + "WAVETYPE", osc + "COARSE",
                                                  osc + "FINE", osc + "GAIN", osc + "ON", osc + "SHAPE", osc + "PAN",
                                                  dragAndDropManager, matrixInterface, communication);
    }

    for (size_t i = 0; i < headers.size(); ++i)
    {
        headers[i].setName (headerTexts[i]);
        headers[i].setText (headerTexts[i], juce::dontSendNotification);
    }

    for (auto& row : rows)
        addAndMakeVisible (*row);
    for (auto& caption : headers)
        addAndMakeVisible (caption);

    // Must follow the loop that builds the rows, since resized() dereferences each of them.
    resized();
}

OscPanel::~OscPanel() = default;

juce::Label& OscPanel::header (const juce::String& text)
{
    for (auto& caption : headers)
        if (caption.getName() == text)
            return caption;

    // An unknown text stops a debug build; otherwise the caller gets the first caption, "OSC".
    jassertfalse;
    return headers.front();
}

void OscPanel::paint (juce::Graphics&) {}

void OscPanel::resized()
{
    using Track = juce::Grid::TrackInfo;
    using juce::Grid;
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;

    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (getWidth(), (int) (2.0f * g)));
    area.removeFromTop (juce::jmin (getHeight(), (int) (4.0f * g)));

    Grid grid;
    grid.templateColumns = { Track (Grid::Fr (1)) };
    // Row height is fixed, whatever the panel's height: seven rows and six gaps take seven times
    // unitTimes7 plus 3g.
    for (size_t i = 0; i < rows.size(); ++i)
        grid.templateRows.add (Track (Grid::Px (scale.unitTimes7)));
    grid.rowGap = Grid::Px (0.5f * g);
    grid.columnGap = Grid::Px (0);
    for (auto& row : rows)
        grid.items.add (juce::GridItem (*row));
    grid.performLayout (area);

    // The first row's knob rectangles, taken as panel coordinates: the
    // captions fall in the strip above the first row.
    const auto& first = rows.front()->knobRectangles;
    struct Placement
    {
        const char* text;
        juce::Rectangle<int> knob;
        float offset;
    };
    // Offsets are in units of g. At g = 10, PITCH starts 45 pixels right of the first knob's left
    // edge and 20 above its top, while SHAPE goes to the left of that same knob.
    const Placement placements[] { { "SHAPE", first[0], -4.2f }, { "PITCH", first[0], 4.5f },
                                   { "TUNE", first[1], 5.0f }, { "PAN", first[2], 5.5f }, { "AMP", first[3], 5.5f } };
    for (const auto& placement : placements)
        header (placement.text).setBounds (placement.knob.getX() + (int) (placement.offset * g),
                                           placement.knob.getY() + (int) (-2.0f * g), placement.knob.getWidth(),
                                           placement.knob.getHeight());

    repaint();
}
