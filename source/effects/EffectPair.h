#pragma once

// The two slots of one effect in the chain (EffectChain owns one pair per
// effect). The chain runs the live one; the second is what lets the effect
// forget without a block that waits and ring out without a cut:
//
// - An effect switched off forgets what it heard: once its switch's fade
//   has ended its live slot is cleared a slice at a time (clearSome, across
//   blocks). Switched on again before that is done, it goes on on the
//   second slot if that one holds nothing, else it waits off until one
//   does, so it never plays what it heard before.
// - A move between orders, or the reverb's fresh start at a transport
//   start, hands the live slot, with all it holds, to a ring-out
//   (EffectRingOut) and goes on on the second slot, which holds nothing and
//   takes the live one's voice (its settings, glides and modulation, see
//   Effect::takeVoiceOf); once the ring-out is over, its slot is cleared and
//   becomes the second again. A move back to the ring-out's order takes the
//   ringing slot back instead (swapWithRingOut).
//
// The second slot costs a second set of lines (about 20 MiB at 192 kHz for
// all six effects), allocated with the first when the pair is prepared.
// Audio thread, but for preparation; allocates nothing there.

#include "effects/Effect.h"

#include <array>

class EffectPair
{
public:
    explicit EffectPair (EffectType effect);

    EffectPair (const EffectPair&) = delete;
    EffectPair& operator= (const EffectPair&) = delete;

    // Prepares both slots (Effect::prepareToPlay) and leaves them as a new
    // pair's: the first live, neither ringing nor being cleared. Not for the
    // audio thread.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // Both slots emptied and at rest (Effect::reset), the first live, as
    // after a preparation. While no block runs.
    void reset() noexcept;

    Effect& live() noexcept                 { return slots[(size_t) liveIndex]; }
    const Effect& live() const noexcept     { return slots[(size_t) liveIndex]; }
    Effect& second() noexcept               { return slots[(size_t) (1 - liveIndex)]; }
    Effect& slot (int index) noexcept       { return slots[(size_t) index]; }
    const Effect& slot (int index) const noexcept { return slots[(size_t) index]; }

    // Whether the second slot rings out for the chain.
    bool secondRings() const noexcept { return ringing; }

    // For a switch-on: whether the live slot now holds nothing, taking the
    // second in its place (with the live one's voice) when only that one
    // does. False: the effect must wait.
    bool makeLiveEmpty() noexcept;

    // After a switch-off's fade: the live slot forgets what it heard, a
    // slice at a time (nothing when it holds nothing already).
    void clearLive() noexcept;

    // Whether the live slot can go to a ring-out now: the second holds
    // nothing and does not ring.
    bool canLendLive() const noexcept;

    // The live slot goes to a ring-out; the second, which holds nothing,
    // becomes live with its voice. Returns the slot that now rings.
    Effect& lendLive() noexcept;

    // The ringing second slot becomes live again and the live one rings
    // in its place. Returns the slot that now rings.
    Effect& swapWithRingOut() noexcept;

    // The second slot's ring-out is over: it forgets what it heard.
    void endRingOut() noexcept;

    // Zeroes up to maxSamples of the lines of the slots being cleared and
    // not in use; returns how many samples it zeroed.
    int clearSome (int maxSamples) noexcept;

private:
    // The first slot live, neither ringing nor being cleared.
    void startAsNew() noexcept;
    // The second slot, which holds nothing, takes the live one's voice and
    // becomes live.
    void goOnOnSecond() noexcept;
    void startClearing (int index) noexcept;

    std::array<Effect, 2> slots;
    int liveIndex = 0;
    bool ringing = false;
    std::array<bool, 2> clearing {};
};
