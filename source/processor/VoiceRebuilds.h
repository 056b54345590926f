#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>
#include <cstdint>

class QuorvaneAudioProcessor;

// Where the processor's voices are made anew, and on which thread. While the
// host plays in real time the audio thread builds no voice: at the start of a
// block it only exchanges a set built aside for the playing one (constant
// time; the old voices fade out under the new ones over 10 ms), and the
// message thread frees the set it replaced.
// - The host's prepare call rebuilds them at once, at the new rate.
// - A change of the voice count or of legato asks for new voices (request:
//   from a knob on the message thread, automation on the audio thread, a
//   state or preset on the host's thread; it allocates and locks nothing).
//   The message thread then builds them aside with the count and mode of the
//   moment, makes every matrix row on them with the id it has, and under
//   matrixMutex arms the set and swaps the rows in. The old voices play on
//   until the next block takes the new ones. A change that lands while it
//   builds asks again, so the last one is what plays.
// - A main preset load, and a state with another voice count, build the
//   voices their sound plays on their own thread before they take
//   matrixMutex, and arm them once their settings are in. Their rows are
//   built on the new voices too, so the exchange leaves the rows as they are.
// - An offline render has no deadline, so there the block itself makes what
//   was asked for (as at prepare): a bounce hears each change where the
//   automation put it, whatever the message thread is doing.
// After an exchange or a rebuild every setting goes into the new voices; a
// rebuild also makes every matrix row again on them.
//
// The processor owns one and calls it from prepareToPlay, processBlock, the
// NUMVOICES and LEGATO listeners, the settings refresh, its state restore and
// its main preset manager's load hooks.
class VoiceRebuilds
{
public:
    explicit VoiceRebuilds (QuorvaneAudioProcessor& processor);

    // Construction: registers the message-thread work that builds asked-for
    // voices and frees replaced ones.
    void install();

    // Any thread, allocating and locking nothing: the voices are to be made
    // anew with the present count (a restart: even when the count stays, as
    // a change of legato asks).
    void request (bool restart) noexcept;

    // Rebuilds and prepares the voices, pushes every setting into them and
    // rebuilds every matrix row on them (row ids kept), all under matrixMutex;
    // voices built aside are dropped. prepareToPlay (fromPrepareToPlay true:
    // no fade, the reverb is cleared) or an offline block's start.
    void rebuild (double sampleRate, int samplesPerBlock, bool fromPrepareToPlay);

    // Audio thread: whether the block's start has voices to take in (or, in
    // an offline render, voices to make).
    bool isDueAtBlockStart (bool offline) const noexcept;

    // Audio thread, at the start of a block it is due at: takes in the armed
    // voices; offline, then makes the voices still asked for. Neither while
    // another thread holds matrixMutex (the next block tries again).
    void atBlockStart (double sampleRate, int samplesPerBlock, bool offline);

    // A main preset load or a state restore, on its thread before it takes
    // matrixMutex: builds aside as many voices as the loaded parameters ask
    // for (NUMVOICES as the state will take it; the present count when the
    // tree has none). Nothing before the first preparation, and for a state
    // (onlyForAnotherCount) nothing when the count stays: its notes play on.
    // Returns whether voices were built.
    bool buildForLoad (const juce::ValueTree& loadedParameters, bool onlyForAnotherCount = false);

    // The load, under matrixMutex once its settings are in: the voices built
    // aside are armed for the next block when they fit the voice count;
    // otherwise they go and new voices are asked for.
    void armAfterLoad();

private:
    // Message thread: builds and arms what request asked for.
    void buildRequested();
    // What was asked for up to that request is made; voicesMade: by new
    // voices, which also answer a restart.
    void served (std::uint64_t request, bool voicesMade) noexcept;
    // Every setting into voices just made or taken in; the audio thread's part
    // of both, allocating nothing.
    void settleNewVoices();
    int voicesAfterLoad (const juce::ValueTree& loadedParameters) const;

    QuorvaneAudioProcessor& processor;
    std::uint32_t freeRetiredRequest = 0, buildRequest = 0;
    // Requests count up; the voices that play or are armed answer every
    // request up to servedRequest.
    std::atomic<std::uint64_t> lastRequest { 0 }, servedRequest { 0 };
    std::atomic<bool> restartWanted { false };
};
