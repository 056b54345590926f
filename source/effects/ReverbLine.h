#pragma once

// One channel of one line of the reverb network (ReverbModule): a ring read
// at a smoothed, sine-modulated fractional position behind its write, an
// allpass around it. The module computes every line's read positions for a
// stretch of samples first (its modulation touches no ring), then runs each
// line over the stretch with them.

#include "effects/QuietWrites.h"

#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>
#include <type_traits>
#include <vector>

// A line's gain and where and how its read swings: what a line of a reverb
// that takes another's voice (ReverbModule::takeVoiceOf) takes from the
// other's, whole, and not what its ring holds.
struct ReverbLineVoice
{
    float gain = 0.0f;
    float cachedDepth = -1.0f, cachedRate = -1.0f;
    // The read offset glides in double precision: in single precision the
    // glide stalls up to a few dozen samples short of its target.
    double smoothedOffset = 0.0;
    double targetOffset = 0.0;
    float oscillatorA = 1.0f, oscillatorB = 0.0f;    // coupled-form sine state
    float increment = 0.0f;
    float oscillatorCoefficient = 0.0f;
    float amplitude = 0.0f;
};

struct ReverbLine : ReverbLineVoice
{
    // The ring's length at the reference rate (ReferenceRate.h); at any other
    // rate it holds as much time, and every length and depth in samples scales
    // with it, so the reverb decays alike at every rate.
    static constexpr int referenceRingSize = 50000;

    // Sizes the ring for the rate (allocating when its size changes) and empties it.
    // Reads blend the slot they fall on with the one readSpan slots on.
    void prepare (int sampleRate, float allpassGain, int readSpan = 1);

    // The read span for a line that runs a modulated allpass at the rate: the
    // power of two nearest to the rate's samples per reference sample, at
    // least 1. A read that moves between slots loses treble (it blends two
    // of them), the more the nearer the slots lie in time; a loop of
    // allpass lines loses it on every pass. Blending slots one reference
    // sample apart, the lines lose it as they do at the reference rate, and
    // the tail keeps its colour and length at twice or four times the rate.
    static int readSpanAt (int sampleRate) noexcept;

    // Empties the ring at no cost: the samples stay where they are, but every
    // slot not written since reads as 0 until the ring has been written all
    // the way round (see liveSamples). Emptying 18 rings of a second each at
    // once took a tenth of a block's time. A ring that holds only the zeros
    // it was prepared with is empty as it is, and stays written all the way
    // round: a reverb switched on for the first time then has nothing to
    // zero, and its first blocks take the quicker paths at once.
    void clear() noexcept
    {
        if (holdsOnlyZeros)
            return;
        liveSamples = 0;
        zeroedAhead = 0;
        quietWrites.markEmpty (ringSize);
    }

    // While the ring is not written all the way round since it was emptied:
    // writes 0 into up to maxSlots more of the slots not written since
    // (which read as 0 all the same), those the writes reach first first.
    // Once every such slot holds 0 the ring counts as written all the way
    // round, and its steps take the quicker paths that read it as it is.
    // Returns how many slots it zeroed.
    int zeroEmptySlots (int maxSlots) noexcept;

    // After a block of numSamples steps (see QuietWrites).
    void followWrites (int numSamples, bool quietInput, float level) noexcept
    {
        quietWrites.follow (ring.data(), ringSize, writeIndex + 1 == ringSize ? 0 : writeIndex + 1, numSamples, quietInput, level);
    }

    bool holdsOnlySilence() const noexcept { return quietWrites.coversRingOf (ringSize); }

    // Before a block's steps: the read offset the line glides toward for its
    // length fraction, and the modulation's depth and rate (the oscillator is
    // re-tuned only when they changed). They hold for the whole block.
    void beginBlock (float lengthFraction, float depth, float rate) noexcept;

    // One sample through the line, reading the ring at the slot readIndex
    // and the share fraction of the next one, the position its modulation
    // gave (ReverbModulation::modulate): returns its output for the input.
    float step (float input, int readIndex, float fraction) noexcept
    {
        return liveSamples >= ringSize ? stepOn<true> (input, readIndex, fraction) : stepOn<false> (input, readIndex, fraction);
    }

