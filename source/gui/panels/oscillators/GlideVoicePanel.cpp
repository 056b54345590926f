#include "gui/panels/oscillators/GlideVoicePanel.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PopupMenuHelper.h"
#include "parameters/EditorChange.h"

#include <cstdio>

namespace
{
const juce::String voicesId { "NUMVOICES" };

// A count as a musician writes it: 8, not 8.0.
juce::String countText (float value)
{
    char text[32];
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

    voiceCount = parameters.getRawParameterValue (voicesId)->load();
    voiceCountButton.setButtonText (countText (voiceCount.load()));
    addAndMakeVisible (voiceCountButton);

    voiceCountButton.onClick = [this]
    {
        showPopupMenu (buildVoiceMenu(), voiceCountButton,
                       [panel = juce::Component::SafePointer<GlideVoicePanel> (this)] (int chosen)
                       {
                           if (auto* target = panel.getComponent(); target != nullptr && chosen >= 1)
                               target->chooseVoiceCount (chosen);
                       });
    };

    voiceCountListener.callback = [this] (const juce::String&, float value)
    {
        voiceCount = value;
        triggerAsyncUpdate();
    };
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
    parameters.removeParameterListener (voicesId, &voiceCountListener);
    cancelPendingUpdate();
}

void GlideVoicePanel::flipOnClick (QuorToggleButton& toggle, const juce::String& parameterId)
{
    // The toggle shows the parameter's state as it comes back, never its own guess.
    toggle.onClick = [this, parameterId]
    {
        if (auto* parameter = parameters.getParameter (parameterId))
            EditorChange::setFromEditor (*parameter, parameter->getValue() == 0.0f ? 1.0f : 0.0f);
    };
    toggle.onColour = Palette::cyan;
    toggle.offColour = Palette::cyan.withAlpha ((juce::uint8) 0x33);
}

juce::PopupMenu GlideVoicePanel::buildVoiceMenu() const
{
    juce::PopupMenu menu;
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
    voiceCountButton.setButtonText (countText (voiceCount.load()));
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

    const auto left = juce::jmin (w, (int) (0.5f * (float) w));
    glideComponent.setBounds (0, 0, left, h);
    const auto inset = (int) (2.0f * g);

    const auto px = [] (float pixels) { return Track (Grid::Px (pixels)); };
    Grid grid;
    grid.templateColumns = { Track (Grid::Fr (1)) };
    grid.templateRows = { px (2 * g), px (4 * g), px (2 * g), px (2 * g), px (2 * g), px (g),
                          px (2 * g), px (2 * g), px (g), px (2 * g), px (4 * g) };
    grid.rowGap = Grid::Px (0.2f * g);
    grid.columnGap = Grid::Px (0);
    const auto toggleItem = [g] (juce::Component& toggle)
    {
        return Item (toggle).withWidth (2 * g).withHeight (2 * g).withAlignSelf (Item::AlignSelf::start)
            .withJustifySelf (Item::JustifySelf::center);
    };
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
