#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class AudioParameterConnectableValue;

// Guards between the framework's parameter states and our values, used by
// the processor and the preset managers on the thread that builds, restores or
// loads their states.

// How storeModulatableValues and restoreExactModulatableValues store their
// numbers, from any thread: the state's own tree is given the values its
// parameters hold (the state's raw values, which an exact value is stored
// into beside the framework). The tree is never changed in place: the framework's flush timer
// changes it on the message thread under the state's lock, and the tree calls
// its listeners without a lock of its own, so a change made beside that one
// from another thread can leave the tree's listener bookkeeping pointing into
// a finished call, and a later listener call or removal then crashes or never
// returns. So the state copies its tree and takes the copy back, both under
// its lock. Taking it back sets every parameter whose value differs from the
// copy's; so the copy takes each value as it is right before, and a value the
// host set meanwhile stays, unreported.

// Every modulatable parameter of the state: valueOf gives the number (and may
// set the parameter to it); the state's raw value and its tree then hold it.
// valueOf runs between the copy of the tree and its return (see above).
void storeModulatableValues (juce::AudioProcessorValueTreeState& state,
                             const std::function<float (AudioParameterConnectableValue&)>& valueOf);

// When a parameter state is built, the framework (7.0.5) moves every parameter
// to its default snapped to the interval grid, in float arithmetic: the
// attack's 0.01 becomes 0.0101 and a zero on a grid such as -100..100 step 0.01
// becomes a residue of a few millionths. This puts every modulatable parameter
// of the state back on its exact default: its value's base and final value,
// the state's raw value and the stored tree value, so a saved untouched state
// keeps the exact numbers. Call it once, right after the state is built.
void startModulatableParametersAtExactDefaults (juce::AudioProcessorValueTreeState& state);

// Saved states and preset files are XML, and the framework reads "nan" and
// "inf" from XML as numbers. Its own float, choice and int parameters cannot
// refuse such a value, so a state is cleaned before a parameter state takes it
// over: every stored value that is not a finite number is replaced by the
// parameter's current value (an entry whose ID the state does not know is
// dropped), so the parameter keeps what it had and a later save still carries
// it. Call it wherever a state is restored or a preset loaded.
void replaceNonFiniteParameterValues (juce::ValueTree& stateToLoad, const juce::AudioProcessorValueTreeState& current);

// The framework hands a restored value to its parameter as a normalised
// value, and a modulatable parameter lands it on its grid, so a value stored
// off the grid (the 0.01 s default attacks) would come back changed. Called
// right after replaceState with a copy of the tree taken before it (the state
// rewrites the tree it is given with the snapped values), this gives every
// modulatable parameter the stored number exactly (limited to its range; a
// value that is not a finite number is skipped), and the base it played where
// that was another (see copyStateWithCurrentValues).
void restoreExactModulatableValues (const juce::ValueTree& storedState, juce::AudioProcessorValueTreeState& state);

// A copy of the state whose stored values are the ones the parameters hold
// at this moment: a modulatable parameter's exact number, any other
// parameter's value in its own units. The framework's own copy carries a
// value only once the state has heard of its change, so what a save or a
// preset takes from the framework alone can lag behind what plays.
//
// A modulatable parameter whose base was written without telling the host
// (the pitch macro's coarse tunings) is stored as the host knows it, with the
// base it plays beside it as "playedValue", which the framework ignores; the
// copy is marked as one that keeps them (keepsPlayedValues). So a restore
// gives the host back what it read and the engine what it played. Any thread
// that may save a state.
juce::ValueTree copyStateWithCurrentValues (juce::AudioProcessorValueTreeState& state);

// Whether a stored state was saved with the bases its parameters played
// (copyStateWithCurrentValues); one saved before holds no such mark.
bool keepsPlayedValues (const juce::ValueTree& storedState);

// A stored state taken over through both guards above, in the order they
// need: the stored tree cleaned of values that are not finite, then a copy of
// it kept while the state replaces (and rewrites) its tree, then the exact
// values given back. What every state restore and preset load does.
void replaceStateKeepingExactValues (juce::AudioProcessorValueTreeState& state, juce::ValueTree storedState);
