#pragma once

// The reverb of an effect slot: per channel a predelay line, a first-order
// high-pass and a one-pole low-pass, an allpass line inside a damped feedback
// loop and seven more allpass lines in series, every line a 50,000-sample ring
// read at a smoothed, sine-modulated fractional position; the network output is
// subtracted from the dry signal. Effect owns one; the processor pushes the
// settings once per block (setParameters) and the REVERBFEEDBACK listener hands
// over the decay (setDecay). The rings are sized by prepare (50,000 samples at
// 48 kHz, the same time at any rate), never on the audio thread; emptying
// them costs nothing at once (ReverbLine::clear), so the network can start
// from empty lines within any block.

#include "effects/ReverbDampingLoop.h"
#include "effects/ReverbLine.h"
#include "effects/ReverbModulation.h"

#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>
#include <type_traits>
#include <vector>

class ReverbModule
{
public:
    static constexpr int numLines = ReverbModulation::numLines;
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

    // Coefficients and rings for the rate, empty rings. Allocates when the
    // rate changes; not for the audio thread.
    void prepare (double sampleRate);

    // Once per block, while prepared. Non-finite values keep the previous ones.
    void setParameters (const Settings& settings) noexcept;

    // Decay (0..1) behind the allpass gains, from any thread: kept for the
    // preparation, and taken by the next block processed. Non-finite values
    // keep the previous one.
    void setDecay (float newDecay) noexcept;

    // Processes channels 0 and 1 in place.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // After a processed block: follows what it wrote into the rings (see
    // QuietWrites), and whether everything the rings and filters hold is
    // below the level.
    void followWrites (bool quietInput, float level) noexcept;
    bool holdsOnlySilence (float level) const noexcept;

    // After numSamples that were not processed (a slot skipped the quiet
    // reverb): every line's read offset glides on towards the offset the
    // current settings give, as processing silence would have moved it.
    void glideOverSilence (juce::int64 numSamples) noexcept;

    // Every line's read offset stands where the current settings put it, as
    // after a few seconds of running, instead of sweeping in from where it
    // was: a reverb that starts (prepared, given a state, switched on)
    // answers a note from the first second as it does later. A setting
    // changed while it runs still glides. Acts only once prepared.
    void takeSettingsAtOnce() noexcept;

    // How long a sample takes until each of the allpass lines has answered
    // it (beyond their direct paths): the predelay and the longest of the
    // other lines, its modulation at its longest; the longer of the two
    // channels, in samples (not rounded).
    double samplesUntilEveryLineAnswers() const noexcept;

    // The longest a sample can stay in a ring: one ring length.
    int getRingSize() const noexcept { return lines[0][0].ringSize; }

    // Empties the rings and filter states, keeping the settings, and puts
    // the lines' modulation back at its start.
    void reset() noexcept;

    // Puts the lines' modulation back at its start (as reset does), for a
    // reverb that holds nothing: from here it modulates as after a
    // preparation, however long it ran or stood still before.
    void restartModulation() noexcept;

    // Empties the network (its rings read as empty at once, ReverbLine::clear)
    // and its filters, its modulation running on: the next sample it
    // processes starts from empty lines. clearSome zeroes up to maxSamples
    // more of the slots the rings still only read as empty, and returns how
    // many it zeroed (0 once none is left).
    void beginClearing() noexcept;
    int clearSome (int maxSamples) noexcept;

    // Takes the other reverb's voice (its settings and what they made of it),
    // its decay, its filters' coefficients and its lines' (ReverbLineVoice)
    // as they stand, not what its rings and filters hold: from an emptied
    // reverb, one that goes on as the other would from silence.
    void takeVoiceOf (const ReverbModule& other) noexcept;

    // Makes every ring writable ahead of the audio thread (WritablePages).
    void prefaultForWriting() const noexcept;

    bool isPrepared() const noexcept { return prepared; }
    float getDecay() const noexcept  { return decay.load (std::memory_order_relaxed); }
    // The share of the input the output passes straight through (1 − REVERBDRYWET).
    float getDryShare() const noexcept { return voice.dry; }

    // The lines after the predelay side by side in the modulation's lanes.
    static constexpr int numLanes = ReverbModulation::numLanes;

private:
    // Samples the network runs line by line at a time (on the stack).
    static constexpr int stretchLength = 128;
    static_assert (stretchLength <= ReverbLine::maxBehindCount);
    // How many of an emptied ring's slots are zeroed per sample processed.
    static constexpr int emptySlotsZeroedPerSample = 16;

    // A channel's filters: their coefficients, which a reverb taking
    // another's voice copies whole, and their states, which it does not.
    struct ChannelCoefficients
    {
        float dampingA = 1.0f, dampingB = 0.0f;
        // The rest of the loop around the first allpass line (ReverbDampingLoop).
        float injection = 1.0f, inputGain = 1.0f, fromLine = 1.0f, fromInput = 0.0f;
        bool mixesOutput = false;
        float lowPassA = 1.0f, lowPassB = 0.0f;
        float highPassB0 = 1.0f, highPassB1 = 1.0f, highPassA1 = 0.0f;
    };
    struct ChannelFilters : ChannelCoefficients
    {
        float dampingState = 0.0f;
        float lineInput = 0.0f;
        float lowPassState = 0.0f;
        float highPassInput = 0.0f, highPassOutput = 0.0f;
        float feedback = 0.0f;
    };

    // What the settings made of the network, which a reverb taking another's
    // voice (takeVoiceOf) copies whole; the decay, which another thread hands
    // over, apart.
    struct Voice
    {
        float dry = 0.56f, wet = 0.49f, damping = 0.5f;
        bool channelZeroDampedLess = true;   // (the last updateCoefficients)
        float size = 0.6f;
        float lengthMultiplier = 0.1f;
        float lowPassCutoff = 3500.0f;
        float highPassCutoff = 20.0f;
        float predelay = 0.0f;
        float modulationDepth = 16.5f;
        float modulationRate = 0.75f;
        float dampingCutoff = 4000.0f;
        Settings applied;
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
    // Every line aimed at its current settings (beginBlock), then then (line).
    template <typename Then>
    void aimLines (Then&& then) noexcept;

    Voice voice;
    int sampleRate = 0;
    // As REVERBFEEDBACK's default until the processor hands its value over.
    std::atomic<float> decay { 0.5f };
    std::atomic<bool> decayChanged { false };
    bool prepared = false;
    std::array<std::array<ReverbLine, numLines>, numChannels> lines;
    std::array<ChannelFilters, numChannels> filters;
    int writtenLastBlock = 0, channelsWrittenLastBlock = 0;
};
