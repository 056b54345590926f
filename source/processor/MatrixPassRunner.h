#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/RowHandOver.h"

#include <functional>
#include <mutex>

// The render loop's side of the modulation matrix, on the audio thread: in
// real time the passes due at a sample run only when matrixMutex can be had
// at once. A bounce waits for it: it has no deadline, and a pass put off
// there would make two bounces of one project differ.
// Whoever else holds that lock works under it for longer than a block may
// wait (a preset load replaces both parameter states and swaps the rows in,
// a state call copies the matrix, a matrix edit rebuilds rows, the
// modulation display adds up every connection), so a pass that finds it
// taken is put off, never waited for. Meanwhile the modulation stays as the
// last pass left it: every destination keeps its sums and final value, every
// connection its ramp. A pass put off runs at the next sample where a pass is
// due and the lock is free; its ramps then carry each contribution to where
// its source is now in their four steps, as after any move of a source, so
// the modulation glides on rather than jumps.
// While new voices wait for their block, the rows handed over run in place of
// the live rows' per-voice copies (RowHandOver), so the notes that sound keep
// their modulation moving until their voices change.
//
// The processor owns one and calls it from the render loop.
class MatrixPassRunner
{
public:
    MatrixPassRunner (MatrixConnectionArray& connections, RowHandOver& handOver, std::recursive_mutex& matrixMutex) noexcept;

    // Audio thread, at a sample where a pass is due: runs it (with any put off
    // before) when the lock is free, or once it is with waitForLock (a
    // bounce), then afterPasses, still under the lock. Allocates nothing, and
    // without waitForLock never waits.
    void runDuePasses (bool fastDue, bool slowDue, bool waitForLock = false) noexcept;

    // Audio thread, or while no block runs: a fresh start (the host's
    // preparation or reset) owes nothing to the play before it. A pass put
    // off there would otherwise run with the first one due after it, and the
    // next bounce would hear the live play that came before.
    void startAfresh() noexcept;

    // Called after every run of the passes, on the audio thread under
    // matrixMutex; installed at construction. Work that must not race a pass
    // (the oscillator macros' spreads after a change of the count) is done
    // here.
    std::function<void()> afterPasses;

private:
    MatrixConnectionArray& connections;
    RowHandOver& handOver;
    std::recursive_mutex& matrixMutex;
    bool fastPutOff = false, slowPutOff = false;
};
