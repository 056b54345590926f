#pragma once

#include "gui/toolkit/PolledSliderAttachment.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// Makes slider one of the voice-variance window's value bars: a flat bar with
// its value text over it (a click types a value, a drag moves it) in look,
// shown in parent and bound to parameterId of state, replacing the attachment
// held before. Typed text that reads as no finite number (nan, inf) leaves the
// value where it was: the bars feed the voices' pitch and envelope offsets.
// A zero is shown without a sign.
// Returns false, leaving the bar alone, when the state has no such parameter.
bool setupVoiceVarBar (juce::Slider& slider, juce::LookAndFeel& look, juce::Component& parent,
                       juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                       std::unique_ptr<PolledSliderAttachment>& attachment,
                       int textBoxWidth, int textBoxHeight);
