#pragma once

#include "parameters/MatrixConnection.h"

#include <span>

// Applies the matrix once per sample, on the audio thread, with the gate of the
// rows held (RowHandOver) and before the sample's MIDI and voice render. The processor
// decides from its own sample counter and two divisors which passes are due:
// - the fast pass runs the connections whose source is velocity, key tracking or
//   a voice's voice-mod value;
// - the slow pass runs all the others.
// Each pass zeroes a destination's sum of that pass the first time it reaches it
// in a run, then adds every contribution, so a sum always holds exactly the
// latest run's contributions; between runs the final values rest on held sums.
// Allocates nothing, takes no lock and does no I/O.
//
// With atOnce the per-voice contributions are taken without their glide.
//
// Which rows the passes run (the live rows, or while new voices wait for
// their block the rows handed over to the playing voices) is RowHandOver's.
void runMatrixPasses (std::span<MatrixConnection> rows, bool fastDue, bool slowDue, bool atOnce = false) noexcept;
void runMatrixPasses (MatrixConnectionArray& connections, bool fastDue, bool slowDue, bool atOnce = false) noexcept;
