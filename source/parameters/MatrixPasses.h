#pragma once

#include "parameters/MatrixConnection.h"

// Applies the matrix once per sample, on the audio thread, with the processor's
// matrix mutex held and before the sample's MIDI and voice render. The processor
// decides from its own sample counter and two divisors which passes are due:
// - the fast pass runs the connections whose source is velocity, key tracking or
//   a voice's voice-mod value;
// - the slow pass runs all the others.
// Each pass zeroes a destination's sum of that pass the first time it reaches it
// in a run, then adds every contribution, so a sum always holds exactly the
// latest run's contributions; between runs the final values rest on held sums.
// Allocates nothing, takes no lock and does no I/O.
//
// While new voices wait for the block that takes them in, the live rows'
// per-voice copies sit on those voices, and the rows handed over
// (RowHandOver) hold the copies on the voices that play: the passes then run
// those copies in place of the live ones, and the live rows' others (global
// rows, the parents) as always.
void runMatrixPasses (MatrixConnectionArray& connections, bool fastDue, bool slowDue) noexcept;
void runMatrixPasses (MatrixConnectionArray& connections, MatrixConnectionArray* handedOver, bool fastDue,
                      bool slowDue) noexcept;
