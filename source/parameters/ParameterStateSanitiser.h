#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Saved states and preset files are XML, and the framework reads "nan" and
// "inf" from XML as numbers. The framework's own float, choice and int
// parameters cannot refuse such a value, so a state is cleaned before a
// parameter state takes it over: every stored value that is not a finite
// number is replaced by the parameter's current value (an entry whose ID the
// state does not know is dropped), so the parameter keeps what it had and a
// later save still carries it. Runs wherever a state is restored or a preset
// loaded, on that caller's thread.
void replaceNonFiniteParameterValues (juce::ValueTree& stateToLoad, const juce::AudioProcessorValueTreeState& current);
