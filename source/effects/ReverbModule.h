#pragma once

// The reverb of an effect slot: per channel a predelay line, a first-order
// high-pass and a one-pole low-pass, an allpass line inside a damped feedback
// loop and seven more allpass lines in series, every line a 50,000-sample ring
// read at a smoothed, sine-modulated fractional position; the network output is
// subtracted from the dry signal. Effect owns one; the processor pushes the
// settings once per block (setParameters), the REVERBFEEDBACK listener sets the
// decay (setDecay) and the transport start or a voice rebuild ask for a clear
// (requestClear) from any thread. The rings are sized by prepare (50,000
// samples at 48 kHz, the same time at any rate), never on the audio thread.

#include "effects/QuietWrites.h"

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <type_traits>
#include <vector>

// One channel of one line of the reverb network.
struct ReverbLine
{
    // The ring's length at the reference rate (ReferenceRate.h); at any other
    // rate it holds as much time, and every length and depth in samples scales
    // with it, so the reverb decays alike at every rate.
    static constexpr int referenceRingSize = 50000;

    // Sizes the ring for the rate (allocating when its size changes) and empties it.
    void prepare (int sampleRate, float allpassGain);

    // Empties the ring at no cost: the samples stay where they are, but every
    // slot not written since reads as 0 until the ring has been written all
    // the way round (see liveSamples). Emptying 18 rings of a second each at
    // once took a tenth of a block's time.
    void clear() noexcept
    {
        liveSamples = 0;
        quietWrites.markEmpty (ringSize);
    }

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
    // gave (ReverbModule::modulate): returns its output for the input.
    float step (float input, int readIndex, float fraction) noexcept
    {
        return liveSamples >= ringSize ? stepOn<true> (input, readIndex, fraction) : stepOn<false> (input, readIndex, fraction);
    }

    // count steps, output[n] the output for input[n] (the two may be the
    // same array) read at readIndices[n × stride] and fractions[n × stride].
    // With wipe, each sample written is set to 0 again right after its step.
    // Whether the ring is written all the way round is decided once.
    // readsClear promises that every read slot lies inside the ring and is
    // neither the slot its step writes nor the one before it, so that the
    // write cannot change what the step reads.
    void run (const float* input, float* output, int count, const int* readIndices, const float* fractions, int stride,
              bool wipe, bool readsClear = false) noexcept;

