#include "parameters/RowHandOver.h"

#include <algorithm>
#include <utility>

void RowHandOver::begin (const MatrixLock& lock, MatrixConnectionArray&& replaced)
{
    lock.check();
    running = false;
    auto earlier = release (lock);

    kept.rows.swapWith (replaced);
    kept.copies.reserve ((size_t) kept.rows.size());
    for (int index = 0; index < kept.rows.size(); ++index)
        if (const auto& connection = kept.rows.getReference (index); connection.isChild && connection.voiceInSet >= 0)
            kept.copies.push_back ({ connection.parentId, connection.voiceInSet, index });
    std::sort (kept.copies.begin(), kept.copies.end());
    running = true;
}

MatrixConnectionArray* RowHandOver::rowsInPlay (const MatrixLock& lock) noexcept
{
    lock.check();
    return running ? &kept.rows : nullptr;
}

const MatrixConnection* RowHandOver::copyOf (int row, int voice) const noexcept
{
    const Kept::Copy wanted { row, voice, 0 };
    const auto found = std::lower_bound (kept.copies.begin(), kept.copies.end(), wanted);
    if (found == kept.copies.end() || found->row != row || found->voice != voice)
        return nullptr;
    return &kept.rows.getReference (found->index);
}

void RowHandOver::carryOnto (const MatrixLock& lock, MatrixConnectionArray& live, std::span<const int> carriedFrom) noexcept
{
    lock.check();
    if (! running)
        return;
    running = false;
    if (std::none_of (carriedFrom.begin(), carriedFrom.end(), [] (int from) { return from >= 0; }))
        return;

    for (auto& connection : live)
    {
        if (! connection.isChild || connection.voiceInSet < 0 || connection.voiceInSet >= (int) carriedFrom.size())
            continue;
        const int from = carriedFrom[(size_t) connection.voiceInSet];
        const auto* old = from >= 0 ? copyOf (connection.parentId, from) : nullptr;
        if (old == nullptr)
            continue;

        // Both voices' values live on (the old ones with the replaced voice,
        // until the message thread frees it), so these references free nothing.
        connection.ramp = old->ramp;
        if (connection.destinationPerVoice)
            if (const auto destination = connection.destination.lock())
                if (const auto oldDestination = old->destination.lock())
                    destination->takeModulationOf (*oldDestination);
    }
}

void RowHandOver::end (const MatrixLock& lock) noexcept
{
    lock.check();
    running = false;
}

RowHandOver::Kept RowHandOver::release (const MatrixLock& lock)
{
    lock.check();
    if (running)
        return {};
    return std::exchange (kept, {});
}
