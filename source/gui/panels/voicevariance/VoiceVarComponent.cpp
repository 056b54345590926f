/*
 * Shows one voice's variance settings as a row: a label, then 18 value bars, each bound to its own
 * parameter. Two orders are in play: the record index, 1 to 18, selects the parameter, the colour
 * and the stored bounds, while displayOrder decides where a bar stands. The constructor binds the
 * bars, resized places and colours them, and setOscillatorOn colours them again when the
 * oscillator switches change.
 */
#include "gui/panels/voicevariance/VoiceVarComponent.h"

#include "gui/panels/voicevariance/VoiceVarBar.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

namespace
{
// Record indices in the order the entries are shown, left to right.
constexpr std::array<int, 18> displayOrder { 1, 9, 10, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18 };

// Records 2 to 8 are the detunes of oscillators 1 to 7.
bool isOscillatorEntry (int recordIndex) { return recordIndex >= 2 && recordIndex <= 8; }

// A gap before the oscillators, the amplitude and the filter envelope.
bool startsGroup (size_t displaySlot) { return displaySlot == 3 || displaySlot == 10 || displaySlot == 14; }

// Shares of the row's width left after the gaps between its columns: the
// label's column, each entry, each gap between groups.
constexpr int labelShare = 235, entryShare = 100, groupGapShare = 20;

// Alpha values only; the hue comes from the entry's group, or is grey for the outline and white
// for the text.
struct EntryColours
{
    juce::uint8 track, background, outline, text;
};
constexpr EntryColours colourAlphas { 0x66, 0x2e, 0xcc, 0xff };
constexpr EntryColours switchedOffAlphas { 0x1a, 0x03, 0x1a, 0x1a };

juce::Colour groupColourOf (int recordIndex)
{
    if (recordIndex == 1 || recordIndex == 9 || recordIndex == 10)
        return Palette::red;
    if (recordIndex >= 11 && recordIndex <= 14)
        return Palette::sand;
    // Left over are the oscillators, 2 to 8, and the filter envelope, 15 to 18.
    return Palette::cyan;
}
} // namespace

// Record index r stands at r - 1: record 9 is "CUTOFF". Reordering this list would bind bars to
// other parameters and upset the index ranges used for groups and colours.
const std::array<const char*, VoiceVarComponent::numEntries> VoiceVarComponent::idSuffixes {
    "MASTERDETUNE", "OSC1DETUNE", "OSC2DETUNE", "OSC3DETUNE", "OSC4DETUNE", "OSC5DETUNE", "OSC6DETUNE", "OSC7DETUNE",
    "CUTOFF", "RESO", "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "FILTERATTACK", "FILTERDECAY", "FILTERSUSTAIN", "FILTERRELEASE"
};

// For voice 3 the first id is "V3MASTERDETUNE". An id the state does not know makes setUp return
// false, and that bar is then neither shown nor bound.
std::array<juce::String, VoiceVarComponent::numEntries> VoiceVarComponent::parameterIdsOfVoice (int voice)
{
    std::array<juce::String, numEntries> ids;
    for (size_t i = 0; i < ids.size(); ++i)
        ids[i] = "V" + juce::String (voice) + idSuffixes[i];
    return ids;
}

VoiceVarComponent::VoiceVarComponent (juce::AudioProcessorValueTreeState& state, juce::String number,
                                      const std::array<juce::String, numEntries>& parameterIds)
    : voiceNumber (std::move (number))
{
    for (auto recordIndex : displayOrder)
        entry (recordIndex).setUp (entryLook, *this, state, parameterIds[(size_t) recordIndex - 1],
                                   attachments[(size_t) recordIndex - 1], 50, 25);
    addAndMakeVisible (voiceLabel);
}

// The bars refer to entryLook without owning it, and JUCE expects no component to be using a look
// when it is destroyed.
VoiceVarComponent::~VoiceVarComponent()
{
    for (auto& slider : entries)
        slider.setLookAndFeel (nullptr);
}

// switches[0] belongs to oscillator 1. Only a value of exactly 1 counts as on; switches[3] = 0
// dims record 5, "OSC4DETUNE".
void VoiceVarComponent::setOscillatorOn (const std::array<float, 7>& switches)
{
    oscillatorOn = switches;
    applyEntryColours();
}

// New colours make the framework rebuild a bar's value box, so a pointer from valueBox() must not
// be held across this call.
void VoiceVarComponent::applyEntryColours()
{
    for (int recordIndex = 1; recordIndex <= numEntries; ++recordIndex)
    {
        // The range test comes first because record 1 would give an index of -1.
        const auto off = isOscillatorEntry (recordIndex) && oscillatorOn[(size_t) recordIndex - 2] != 1.0f;
        const auto alphas = off ? switchedOffAlphas : colourAlphas;
        const auto group = groupColourOf (recordIndex);
        auto& slider = entry (recordIndex);
        slider.setColour (juce::Slider::trackColourId, group.withAlpha (alphas.track));
        slider.setColour (juce::Slider::backgroundColourId, group.withAlpha (alphas.background));
        slider.setColour (juce::Slider::textBoxOutlineColourId, Palette::grey.withAlpha (alphas.outline));
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white.withAlpha (alphas.text));
    }
}

