#pragma once

// The modulated delay line that the chorus and the flutter share: the block is
// copied into a circular line of about a second, read back at a delay that two
// modulation oscillators move (through a slow one-pole smoother per channel),
// interpolated between four neighbouring samples, low- and high-pass filtered,
// mixed with the input and fed back into the line. ChorusModule and
// FlutterModule set its voicing and run their own block processing; each
// effect slot owns one of each. prepare sizes the line (not on the audio
// thread); everything else runs on the audio thread without allocating.

#include "effects/QuietWrites.h"
#include "effects/SlicedClear.h"
#include "synth/ModulationOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

class ModulatedDelay
{
public:
    // Plain values of the effect's parameters (the shapes as integers).
    struct Settings
    {
        float feedback = -90.0f;    // dB; −100 or less is no feedback
        float lowPass = 5000.0f;
        float highPass = 20.0f;
        float osc1Rate = 1.0f;
        float osc1Depth = 0.1f;
        int osc1Shape = 1;
        float osc1Phase = 0.0f;
        int osc2Shape = 1;
        float osc2Rate = 1.0f;
        float osc2Depth = 0.0f;
        float osc2Phase = 0.0f;
    };

    virtual ~ModulatedDelay() = default;

    // Sizes the line to (integer rate + block size) samples per channel; a
    // line whose size does not change keeps its content. Not for the audio thread.
    void prepare (double sampleRate, int maximumBlockSize);

    // Recomputes the derived factors, advances the modulation one step and
    // refreshes the filter coefficients and the oscillator shapes.
    void updateParameters() noexcept;

    // Empties the line and the filters and starts the modulation and the
    // writes from their start again, keeping the settings.
    void reset() noexcept;

    // Empties the line a slice at a time, for an effect that must not be
    // processed meanwhile, and the filters at once; the modulation runs on
    // from where it stands. Each clearSome zeroes up to maxSamples more of
    // the line's samples and returns how many it zeroed; isClear once none
    // is left.
    void beginClearing() noexcept;
    int clearSome (int maxSamples) noexcept;
    bool isClear() const noexcept { return clearedSamples >= line.getNumChannels() * line.getNumSamples(); }

    // Takes the other line's voice (its settings, filter designs and
    // modulation: its oscillators and smoothers as they stand), not what its
    // line and filters hold: from an emptied line, one that goes on as the
    // other would from silence.
    void takeVoiceOf (const ModulatedDelay& other) noexcept;

    // Makes the line and the run buffers writable ahead of the audio thread
    // (WritablePages), and maps what its filters' design reads.
    void prefaultForWriting() const noexcept;

    // Both channels' delay smoothers stand where running at the current
    // settings holds them (SteadySmoother), instead of sweeping in from
    // where they were for seconds: an effect that starts (prepared, given a
    // state, switched on) sounds from its first block as it does later. The
    // oscillators keep their phases; a setting changed while the effect
    // runs still glides.
    void takeSettingsAtOnce() noexcept;

    // The delay in samples that the channel's smoother gives now.
    double getModulatedDelay (int channel) const noexcept { return voice.smoothers[channel & 1] * integerSampleRate; }

    int getLineLength() const noexcept { return line.getNumSamples(); }

    // After a processed block: follows what it wrote into the line (see
    // QuietWrites), and whether everything the line and its filters hold is
    // below the level.
    void followWrites (bool quietInput, float quietLevel) noexcept;
    bool holdsOnlySilence (float quietLevel) const noexcept;

protected:
    // How the twin effects differ: the rate factor of their oscillators and
    // whether they scale the depths by a total depth and fix the wet share at 1.
    struct Voicing
    {
        double rateFactor;
        bool isFlutter;
    };

    explicit ModulatedDelay (Voicing voicing, float initialFeedback, float initialMix);

    // Non-finite values keep the previous ones.
    void applySettings (const Settings& settings, float newMix, float newTotalDepth) noexcept;

    // Copies each of the first two channels into the line and replaces it by
    // the blend of input and filtered, delayed line. The chorus halves per
    // sample and doubles the blend; the flutter feeds its line back no
    // further than its ceiling.
    // Runs on the filters the preceding updateParameters designed.
    void processChannels (juce::AudioBuffer<float>& buffer) noexcept;

    // For a block of silence that is not processed: the modulation moves on
    // exactly as processChannels would have moved it (the same oscillator
    // steps in the same order), and nothing else is done, so the effect
    // sounds after the silence as if it had run through it.
    void skipChannels (int numSamples, int numChannels) noexcept;

