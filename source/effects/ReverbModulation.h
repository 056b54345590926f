#pragma once

// Where a channel's reverb lines read their rings, a stretch of samples at a
// time: each line's read offset glides toward its target in double precision
// and swings with a coupled-form sine; the predelay line (line 0) only
// glides. The positions touch no ring, so ReverbModule computes them for all
// lines before it runs the lines, and the lines after the predelay step side
// by side in lanes (with AVX where the processor has it, see ModulationLanes).

#include "effects/ReverbLine.h"

#include <array>

class ReverbModulation
{
public:
    // The predelay line and the eight allpass lines of a channel.
    static constexpr int numLines = 9;

    // The lines after the predelay (line 0) computed side by side.
    static constexpr int numLanes = 8;

    // Steps the read offset's glide and the modulation of a channel's lines
    // 1 and up count times, each line exactly as its own steps would, and
    // stores the read position of line k's n-th step at readIndices and
    // fractions [n × numLanes + k − 1]. The second channel's modulation
    // (quadraturePhase) takes the oscillator's other phase. True where every
    // position stored lies inside the ring and reads neither the slot its
    // step writes nor the one before it (see ReverbLine::run's readsClear).
    // Where it is true, bit k − 1 of linesReadingBehind is set for every line
    // k whose reads all lie more than count slots behind their step's write,
    // so that no read of the stretch meets a slot the stretch writes (see
    // ReverbLine::runBehind); where it is false, no bit is set.
    static bool modulate (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                          int* readIndices, float* fractions, unsigned& linesReadingBehind) noexcept;
    static bool modulate (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                          int* readIndices, float* fractions) noexcept
    {
        unsigned linesReadingBehind = 0;
        return modulate (lines, count, quadraturePhase, readIndices, fractions, linesReadingBehind);
    }

    // The same for the predelay line, whose read position is its glide
    // alone (no depth, no rate): positions at readIndices[n], fractions[n].
    static void glidePredelay (ReverbLine& line, int count, int* readIndices, float* fractions) noexcept;

private:
    // The lines after the predelay are computed in lanes of four, side by
    // side: line k in lane k − 1.
    static_assert (numLanes >= numLines - 1 && numLanes % 4 == 0);

    // modulate's steps with every unusual case (a runaway oscillator, a read
    // outside the ring or touching the write) seen to at each step.
    static void modulateChecked (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                                 int* readIndices, float* fractions) noexcept;
};
