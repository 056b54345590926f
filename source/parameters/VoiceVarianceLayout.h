#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 180 parameters of the voice-variance state "VoiceVarParams": eight
// voices' offsets, then the randomisation settings. The processor constructor
// builds its second state from this right after the main one; the host sees
// them after the main parameters and stores them under these IDs.
juce::AudioProcessorValueTreeState::ParameterLayout createVoiceVarianceParameterLayout();
