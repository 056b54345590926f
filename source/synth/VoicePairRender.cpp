/*
 * Renders two voices over the same samples so that their filter runs can be computed side by side.
 * Each object walks one voice through chunks, stretches, filters and filter segments, and settle()
 * moves that walk on until samples wait for a bank or the chunk is done. render() alternates
 * between the two walks, running the common part of both segments together where it can and one
 * voice alone otherwise. Every run must be reported through ran(), which advances the position and
 * settles again.
 */
#include "synth/VoicePairRender.h"

#include "synth/VoiceRest.h"

#include <algorithm>
#include <utility>

VoicePairRender::VoicePairRender (SynthVoice& v, int numSamples, bool addsAsItGoes) noexcept
    : voice (v), settings (v.readRunSettings()), runLeft (numSamples), direct (addsAsItGoes)
{
}

void VoicePairRender::beginChunk (int numSamples, float* outLeft, float* outRight) noexcept
{
    chunk = numSamples;
    done = 0;
    targetLeft = outLeft;
    targetRight = outRight;
    if (! direct)
    {
        // The voice that does not add directly collects its chunk here, so each output sample gets
        // the first voice's share before the second's, whichever walk is ahead.
        std::fill_n (scratchLeft.begin(), chunk, 0.0f);
        std::fill_n (scratchRight.begin(), chunk, 0.0f);
        targetLeft = outLeft != nullptr ? scratchLeft.data() : nullptr;
        targetRight = outRight != nullptr ? scratchRight.data() : nullptr;
    }
    settle();
}

void VoicePairRender::ran (int numSamples) noexcept
{
    position += numSamples;
    settle();
}

void VoicePairRender::runAlone() noexcept
{
    bank().processStereoRun (left(), right(), remaining());
    ran (remaining());
}

void VoicePairRender::endChunk (float* outLeft, float* outRight) noexcept
{
    if (! direct)
        for (auto [scratch, out] : { std::pair (scratchLeft.data(), outLeft), std::pair (scratchRight.data(), outRight) })
            if (out != nullptr)
                for (int i = 0; i < done; ++i)
                    out[i] += scratch[i];
    // Counts the whole chunk, not just done, since a voice that went to rest partway has used up
    // the chunk as well.
    runLeft -= chunk;
}

// Loops because one step may leave nothing to filter: a stretch with no filter on is finished at
// once, and a segment can be empty. If the envelope term moves at samples 0 and 20 of 64 and the
// bank takes both, the segments are 0 to 0, 0 to 20 and 20 to 64.
void VoicePairRender::settle() noexcept
{
    for (;;)
    {
        if (length == 0 && ! startStretch())
            return;
        if (position < pass.end)
            return;
        if (filter >= 0)
        {
            if (voice.filters[(size_t) filter].nextSegment (pass))
            {
                position = pass.start;
                continue;
            }
            if (pass.changed)
                voice.noteFilterChange (filter);
        }
        if (! beginNextFilter())
            finishStretch();
    }
}

bool VoicePairRender::startStretch() noexcept
{
    if (rested || done >= chunk)
        return false;

    bool controlTick = false;
    // A gliding voice gets one-sample stretches. Otherwise a stretch stops at the chunk's end,
    // because the output pointers cover just this chunk: with 100 samples and 64 done, at most 36.
    const int longest = voice.glidingUp || voice.glidingDown ? 1 : std::min (SynthVoice::maxStretch, chunk - done);
    const int numSamples = voice.controlTicks.nextStretch (settings.controlDivisor, longest, controlTick);
    if (controlTick && VoiceRest::hasRungOut (voice, settings))
    {
        // The last argument is what remains of the run after this stretch: with 256 left at the
        // chunk's start, 64 done and a stretch of 32, it is 160. Once rested is set, no further
        // stretch starts in this run.
        VoiceRest::begin (voice, settings, numSamples, runLeft - done - numSamples);
        rested = true;
        return false;
    }

    voice.prepareStretch (settings, controlTick, numSamples, frame);
    length = numSamples;
    filter = -1;
    // An empty pass with no filter chosen makes settle() go straight on to the first filter that
    // is on.
    pass = {};
    position = 0;
    return true;
}

bool VoicePairRender::beginNextFilter() noexcept
{
    for (int f = filter + 1; f < numFilters; ++f)
    {
        if (! settings.filterOn[(size_t) f])
            continue;

        auto& voiceFilter = voice.filters[(size_t) f];
        const auto& envelope = frame.envelopeValues[1];
        filter = f;
        pass = voiceFilter.beginPass (voiceFilter.readSettings (voice.cutoffOffset, voice.resonanceOffset),
                                      settings.envelopeOn[1] ? envelope.data() : nullptr, envelope[0], length);
        position = pass.start;
        return true;
    }
    return false;
}

void VoicePairRender::finishStretch() noexcept
{
    voice.output.write (length, frame.left.data(), frame.right.data(), frame.panLeft.data(), frame.panRight.data(),
                        targetLeft != nullptr ? targetLeft + done : nullptr,
                        targetRight != nullptr ? targetRight + done : nullptr);
    done += length;
    // A length of zero tells settle() that the next stretch has to be started.
    length = 0;
}

void VoicePairRender::render (SynthVoice& first, SynthVoice& second, float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! first.canRenderInPair() || ! second.canRenderInPair())
    {
        first.renderSamples (outLeft, outRight, numSamples);
        second.renderSamples (outLeft, outRight, numSamples);
        return;
    }

    VoicePairRender a (first, numSamples, true), b (second, numSamples, false);
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);
        float* const left = outLeft != nullptr ? outLeft + start : nullptr;
        float* const right = outRight != nullptr ? outRight + start : nullptr;
        a.beginChunk (length, left, right);
        b.beginChunk (length, left, right);
        while (a.busy() || b.busy())
        {
            // Both pass through ladders: side by side for as long as both
            // segments last (a run of a few samples costs more side by side).
            const int common = std::min (a.remaining(), b.remaining());
            if (a.busy() && b.busy() && common >= FilterBank::minimumRunSamples && a.bank().runsSideBySide()
                && b.bank().runsSideBySide())
            {
                FilterBank::processStereoRuns (a.bank(), a.left(), a.right(), b.bank(), b.left(), b.right(), common);
                a.ran (common);
                b.ran (common);
                continue;
            }

            // Otherwise the segment that ends first runs on its own.
            auto& alone = ! b.busy() || (a.busy() && a.remaining() <= b.remaining()) ? a : b;
            // With 5 samples left in a and 40 in b, a runs its 5 and settles, so its next segment
            // may pair with b's 40.
            alone.runAlone();
        }
        a.endChunk (left, right);
        b.endChunk (left, right);
    }
}
