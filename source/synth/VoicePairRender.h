#pragma once

#include "synth/SynthVoice.h"

#include <array>

// Two voices rendered together: SynthVoice::renderSamples of each (the first's
// output added before the second's, as two calls in that order add them),
// with their filter passes run side by side where both are ladders. Exactly
// the same samples and the same voice states afterwards. Audio thread.
//
// An object of the class is one voice's part of it: renderSamples taken apart
// at its filter passes, so that the other voice's passes can run beside them.
// The voice moves through its stretches exactly as renderSamples moves (the
// same stretches, the same rest), one chunk of the run at a time. The two
// voices finish their stretches at different samples and each sample must
// still get the first voice's output before the second's: the first adds its
// output as it goes, the second into scratch, added once the chunk is done.
class VoicePairRender
{
public:
    // For voices that render (SynthVoice::canRenderInPair); otherwise the two
    // are rendered one after the other.
    static void render (SynthVoice& first, SynthVoice& second, float* outLeft, float* outRight, int numSamples) noexcept;

private:
    static constexpr int chunkLength = 256;
    static constexpr int numFilters = SynthVoice::numFilters;
    using RunSettings = SynthVoice::RunSettings;
    using StretchFrame = SynthVoice::StretchFrame;

    VoicePairRender (SynthVoice& v, int numSamples, bool addsAsItGoes) noexcept;

    // Whether filter samples wait in the current segment (else the chunk is done).
    bool busy() const noexcept { return length > 0; }
    int remaining() const noexcept { return pass.end - position; }
    FilterBank& bank() noexcept { return voice.filters[(size_t) filter].bank; }
    float* left() noexcept { return frame.left.data() + position; }
    float* right() noexcept { return frame.right.data() + position; }

    // outLeft / outRight: the chunk's place in the mix (either may be null).
    void beginChunk (int numSamples, float* outLeft, float* outRight) noexcept;
    // The current segment's samples have run as far as position + numSamples.
    void ran (int numSamples) noexcept;
    // The current segment's remaining samples on their own.
    void runAlone() noexcept;
    // The chunk's output in the mix; the run moves on past the chunk.
    void endChunk (float* outLeft, float* outRight) noexcept;

    // Moves on until filter samples wait or the chunk is done: the next
    // segment, the next filter switched on, the stretch's output and the
    // next stretch, in renderStretch's order.
    void settle() noexcept;
    // renderSamples' next stretch up to its filters; false when the chunk is
    // done or the voice begins resting (which keeps time for the whole run).
    bool startStretch() noexcept;
    bool beginNextFilter() noexcept;
    void finishStretch() noexcept;

    SynthVoice& voice;
    const RunSettings settings;
    int runLeft;           // samples of the run from the chunk's start on
    const bool direct;     // adds to the mix as it goes, rather than through scratch
    float* targetLeft = nullptr;
    float* targetRight = nullptr;
    int chunk = 0, done = 0;
    bool rested = false;
    int length = 0;        // the current stretch's; 0 between stretches
    int filter = -1;       // the filter whose pass runs; -1 before the first
    VoiceFilter::Pass pass;
    int position = 0;      // in the current stretch, within the current segment
    StretchFrame frame;
    std::array<float, chunkLength> scratchLeft, scratchRight;
};