    // count steps, output[n] the output for input[n] (the two may be the
    // same array) read at readIndices[n × stride] and fractions[n × stride].
    // Whether the ring is written all the way round is decided once.
    // readsClear promises that every read slot lies inside the ring and is
    // neither the slot its step writes nor the one before it, so that the
    // write cannot change what the step reads.
    void run (const float* input, float* output, int count, const int* readIndices, const float* fractions, int stride,
              bool readsClear = false) noexcept;

    // run for a line written all the way round whose every
    // read lies inside the ring and more than count slots behind its step's
    // write (ReverbModulation::modulate's linesReadingBehind), so that no
    // step reads a slot the stretch writes: all reads are taken first, then
    // the steps' arithmetic goes four samples a register. count is at most
    // maxBehindCount.
    static constexpr int maxBehindCount = 256;
    void runBehind (const float* input, float* output, int count, const int* readIndices, const float* fractions,
                    int stride) noexcept;

    // The same steps with the input of step n taken from inputOf (n) and
    // its output handed to take (n, output), in that order, so that a loop
    // around the line (the first allpass line's damping) runs in step.
    template <typename InputOf, typename Take>
    void runWith (int count, const int* readIndices, const float* fractions, int stride, bool readsClear,
                  InputOf&& inputOf, Take&& take) noexcept;

    // runWith for the same line of both channels side by side (their steps
    // interleaved, each line's in its own order), channel c's input taken
    // from inputOf (c, n) and its output handed to take (c, n, output):
    // false, having done nothing, unless both rings are written all the
    // way round. readsClear holds for both lines' reads.
    template <typename InputOf, typename Take>
    static bool runPairWith (ReverbLine& first, ReverbLine& second, int count, const int* firstIndices, const int* secondIndices,
                             const float* firstFractions, const float* secondFractions, int stride, bool readsClear,
                             InputOf&& inputOf, Take&& take) noexcept;

    // A line written all the way round stepped one sample at a time by its
    // owner, in a loop with other lines' steps: its ring, gain and write slot
    // in locals (the ring's stores could be the members' for all the
    // compiler knows) until finish writes the slot back. Each step is the
    // line's own step, bit for bit.
    class Stepper
    {
    public:
        explicit Stepper (ReverbLine& steppedLine) noexcept
            : line (steppedLine), samples (steppedLine.ring.data()), size (steppedLine.ringSize), span (steppedLine.readSpan),
              lineGain (steppedLine.gain), w (steppedLine.writeIndex), lastValue (size > 0 ? samples[w] : 0.0f)
        {
            jassert (steppedLine.liveSamples >= steppedLine.ringSize);
        }

        // A step whose reads are clear or not (see run's readsClear).
        template <bool readsClear>
        [[gnu::always_inline]] float step (float input, int readIndex, float fraction) noexcept
        {
            w = w + 1 == size ? 0 : w + 1;
            return stepWholeRing<readsClear> (samples, size, span, w, lineGain, input, readIndex, fraction);
        }

        // A step for reads anywhere, made for a line that reads the slot the
        // step before wrote (the predelay at its shortest): that slot's value
        // comes from here, not back from memory behind the store. (For a
        // line that reads adjacent slots.)
        [[gnu::always_inline]] float stepNearWrite (float input, int readIndex, float fraction) noexcept
        {
            jassert (span == 1);
            const auto previous = w;
            w = w + 1 == size ? 0 : w + 1;
            if ((unsigned) readIndex >= (unsigned) size) [[unlikely]]
            {
                const auto output = stepWholeRing<false> (samples, size, 1, w, lineGain, input, readIndex, fraction);
                lastValue = samples[w];
                return output;
            }

            const auto next = readIndex + 1 == size ? 0 : readIndex + 1;
            const auto a = readIndex == previous ? lastValue : samples[readIndex];
            const auto b = next == previous ? lastValue : samples[next];
            const auto before = (1.0f - fraction) * a + fraction * b;
            const auto written = lineGain * before + input;
            samples[w] = written;
            lastValue = written;

            const auto aAfter = readIndex == w ? written : a;
            const auto bAfter = next == w ? written : b;
            const auto after = (1.0f - fraction) * aAfter + fraction * bAfter;
            return after - lineGain * written;
        }

