#pragma once

// How the effects chain goes from one order of its effects to another while
// they sound, without feeding any effect a step and without a hole in the
// output. An effect's state runs once per block, so no effect can play at its
// old and its new place at the same time, and no effect can hear at once
// what comes out of an effect it used to follow and one it now precedes.
// The move therefore keeps the largest set of sounding effects that the two
// orders run alike in place and moves only the others, in two halves of
// reorderFadeSeconds each:
//
// - first half, the old order: each moved effect fades out of the sound at
//   its old place (its output crossfades into its input, S-shaped);
// - at the turn every moved effect is out and the chain is the staying
//   effects alone, the same in both orders, so the new order takes over
//   there without a step;
// - second half, the new order: each moved effect fades into the sound at
//   its new place.
//
// A moved effect keeps running all the way, so its lines and tails go on. Its
// input has to go from what it heard at its old place to what it hears at the
// new one as a crossfade, or its lines would replay the step later. Both are
// at hand in one half: the signal after the staying effects in front of its
// new place (a "tap") while it fades out, where those lie in front of its old
// place, or the signal after those in front of its old place while it fades
// in, where those lie in front of its new place. Its input is drawn towards
// the tap as it fades out, or away from it as it fades in, in step with its
// fade, so at the turn it hears exactly what the staying effects give it in
// either order.
//
// What remains is heard as the moved effects' own sound leaving for a moment:
// among sets of staying effects as large, the one kept is the one whose
// effects change the sound most when they are out. (Moving the effects one
// at a time instead passed through orders quieter than either end, 8 dB
// under for 10 ms on a reversal of all six.)

#include "effects/Effect.h"

#include <array>

class EffectMove
{
public:
    // The effects in the order the chain runs them (blank where it runs none).
    using Order = std::array<EffectType, numEffectTypes>;

    // One effect as a half of the move runs it.
    struct Stage
    {
        EffectType effect = EffectType::blank;
        bool stays = true;
        // A staying effect: the tap its output is kept in for a moved effect
        // further on (−1: none wants it).
        int tapAfter = -1;
        // A moved effect: the tap its input is drawn to (first half) or from
        // (second half); −1: its input is its place's all the way.
        int blendTap = -1;
    };
    using Stages = std::array<Stage, numEffectTypes>;

    // The taps: the chain's input, then the output after each staying effect.
    static constexpr int numTaps = numEffectTypes;

    // Plans the move from one order to the other for the effects that sound
    // (on, or fading) now; an effect that is silent passes its input wherever
    // it runs and moves freely. Audio thread.
    void plan (const Order& from, const Order& to, const std::array<bool, numEffectTypes>& sounding) noexcept;

    // The stages of the first (0) or the second (1) half.
    const Stages& stagesOf (int half) const noexcept { return halves[(size_t) half].stages; }

    // Whether a moved effect of the half is drawn to or from the chain's input.
    bool tapsInput (int half) const noexcept { return halves[(size_t) half].tapsInput; }

    // Whether the effect stays in place.
    bool keeps (EffectType effect) const noexcept
    {
        return effect != EffectType::blank && ((kept >> (int) effect) & 1u) != 0;
    }

private:
    struct Half
    {
        Stages stages {};
        bool tapsInput = false;
    };

    // The largest set of sounding effects the two orders run alike: effect bits.
    static unsigned keptAmong (const Order& from, const Order& to, unsigned sounding) noexcept;

    std::array<Half, 2> halves {};
    unsigned kept = 0;
};
