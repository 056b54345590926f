#pragma once

// How an effect's line knows that it holds nothing audible without reading
// the whole of it: it counts its latest writes that were all below a level.
// A ring written slot after slot holds nothing louder once that count reaches
// its length. The delay, the chorus and flutter lines and the reverb's rings
// keep one each; the effect slot asks them when its input has gone quiet, and
// reads only the samples the last block wrote.

#include <algorithm>
#include <juce_audio_basics/juce_audio_basics.h>

class QuietWrites
{
public:
    // The ring holds only silence (it was just emptied).
    void markEmpty (int ringLength) noexcept { run = ringLength; }

    // After a block that wrote count samples ending just before index end
    // (wrapping): on a quiet input, those samples are read, and counted on
    // when all are below level; after a loud input, or a louder write, the
    // count starts again. A block that wrote nothing changes nothing.
    void follow (const float* ring, int ringLength, int end, int count, bool quietInput, float level) noexcept
    {
        if (count <= 0 || ringLength <= 0)
            return;
        if (! quietInput || ! (peakOfLatest (ring, ringLength, end, count) < level))
            run = 0;
        else
            run = std::min (run + count, ringLength);
    }

    bool coversRingOf (int ringLength) const noexcept { return run >= ringLength; }

private:
    static float peakOfLatest (const float* ring, int ringLength, int end, int count) noexcept
    {
        count = std::min (count, ringLength);
        const int start = ((end - count) % ringLength + ringLength) % ringLength;
        const int first = std::min (count, ringLength - start);
        auto peak = juce::FloatVectorOperations::findMinAndMax (ring + start, first);
        if (first < count)
            peak = peak.getUnionWith (juce::FloatVectorOperations::findMinAndMax (ring, count - first));
        return std::max (-peak.getStart(), peak.getEnd());
    }

    int run = 0;
};
