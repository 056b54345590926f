/*
 * Drops the effects that do not sound from both orders, then trims what the two lists share at
 * their start and end; what is left between is the moved range.
 */
#include "effects/EffectMove.h"

EffectMove EffectMove::between (const Order& from, const Order& to, const std::array<bool, numEffectTypes>& sounding) noexcept
{
    // The sounding effects in each order.
    const auto soundingOf = [&sounding] (const Order& order, Order& into)
    {
        int count = 0;
        for (const auto effect : order)
            if (effect != EffectType::blank && sounding[(size_t) effect])
                into[(size_t) count++] = effect;
        return count;
    };

    Order a {}, b {};
    const int countA = soundingOf (from, a), countB = soundingOf (to, b);
    EffectMove move;
    if (countA != countB)
        return move;    // (both run every sounding effect once)

    int first = 0, end = countA;
    while (first < end && a[(size_t) first] == b[(size_t) first])
        ++first;
    // Stopping at first leaves count 0 for equal lists. With a = 1 2 3 4 and b = 1 3 2 4, first is
    // 1 and end is 3: two effects move, and they join before 4.
    while (end > first && a[(size_t) end - 1] == b[(size_t) end - 1])
        --end;

    move.count = end - first;
    for (int k = 0; k < move.count; ++k)
    {
        move.oldStages[(size_t) k] = a[(size_t) (first + k)];
        move.newStages[(size_t) k] = b[(size_t) (first + k)];
    }
    move.joinsBefore = move.count > 0 && end < countA ? a[(size_t) end] : EffectType::blank;
    return move;
}
