#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/MatrixLock.h"

#include <atomic>
#include <mutex>
#include <span>
#include <vector>

// Which matrix rows the passes run, and the gate that keeps them still while
// the passes run them.
//
// The passes run the live rows, except while new voices wait for the block
// that takes them in (a change of the voice count or of legato): the rows are
// made again on the new voices as soon as those are armed, but until that
// block the notes still sound on the old voices, so the rows the new ones
// replaced (handed over here) go on running there, and the notes keep their
// modulation moving. At the exchange each note carried onto a new voice takes
// its rows' state along (each row's ramp, and the sums of the voice's own
// values it modulates), so it sounds on as if nothing had changed; from then
// on the live rows, identical but for the voices they name, modulate it.
//
// The gate. The audio thread holds it for every run of the passes and for
// the exchange of the voices (in real time only when it can have it at once:
// a pass that finds it taken is put off, MatrixPassRunner). Any other thread
// takes it only while it changes the rows the passes run or what they
// modulate (Change: an edit, a load, the host's preparation), so a pass
// waits for nothing that leaves the sound as it is. Readers of the matrix
// (the editor, the modulation display, a state call) take the matrix lock
// alone: every change of the live rows holds that lock too, and what the
// passes and the exchange write into them (their ramps) are relaxed atomics.
// Handing rows over needs no gate: the passes already run the rows handed
// over, and go on running them, the same storage, while the live rows are
// replaced beside them.
//
// Any other change of the live rows in between (an edit, a load, the host's
// preparation) ends the hand-over (end): the rows that then play are another
// matrix, and a row that went must not keep adding to the values it
// modulated.
//
// The processor owns one, on its live rows. The audio thread runs the rows
// in play and carries them at the exchange, allocating and freeing nothing;
// the rows are freed elsewhere (the next hand-over, the host's preparation,
// the message thread after the exchange).
class RowHandOver
{
public:
    explicit RowHandOver (MatrixConnectionArray& liveRows) noexcept;

    using Gate = HeldLock<struct PassGateTag>;

    // A change of the live rows, or of the values they modulate, by a thread
    // that holds the matrix lock: waits for the gate (for a run of the passes
    // or an exchange to end) and holds it while it lives. From its end on the
    // passes run what the hand-over says: the rows handed over while it goes
    // on, the live rows as they are then otherwise. Changes nest.
    class Change
    {
    public:
        Change (RowHandOver&, const MatrixLock&);
        ~Change();
        Change (const Change&) = delete;
        Change& operator= (const Change&) = delete;

        const Gate& gate() const noexcept { return held; }

    private:
        RowHandOver& owner;
        Gate held;
    };

    // Audio thread: the gate for a run of the passes or an exchange, only
    // tried in real time (then maybe not held: isHeld), waited for in a bounce.
    Gate gateOnAudioThread (bool waitForIt) noexcept;

    // The rows the passes run: those handed over while a hand-over goes on,
    // the live rows otherwise.
    std::span<MatrixConnection> rowsInPlay (const Gate&) const noexcept;

    // The live rows were just made again on new voices waiting aside (the
    // exchange of the voices being kept off meanwhile), and replaced are
    // those on the playing voices, which the passes run: they go on running
    // there. What an earlier hand-over kept is freed here, so not on the
    // audio thread in real time.
    void begin (const MatrixLock&, MatrixConnectionArray&& replaced);

    bool isRunning() const noexcept { return running.load (std::memory_order_acquire); }

    // At the exchange, audio thread: carriedFrom[place] is the place in the
    // replaced set whose note the new set's voice at that place carries on
    // (-1: none). Each per-voice copy of a live row on such a voice takes the
    // ramp of the same row's copy on the note's old place, and a value of
    // the voice's own that it modulates takes that old value's sums. Ends the
    // hand-over: the passes run the live rows. Allocates and frees nothing.
    void carryOnto (const Gate&, std::span<const int> carriedFrom) noexcept;

    // The live rows changed otherwise: nothing more runs or is carried; the
    // passes run the live rows once the change ends.
    void end (const Gate&) noexcept;

    // What an ended hand-over still keeps, for the caller to free once it
    // lets go of the lock (nothing while it runs).
    struct Kept
    {
        // Where each per-voice copy lies in rows, by its row and voice.
        struct Copy
        {
            int row = 0, voice = 0, index = 0;
            bool operator< (const Copy& other) const noexcept
            {
                return row != other.row ? row < other.row : voice < other.voice;
            }
        };

        MatrixConnectionArray rows;
        std::vector<Copy> copies;
    };
    Kept release (const MatrixLock&);

private:
    const MatrixConnection* copyOf (int row, int voice) const noexcept;
    // Under the gate: the passes run the rows in play as they are now.
    void playRowsInPlay() noexcept;

    MatrixConnectionArray& live;
    std::recursive_mutex gateMutex;
    // What the passes run: written under the gate only.
    MatrixConnection* playingFirst = nullptr;
    int playingCount = 0;

    Kept kept;
    // Set by begin, cleared by carryOnto (audio thread) once it is done with
    // the rows kept, or by end.
    std::atomic<bool> running { false };
};
