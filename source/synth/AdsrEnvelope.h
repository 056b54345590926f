#pragma once

#include "synth/AdsrLookupTableGenerator.h"
#include <array>
#include <atomic>
#include <juce_audio_basics/juce_audio_basics.h>

// The attack/decay/sustain/release envelope of a voice. Every voice holds three
// (amplitude, filter and a third modulation envelope) and asks each for one value
// per sample on the audio thread.
//
// Attack, decay and release follow one of the shared easing-curve tables: the
// attack reads the curve forwards, decay and release read it backwards. Attacks
// of at most 4096 samples ramp in a straight line instead, and stages at the
// minimum time step by 0.01 per sample. A quality setting (the lookup interval)
// decides on which samples the curve is really read; in between the value moves
// on in a straight line by ±1 / stage length per sample.
//
// Those sample counts (4096, the 0.01 step, the lookup pattern) are counts at
// the reference rate (ReferenceRate.h): at any other rate they cover the same
// time, so an envelope has the same shape at every rate.
//
// Threads: everything runs on the audio thread except rebuildCurveTable and
// setLookupInterval, which parameter listeners may call from any thread. Both only
// store one atomic value: the curve tables are process-wide and never freed, so
// switching curves cannot pull a table from under a reader and allocates nothing.
class AdsrEnvelope
{
public:
    enum class Stage : int
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4,
    };

    static constexpr float minimumTime = 0.0001f;
    static constexpr float maximumTime = 12.0f;
    static constexpr int tableSize = AdsrLookupTableGenerator::sharedTableSize;
    static constexpr int defaultLookupInterval = 500;

    AdsrEnvelope() noexcept;

    // Times in seconds are clamped to minimumTime … maximumTime and the sustain
    // level to 0 … 1; a NaN keeps the value set before. `curve` is only stored:
    // the table comes from rebuildCurveTable. Cheap when nothing changed.
    void setParameters (float attack, float decay, float sustain, float release, int curve) noexcept;

    // Ignores rates that are not finite or not above 0 (the last good rate stays).
    void setSampleRate (double newSampleRate) noexcept;

    // Reads the shared table of curve type 1 … 13 from the next sample on; any
    // other type leaves the envelope without a curve. Safe from any thread.
    void rebuildCurveTable (int type) noexcept;

    // The curve is read on samples whose stage counter has no bit in common with
    // interval − 1 (a mask, not a remainder). Values below 1 count as 1. Safe from
    // any thread.
    void setLookupInterval (int interval) noexcept;

    void noteOn() noexcept;
    void noteOff() noexcept;

    // Silent at once: back to idle at level 0, as after construction (the
    // settings, curve and flags stay).
    void reset() noexcept;

    float getNextSample() noexcept;

    // numSamples values into out, exactly as as many getNextSample calls give
    // them, but without a call and a stage dispatch per sample.
    void renderSamples (float* out, int numSamples) noexcept;

    // renderSamples on two or three envelopes over the same samples, each
    // value exactly as its own renderSamples gives it; decays run side by side.
    template <size_t count>
    static void renderTogether (const std::array<AdsrEnvelope*, count>& envelopes, const std::array<float*, count>& outs,
                                int numSamples) noexcept;

    // Multiplies samples startSample … startSample + numSamples − 1 of every
    // channel by the envelope (the part outside the buffer is ignored).
    void applyEnvelopeToBuffer (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // legatoHold: noteOn leaves an envelope in attack, decay or sustain alone.
    // keepCounters: noteOn keeps the stage counters. The voice sets both.
    void setLegatoHold (bool shouldHold) noexcept { legatoHold = shouldHold; }
    bool getLegatoHold() const noexcept { return legatoHold; }
    void setKeepCounters (bool shouldKeep) noexcept { keepCounters = shouldKeep; }
    bool getKeepCounters() const noexcept { return keepCounters; }

    Stage getStage() const noexcept { return stage; }
    // Idle, or a release that has reached 0 for good: it gives 0 on every
    // sample until the next noteOn, whatever its counters do meanwhile.
    bool isSilentForGood() const noexcept
    {
        return stage == Stage::idle || (stage == Stage::release && stageStartLevel == 0.0f && value == 0.0f);
    }
    float getValue() const noexcept { return value; }
    float getAttack() const noexcept { return attack; }
    float getDecay() const noexcept { return decay; }
    float getSustain() const noexcept { return sustain; }
    float getRelease() const noexcept { return release; }
    int getCurve() const noexcept { return curve; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getLookupInterval() const noexcept { return lookupInterval.atomic.load (std::memory_order_relaxed); }
    bool hasCurveTable() const noexcept { return curveTable.atomic.load (std::memory_order_acquire) != nullptr; }

private:
    using Table = AdsrLookupTableGenerator::Table;

    // The two settings other threads may change are atomics; copying an envelope
    // (a snapshot of a voice's state) copies their current values.
    template <typename T>
    struct CopyableAtomic
    {
        CopyableAtomic (T initial) noexcept : atomic (initial) {}
        CopyableAtomic (const CopyableAtomic& other) noexcept : atomic (other.atomic.load (std::memory_order_acquire)) {}
        CopyableAtomic& operator= (const CopyableAtomic& other) noexcept
        {
            atomic.store (other.atomic.load (std::memory_order_acquire), std::memory_order_release);
            return *this;
        }

        std::atomic<T> atomic;
    };

    // Whether the curve is read at this stage counter: the lookup pattern laid
    // out in reference samples, read at the first sample that reaches each of
    // its points (at the reference rate, the counter itself against the mask).
    bool readsCurveAt (int counter, int readMask) const noexcept
    {
        if (readMask == 0 || referenceSamplesPerSample == 1.0)
            return (counter & readMask) == 0;
        return readsScaledCurveAt (counter, readMask);
    }

    bool readsScaledCurveAt (int counter, int readMask) const noexcept;
    // The last reference sample a sample at this stage counter reaches, and
    // the first (the one after the previous sample's last).
    long long referenceIndex (long long counter) const noexcept
    {
        return static_cast<long long> (static_cast<double> (counter) * referenceSamplesPerSample);
    }
    long long firstReferenceIndex (long long counter) const noexcept { return counter == 0 ? 0LL : referenceIndex (counter - 1) + 1; }
    // The first stage counter from this one on at which the curve is read.
    long long firstReadFrom (int counter, int readMask) const noexcept;

    // A decay or release run stops at every stretch's end and the next one
    // starts where it stopped: the read it was heading for is kept, with what
    // it holds for.
    struct NextRead
    {
        long long firstFrom (const AdsrEnvelope& e, int counter, int readMask) const noexcept
        {
            if (counter == from && readMask == mask && e.referenceSamplesPerSample == scale)
                return next;
            return e.firstReadFrom (counter, readMask);
        }
        void keep (const AdsrEnvelope& e, int counter, int readMask, long long nextRead) noexcept
        {
            from = counter;
            mask = readMask;
            scale = e.referenceSamplesPerSample;
            next = nextRead;
        }
        int from = -1, mask = 0;
        double scale = 0.0;
        long long next = 0;
    };
    NextRead decayReads, releaseReads;
    struct DecayRun;
    // Below this many samples a stretch goes sample by sample.
    static constexpr int minimumTogetherSamples = 4;
    float nextAttackSample (const Table* table, int readMask) noexcept;
    float nextDecaySample (const Table* table, int readMask) noexcept;
    float nextReleaseSample (const Table* table, int readMask) noexcept;

    int attackIndexAt (int counter) const noexcept;
    int decayIndexAt (int counter) const noexcept;
    template <typename Condition>
    static int firstCounterWhere (Condition&& condition, int stageSamples) noexcept;

    void finishStage (float level) noexcept;
    void resetCounters() noexcept;
    void updateStageLengths() noexcept;
    void updateAttackRate() noexcept;
    void updateReferenceScale() noexcept;
    static int samplesFor (float seconds, double rate) noexcept;

    CopyableAtomic<const Table*> curveTable { nullptr };
    bool legatoHold = false;
    bool keepCounters = false;
    Stage stage = Stage::idle;

    float attack = minimumTime;
    float decay = minimumTime;
    float sustain = 1.0f;
    float release = minimumTime;
    int curve = 1;
    double sampleRate = 44100.0;

    float value = 0.0f;
    float attackRate = 0.0f;
    int attackCounter = 0;
    int decayCounter = 0;
    int releaseCounter = 0;
    float stageStartLevel = 0.0f;
    float peakLevel = 0.0f;
    float curveValue = 0.0f;
    int attackIndex = 0;
    int decayIndex = 0;
    int releaseIndex = 0;
    float lastAttack = minimumTime;
    CopyableAtomic<int> lookupInterval { defaultLookupInterval };

    // Reference samples per sample (1 at the reference rate) and the step of a
    // stage at the minimum time, 0.01 per reference sample.
    double referenceSamplesPerSample = 1.0;
    double minimumTimeStep = 0.01;

    // Stage lengths in samples, trunc (time × sampleRate), the attack's length
    // in reference samples, and the per-sample steps between curve reads; kept
    // up to date by setParameters and setSampleRate so the per-sample path only
    // reads them.
    int attackReferenceSamples = 0;
    int attackSamples = 0;
    int decaySamples = 0;
    int releaseSamples = 0;
    double attackStep = 0.0;
    float decayStep = 0.0f;
    float releaseStep = 0.0f;

    // The counters at which the attack and decay reach the last points of
    // the curve (their final sample): the first counter whose table index is
    // there, kept with the stage lengths.
    int attackLastCounter = 0;
    int decayLastCounter = 0;
};
