#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <cstdint>

class QuorvaneAudioProcessor;

// Where the processor's voices are made anew, and on which thread:
// - the host's prepare call rebuilds them at once, at the new rate;
// - a change of the voice count or of legato asks for a rebuild, which the
//   audio thread makes at the start of the next block (the old voices fade
//   out under the new ones);
// - a main preset load builds the voices its sound plays on its own thread,
//   before it takes the matrix mutex, and arms them once its settings are in;
//   the audio thread then only exchanges the two sets at the start of the
//   next block (constant time, the same fade), and the message thread frees
//   the old set. The load's matrix rows are built on the new voices too, so
//   the exchange leaves the rows as they are.
// After a rebuild or an exchange every setting goes into the new voices; a
// rebuild also makes every matrix row again on them.
//
// The processor owns one and calls it from prepareToPlay, processBlock and
// its main preset manager's load hooks.
class VoiceRebuilds
{
public:
    explicit VoiceRebuilds (QuorvaneAudioProcessor& processor);

    // Construction: registers the message-thread work that frees replaced voices.
    void install();

    // Rebuilds and prepares the voices, pushes every setting into them and
    // rebuilds every matrix row on them (row ids kept), all under matrixMutex.
    // prepareToPlay (fromPrepareToPlay true: no fade, the reverb is cleared,
    // voices built aside are dropped) or the audio thread at a block's start.
    void rebuild (double sampleRate, int samplesPerBlock, bool fromPrepareToPlay);

    // Audio thread, at the start of a block while the voices need preparing:
    // takes in the voices a load armed, then makes a rebuild still asked for;
    // neither while another thread holds matrixMutex (the next block tries
    // again).
    void atBlockStart (double sampleRate, int samplesPerBlock);

    // A main preset load, on its thread before it takes matrixMutex: builds
    // aside as many voices as the loaded parameters ask for (NUMVOICES as the
    // state will take it; the present count when the tree has none). Nothing
    // before the first preparation.
    void buildForLoad (const juce::ValueTree& loadedParameters, double sampleRate, int samplesPerBlock);

    // The load, under matrixMutex once its settings are in: the voices built
    // aside are armed for the next block when they fit the voice count;
    // otherwise they go and a rebuild is asked for.
    void armAfterLoad();

private:
    // Every setting into voices just made or taken in; the audio thread's part
    // of both, allocating nothing.
    void settleNewVoices();
    int voicesAfterLoad (const juce::ValueTree& loadedParameters) const;

    QuorvaneAudioProcessor& processor;
    std::uint32_t freeRetiredRequest = 0;
};
