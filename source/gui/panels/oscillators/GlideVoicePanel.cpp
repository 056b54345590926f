/*
 * Lays out the voice settings, with the glide controls on the left and voice count, legato, unison
 * and pitch bend on the right. Clicks write to the parameters. A change of the voice count comes
 * back through voiceCountListener, which stores it in voiceCount and posts an update;
 * handleAsyncUpdate then writes the caption. resized asks fitRows for row heights that fit the
 * panel.
 */
#include "gui/panels/oscillators/GlideVoicePanel.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PopupMenuHelper.h"
#include "parameters/EditorChange.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace
{
const juce::String voicesId { "NUMVOICES" };

// A count as a musician writes it: 8, not 8.0.
juce::String countText (float value)
{
    char text[32];
    // %g drops trailing zeros and writes at most six significant digits, so the result fits the
    // buffer with room to spare.
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}
} // namespace

GlideVoicePanel::GlideVoicePanel (juce::AudioProcessorValueTreeState& state, DragAndDropManager dragAndDropManager,
                                  ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication)
    : EditorAsyncUpdater (static_cast<juce::Component&> (*this)),
      parameters (state),
      glideComponent (state, dragAndDropManager, matrixInterface, communication),
      pitchBendKnob (dragAndDropManager, "PITCHBENDRANGE", matrixInterface, communication, true),
      legatoToggle ("LEGATO", state, "LEGATO"),
      unisonToggle ("UNISONVOICEMODE", state, "UNISONVOICEMODE")
{
    addAndMakeVisible (glideComponent);

    // The listener hears later changes only, so the first caption comes from the parameter's
    // present value.
    voiceCount = parameters.getRawParameterValue (voicesId)->load();
    voiceCountButton.setButtonText (countText (voiceCount.load()));
    addAndMakeVisible (voiceCountButton);

    voiceCountButton.onClick = [this]
    {
        showPopupMenu (buildVoiceMenu(), voiceCountButton,
                       [panel = juce::Component::SafePointer<GlideVoicePanel> (this)] (int chosen)
                       {
                           // The choice may arrive after the panel has gone, which the safe
                           // pointer detects. A menu closed without a choice reports 0.
                           if (auto* target = panel.getComponent(); target != nullptr && chosen >= 1)
                               target->chooseVoiceCount (chosen);
                       });
    };

    voiceCountListener.callback = [this] (const juce::String&, float value)
    {
        // Parameter listeners can be called on the audio thread, so this stores the number and
        // leaves the button to handleAsyncUpdate.
        voiceCount = value;
        triggerAsyncUpdate();
    };
    // Registered after the callback is set, so no change finds it empty.
    parameters.addParameterListener (voicesId, &voiceCountListener);

    setupRotaryKnob (pitchBendKnob, pitchBendLabel, parameters, "PITCHBENDRANGE", pitchBendAttachment, *this);
    pitchBendKnob.knobStyle = TavrinSlider::bar;

    voiceCountButton.setColour (juce::TextButton::buttonColourId, Palette::gridGrey);
    voiceCountButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    addAndMakeVisible (legatoToggle);
    addAndMakeVisible (legatoLabel);
    for (auto* label : { &voicesLabel, &legatoLabel, &unisonLabel })
        label->setJustificationType (juce::Justification::centredBottom);
    addAndMakeVisible (voicesLabel);
    addAndMakeVisible (unisonLabel);
    addAndMakeVisible (unisonToggle);

    flipOnClick (legatoToggle, "LEGATO");
    flipOnClick (unisonToggle, "UNISONVOICEMODE");
}

GlideVoicePanel::~GlideVoicePanel()
{
    // The listener goes first: a change arriving after the cancel could otherwise post a new
    // update to a panel being destroyed.
    parameters.removeParameterListener (voicesId, &voiceCountListener);
    cancelPendingUpdate();
}

void GlideVoicePanel::flipOnClick (QuorToggleButton& toggle, const juce::String& parameterId)
{
    // The toggle shows the parameter's state as it comes back, never its own guess.
    toggle.onClick = [this, parameterId]
    {
        // getValue is normalised, so 0 turns into 1 and anything else into 0. An unknown id makes
        // the click do nothing.
        if (auto* parameter = parameters.getParameter (parameterId))
            EditorChange::setFromEditor (*parameter, parameter->getValue() == 0.0f ? 1.0f : 0.0f);
    };
    toggle.onColour = Palette::cyan;
    toggle.offColour = Palette::cyan.withAlpha ((juce::uint8) 0x33);
}

juce::PopupMenu GlideVoicePanel::buildVoiceMenu() const
{
    juce::PopupMenu menu;
    // The item id is the count itself. Ids start at 1 because JUCE keeps 0 for a dismissed menu.
    for (int count = 1; count <= 8; ++count)
        menu.addItem (count, juce::String (count));
    return menu;
}

void GlideVoicePanel::chooseVoiceCount (int count)
{
    if (auto* parameter = parameters.getParameter (voicesId))
        EditorChange::setFromEditor (*parameter, (float) (count - 1) / 7.0f);

    voiceCountButton.setButtonText (juce::String (count));
}

void GlideVoicePanel::handleAsyncUpdate()
{
    // Reads the latest count, so several changes before one update end in a single correct
    // caption.
    voiceCountButton.setButtonText (countText (voiceCount.load()));
}

