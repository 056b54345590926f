#pragma once

// Where the chain's effects stand: the six positions as the parameters last
// gave them, and the placing and on switches made from them, published as
// one word. EffectChain owns one; updates come from any thread (the
// processor's position and on-switch listeners, a state restore), and the
// audio thread reads the word once per block, so an update never shows half
// made.
//
// Positions collide while a reorder is written one position at a time (the
// editor, host automation). Then every effect still runs exactly once, in
// the order of (position, parameter order); the effect later in parameter
// order is the one shown at a shared position and the others are shown at
// the positions no effect names, lowest first. The placing is a function of
// the six positions alone, so a state saved in the middle of a reorder plays
// the same when it is restored. (Whether an order whose positions collide is
// taken at all is the running order's call, EffectRunningOrder.)

#include "effects/Effect.h"
#include "effects/EffectMove.h"
#include "effects/EffectPair.h"

#include <array>
#include <atomic>
#include <cstdint>

class EffectLayout
{
public:
    static constexpr int numSlots = 6;
    static_assert (numSlots == numEffectTypes);

    // Where each effect runs and in which order the slots run: slot and effect
    // numbers, noSlot for an effect not placed yet (before assign).
    struct Placing
    {
        static constexpr int noSlot = 7;
        std::array<int, numEffectTypes> slotOf {};   // by effect
        std::array<int, numSlots> runOrder {};       // slots, first to last
    };

    // The placing of effects at these positions (−1: not placed); see above.
    static Placing placeEffects (const std::array<int, numEffectTypes>& positions) noexcept;

    // The placing and the six on switches, with whether the six positions
    // are distinct.
    struct Layout
    {
        Placing placing;
        std::array<bool, numEffectTypes> on {};
        bool distinct = true;

        // The effects in the order the placing runs them (blank where a slot
        // runs none).
        EffectMove::Order runningOrder() const noexcept;
        // The effect shown at the position, or blank.
        EffectType effectAt (int position) const noexcept;
    };

    // Every position −1; the on flags it publishes are shown on both slots of
    // each pair.
    explicit EffectLayout (std::array<EffectPair, numEffectTypes>& pairsToShowOn);

    EffectLayout (const EffectLayout&) = delete;
    EffectLayout& operator= (const EffectLayout&) = delete;

    // The layout last published.
    Layout current() const noexcept { return unpack (word.load (std::memory_order_acquire)); }

    // Records the position as the effect's (its switch as it was).
    void assign (EffectType effect, int position);

    // Takes the six positions' plain values and the six on switches' values,
    // in parameter order: a position is truncated and limited to 0..5 (a
    // non-finite one keeps the effect's position), a switch value other than
    // 0 (NaN included) is on. Returns whether the positions are distinct. The
    // second form reads the parameters' own atomics, again if another update
    // lands meanwhile, so a change made on another thread is never
    // overwritten by values read before it.
    using ValueSources = std::array<const std::atomic<float>*, numSlots>;
    bool update (const std::array<float, numSlots>& positionValues, const std::array<float, numSlots>& onSwitchValues);
    bool update (const ValueSources& positionSources, const ValueSources& onSwitchSources);

    // One effect's switch from its value (≠ 0 is on); any thread.
    void setOn (EffectType effect, float onSwitchValue) noexcept;

    // The effect's position (−1 until assigned).
    int getPosition (EffectType effect) const noexcept;
    std::array<int, numSlots> getPositions() const noexcept;

private:
    static std::uint64_t pack (const Layout& layout) noexcept;
    static Layout unpack (std::uint64_t packed) noexcept;

    // Publishes the layout that makeLayout makes from the published one, by
    // compare-and-swap: when another thread publishes first, makeLayout runs
    // again on that thread's layout. Then shows it on the slots.
    template <typename MakeLayout>
    Layout publish (MakeLayout&& makeLayout) noexcept;
    // The layout made from position and switch values (read again on every
    // try); whether the positions are distinct.
    template <typename ReadPosition, typename ReadSwitch>
    bool updateFrom (ReadPosition&& positionValue, ReadSwitch&& onSwitchValue);
    // The effects' on flags as the published word says.
    void showOnSlots() noexcept;

    std::array<EffectPair, numEffectTypes>& pairs;
    std::array<std::atomic<int>, numSlots> positions;
    std::atomic<std::uint64_t> word { 0 };
};