        // After count steps.
        void finish (int count) noexcept
        {
            line.writeIndex = w;
            if (count > 0)
                line.lastWritten = w;
        }

    private:
        ReverbLine& line;
        float* const samples;
        const int size, span;
        const float lineGain;
        int w;
        float lastValue;    // the value of slot w
    };

    // The read offset stands at its target at once (a reverb that starts).
    void jumpToTarget() noexcept { smoothedOffset = targetOffset; }

    // numSamples steps of the read offset's glide at once.
    void glide (juce::int64 numSamples) noexcept
    {
        smoothedOffset = targetOffset + (smoothedOffset - targetOffset) * std::pow (smoothingB, (double) numSamples);
    }

    float read (int index, float fractionOfNext) const noexcept
    {
        return liveSamples >= ringSize ? readRing (index, fractionOfNext, [this] (int i) { return ring[(size_t) i]; })
                                       : readRing (index, fractionOfNext, [this] (int i) { return liveValue (i); });
    }

    // Takes the other line's voice whole, keeping what its own ring holds.
    void takeVoiceOf (const ReverbLine& other) noexcept { static_cast<ReverbLineVoice&> (*this) = other; }

    std::vector<float> ring;
    int ringSize = 0;
    int readSpan = 1;           // a read blends slot i and slot i + readSpan
    float sampleScale = 1.0f;   // samples per reference sample
    int writeIndex = 0;
    // The slots written since the ring was emptied: the liveSamples latest
    // writes, the last of them at lastWritten (ringSize and more: every slot).
    int liveSamples = 0;
    int lastWritten = 0;
    // The slots after lastWritten that are not live but already hold 0.
    int zeroedAhead = 0;
    // Nothing was written since prepare zeroed the ring (the owner clears
    // this before the first block it runs).
    bool holdsOnlyZeros = false;
    // (the glide's smoothing is the rate's, not the voice's)
    double smoothingA = 1.0, smoothingB = 0.0;
    int sampleRate = 0;
    QuietWrites quietWrites;

private:
    // One step of a line whose ring is written all the way round, on the
    // line's ring, length, read span, gain and (already advanced) write
    // slot: the output for the input, reading at readIndex and the share
    // fraction of the slot span on. The two slots are read once, before the
    // write; a slot that the write replaced takes the written value for the
    // read after it, which is what reading the ring again would give,
    // without making that read wait for the store.
    // With readsClear the read is known to lie inside the ring and away from
    // the slot written (see run): what it reads is what it read.
    template <bool readsClear>
    [[gnu::always_inline]] static float stepWholeRing (float* samples, int size, int span, int writeIndex, float gain,
                                                       float input, int readIndex, float fraction) noexcept
    {
        // (a read outside the ring gives 0, before and after the write)
        if (! readsClear && (unsigned) readIndex >= (unsigned) size) [[unlikely]]
        {
            const auto written = gain * 0.0f + input;
            samples[writeIndex] = written;
            return 0.0f - gain * written;
        }

        const auto next = spanOn (readIndex, span, size);
        const auto a = samples[readIndex], b = samples[next];
        const auto before = (1.0f - fraction) * a + fraction * b;
        const auto written = gain * before + input;
        samples[writeIndex] = written;

        if constexpr (readsClear)
            return before - gain * written;

        const auto aAfter = readIndex == writeIndex ? written : a;
        const auto bAfter = next == writeIndex ? written : b;
        const auto after = (1.0f - fraction) * aAfter + fraction * bAfter;
        return after - gain * written;
    }

    // step, for a ring known to be written all the way round (every slot
    // live) or not.
    template <bool wholeRingLive>
    float stepOn (float input, int readIndex, float fraction) noexcept;

    // The slot span on from a slot of the ring (span at most the ring's length).
    [[gnu::always_inline]] static int spanOn (int index, int span, int size) noexcept
    {
        const auto next = index + span;
        return next >= size ? next - size : next;
    }

