#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/RowHandOver.h"

#include <functional>

// The render loop's side of the modulation matrix, on the audio thread: in
// real time the passes due at a sample run only when the gate of the rows
// (RowHandOver) can be had at once. A bounce waits for it: it has no
// deadline, and a pass put off there would make two bounces of one project
// differ.
// Only a change of the rows or of what they modulate holds that gate (an
// edit, a preset or state load swapping rows in, the host's preparation):
// readers of the matrix (a state call, the editor, the modulation display)
// take the matrix lock alone, and new voices' rows go in beside the rows the
// passes run. So a pass is put off only where the sound changes anyway, and
// with nothing changing two live renders are the same. A pass put off is
// never waited for: meanwhile the modulation stays as the last pass left it
// (every destination keeps its sums and final value, every connection its
// ramp), and the pass runs at the next sample where a pass is due and the
// gate is free; its ramps then carry each contribution to where its source
// is now in their four steps, as after any move of a source, so the
// modulation glides on rather than jumps.
//
// The processor owns one and calls it from the render loop.
class MatrixPassRunner
{
public:
    explicit MatrixPassRunner (RowHandOver& handOver) noexcept;

    // Audio thread, at a sample where a pass is due: runs it (with any put off
    // before) when the gate is free, or once it is with waitForLock (a
    // bounce), then afterPasses, still under the gate. Allocates nothing, and
    // without waitForLock never waits.
    void runDuePasses (bool fastDue, bool slowDue, bool waitForLock = false) noexcept;

    // Audio thread, or while no block runs: a fresh start (the host's
    // preparation or reset) owes nothing to the play before it. A pass put
    // off there would otherwise run with the first one due after it, and the
    // next bounce would hear the live play that came before. The next run
    // takes every row's contribution at once, without its glide: nothing
    // sounds yet, and whatever rows are in play then (made again for the
    // preparation, for new voices, or kept from before a reset) start at
    // what their sources hold (a held mod wheel, channel pressure), not at
    // what they played before, so every fresh start sounds the same. The
    // caller runs both passes at its first block's start.
    void startAfresh() noexcept;

    // Called after every run of the passes, on the audio thread under the
    // gate; installed at construction. Work that must not race a pass (the
    // oscillator macros' spreads after a change of the count) is done here.
    std::function<void()> afterPasses;

private:
    RowHandOver& handOver;
    bool fastPutOff = false, slowPutOff = false;
    bool firstAfterFreshStart = false;
};
