#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The 213 parameters of the main state "Parameters", in the host's order. The
// processor constructor builds its state from this once; the saved state and
// the preset files store values under these IDs, so every ID, range and
// default here is part of the stored format.
juce::AudioProcessorValueTreeState::ParameterLayout createMainParameterLayout();