    template <typename ValueAt>
    float readRing (int index, float fractionOfNext, ValueAt&& valueAt) const noexcept
    {
        if (index < 0 || index >= ringSize)
            return 0.0f;

        const auto next = spanOn (index, readSpan, ringSize);
        return (1.0f - fractionOfNext) * valueAt (index) + fractionOfNext * valueAt (next);
    }

    // A slot's value, 0 where it was not written since the ring was emptied.
    float liveValue (int index) const noexcept
    {
        const int age = lastWritten >= index ? lastWritten - index : lastWritten - index + ringSize;
        return age < liveSamples ? ring[(size_t) index] : 0.0f;
    }
};

template <typename InputOf, typename Take>
inline bool ReverbLine::runPairWith (ReverbLine& first, ReverbLine& second, int count, const int* firstIndices,
                                     const int* secondIndices, const float* firstFractions, const float* secondFractions,
                                     int stride, bool readsClear, InputOf&& inputOf, Take&& take) noexcept
{
    if (first.liveSamples < first.ringSize || second.liveSamples < second.ringSize)
        return false;

    Stepper line0 (first), line1 (second);
    const auto steps = [&] (auto clear)
    {
        constexpr auto usual = decltype (clear)::value;
        for (int n = 0; n < count; ++n)
        {
            take (0, n, line0.step<usual> (inputOf (0, n), firstIndices[n * stride], firstFractions[n * stride]));
            take (1, n, line1.step<usual> (inputOf (1, n), secondIndices[n * stride], secondFractions[n * stride]));
        }
    };
    if (readsClear)
        steps (std::true_type {});
    else
        steps (std::false_type {});

    line0.finish (count);
    line1.finish (count);
    return true;
}

template <bool wholeRingLive>
[[gnu::always_inline]] inline float ReverbLine::stepOn (float input, int readIndex, float fraction) noexcept
{
    if (++writeIndex == ringSize)
        writeIndex = 0;

    if constexpr (wholeRingLive)
    {
        lastWritten = writeIndex;
        return stepWholeRing<false> (ring.data(), ringSize, readSpan, writeIndex, gain, input, readIndex, fraction);
    }
    else
    {
        const auto before = read (readIndex, fraction);
        const auto written = gain * before + input;
        ring[(size_t) writeIndex] = written;
        lastWritten = writeIndex;
        if (liveSamples < ringSize)
        {
            ++liveSamples;
            zeroedAhead = zeroedAhead > 0 ? zeroedAhead - 1 : 0;    // (it wrote the first of them)
        }

        // Only a read that touches the slot just written sees the new value.
        // (readIndex is below ringSize)
        const auto touchesWrite = readIndex == writeIndex || spanOn (readIndex, readSpan, ringSize) == writeIndex;
        const auto after = touchesWrite ? read (readIndex, fraction) : before;
        return after - gain * written;
    }
}

template <typename InputOf, typename Take>
inline void ReverbLine::runWith (int count, const int* readIndices, const float* fractions, int stride, bool readsClear,
                          InputOf&& inputOf, Take&& take) noexcept
{
    // A line once written all the way round stays so until it is emptied;
    // its state then lives in locals for the run (the ring's stores could
    // be the members' for all the compiler knows).
    if (liveSamples >= ringSize)
    {
        Stepper stepper (*this);
        const auto steps = [&] (auto clear)
        {
            for (int n = 0; n < count; ++n)
                take (n, stepper.step<decltype (clear)::value> (inputOf (n), readIndices[n * stride], fractions[n * stride]));
        };
        if (readsClear)
            steps (std::true_type {});
        else
            steps (std::false_type {});

        stepper.finish (count);
        return;
    }

    for (int n = 0; n < count; ++n)
        take (n, step (inputOf (n), readIndices[n * stride], fractions[n * stride]));
}

// (inline: the module's loop over its lines then runs each line's steps with
// the stride and the promise of clear reads it knows)
inline void ReverbLine::run (const float* input, float* output, int count, const int* readIndices, const float* fractions,
                             int stride, bool readsClear) noexcept
{
    runWith (count, readIndices, fractions, stride, readsClear, [input] (int n) { return input[n]; },
             [output] (int n, float y) { output[n] = y; });
}