// Shrinks the rows in two stages until their sum is available, and returns them unchanged if they
// fit already. Each spacer index must be within heights and appear once, or its height would be
// counted twice.
std::vector<float> GlideVoicePanel::fitRows (std::vector<float> heights, std::initializer_list<size_t> spacers,
                                             float available)
{
    auto excess = std::accumulate (heights.begin(), heights.end(), 0.0f) - available;
    if (! (excess > 0.0f))
        return heights;

    // The empty rows between the groups give way first, but only to half
    // their height: without them the voice-count button would touch the
    // LEGATO caption. Then the controls shrink, all alike, so the pitch-bend
    // bar at the bottom stays inside the panel however short the editor is.
    auto spacerTotal = 0.0f;
    for (const auto index : spacers)
        spacerTotal += heights[index];

    // With a unit of 10 the rows of resized add up to 240, of which the spacers are 40. If 230 is
    // available, the excess of 10 scales the spacers by 0.75, to 30 in all, and the controls keep
    // their height.
    const auto spacerGive = juce::jmin (excess, 0.5f * spacerTotal);
    if (spacerTotal > 0.0f)
        for (const auto index : spacers)
            heights[index] *= 1.0f - spacerGive / spacerTotal;
    excess -= spacerGive;

    if (excess > 0.0f)
    {
        const auto isSpacer = [&spacers] (size_t i) { return std::find (spacers.begin(), spacers.end(), i) != spacers.end(); };
        const auto kept = spacerTotal - spacerGive;
        // Summed again because the spacers have just shrunk. With 200 available, the spacers stop
        // at 20 and the total is 220, so the controls' 200 is scaled by 180 / 200 = 0.9.
        const auto total = std::accumulate (heights.begin(), heights.end(), 0.0f);
        // In a panel lower than the spacers' halves, every row shrinks.
        const auto onlyControls = available > kept;
        const auto shrinking = onlyControls ? total - kept : total;
        // With 10 available, less than the 20 the spacers kept, the factor is 10 / 220 for all
        // rows. The guards prevent a division by zero and negative heights.
        const auto factor = shrinking > 0.0f ? juce::jmax (0.0f, (onlyControls ? available - kept : available) / shrinking) : 0.0f;
        for (size_t i = 0; i < heights.size(); ++i)
            if (! (onlyControls && isSpacer (i)))
                heights[i] *= factor;
    }

    return heights;
}

void GlideVoicePanel::resized()
{
    using Track = juce::Grid::TrackInfo;
    using juce::Grid;
    using Item = juce::GridItem;
    const auto scale = EditorContext::scaleOf (*this);
    const auto g = scale.unit;
    const auto w = getWidth();
    const auto h = getHeight();

    // Half the width rounded down, so an odd pixel goes to the right column: 301 splits into 150
    // and 151.
    const auto left = juce::jmin (w, (int) (0.5f * (float) w));
    glideComponent.setBounds (0, 0, left, h);
    const auto inset = (int) (2.0f * g);

    const auto areaHeight = (float) juce::jmax (0, h - 2 * inset);
    const auto rowGap = 0.2f * g;
    // Eleven rows have ten gaps, which keep their height and are taken off before fitting.
    // Unshrunk, the rows need 24 units and the gaps 2. The indices 2, 5 and 8 must name the rows
    // that hold the empty items below.
    const auto rows = fitRows ({ 2 * g, 4 * g, 2 * g, 2 * g, 2 * g, g, 2 * g, 2 * g, g, 2 * g, 4 * g },
                               { 2, 5, 8 }, juce::jmax (0.0f, areaHeight - 10.0f * rowGap));

    Grid grid;
    grid.templateColumns = { Track (Grid::Fr (1)) };
    for (const auto height : rows)
        grid.templateRows.add (Track (Grid::Px (height)));
    grid.rowGap = Grid::Px (rowGap);
    grid.columnGap = Grid::Px (0);
    const auto toggleItem = [g] (juce::Component& toggle)
    {
        // A fixed width and height keep the toggle square instead of letting it stretch across the
        // column.
        return Item (toggle).withWidth (2 * g).withHeight (2 * g).withAlignSelf (Item::AlignSelf::start)
            .withJustifySelf (Item::JustifySelf::center);
    };
    // Items take the rows in order, so each empty one holds a spacer row open; without it,
    // everything below would move up into a row of the wrong height.
    grid.items = { Item (voicesLabel).withJustifySelf (Item::JustifySelf::center),
                   Item (voiceCountButton).withWidth (scale.unitTimes7).withJustifySelf (Item::JustifySelf::center),
                   Item(),
                   Item (legatoLabel).withJustifySelf (Item::JustifySelf::end),
                   toggleItem (legatoToggle),
                   Item(),
                   Item (unisonLabel).withJustifySelf (Item::JustifySelf::end),
                   toggleItem (unisonToggle),
                   Item(),
                   Item (pitchBendLabel).withJustifySelf (Item::JustifySelf::center),
                   Item (pitchBendKnob).withWidth (scale.unitTimes7).withJustifySelf (Item::JustifySelf::center) };
    grid.performLayout ({ left + inset, inset, juce::jmax (0, w - 2 * inset - left), juce::jmax (0, h - 2 * inset) });
}
