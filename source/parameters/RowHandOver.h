#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/MatrixLock.h"

#include <span>
#include <vector>

// The matrix rows of the playing voices while new voices wait for the block
// that takes them in (a change of the voice count or of legato). The rows are
// made again on the new voices as soon as those are put aside, but until that
// block the notes still sound on the old voices: their per-voice rows go on
// running there, so the notes keep their modulation moving. At the exchange
// each note carried onto a new voice takes its rows' state along (each row's
// ramp, and the sums of the voice's own values it modulates), so it sounds on
// as if nothing had changed; from then on the new rows, identical but for the
// voices they name, modulate it.
//
// Any other change of the live rows in between (an edit, a load, the host's
// preparation) ends it: the rows that then play are another matrix, and a
// row that went must not keep adding to the values it modulated.
//
// The processor owns one. Every call holds the matrix mutex (MatrixLock). The
// audio thread runs the kept rows in its passes and carries them at the
// exchange, allocating and freeing nothing; the rows are freed elsewhere (the
// next hand-over, the host's preparation, the message thread after the
// exchange).
class RowHandOver
{
public:
    // The live rows were just made again on new voices waiting aside, and
    // replaced are those on the playing voices: they go on running there.
    // What an earlier hand-over kept is freed here, so not on the audio
    // thread in real time.
    void begin (const MatrixLock&, MatrixConnectionArray&& replaced);

    // The rows the passes run on the playing voices in place of the live
    // rows' per-voice copies, which sit on the voices waiting aside; null
    // while nothing is handed over.
    MatrixConnectionArray* rowsInPlay (const MatrixLock&) noexcept;

    // At the exchange, audio thread: carriedFrom[place] is the place in the
    // replaced set whose note the new set's voice at that place carries on
    // (-1: none). Each per-voice copy of a live row on such a voice takes the
    // ramp of the same row's copy on the note's old place, and a value of
    // the voice's own that it modulates takes that old value's sums. Ends the
    // hand-over; allocates and frees nothing.
    void carryOnto (const MatrixLock&, MatrixConnectionArray& live, std::span<const int> carriedFrom) noexcept;

    // The live rows changed otherwise: nothing more runs or is carried.
    void end (const MatrixLock&) noexcept;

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

    Kept kept;
    bool running = false;
};
