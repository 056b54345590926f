/*
 * Carries a parameter's value to a combo box and the user's choice back. setValue turns a value
 * into an item index, and comboBoxChanged turns the selected index into a value inside one
 * gesture. ignoreCallbacks keeps the first from setting off the second.
 */
#include "gui/toolkit/PolledComboBoxAttachment.h"

PolledComboBoxAttachment::PolledComboBoxAttachment (juce::AudioProcessorValueTreeState& stateToUse,
                                                    const juce::String& id, juce::ComboBox& box)
    : MultiValueAttachedControlBase (stateToUse, { id }, box),
      parameterId (id),
      comboBox (box)
{
    sendInitialUpdate();
    comboBox.addListener (this);
}

PolledComboBoxAttachment::~PolledComboBoxAttachment()
{
    comboBox.removeListener (this);
    removeListeners();
}

void PolledComboBoxAttachment::setValue (const juce::String&, float value)
{
    const auto normalised = state.getParameterRange (parameterId).convertTo0to1 (value);
    // With five items, a normalised 0.5 gives 0.5 * 4, so index 2 is selected.
    const auto index = juce::roundToInt (normalised * (float) (comboBox.getNumItems() - 1));
    if (index == comboBox.getSelectedItemIndex())
        return;

    // The synchronous notification reaches comboBoxChanged while the flag is still set, so the
    // parameter's own change is not written back.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    comboBox.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void PolledComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    auto* parameter = state.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const auto numItems = comboBox.getNumItems();
    // A box with one item or none gives 0 here, which avoids dividing by zero.
    const auto normalised = numItems > 1 ? (float) comboBox.getSelectedItemIndex() / (float) (numItems - 1) : 0.0f;
    parameter->beginChangeGesture();
    setNewDenormalisedValue (parameterId, state.getParameterRange (parameterId).convertFrom0to1 (normalised));
    parameter->endChangeGesture();
}
