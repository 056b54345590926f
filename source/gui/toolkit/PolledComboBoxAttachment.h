#pragma once

#include "gui/toolkit/MultiValueAttachedControlBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Binds a combo box to one parameter of a parameter state, as the framework's
// combo box attachment does (item k of n stands for the normalised value
// k / (n − 1), a choice is one complete gesture), except that a change made on
// another thread is only stored there and moves the box at the next tick of
// its editor's clock: automation on the audio thread never posts a message.
// Built after the box and its items and destroyed before it, on the message
// thread.
class PolledComboBoxAttachment : private MultiValueAttachedControlBase,
                                 private juce::ComboBox::Listener
{
public:
    PolledComboBoxAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                              juce::ComboBox& comboBox);
    ~PolledComboBoxAttachment() override;

private:
    void setValue (const juce::String& parameterID, float value) override;
    void comboBoxChanged (juce::ComboBox*) override;

    const juce::String parameterId;
    juce::ComboBox& comboBox;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (PolledComboBoxAttachment)
};