    // The same steps with the input of step n taken from inputOf (n) and
    // its output handed to take (n, output), in that order, so that a loop
    // around the line (the first allpass line's damping) runs in step.
    template <typename InputOf, typename Take>
    void runWith (int count, const int* readIndices, const float* fractions, int stride, bool wipe, bool readsClear,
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

    float gain = 0.0f;
    std::vector<float> ring;
    int ringSize = 0;
    float sampleScale = 1.0f;   // samples per reference sample
    float cachedDepth = -1.0f, cachedRate = -1.0f;
    int writeIndex = 0;
    // The slots written since the ring was emptied: the liveSamples latest
    // writes, the last of them at lastWritten (ringSize and more: every slot).
    int liveSamples = 0;
    int lastWritten = 0;
    // The read offset glides in double precision: in single precision the
    // glide stalls up to a few dozen samples short of its target.
    double smoothingA = 1.0, smoothingB = 0.0;
    double smoothedOffset = 0.0;
    double targetOffset = 0.0;
    float oscillatorA = 1.0f, oscillatorB = 0.0f;    // coupled-form sine state
    float increment = 0.0f;
    float oscillatorCoefficient = 0.0f;
    float amplitude = 0.0f;
    int sampleRate = 0;
    QuietWrites quietWrites;

private:
    // One step of a line whose ring is written all the way round, on the
    // line's ring, length, gain and (already advanced) write slot: the
    // output for the input, reading at readIndex and the share fraction of
    // the next slot. The two slots are read once, before the write; a slot
    // that the write replaced takes the written value for the read after
    // it, which is what reading the ring again would give, without making
    // that read wait for the store.
    // With readsClear the read is known to lie inside the ring and away from
    // the slot written (see run): what it reads is what it read.
    template <bool readsClear>
    [[gnu::always_inline]] static float stepWholeRing (float* samples, int size, int writeIndex, float gain, float input,
                                                       int readIndex, float fraction) noexcept
    {
        // (a read outside the ring gives 0, before and after the write)
        if (! readsClear && (unsigned) readIndex >= (unsigned) size) [[unlikely]]
        {
            const auto written = gain * 0.0f + input;
            samples[writeIndex] = written;
            return 0.0f - gain * written;
        }

        const auto next = readIndex + 1 == size ? 0 : readIndex + 1;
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

    template <typename ValueAt>
    float readRing (int index, float fractionOfNext, ValueAt&& valueAt) const noexcept
    {
        if (index < 0 || index >= ringSize)
            return 0.0f;

        const auto next = index + 1 == ringSize ? 0 : index + 1;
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

    auto* const samples0 = first.ring.data();
    auto* const samples1 = second.ring.data();
    const auto size0 = first.ringSize, size1 = second.ringSize;
    const auto gain0 = first.gain, gain1 = second.gain;
    auto w0 = first.writeIndex, w1 = second.writeIndex;

    const auto steps = [&] (auto clear)
    {
        constexpr auto usual = decltype (clear)::value;
        for (int n = 0; n < count; ++n)
        {
            const auto input0 = inputOf (0, n);
            w0 = w0 + 1 == size0 ? 0 : w0 + 1;
            take (0, n, stepWholeRing<usual> (samples0, size0, w0, gain0, input0, firstIndices[n * stride], firstFractions[n * stride]));

            const auto input1 = inputOf (1, n);
            w1 = w1 + 1 == size1 ? 0 : w1 + 1;
            take (1, n, stepWholeRing<usual> (samples1, size1, w1, gain1, input1, secondIndices[n * stride], secondFractions[n * stride]));
        }
    };
    if (readsClear)
        steps (std::true_type {});
    else
        steps (std::false_type {});

    first.writeIndex = w0;
    second.writeIndex = w1;
    if (count > 0)
    {
        first.lastWritten = w0;
        second.lastWritten = w1;
    }
    return true;
}

class ReverbModule
{
public:
    static constexpr int numLines = 9;
    static constexpr int numChannels = 2;

    // Plain parameter values: REVERBDRYWET, REVERBLP, REVERBHP, REVERBDELAY,
    // REVERBDELMULT, REVERBFEEDBACK, REVERBPREDELAY, REVERBMODDEPTH, REVERBMODFREQ.
    struct Settings
    {
        float dryWet = 0.56f;
        float lowPass = 3500.0f;
        float highPass = 20.0f;
        float delay = 0.6f;
        float delayMultiplier = 0.1f;
        float feedback = 0.5f;
        float predelay = 0.0f;
        float modulationDepth = 0.33f;
        float modulationFrequency = 0.15f;
    };

    ReverbModule() = default;

    // Coefficients and rings for the rate, empty rings, a clear request left
    // pending. Allocates when the rate changes; not for the audio thread.
    void prepare (double sampleRate);

    // Once per block, while prepared. Non-finite values keep the previous ones.
    void setParameters (const Settings& settings) noexcept;

    // Decay (0..1) behind the allpass gains; acts only once prepared.
    void setDecay (float newDecay) noexcept;

    // Asks the next sample processed to clear the network; any thread.
    void requestClear() noexcept { clearRequest.store (true, std::memory_order_relaxed); }

    // Processes channels 0 and 1 in place.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // After a processed block: follows what it wrote into the rings (see
    // QuietWrites), and whether everything the rings and filters hold is
    // below the level.
    void followWrites (bool quietInput, float level) noexcept;
    bool holdsOnlySilence (float level) const noexcept;

    // Takes a pending clear at once, with no block to silence: for a slot
    // that skips its quiet reverb instead of processing it.
    void takeClearRequest() noexcept;

    // After numSamples that were not processed (a slot skipped the quiet
    // reverb): every line's read offset glides on towards the offset the
    // current settings give, as processing silence would have moved it.
    void glideOverSilence (juce::int64 numSamples) noexcept;

    // The longest a sample can stay in a ring: one ring length.
    int getRingSize() const noexcept { return lines[0][0].ringSize; }

    // Empties the rings and filter states, keeping the settings.
    void reset() noexcept;

    bool isPrepared() const noexcept { return prepared; }
    float getDecay() const noexcept  { return decay; }

    // The lines after the predelay (line 0) computed side by side.
    static constexpr int numLanes = 8;

    // Steps the read offset's glide and the modulation of a channel's lines
    // 1 and up count times, each line exactly as its own steps would, and
    // stores the read position of line k's n-th step at readIndices and
    // fractions [n × numLanes + k − 1]. The second channel's modulation
    // (quadraturePhase) takes the oscillator's other phase. True where every
    // position stored lies inside the ring and reads neither the slot its
    // step writes nor the one before it (see ReverbLine::run's readsClear).
    static bool modulate (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                          int* readIndices, float* fractions) noexcept;

    // The same for the predelay line, whose read position is its glide
    // alone (no depth, no rate): positions at readIndices[n], fractions[n].
    static void glidePredelay (ReverbLine& line, int count, int* readIndices, float* fractions) noexcept;

private:
    // Samples the network runs line by line at a time (on the stack).
    static constexpr int stretchLength = 128;
    // The modulation of the lines after the predelay (line 0, which has
    // none) is computed in lanes of four, side by side: line k in lane k − 1.
    static_assert (numLanes >= numLines - 1 && numLanes % 4 == 0);

    // modulate's steps with every unusual case (a runaway oscillator, a read
    // outside the ring or touching the write) seen to at each step.
    static void modulateChecked (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                                 int* readIndices, float* fractions) noexcept;

    struct ChannelFilters
    {
        float dampingA = 1.0f, dampingB = 0.0f, dampingState = 0.0f;
        float lowPassA = 1.0f, lowPassB = 0.0f, lowPassState = 0.0f;
        float highPassB0 = 1.0f, highPassB1 = 1.0f, highPassA1 = 0.0f, highPassInput = 0.0f, highPassOutput = 0.0f;
        float feedback = 0.5f;
    };

    // Length fraction, depth and rate of every line for the current settings.
    struct LineControl
    {
        float lengthFraction = 0.0f, depth = 0.0f, rate = 0.0f;
    };

    void updateAllpassGains() noexcept;
    void updateCoefficients (bool dampChannelZeroLess) noexcept;
    void clearRings() noexcept;
    void clearFilterStates() noexcept;
    std::array<LineControl, numLines> lineControls (int channel) const noexcept;

    float dry = 0.56f, wet = 0.49f, damping = 0.5f;
    int sampleRate = 0;
    float decay = 0.1f;
    float size = 0.6f;
    float lengthMultiplier = 0.1f;
    float lowPassCutoff = 3500.0f;
    float highPassCutoff = 20.0f;
    float predelay = 0.0f;
    float modulationDepth = 16.5f;
    float modulationRate = 0.75f;
    float dampingCutoff = 4000.0f;
    bool prepared = false;
    std::array<std::array<ReverbLine, numLines>, numChannels> lines;
    std::array<ChannelFilters, numChannels> filters;
    std::atomic<bool> clearRequest { false };
    bool firstBlock = true;
    Settings applied;
    int writtenLastBlock = 0, channelsWrittenLastBlock = 0;
};
