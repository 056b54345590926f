#pragma once

// The slots of one effect in the chain (EffectChain owns one set per effect):
// the live one the chain runs, and spares that let the effect forget without
// a block that waits and ring out without a cut:
//
// - An effect switched off forgets what it heard: once its switch's fade
//   has ended its live slot is cleared a slice at a time (clearSome, across
//   blocks). Switched on again before that is done, it goes on on a spare
//   that holds nothing, else it waits off until one does, so it never plays
//   what it heard before.
// - A move between orders, or the reverb's fresh start at a transport
//   start, hands the live slot, with all it holds, to a ring-out
//   (EffectRingOut) and goes on on a spare, which holds nothing and takes
//   the live one's voice (its settings, glides and modulation, see
//   Effect::takeVoiceOf); once the ring-out is over, its slot is cleared and
//   becomes a spare again. A move back to a ring-out's order takes the
//   ringing slot back instead (swapWithRingOut).
//
// With numSlots slots, numSlots − 1 ring-outs of the effect can ring at
// once, so a move while the last move's tails still ring keeps them. Each
// slot costs a set of lines (all six effects: about 5 MiB at 48 kHz, 20 MiB
// at 192 kHz), allocated together when the set is prepared. (The name is
// older than the third slot.) Audio thread, but for preparation; allocates
// nothing there.

#include "effects/Effect.h"

#include <array>

class EffectPair
{
public:
    static constexpr int numSlots = 4;

    explicit EffectPair (EffectType effect);

    EffectPair (const EffectPair&) = delete;
    EffectPair& operator= (const EffectPair&) = delete;

    // Prepares every slot (Effect::prepareToPlay) and leaves them as a new
    // set's: the first live, none ringing nor being cleared. Not for the
    // audio thread.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // Every slot emptied and at rest (Effect::reset), the first live, as
    // after a preparation. While no block runs.
    void reset() noexcept;

    Effect& live() noexcept                 { return slots[(size_t) liveIndex]; }
    const Effect& live() const noexcept     { return slots[(size_t) liveIndex]; }
    Effect& slot (int index) noexcept       { return slots[(size_t) index]; }
    const Effect& slot (int index) const noexcept { return slots[(size_t) index]; }

    // Whether the slot rings out for the chain.
    bool rings (int index) const noexcept { return ringing[(size_t) index]; }
    int ringingSlots() const noexcept;

    // For a switch-on: whether the live slot now holds nothing, taking a
    // spare in its place (with the live one's voice) when only that one
    // does. False: the effect must wait.
    bool makeLiveEmpty() noexcept;

    // After a switch-off's fade: the live slot forgets what it heard, a
    // slice at a time (nothing when it holds nothing already).
    void clearLive() noexcept;

    // Whether the live slot can go to a ring-out now: a spare holds nothing
    // and does not ring.
    bool canLendLive() const noexcept { return freeSpare() >= 0; }

    // Whether a spare that does not ring is being cleared (it is free
    // soon); one that holds what it heard is set clearing here.
    bool freesASpare() noexcept;

    // The live slot goes to a ring-out; a spare that holds nothing becomes
    // live with its voice. Returns the slot that now rings.
    Effect& lendLive() noexcept;

    // The given ringing slot becomes live again and the live one rings in
    // its place. Returns the slot that now rings.
    Effect& swapWithRingOut (const Effect& ringingSlot) noexcept;

    // The given slot's ring-out is over: it forgets what it heard.
    void endRingOut (const Effect& ringingSlot) noexcept;

    // Zeroes up to maxSamples of the lines of the slots being cleared and
    // not in use; returns how many samples it zeroed.
    int clearSome (int maxSamples) noexcept;

private:
    // The first slot live, none ringing nor being cleared.
    void startAsNew() noexcept;
    // A spare that holds nothing and does not ring; -1: none.
    int freeSpare() const noexcept;
    // The spare, which holds nothing, takes the live one's voice and
    // becomes live.
    void goOnOn (int spare) noexcept;
    void startClearing (int index) noexcept;
    int indexOf (const Effect& slot) const noexcept;

    std::array<Effect, numSlots> slots;
    int liveIndex = 0;
    std::array<bool, numSlots> ringing {}, clearing {};
};
