#pragma once

#include "parameters/MatrixLock.h"
#include "parameters/RowHandOver.h"
#include "synth/TavrinSynthesizer.h"

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QuorvaneAudioProcessor;

// Where the processor's voices are made anew, and on which thread. While the
// host plays in real time the audio thread builds no voice: at the start of a
// block it only exchanges a set built aside for the playing one (constant
// time; every sounding note goes on in the new set, TavrinSynthesizer), and
// the message thread frees the set it replaced.
//
// What plays is decided by what is asked for now, never by who asked: the
// voices fit when the incoming set (the one waiting aside, or the playing
// one) holds as many voices as numVoices says, at the prepared rate, and was
// taken in after the last restart asked for (a change of legato). Every set
// goes aside, and every check of that fit is made, under matrixMutex, so one
// thread at a time decides; a set that no longer fits when its builder takes
// the lock is dropped and built again, and a set that fits is never replaced
// by one that merely fits too.
// - The host's prepare call rebuilds the voices at once, at the new rate.
// - A change of the voice count or of legato asks for new voices (request:
//   from a knob on the message thread, automation on the audio thread, a
//   state or preset on the host's thread; it allocates and locks nothing, and
//   wakes the message thread at once). The message thread then builds them
//   with the count of the moment and their matrix rows (ids kept) outside the
//   lock, and under it puts them aside, arms them and puts the rows on them
//   (made again under the lock if a row changed meanwhile). A change that
//   lands meanwhile asks again, so the last one is what plays.
// - Whoever builds them (the message thread, or a bounce's block), the rows
//   go onto new voices one way (armWithRows): the rows of the playing voices
//   are handed over (RowHandOver) and go on running on them until the block
//   that takes the new voices in, where every carried note takes their state
//   along; so a carried note keeps its modulation, and a bounce plays the
//   same whichever thread built its voices.
// - A main preset load and a state restore take one path: with another
//   voice count they build the voices their sound plays, and their rows on
//   them, on their own thread before they take matrixMutex; under it they
//   put them aside before their rows go in, and arm them once their rows and
//   settings are in if they fit (the message thread builds what does fit
//   otherwise). With the same count the playing voices stay. Either way a
//   held chord (keys or pedal) goes on in the loaded sound.
// - A bounce has no deadline, so there the block itself waits for
//   matrixMutex and makes what was asked for: it hears each change at the
//   block the automation put it in, whatever the message thread is doing.
// Each decision above is made under matrixMutex, and the calls that make it
// take the lock's token (MatrixLock). The exchange itself needs no
// matrixMutex, which the editor and the host's state calls hold to read the
// matrix: it needs the gate of the rows (RowHandOver), which only a change
// of the rows holds, and the synthesizer's aside lock, which a set's going
// aside, its rows' going onto it and its arming hold together, so the
// exchange never takes in a set without its rows. In real time it only
// tries both, and a block that finds either taken leaves the exchange to
// the next; with nothing changing the sound, nothing holds them.
// No set is freed on the audio thread in real time. A set is freed once no
// row the passes run names its values (a pass holds the values it works
// on, so one freed meanwhile goes when the pass lets go of it); the sets an
// exchange replaced, and the rows handed over with them, the message thread
// takes under the locks (the exchange reads them under the aside lock) and
// frees once it has let go of them.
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

    // Any thread, allocating and locking nothing: the voices are to fit the
    // present count (restart: to be made anew even when the count stays, as a
    // change of legato asks).
    void request (bool restart) noexcept;

    // prepareToPlay: rebuilds and prepares the voices in place, pushes every
    // setting into them and rebuilds every matrix row on them (row ids kept),
    // all under matrixMutex; voices built aside, and rows handed over, are
    // dropped, and the reverb is cleared.
    void rebuild (double sampleRate, int samplesPerBlock);

    // Audio thread: whether the block's start has voices to take in (or, in
    // a bounce, a request to look at).
    bool isDueAtBlockStart (bool offline) const noexcept;

    // Audio thread, at the start of a block it is due at: takes in the armed
    // voices. In real time only when matrixMutex is free (the next block tries
    // again); in a bounce it waits for the lock and then makes at once what
    // still does not fit.
    void atBlockStart (bool offline);

    // A main preset load or a state restore, on its thread before it takes
    // matrixMutex: builds as many voices as the loaded parameters ask for
    // (NUMVOICES as the state will take it; the present count when the tree
    // has none), kept for this thread's load, when that is another count
    // than the incoming voices have. Nothing before the first preparation,
    // nor when the count stays: the notes play on in the voices they have,
    // which the loaded settings reach as they reach every voice. Returns
    // whether voices were built.
    bool buildForLoad (const juce::ValueTree& loadedParameters);

    // The voices this thread's load built (null when none): its rows are
    // prepared on them.
    const TavrinSynthesizer::VoiceSet* voicesForLoad() const;

    // The load, before its rows go in: the voices it built wait aside from
    // now on, so the rows are made on them.
    void putLoadedVoicesAside (const MatrixLock&);

    // The load, once its settings are in: the voices it built (if any) wait
    // aside, armed for the next block when they fit, and every sounding note
    // goes on in them there; when the voices coming do not fit (no load
    // built them, and a change of legato asks for new ones) new voices are
    // asked for.
    void armAfterLoad (const MatrixLock&);

private:
    // Message thread: builds and arms what the requests asked for.
    void buildRequested();
    // Whether the incoming voices are what is asked for now; what follows
    // from it is decided under the lock.
    bool incomingFits() const;
    // The same, arming a fitting set that waits aside unarmed.
    bool armIfFits (const MatrixLock&);
    // The set goes aside, armed, and the matrix rows go onto it, those of the
    // playing voices handed over to run on until the exchange.
    void armWithRows (const MatrixLock&, std::unique_ptr<TavrinSynthesizer::VoiceSet> set);
    // Audio thread, the gate of the rows held: takes the armed voices in,
    // carries the rows' state of every note that goes on, and sets them up.
    // The aside lock and the settings walks on other threads are tried (in
    // real time) or waited for.
    bool takeArmed (const RowHandOver::Gate&, bool waitForLocks);
    // Message thread: frees what the last exchange replaced.
    void freeRetired();
    // Every setting into voices just made or taken in; the audio thread's part
    // of both, allocating nothing.
    void settleNewVoices();
    std::unique_ptr<TavrinSynthesizer::VoiceSet> buildSet (int numVoices);
    // Keeps the set (or nothing) for this thread's load; returns what it kept before.
    std::unique_ptr<TavrinSynthesizer::VoiceSet> keepForThisLoad (std::unique_ptr<TavrinSynthesizer::VoiceSet> set);
    int voicesAfterLoad (const juce::ValueTree& loadedParameters) const;

    QuorvaneAudioProcessor& processor;
    std::uint32_t freeRetiredRequest = 0, buildRequest = 0;

    // Restarts asked for, and how many of them the playing voices answer
    // (written when they are taken in, under matrixMutex).
    std::atomic<std::uint64_t> restartsAsked { 0 }, restartsAnswered { 0 };
    // Requests made, and the last one a bounce's block looked at.
    std::atomic<std::uint64_t> requestsMade { 0 };
    std::uint64_t requestsSeenOffline = 0;

    // The voices each loading thread built, until its load puts them aside.
    struct LoadedVoices
    {
        std::thread::id thread;
        std::unique_ptr<TavrinSynthesizer::VoiceSet> set;
    };
    mutable std::mutex loadsLock;
    std::vector<LoadedVoices> loads;
};
