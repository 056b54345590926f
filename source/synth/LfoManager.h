#pragma once

#include "synth/AdsrLookupTableGenerator.h"
#include "synth/LfoSineLanes.h"
#include "synth/LinearRamp.h"
#include "synth/ModulationOscillator.h"
#include "synth/PendingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

// One low-frequency oscillator. Every voice holds three, whose outputs become the
// voice's "LFO1" … "LFO3" modulation sources; the processor holds three more that
// it configures but never runs. The voice render calls setFrequency with the
// modulated rate and render for each stretch of samples (audio thread); a note start
// calls resetPhase when retrigger is on, and so does the processor on tempo-synced
// beat positions. The processor's listeners set the shape, the phase offset, the
// free or tempo-synced frequency and the control divisor from whatever thread
// changed the parameter.
//
// Shapes are the indices of the LFO shape names: 0 "OFF", 1 "Sine", 2 "Saw",
// 3 "Triangle", 4 "Square", 5 "Noise", 6 "Sample and Hold", 7 "Drift Triangle",
// 8 "Normal Sample and Hold", 9 "Cauchy Sample and Hold", 10 "Sine Speed Variable"
// and 11 … 20, the "Table" shapes, which ping-pong through easing curves 2 … 11.
// The random and drifting shapes are steps of the LFO's ModulationOscillator core.
// Raw values lie in about −1 … 1; they pass through a linear smoother whose ramp
// the control divisor sets (no ramp until setControlDivisor is first called).
//
// Threads: setWaveform, setFrequency, setControlDivisor and setPhaseOffset may be
// called from any thread. The curve tables are the process-wide immutable ones,
// so a shape change is a pointer swap that never frees a table under a reader;
// shape, phase offset, frequency and divisor changes are taken over by the audio
// thread at the start of the next render or getNextValue. prepareToPlay and resetPhase belong to the audio thread
// (or to set-up while the LFO does not run). Nothing per sample allocates or locks.
class LfoManager
{
public:
    enum WaveType : int
    {
        off = 0,
        sine,
        saw,
        triangle,
        square,
        noise,
        sampleAndHold,
        driftTriangle,
        normalSampleAndHold,
        cauchySampleAndHold,
        sineSpeedVariable,
        firstTable,
        lastTable = firstTable + 9
    };

    using Table = AdsrLookupTableGenerator::Table;
    static constexpr int tableSize = AdsrLookupTableGenerator::sharedTableSize;

    // 440 Hz at 44,100 Hz, "Saw", no ramp, randomly seeded. Reseeds the C library
    // generator with the current time, as the voices' note-start draws expect.
    LfoManager();

    // Takes the sample rate (the block size and channel count play no part),
    // recomputes the increments from the frequency, installs the "Linear" curve
    // (owners call setWaveform again afterwards) and restarts the phase.
    void prepareToPlay (double newSampleRate, int blockSize, int numChannels) noexcept;

    // 0 … 20 select a shape (11 … 20 with their curve); any other type is ignored.
    void setWaveform (int type) noexcept;

    // Rate in Hz. A value equal to the last one applied changes nothing; a
    // non-finite value is ignored, so the LFO keeps its last finite rate.
    void setFrequency (float hz) noexcept;

    // Output smoothing over the time of n samples at the reference rate
    // (0.001 … 50 s), whatever rate the LFO runs at.
    void setControlDivisor (int n) noexcept;

    // Start position of the cycle, 0 … 1; takes effect at the next resetPhase (and
    // shifts the reading point of the shapes that use it at once).
    void setPhaseOffset (double offset) noexcept;

    // Restarts the cycle at the phase offset.
    void resetPhase() noexcept;

    // The next numSamples values into out, each as getNextValue gives it. A
    // setting posted while they run is taken over at the next call.
    void render (float* out, int numSamples) noexcept;

    float getNextValue() noexcept;

    // Moves on by numSamples values, exactly as render does, and gives the last
    // one: for owners that read nothing else. The shapes whose value follows
    // from their phase or table position alone (off, saw, triangle, square,
    // the tables) work out their raw value only on the samples where it
    // could have moved past the smoother's threshold, where their rate
    // leaves several samples between those; at such rates the sine works out
    // every raw value, but side by side along exact phase steps, and sums
    // its smoother between the samples that aim it in one go. The random and
    // drifting shapes render every sample, as their draws depend on it.
    float advance (int numSamples) noexcept;

    // Voices struck together run their LFOs in step: the same state, the
    // same stretch. A sine's advance from a state is then worked out once and
    // handed to every LFO standing in that state (all of it compared bit for
    // bit, so what each gets is what its own advance would give). The
    // synthesiser holds one per LFO slot, used on the audio thread only.
    class SineAdvances;
    float advance (int numSamples, SineAdvances* shared) noexcept;

    // Restarts the LFO's and its core's random generators from a known seed.
    void setRandomSeed (juce::int64 seed);

