#include "effects/EffectMove.h"

#include <bit>

namespace
{
    // Which effects stay in place when as many could: an effect out of the
    // sound for a moment is missed least where its own sound is least (the
    // chorus's half-dry blend, the flutter's wobble) and most where it
    // shapes everything (the reverb's wash, the filter's tone, the
    // saturation's drive, then the delay's echoes).
    constexpr std::array<int, numEffectTypes> keepingWeight {
        3,    // saturation
        4,    // filter
        0,    // chorus
        1,    // flutter
        2,    // delay
        5,    // reverb
    };

    // Where each effect runs in an order (numEffectTypes: nowhere).
    std::array<int, numEffectTypes> placesOfEffects (const EffectMove::Order& order) noexcept
    {
        std::array<int, numEffectTypes> places;
        places.fill (numEffectTypes);
        for (int k = 0; k < (int) order.size(); ++k)
            if (order[(size_t) k] != EffectType::blank)
                places[(size_t) order[(size_t) k]] = k;
        return places;
    }
}

unsigned EffectMove::keptAmong (const Order& from, const Order& to, unsigned sounding) noexcept
{
    const auto fromPlaces = placesOfEffects (from), toPlaces = placesOfEffects (to);
    unsigned candidates = 0;
    for (int e = 0; e < numEffectTypes; ++e)
        if (((sounding >> e) & 1u) != 0 && fromPlaces[(size_t) e] < numEffectTypes && toPlaces[(size_t) e] < numEffectTypes)
            candidates |= 1u << e;

    // Every subset of the candidates (64 at most) whose effects run in the
    // same order in both: the largest, then the heaviest.
    unsigned best = 0;
    int bestScore = -1;
    for (unsigned set = candidates;; set = (set - 1) & candidates)
    {
        bool sameOrder = true;
        int weight = 0;
        for (int a = 0; a < numEffectTypes && sameOrder; ++a)
        {
            if (((set >> a) & 1u) == 0)
                continue;
            weight += keepingWeight[(size_t) a];
            for (int b = a + 1; b < numEffectTypes && sameOrder; ++b)
                if (((set >> b) & 1u) != 0)
                    sameOrder = (fromPlaces[(size_t) a] < fromPlaces[(size_t) b]) == (toPlaces[(size_t) a] < toPlaces[(size_t) b]);
        }

        const int score = std::popcount (set) * 16 + weight;
        if (sameOrder && score > bestScore)
        {
            best = set;
            bestScore = score;
        }
        if (set == 0)
            break;
    }
    return best;
}

void EffectMove::plan (const Order& from, const Order& to, const std::array<bool, numEffectTypes>& sounding) noexcept
{
    unsigned soundingEffects = 0;
    for (int e = 0; e < numEffectTypes; ++e)
        soundingEffects |= sounding[(size_t) e] ? 1u << e : 0u;

    // How many effects of the set run before the effect in the order (−1:
    // it runs nowhere there).
    const auto before = [] (const Order& order, EffectType effect, unsigned set)
    {
        int count = 0;
        for (const auto other : order)
        {
            if (other == effect)
                return count;
            count += other != EffectType::blank && ((set >> (int) other) & 1u) != 0 ? 1 : 0;
        }
        return -1;
    };

    // Every sounding effect the two orders do not run alike moves, all at once.
    kept = keptAmong (from, to, soundingEffects);

    for (int h = 0; h < 2; ++h)
    {
        const auto& order = h == 0 ? from : to;
        auto& half = halves[(size_t) h];
        half = {};

        // (index 0 unused: tap 0 is the chain's input)
        std::array<int, numTaps + 1> stageOfTap {};
        int staying = 0;
        for (size_t k = 0; k < order.size(); ++k)
        {
            auto& stage = half.stages[k];
            stage.effect = order[k];
            stage.stays = stage.effect == EffectType::blank || keeps (stage.effect);
            if (stage.effect != EffectType::blank && stage.stays)
                stageOfTap[(size_t) ++staying] = (int) k;
        }

        for (auto& stage : half.stages)
        {
            if (stage.stays)
                continue;
            const int oldGap = before (from, stage.effect, kept), newGap = before (to, stage.effect, kept);
            if (oldGap < 0 || newGap < 0)
                continue;
            if (h == 0 && newGap <= oldGap)
                stage.blendTap = newGap;
            else if (h == 1 && newGap > oldGap)
                stage.blendTap = oldGap;

            if (stage.blendTap == 0)
                half.tapsInput = true;
            else if (stage.blendTap > 0)
                half.stages[(size_t) stageOfTap[(size_t) stage.blendTap]].tapAfter = stage.blendTap;
        }
    }
}