    // The settings, what they made of the line and where its modulation
    // stands: what a line taking another's voice (takeVoiceOf) copies whole,
    // with its filters' coefficients.
    struct Voice
    {
        Settings settings;
        float level = 0.0f;       // dB of the input copied into the line; nothing sets it
        float mix = 0.5f;
        float totalDepth = 1.0f;
        // What the flutter feeds back into its line stays within ±this
        // (inside the slot: 2000 times full scale outside it, far above any
        // sound it hears). With the feedback at its top and the line read
        // still between two samples, the read passes some highs at up to
        // 1.09 and the loop would grow for good. Its output is not limited:
        // the reverb's sound ahead of it runs above the output ceiling it
        // once had (1.0 here), and that cut, taking off its positive peaks
        // only, left a mean (DC) as loud as the sound less 6 dB; a cut on
        // both sides still leaves one of a lopsided wave (a narrow pulse),
        // and fed back into the line, a drift under 20 Hz that the
        // high-pass lets through.
        float feedbackCeiling = 100.0f;
        double smoothers[2] {};
        float lastLevelFactor = 1.0f;
        float designedLowPass = -1.0f, designedHighPass = -1.0f;
        int designedRate = 0;
        ModulationOscillator oscillator1, oscillator2;
        float levelFactor = 1.0f, feedbackFactor = 0.0f, wetShare = 0.5f;
    };
    Voice voice;

private:
    // The framework's IIR filter step (juce::IIRFilter::processSingleSampleRaw,
    // with the same snapping of tiny outputs to zero) on its designed
    // coefficients, kept here so the per-sample loop inlines it. Its states
    // and arithmetic are in double precision: at 192 kHz the 20 Hz
    // high-pass's poles lie 0.0007 from 1, and the rounding of float states,
    // summed up by them, came out as a drift under 20 Hz: 100 ms means of
    // 0.4 % of a loud sound's level (at 48 kHz 16 times less).
    struct Biquad
    {
        // The framework's snapping of tiny outputs (JUCE_SNAP_TO_ZERO: 0 unless
        // below -1e-8 or above 1e-8, NaN included) as one comparison of the
        // magnitude: the same result, but no branch on the signal's sign, which
        // noise-like audio makes unpredictable.
        static double snapToZero (double x) noexcept
        {
            return std::abs (x) > 1.0e-8 ? x : 0.0;
        }

        double processSingleSampleRaw (double in) noexcept
        {
            auto out = snapToZero (b[0] * in + v1);

            v1 = b[1] * in - b[3] * out + v2;
            v2 = b[2] * in - b[4] * out;

            return out;
        }

        void setCoefficients (const juce::IIRCoefficients& newCoefficients) noexcept
        {
            coefficients = newCoefficients;
            for (int j = 0; j < 5; ++j)
                b[j] = (double) coefficients.coefficients[j];
        }
        void reset() noexcept { v1 = v2 = 0.0; }

        juce::IIRCoefficients coefficients;
        double b[5] { 1.0, 0.0, 0.0, 0.0, 0.0 };     // the coefficients as doubles
        double v1 = 0.0, v2 = 0.0;
    };

    // Designs the filters again only when a cutoff or the rate changed.
    void updateCoefficients() noexcept;

    // Depths and rates of the two oscillators for the current settings.
    struct Modulation
    {
        double depth1, depth2, rate1, rate2;
    };
    Modulation currentModulation() const noexcept;

    // Where the channel's smoother stands after long running at the
    // current settings and oscillator phases.
    double settledSmoother (int channel) noexcept;

    // One sample's modulation of a channel: steps the oscillators and the
    // smoother, returns the delay in samples.
    double advanceSmoother (int channel) noexcept;
    // The oscillators and smoothers as a newly made effect's stand once
    // prepared: from their start, stepped once at the settings it was made
    // with (its preparation takes them, which steps the modulation).
    void restartModulation() noexcept;
    // Whether both oscillators have a periodic shape, whose steps can be
    // taken a run at a time (computeTargets).
    bool hasPeriodicShapes() const noexcept;
    // For the periodic shapes: steps the oscillators as numCalls of
    // advanceSmoother for the channel would, and stores each call's target of
    // the smoother (the same values), without moving the smoother.
    void computeTargets (int channel, int numCalls, double* targets) noexcept;
    // numCalls of advanceSmoother at once for the periodic shapes: the same
    // oscillator phases and values, summed with the smoother's weights (the
    // same smoother to rounding).
    void skipSmoother (int channel, int numCalls) noexcept;
    // The modulation of count calls of advanceSmoother for each of
    // numChannels channels from firstChannel on (each channel's calls after
    // the previous channel's), channel firstChannel + k's stored from
    // delays[k × runLength]: the smoother's targets (computeTargets) when it
    // returns true, the delays themselves when false.
    bool modulateRun (int firstChannel, int numChannels, int count) noexcept;
    // The line pass of a run for numChannels channels side by side, on what
    // modulateRun stored (smooth: targets, stepped through the smoothers
    // here); starts are the runs' write positions.
    template <bool isFlutter, int numChannels>
    void processRun (int firstChannel, float* const* blocks, const int* starts, int count, float wetGain, float dryGain,
                     bool smooth) noexcept;

    Voicing voicing;
    // The settings the effect was made with, which its first preparation steps by.
    Settings initialSettings;
    float initialTotalDepth = 1.0f;
    juce::AudioBuffer<float> line;
    int runLength = 0;             // samples modulated at a time: the maximum block size
    std::vector<double> delays;   // a run's modulated delays for each channel, sized by prepare
    // The smoother after a run of n steps: decay[n] × before + Σ weight[m] ×
    // the target m steps before the last (sized by prepare).
    std::vector<double> smootherDecays, smootherWeights;
    int writePositions[2] {};
    int integerSampleRate = 0;
    Biquad lowPass[2], highPass[2];
    QuietWrites quietWrites[2];
    int writtenLastBlock[2] {};
    int clearedSamples = 0;    // of the line, channel after channel (see beginClearing)
};