    int getWaveform() const noexcept { return shape.load (std::memory_order_relaxed); }
    // The rate last handed to setFrequency; NaN until the first call.
    float getLastFrequency() const noexcept { return lastFrequency.load (std::memory_order_relaxed); }
    double getPhaseOffset() const noexcept { return phaseOffset.load (std::memory_order_relaxed); }
    const Table* getCurveTable() const noexcept { return curveTable.load (std::memory_order_acquire); }
    // Running state as of the last getNextValue or prepareToPlay.
    double getFrequency() const noexcept { return frequency; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getPhase() const noexcept { return phase; }
    double getTablePosition() const noexcept { return tablePosition; }
    int getTableDirection() const noexcept { return tableDirection; }

private:
    void takePendingSettings() noexcept;
    void applyFrequency (double hz) noexcept;
    void applyControlDivisor (int n) noexcept;
    bool sampleRateUsable() const noexcept;
    // Steps the LFO numSamples times with a shape's raw value.
    template <typename RawValue>
    void run (float* out, int numSamples, RawValue&& rawValue) noexcept;
    // The advance of the shapes whose value is a function of their phase or
    // position alone: each works out its raw value only on the samples where
    // it could move the smoother.
    template <typename Evaluate, typename SafeSteps, typename SkipAhead>
    float advanceSkipping (int numSamples, Evaluate&& evaluate, SafeSteps&& safeSteps, SkipAhead&& skipAhead) noexcept;
    // Whether a shape whose raw value moves by up to about this much per
    // sample is worth advancing by skips rather than sample by sample.
    static bool skippingPays (double rawStepPerSample) noexcept;
    float skipWithinCycle (int numSamples) noexcept;
    void skipPhase (int numSamples) noexcept;
    // Skips numSamples samples of the phase and the smoother, and of the
    // shape's own state: in one go (inOneGo) or step by step (oneStep).
    template <typename InOneGo, typename OneStep>
    float skipAlongPhase (int numSamples, InOneGo&& inOneGo, OneStep&& oneStep) noexcept;
    float advanceOff (int numSamples) noexcept;
    float advanceSine (int numSamples) noexcept;
    float advanceSineShared (int numSamples, SineAdvances& shared) noexcept;
    // The run of exact phase steps (at most maxSteps of it) from a phase.
    LfoSineLanes::ExactRun exactSineRun (double from, int maxSteps) noexcept;
    void useSineRun (int steps) noexcept;
    float advanceSaw (int numSamples) noexcept;
    float advanceTriangle (int numSamples) noexcept;
    float advanceSquare (int numSamples) noexcept;
    float advanceTable (int numSamples) noexcept;
    double noiseValue() noexcept;
    double tableValue() noexcept;
    void stepTablePosition() noexcept;
    static double nearestTablePoint (double position) noexcept;
    static double tableRawValue (const Table* table, double point) noexcept;
    double coreStep (int coreShape, double offset) noexcept;

    juce::Random random;
    std::atomic<double> phaseOffset { 0.0 };
    std::atomic<int> shape { saw };
    ModulationOscillator core;
    double frequency = 440.0;
    double phase = 0.0;
    double sampleRate = 44100.0;
    double phaseIncrement = 440.0 * twopi::singlePrecision / 44100.0;
    // The noise hold in reference samples (ReferenceRate.h): a value lasts
    // trunc (60 / frequency) + 1 of them, the same time at every rate.
    double noiseCounter = 0.0;
    double noiseHold = 0.0;     // trunc (60 / frequency)
    double noiseStep = 1.0;     // reference samples per call
    float noiseValueHeld = 0.0f;
    float lastRawValue = 0.0f;
    float lastValue = 0.0f;     // the last value given out
    LinearRamp smoother;
    std::atomic<const Table*> curveTable;
    double tablePosition = 0.0;
    int tableDirection = 1;
    double tableStep = 440.0 * tableSize / 44100.0 * 2.0;
    std::atomic<float> lastFrequency;
    // The sine's current run of exact phase steps: `steps` more from `from`,
    // each of `rounded`, at this increment; none until it is first found.
    struct SineRun
    {
        double from = -1.0, increment = 0.0, rounded = 0.0;
        int steps = 0;
    } sineRun;

    PendingValue<float> pendingFrequency;
    PendingValue<int> pendingControlDivisor;
};

class LfoManager::SineAdvances
{
private:
    friend class LfoManager;

    // Everything a sine's advance reads, and everything it leaves.
    struct Before
    {
        double phase = 0.0, increment = 0.0;
        LinearRamp smoother;
        float held = 0.0f, value = 0.0f;
        int numSamples = 0;

        bool sameAs (const Before& other) const noexcept { return std::memcmp (this, &other, sizeof (Before)) == 0; }
    };
    static_assert (sizeof (Before) == 2 * sizeof (double) + sizeof (LinearRamp) + 2 * sizeof (float) + sizeof (int),
                   "compared byte for byte: no padding");

    struct Entry
    {
        Before before;
        double phase = 0.0;
        LinearRamp smoother;
        float held = 0.0f, value = 0.0f;
        SineRun run;
        bool filled = false;
    };

    // A few stretches' worth, placed by state: voices in step find the
    // entry the first of them left; others only overwrite.
    Entry& entryFor (const Before& before) noexcept
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &before.phase, sizeof (bits));
        return entries[(size_t) ((bits ^ (bits >> 29) ^ (std::uint64_t) before.numSamples) % entries.size())];
    }

    std::array<Entry, 16> entries {};
};
