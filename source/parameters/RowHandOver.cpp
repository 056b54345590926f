/*
 * Switches the passes between two sets of matrix rows by publishing a raw pointer and a count
 * while the recursive gate is held. begin moves the replaced rows into kept and indexes their
 * per-voice copies, carryOnto looks those copies up to pass their state to the live rows, and
 * release hands the kept storage out once running is false. A thread that changes rows takes the
 * matrix lock first and the gate second, through Change.
 */
#include "parameters/RowHandOver.h"

#include <algorithm>
#include <utility>

// No rows are published yet: until a Change ends or carryOnto runs, rowsInPlay gives an empty
// span.
RowHandOver::RowHandOver (MatrixConnectionArray& liveRows) noexcept
    : live (liveRows)
{
}

RowHandOver::Change::Change (RowHandOver& handOver, const MatrixLock& lock)
    : owner (handOver), held (handOver.gateMutex)
{
    lock.check();
}

RowHandOver::Change::~Change()
{
    // The destructor body runs before held is destroyed, so the pointer and count are still
    // written under the gate. In nested changes each one publishes, and the outermost has the last
    // word.
    owner.playRowsInPlay();
}

RowHandOver::Gate RowHandOver::gateOnAudioThread (bool waitForIt) noexcept
{
    return Gate::onAudioThread (gateMutex, waitForIt);
}

void RowHandOver::playRowsInPlay() noexcept
{
    auto& rows = isRunning() ? kept.rows : live;
    playingFirst = rows.data();
    playingCount = rows.size();
}

std::span<MatrixConnection> RowHandOver::rowsInPlay (const Gate& gate) const noexcept
{
    gate.check (gateMutex);
    return { playingFirst, (size_t) playingCount };
}

void RowHandOver::begin (const MatrixLock& lock, MatrixConnectionArray&& replaced)
{
    lock.check();
    // The passes run these already: they were the live rows until now.
    jassert (replaced.data() == playingFirst && replaced.size() == playingCount);
    // Leaves kept empty, its index included, before the new one is filled. The earlier rows are
    // freed when this local goes at the end of begin.
    auto earlier = release (lock);

    kept.rows.swapWith (replaced);
    kept.copies.reserve ((size_t) kept.rows.size());
    for (int index = 0; index < kept.rows.size(); ++index)
        if (const auto& connection = kept.rows.getReference (index); connection.isChild && connection.voiceInSet >= 0)
            kept.copies.push_back ({ connection.parentId, connection.voiceInSet, index });
    // copyOf searches by halves and needs this order. The index takes no part in the comparison.
    std::sort (kept.copies.begin(), kept.copies.end());
    // Pairs with the acquire in isRunning: a thread that reads true also sees the finished rows
    // and their sorted index.
    running.store (true, std::memory_order_release);
}

const MatrixConnection* RowHandOver::copyOf (int row, int voice) const noexcept
{
    const Kept::Copy wanted { row, voice, 0 };
    // lower_bound gives the first copy not below the wanted one, which may be another: with (2, 0)
    // and (2, 3) kept, asking for row 2, voice 1 lands on (2, 3), so both fields are compared
    // again.
    const auto found = std::lower_bound (kept.copies.begin(), kept.copies.end(), wanted);
    if (found == kept.copies.end() || found->row != row || found->voice != voice)
        return nullptr;
    return &kept.rows.getReference (found->index);
}

void RowHandOver::carryOnto (const Gate& gate, std::span<const int> carriedFrom) noexcept
{
    gate.check (gateMutex);
    if (isRunning() && std::any_of (carriedFrom.begin(), carriedFrom.end(), [] (int from) { return from >= 0; }))
    {
        for (auto& connection : live)
        {
            if (! connection.isChild || connection.voiceInSet < 0 || connection.voiceInSet >= (int) carriedFrom.size())
                continue;
            // With carriedFrom { -1, 2 }, a live copy on voice 1 takes its state from the kept
            // copy of the same row on voice 2, and a copy on voice 0 is left as it is.
            const int from = carriedFrom[(size_t) connection.voiceInSet];
            const auto* old = from >= 0 ? copyOf (connection.parentId, from) : nullptr;
            if (old == nullptr)
                continue;

            // Both voices' values live on (the old ones with the replaced
            // voice, until the message thread frees it), so these references
            // free nothing.
            connection.ramp = old->ramp;
            if (connection.destinationPerVoice)
                if (const auto destination = connection.destination.lock())
                    if (const auto oldDestination = old->destination.lock())
                        destination->takeModulationOf (*oldDestination);
        }
    }

    // Last: from here on another thread may free what was kept.
    running.store (false, std::memory_order_release);
    // Has to follow the store: while running is still true this would publish the kept rows again.
    playRowsInPlay();
}

void RowHandOver::end (const Gate& gate) noexcept
{
    gate.check (gateMutex);
    running.store (false, std::memory_order_release);
}

RowHandOver::Kept RowHandOver::release (const MatrixLock& lock)
{
    lock.check();
    // The passes may be reading the kept rows under the gate alone, which the matrix lock does not
    // hold off.
    if (isRunning())
        return {};
    return std::exchange (kept, {});
}
