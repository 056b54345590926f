#include "effects/EffectLayout.h"

#include <cmath>

namespace
{
    constexpr int numLayoutSlots = EffectLayout::numSlots;

    int toPosition (float value, int previous) noexcept
    {
        const auto position = std::isfinite (value) ? (int) juce::jlimit (0.0f, (float) (numLayoutSlots - 1), value) : previous;
        return juce::jlimit (0, numLayoutSlots - 1, position);
    }

    bool isOnSwitchOn (float onSwitchValue) noexcept
    {
        return onSwitchValue != 0.0f;    // NaN compares unequal, so it switches on
    }

    constexpr int slotBits = 3;
    constexpr std::uint64_t slotMask = (1u << slotBits) - 1;
    constexpr int runOrderShift = numLayoutSlots * slotBits;
    constexpr int onShift = 2 * numLayoutSlots * slotBits;

    // Then whether the positions are distinct.
    constexpr int distinctShift = onShift + numLayoutSlots;

    // The word's remaining bits count the publishes. An order update reads
    // the switch parameters, which are not in the word: without the count, a
    // switch turned on and off again while it read them would leave the word
    // as it found it, and its stale reading would be published over the
    // later switch.
    constexpr int publishCountShift = distinctShift + 1;

    std::uint64_t nextPublishCount (std::uint64_t word) noexcept
    {
        return ((word >> publishCountShift) + 1) << publishCountShift;
    }

    // Whether no two effects placed (at 0 or above) share a position.
    bool distinctPositions (const std::array<int, numLayoutSlots>& positions) noexcept
    {
        std::array<bool, numLayoutSlots> taken {};
        for (const auto position : positions)
        {
            if (position < 0 || position >= numLayoutSlots)
                continue;
            if (taken[(size_t) position])
                return false;
            taken[(size_t) position] = true;
        }
        return true;
    }

    // The effect a slot runs in a placing, or blank.
    EffectType effectOnSlot (const EffectLayout::Placing& placing, int slot) noexcept
    {
        for (int e = 0; e < numEffectTypes; ++e)
            if (placing.slotOf[(size_t) e] == slot)
                return (EffectType) e;
        return EffectType::blank;
    }
}

EffectLayout::Placing EffectLayout::placeEffects (const std::array<int, numEffectTypes>& positions) noexcept
{
    Placing placing;
    placing.slotOf.fill (Placing::noSlot);

    // Run order: by position, a shared position in parameter order.
    std::array<int, numEffectTypes> order {};
    int numPlaced = 0;
    for (int position = 0; position < numSlots; ++position)
        for (int e = 0; e < numEffectTypes; ++e)
            if (positions[(size_t) e] == position)
                order[(size_t) numPlaced++] = e;

    // The slot at a position goes to the last effect in parameter order that
    // names it; the others take the slots no position names, lowest first.
    std::array<bool, numSlots> taken {};
    for (int e = 0; e < numEffectTypes; ++e)
        if (const int position = positions[(size_t) e]; position >= 0 && position < numSlots)
        {
            for (auto& slot : placing.slotOf)
                if (slot == position)
                    slot = Placing::noSlot;
            placing.slotOf[(size_t) e] = position;
            taken[(size_t) position] = true;
        }

    int nextFree = 0;
    for (int k = 0; k < numPlaced; ++k)
    {
        auto& slot = placing.slotOf[(size_t) order[(size_t) k]];
        if (slot != Placing::noSlot)
            continue;
        while (taken[(size_t) nextFree])
            ++nextFree;
        slot = nextFree;
        taken[(size_t) nextFree] = true;
    }

    // The slots run in the effects' order; slots running no effect (before
    // every effect is placed) follow, in slot order.
    int next = 0;
    std::array<bool, numSlots> running {};
    for (int k = 0; k < numPlaced; ++k)
    {
        const int slot = placing.slotOf[(size_t) order[(size_t) k]];
        placing.runOrder[(size_t) next++] = slot;
        running[(size_t) slot] = true;
    }
    for (int slot = 0; slot < numSlots; ++slot)
        if (! running[(size_t) slot])
            placing.runOrder[(size_t) next++] = slot;

    return placing;
}

EffectMove::Order EffectLayout::Layout::runningOrder() const noexcept
{
    EffectMove::Order order {};
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = effectOnSlot (placing, placing.runOrder[k]);
    return order;
}

EffectType EffectLayout::Layout::effectAt (int position) const noexcept
{
    return effectOnSlot (placing, position);
}

std::uint64_t EffectLayout::pack (const Layout& layout) noexcept
{
    std::uint64_t packed = 0;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        packed |= (std::uint64_t) layout.placing.slotOf[i] << (i * slotBits);
        packed |= (std::uint64_t) layout.placing.runOrder[i] << (runOrderShift + i * slotBits);
        packed |= (std::uint64_t) (layout.on[i] ? 1 : 0) << (onShift + i);
    }
    packed |= (std::uint64_t) (layout.distinct ? 1 : 0) << distinctShift;
    return packed;
}

