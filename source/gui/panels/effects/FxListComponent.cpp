/*
 * Shows one effect row, selects its effect on a press and follows its on/off parameter. A
 * parameter change stores the new state and requests toggleReaction, which later runs
 * toggleChanged on the message thread. A press writes the selection into the shared item data, and
 * paint reads the row's state back from there, so the states must be refreshed before the repaint.
 */
#include "gui/panels/effects/FxListComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

FxListComponent::FxListComponent (DraggableListBox& listBox, FxListBoxItemData& data, int row,
                                  juce::AudioProcessorValueTreeState& parameters, juce::String parameterId,
                                  juce::String effectName)
    : DraggableListBoxItem (listBox, data, row),
      fxData (data),
      parameterState (parameters),
      bypassToggle ("Active", parameters, parameterId),
      onOffParameterId (parameterId)
{
    setTitle (effectName);
    bypassToggle.onColour = Palette::accentRed.withAlpha ((juce::uint8) 0xff);
    bypassToggle.offColour = Palette::grey.withAlpha ((juce::uint8) 0xff);
    addAndMakeVisible (bypassToggle);
    // Listening to the children too brings presses and hovering on the switch to this row's own
    // mouse methods.
    addMouseListener (this, true);

    // This may run on the audio thread, so it only stores the value and raises a request. The
    // value goes in first, so that the reaction finds it.
    onOffListener.callback = [this] (const juce::String&, float value)
    {
        toggleState = value != 0.0f;
        toggleReaction();
    };
    parameterState.addParameterListener (onOffParameterId, &onOffListener);
}

FxListComponent::~FxListComponent()
{
    // Unregistered before any member is destroyed, so that no parameter change can reach a
    // listener or a reaction that is already gone.
    parameterState.removeParameterListener (onOffParameterId, &onOffListener);
    removeMouseListener (this);
}

// Several quick flips may arrive as one call, so onBypassChanged gets the latest state and not
// each step.
void FxListComponent::toggleChanged()
{
    fxData.updateRowStates();
    resized();
    repaint();

    if (onBypassChanged)
        onBypassChanged (toggleState ? 1 : 0);
}

void FxListComponent::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void FxListComponent::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void FxListComponent::mouseDown (const juce::MouseEvent&)
{
    // The index is set before the callback so that the callback can read it. onEffectSelected is
    // called without a check and must be installed before a row can be pressed.
    fxData.selectedIndex = rowIndex;
    fxData.onEffectSelected();
    fxData.selectedName = fxData.nameAt (rowIndex);
    fxData.updateRowStates();
    // updateRowStates stops at numSlots; this marks the pressed row whatever that limit is.
    if (juce::isPositiveAndBelow (rowIndex, (int) fxData.rowStates.size()))
        fxData.rowStates[(size_t) rowIndex] = 2;
    repaint();
}

void FxListComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto side = juce::roundToInt (0.33 * h);
    // The switch is centred in the left tenth of the row and raised by one unit: at 200 by 60 with
    // a unit of 5, side and strip are both 20, giving x 0 and y 15.
    const auto strip = juce::jmin (w, juce::roundToInt (0.1 * w));
    bypassToggle.setBounds ((strip - side) / 2, (h - side) / 2 - (int) u, side, side);
}

void FxListComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto u = EditorContext::scaleOf (*this).unit;
    const auto inset = juce::jmin (w, (int) (0.1757 * w));
    const auto band = (int) (4.0f * u);
    const auto mid = band / 2;
    // Only state 2 changes the colour; active and inactive rows are both drawn grey.
    const bool selected = juce::isPositiveAndBelow (rowIndex, (int) fxData.rowStates.size())
                       && fxData.rowStates[(size_t) rowIndex] == 2;
    const auto colour = selected ? Palette::white : Palette::grey;
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path box;
    box.startNewSubPath ((float) (w - inset), 0.0f);
    box.lineTo ((float) inset, 0.0f);
    box.lineTo ((float) inset, (float) band);
    box.lineTo ((float) (w - inset), (float) band);
    box.closeSubPath();

    // A line from the box's right side to the row's edge at half the box's height. At width 200
    // and unit 5 the box spans 35 to 165 and this runs from 165 to 200 at y 10.
    juce::Path tail;
    tail.startNewSubPath ((float) (w - inset), (float) mid);
    tail.lineTo ((float) w, (float) mid);
    tail.closeSubPath();

    g.setColour (colour);
    g.strokePath (box, stroke);
    g.strokePath (tail, stroke);

    // Capped at the box's right side so that the text width cannot go negative in a very narrow
    // row.
    const auto textLeft = juce::jmin (w - inset, juce::roundToInt (0.17 * w));
    const juce::Rectangle<int> textArea (textLeft, 0, w - inset - textLeft, band);
    itemData.paintContents (rowIndex, g, textArea, colour);

    if (isHovered)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
        g.fillRect (textArea);
    }

    if (lineBelow || lineAbove)
    {
        const auto t = (int) u;
        const auto t2 = (int) ((float) t * 0.5f);
        g.setColour (Palette::red.withAlpha ((juce::uint8) 0xb2));
        // One mark at most is drawn, the lower one winning if both flags are set. The fill is as
        // wide as the row and starts at textLeft, so the component's bounds clip its right end.
        if (lineBelow)
            g.fillRect (textLeft, h - t, w, t2);
        else
            g.fillRect (textLeft, 0, w, t2);
    }
}
