#pragma once

// What a move between two orders of the effects changes, for the chain to go
// from one to the other while they sound. Only the sounding effects count
// (on, or fading): one that is off and silent passes its input wherever it
// runs. The effects the two orders run alike at their start and at their end
// stay as they are; the range between is what moves: the old order's range
// rings out (EffectRingOut) while the new order's range starts from empty
// lines, hearing what the effects before the range give it from the move
// on, and the ring-out's output joins the new range's where the effects the
// two orders share at their end begin (or at the chain's end).

#include "effects/Effect.h"

#include <array>

struct EffectMove
{
    // The effects in the order the chain runs them (blank where it runs none).
    using Order = std::array<EffectType, numEffectTypes>;

    // The move from one order to the other for the sounding effects; a move
    // of no effects (count 0) where the two run the sounding effects alike.
    static EffectMove between (const Order& from, const Order& to, const std::array<bool, numEffectTypes>& sounding) noexcept;

    // The moved range in the old and in the new order, count effects each.
    Order oldStages {}, newStages {};
    int count = 0;
    // The first sounding effect after the range, which both orders share;
    // blank: the range runs to the chain's end.
    EffectType joinsBefore = EffectType::blank;

    bool moves (EffectType effect) const noexcept
    {
        for (int k = 0; k < count; ++k)
            if (oldStages[(size_t) k] == effect)
                return true;
        return false;
    }
};