EffectLayout::Layout EffectLayout::unpack (std::uint64_t packed) noexcept
{
    Layout layout;
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        layout.placing.slotOf[i] = (int) ((packed >> (i * slotBits)) & slotMask);
        layout.placing.runOrder[i] = (int) ((packed >> (runOrderShift + i * slotBits)) & slotMask);
        layout.on[i] = ((packed >> (onShift + i)) & 1) != 0;
    }
    layout.distinct = ((packed >> distinctShift) & 1) != 0;
    return layout;
}

EffectLayout::EffectLayout (std::array<EffectPair, numEffectTypes>& pairsToShowOn)
    : pairs (pairsToShowOn)
{
    for (auto& position : positions)
        position.store (-1);

    Layout layout;
    layout.placing = placeEffects (getPositions());
    word.store (pack (layout));
}

template <typename MakeLayout>
EffectLayout::Layout EffectLayout::publish (MakeLayout&& makeLayout) noexcept
{
    auto published = word.load (std::memory_order_acquire);
    Layout layout;
    do
        layout = makeLayout (unpack (published));
    while (! word.compare_exchange_weak (published, pack (layout) | nextPublishCount (published), std::memory_order_seq_cst,
                                         std::memory_order_acquire));

    showOnSlots();
    return layout;
}

void EffectLayout::showOnSlots() noexcept
{
    // Shown again if another thread published meanwhile, so the flags end as
    // the last published word says whichever thread writes them last.
    auto shown = word.load (std::memory_order_acquire);
    for (;;)
    {
        const auto layout = unpack (shown);
        for (size_t e = 0; e < (size_t) numEffectTypes; ++e)
            for (int k = 0; k < 2; ++k)
                pairs[e].slot (k).setActive (layout.on[e]);

        // The flags must be in memory before the word is looked at again:
        // otherwise this thread's stale flags could land after another
        // thread's fresh ones while this look still saw the old word.
        std::atomic_thread_fence (std::memory_order_seq_cst);
        const auto now = word.load (std::memory_order_seq_cst);
        if (now == shown)
            return;
        shown = now;
    }
}

void EffectLayout::assign (EffectType effect, int position)
{
    positions[(size_t) effect].store (juce::jlimit (0, numSlots - 1, position));
    publish ([this] (Layout layout)
    {
        layout.placing = placeEffects (getPositions());
        layout.distinct = distinctPositions (getPositions());
        return layout;
    });
}

template <typename ReadPosition, typename ReadSwitch>
bool EffectLayout::updateFrom (ReadPosition&& positionValue, ReadSwitch&& onSwitchValue)
{
    std::array<int, numSlots> newPositions {};
    publish ([&] (const Layout&)
    {
        // The positions are stored before the word, so that the thread whose
        // word lands last has also stored the positions it read last.
        Layout layout;
        for (size_t i = 0; i < (size_t) numSlots; ++i)
        {
            newPositions[i] = toPosition (positionValue (i), positions[i].load());
            positions[i].store (newPositions[i]);
            layout.on[i] = isOnSwitchOn (onSwitchValue (i));
        }
        layout.placing = placeEffects (newPositions);
        layout.distinct = distinctPositions (newPositions);
        return layout;
    });

    return distinctPositions (newPositions);
}

bool EffectLayout::update (const std::array<float, numSlots>& positionValues, const std::array<float, numSlots>& onSwitchValues)
{
    return updateFrom ([&] (size_t i) { return positionValues[i]; }, [&] (size_t i) { return onSwitchValues[i]; });
}

bool EffectLayout::update (const ValueSources& positionSources, const ValueSources& onSwitchSources)
{
    const auto read = [] (const ValueSources& sources)
    {
        return [&sources] (size_t i) { return sources[i]->load (std::memory_order_acquire); };
    };
    return updateFrom (read (positionSources), read (onSwitchSources));
}

void EffectLayout::setOn (EffectType effect, float onSwitchValue) noexcept
{
    if (effect == EffectType::blank)
        return;

    const bool on = isOnSwitchOn (onSwitchValue);
    publish ([effect, on] (Layout layout)
    {
        layout.on[(size_t) effect] = on;
        return layout;
    });
}

int EffectLayout::getPosition (EffectType effect) const noexcept
{
    if (effect == EffectType::blank)
        return -1;

    return positions[(size_t) effect].load (std::memory_order_relaxed);
}

std::array<int, EffectLayout::numSlots> EffectLayout::getPositions() const noexcept
{
    std::array<int, numSlots> result {};

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        result[i] = positions[i].load (std::memory_order_relaxed);

    return result;
}
