#pragma once

#include "synth/PendingValue.h"

#include <juce_core/juce_core.h>
#include <atomic>

// One audio oscillator of a voice; every voice owns seven. The voice's pitch code
// sets its frequency and start phase, the per-sample render calls getNextSample
// once per sample (audio thread) and applies gain and pan, the voice set-up calls
// prepareToPlay, and the processor's parameter listeners choose the waveform and
// the shape amount from whatever thread changed the parameter.
//
// Eight generators: a sine, a falling saw, a two-segment variable sine, a triangle
// made by leaky integration of a pulse, a 50 % square, a pulse of variable width,
// a coloured noise and a square/saw blend; the edges are band-limited with a
// two-sample polynomial correction (PolyBLEP). Output is the generator's value
// halved (the render doubles the gain back). Nothing here allocates or locks.
//
// Threads: setWaveType, setShapeAmount, randomPhase and pitchBendRange may be
// written from any thread; a shape-amount change is taken over by the audio thread
// at the start of the next sample. Everything else belongs to the audio thread.
class OscManager
{
public:
    // Wave types: the indices of the oscillator waveform names.
    enum WaveType : int
    {
        off = 0,
        sine,
        saw,
        variableSine,
        triangle,
        square,
        pulsewidth,
        sawSquare,
        noise,
        numWaveTypes
    };

    // A new oscillator reports wave type 1 but plays the saw generator at 440 Hz
    // until the first setWaveType (its owners always set one). Reseeds the C library
    // generator that resetPhase and the voice's note-start draws use with the time.
    OscManager();

    // Stores the sample rate and recomputes the phase increment. A rate of 0 or below
    // (or non-finite) leaves the oscillator standing at its phase.
    void prepareToPlay (double newSampleRate) noexcept;

    // Playing frequency in Hz (callers keep it within 0 … 21,000 Hz). A non-finite
    // value is ignored: the oscillator keeps the last finite frequency.
    void setFrequency (double hz) noexcept;

    // 0 … 8 select a waveform; any other value is stored but keeps the generator.
    void setWaveType (int newWaveType) noexcept;

    // Pulse width, blend or noise colour, normally 0 … 1. Makes a pulse-width change
    // pending; for the variable sine also moves its split point (0.3 … 0.7 of the
    // cycle). A non-finite amount is ignored.
    void setShapeAmount (double newAmount) noexcept;

    // Phase 0, or a random start of 0 … about 6.2 radians when randomPhase is set.
    void resetPhase() noexcept;

    float getNextSample() noexcept;

    // Restarts the noise generator from a known seed (tests, reproducible renders).
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    int getWaveType() const noexcept { return waveType.load (std::memory_order_relaxed); }
    int getShape() const noexcept { return shape.load (std::memory_order_relaxed); }
    double getFrequency() const noexcept { return frequency; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    // The amount and split point in use: a change takes effect at the next sample.
    double getShapeAmount() const noexcept { return shapeAmount; }
    double getSkew() const noexcept { return skew; }

    // Note frequency before fine detune in Hz; written and read by the voice's pitch
    // code and render on the audio thread.
    double baseFrequency = 0.0;
    // Whether resetPhase starts from a random phase; written by the processor.
    std::atomic<bool> randomPhase { true };
    // Semitones at full pitch-wheel deflection; written by the processor, read by
    // the voice's pitch code.
    std::atomic<float> pitchBendRange { 2.0f };

private:
    double incrementFor (double hz) const noexcept;
    void takePendingShapeAmount() noexcept;
    static double bandLimitedPulse (double width, double shiftedPhase, double t, double dt) noexcept;
    static double sawValue (double t, double dt) noexcept;
    static double squareValue (double t, double dt) noexcept;
    double variableSineValue() const noexcept;
    double triangleValue (double t, double dt) noexcept;
    double pulseValue (double t, double dt) noexcept;
    double noiseValue() noexcept;

    std::atomic<int> waveType { sine };
    std::atomic<int> shape { 1 };   // generator number, see waveTypeToShape
    double frequency = 440.0;
    double phase = 0.0;
    double sampleRate = 0.0;
    double phaseIncrement = 0.0;
    double shapeAmount = 0.5;
    double skew = 0.5;
    bool pwmPending = false;
    double integrator = 0.0;
    juce::Random random;

    PendingValue<double> pendingShapeAmount;
    PendingValue<double> pendingSkew;
};