void VoiceVarComponent::resized()
{
    voiceLabel.setText ("VOICE " + voiceNumber, juce::dontSendNotification);

    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;
    // At least 1, so the font keeps a valid height while the scale is still 0.
    voiceLabel.setFont (voiceLabel.getFont().withHeight (juce::jmax (1.0f, scale.unitTimes2)));
    voiceLabel.setBorderSize ({ 0, 0, 0, 0 });

    auto area = getLocalBounds();
    // Three units stay free on each side. In a narrow row the right side is served first: 40 wide
    // with a cut of 30 loses 30, then the remaining 10.
    const auto cut = (int) (3.0f * g);
    area.removeFromRight (std::min (cut, area.getWidth()));
    area.removeFromLeft (std::min (cut, area.getWidth()));

    // The entries take what the row can spare: an entry holds seven
    // characters at the captions' height (a host's extreme beside a small
    // offset, "100.000" beside "0.004"), the label's column holds the longest
    // caption placed over it ("RANDOM STD. DEV"), and the groups stand apart
    // by a little more than the entries do.
    juce::Grid grid;
    using Track = juce::Grid::TrackInfo;
    grid.templateRows = { Track (juce::Grid::Fr (1)) };
    // The shares add up to 235 + 18 * 100 + 3 * 20 = 2095, so an entry gets about 4.8% of the
    // width that the column gaps leave.
    grid.templateColumns.add (Track (juce::Grid::Fr (labelShare)));
    for (size_t i = 0; i < displayOrder.size(); ++i)
    {
        if (startsGroup (i))
            grid.templateColumns.add (Track (juce::Grid::Fr (groupGapShare)));
        grid.templateColumns.add (Track (juce::Grid::Fr (entryShare)));
    }
    grid.columnGap = juce::Grid::Px (entryGapUnits * g);
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.autoFlow = juce::Grid::AutoFlow::row;

    // Items fill the columns in the order they are added, so the label, placeholders and entries
    // must follow the same sequence as templateColumns; one placeholder too few would shift each
    // later entry a column to the left.
    grid.items.add (juce::GridItem (voiceLabel).withJustifySelf (juce::GridItem::JustifySelf::center));
    const auto addEntry = [&] (int recordIndex)
    {
        grid.items.add (juce::GridItem (entry (recordIndex)).withHeight (3.5f * g).withAlignSelf (juce::GridItem::AlignSelf::center));
    };
    const auto addGap = [&] { grid.items.add (juce::GridItem (gapPlaceholder)); };
    for (size_t i = 0; i < displayOrder.size(); ++i)
    {
        if (startsGroup (i))
            addGap();
        addEntry (displayOrder[i]);
    }
    grid.performLayout (area);

    applyEntryColours();

    // Slot 0 is the label; the others go by record index, not by place in the row.
    entryBounds[0] = voiceLabel.getBounds();
    for (int recordIndex = 1; recordIndex <= numEntries; ++recordIndex)
        entryBounds[(size_t) recordIndex] = entry (recordIndex).getBounds();
}

// Draws a frame through the centres of four corner squares. With unit 10 in a row 400 by 60, s is
// 10, h is 5, right is 380 and bottom is 40: the squares start at x 10 and 380, and the top line
// runs at y 15 from x 20 to 385.
void VoiceVarComponent::paint (juce::Graphics& g)
{
    const auto unit = EditorContext::scaleOf (*this).unit;
    const auto s = (int) unit;
    const auto h = s / 2;
    const auto right = (int) ((float) getWidth() - 2.0f * unit);
    const auto bottom = (int) ((float) getHeight() - 2.0f * unit);

    g.setColour (juce::Colours::white);
    for (auto corner : std::array<juce::Point<int>, 4> { { { s, s }, { right, s }, { right, bottom }, { s, bottom } } })
        g.fillRect (corner.x, corner.y, s, s);

    g.setColour (Palette::outlineGrey);
    g.drawLine ((float) (2 * s), (float) (s + h), (float) (right + h), (float) (s + h));
    g.drawLine ((float) (right + h), (float) (s + h), (float) (right + h), (float) (bottom + h));
    g.drawLine ((float) (right + h), (float) (bottom + h), (float) (s + h), (float) (bottom + h));
    g.drawLine ((float) (s + h), (float) (bottom + h), (float) (s + h), (float) (s + h));
}
