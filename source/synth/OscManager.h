#pragma once

#include "synth/OscillatorMath.h"
#include "synth/PendingValue.h"

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>

// One audio oscillator of a voice; every voice owns seven. The voice's pitch code
// sets its frequency and start phase, the voice's render calls render for each
// stretch of samples (audio thread) and applies gain and pan, the voice set-up calls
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
// at the start of the next render call. Everything else belongs to the audio thread.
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

    // The next numSamples samples into out. A shape-amount change posted while
    // they run is taken over at the next call. Forced inline: the voice renders
    // its seven oscillators this way over every stretch of samples, and each
    // waveform then runs as its own loop.
    forcedinline void render (float* out, int numSamples) noexcept
    {
        prepareRender();
        withWaveform (shape.load (std::memory_order_relaxed), [&] (auto waveform) { generate (out, numSamples, waveform); });
    }

    // render on each of count oscillators (at most maxOscillators), oscillator
    // k into outs[k], each sample for sample as render gives it. The saws, the
    // squares and the saw-squares run side by side, each waveform's
    // oscillators in the lanes of one loop (renderLanes); the others two at a
    // time, in one loop when both play the same waveform. Each oscillator's
    // phase is a chain of sums that waits on itself every sample, and chains
    // side by side keep the processor busy.
    static void renderAll (OscManager* const* oscillators, float* const* outs, int count, int numSamples) noexcept;
    static constexpr int maxOscillators = 8;
    // Stretches shorter than this render each oscillator on its own.
    static constexpr int minimumLaneSamples = 8;

    // Whether renderAll may run three or more saws four to a register, on
    // processors that have the wider registers (on by default); the sine
    // LFOs' values follow the same switch. Both ways give the same bits;
    // the tests compare them.
    static void allowWideLanes (bool allowed) noexcept;
    static bool wideLanesAvailable() noexcept;
    // Available and allowed: the voice's oscillator mix follows it too.
    static bool wideLanesInUse() noexcept;

    // One sample: render (&sample, 1).
    forcedinline float getNextSample() noexcept
    {
        float sample;
        render (&sample, 1);
        return sample;
    }

    // While the voice rests (its note ended, nothing rendered): the oscillator
    // moves on by numSamples samples without working out a single value. The
    // samples are only counted; before anything depends on them (a new
    // frequency, a render, the end of the rest) the phase takes one step of
    // that many increments, the noise generator as many draws, a pending
    // shape amount is taken over and a pulse width settles as its next edge
    // would settle it.
    void rest (int numSamples) noexcept
    {
        if (numSamples > 0)
            samplesToCatchUp += numSamples;
    }

    // At the voice's next note: the rest caught up. Catching up takes a time
    // that does not grow with the rest's length or the frequency. The phase
    // and the noise generator end where the rest left them. The triangle's
    // integrator is brought, for each stretch of the rest at one frequency,
    // to where rendering that stretch would have left it (as much of it as
    // it remembers, at most warmUpSamples; what it forgets in that time is
    // below a millionth), worked out edge to edge rather than sample by
    // sample. The noise's walk keeps the value it had when the rest began:
    // its past is a random walk either way, and working it out would mean
    // drawing every rested sample.
    void endRest() noexcept;
    static constexpr int warmUpSamples = 16384;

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
    // Generator numbers (the "OFF" entry points at 8, which outputs nothing).
    enum Generator : int { sineGen = 0, sawGen, variableSineGen, triangleGen, squareGen, pulseGen, noiseGen, sawSquareGen };

    static constexpr std::array<int, numWaveTypes> waveTypeToShape {
        8,                 // "OFF"
        sineGen,           // "Sine"
        sawGen,            // "Saw"
        variableSineGen,   // "Variable-Sine"
        triangleGen,       // "Triangle"
        squareGen,         // "Square"
        pulseGen,          // "Pulsewidth"
        sawSquareGen,      // "Saw-Square"
        noiseGen,          // "Noise"
    };

    // 1 / 2π with 2π taken in single precision: the normalised phase the edge
    // corrections see.
    static constexpr double reciprocalTwoPi = 0.15915493866300567;

    static constexpr double minWidth = 0.01;
    static constexpr double maxWidth = 0.99;

    double incrementFor (double hz) const noexcept;
    // Moves the oscillator over the samples rest counted: the phase in one
    // step, the noise generator by as many draws, a pending width settled,
    // the triangle's integrator warmed up.
    void catchUp() noexcept;
    // The triangle's integrator over the last numSamples of the stretch of
    // rest just caught up, from an empty memory when the stretch was longer:
    // between the edges the pulse it integrates is constant, so each such
    // run of samples is one step.
    void warmUpTriangle (int numSamples, bool fromEmptyMemory) noexcept;

    // What render does before the samples: the rest caught up, a pending
    // shape amount taken over.
    forcedinline void prepareRender() noexcept
    {
        if (samplesToCatchUp != 0)
            catchUp();
        takePendingShapeAmount();
    }

    // Calls fn with the generator's per-sample value, a function of the
    // oscillator, its normalised phase and its normalised increment, forced
    // inline into fn's loop: a call per sample costs more than the value.
    template <typename Fn>
    static forcedinline void withWaveform (int generator, Fn&& fn) noexcept
    {
        constexpr auto sine = [] (OscManager& o, double, double) __attribute__ ((always_inline)) { return std::sin (o.phase); };
        constexpr auto saw = [] (OscManager&, double t, double dt) __attribute__ ((always_inline)) { return sawValue (t, dt); };
        constexpr auto variableSine = [] (OscManager& o, double, double) __attribute__ ((always_inline)) { return o.variableSineValue(); };
        constexpr auto triangle = [] (OscManager& o, double t, double dt) __attribute__ ((always_inline)) { return o.triangleValue (t, dt); };
        constexpr auto square = [] (OscManager&, double t, double dt) __attribute__ ((always_inline)) { return squareValue (t, dt); };
        constexpr auto pulse = [] (OscManager& o, double t, double dt) __attribute__ ((always_inline)) { return o.pulseValue (t, dt); };
        constexpr auto noise = [] (OscManager& o, double, double) __attribute__ ((always_inline)) { return o.noiseValue(); };
        constexpr auto sawSquare = [] (OscManager& o, double t, double dt) __attribute__ ((always_inline))
        {
            return sawSquareValue (t, dt, o.shapeAmount);
        };
        constexpr auto silence = [] (OscManager&, double, double) __attribute__ ((always_inline)) { return 0.0; };

        switch (generator)
        {
            case sineGen:         fn (sine); break;
            case sawGen:          fn (saw); break;
            case variableSineGen: fn (variableSine); break;
            case triangleGen:     fn (triangle); break;
            case squareGen:       fn (square); break;
            case pulseGen:        fn (pulse); break;
            case noiseGen:        fn (noise); break;
            case sawSquareGen:    fn (sawSquare); break;
            default:              fn (silence); break;
        }
    }

    // Runs a waveform's per-sample value over the samples, stepping the
    // phase after each.
    template <typename Waveform>
    forcedinline void generate (float* out, int numSamples, Waveform&& waveform) noexcept
    {
        const double dt = phaseIncrement * reciprocalTwoPi;
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = phase * reciprocalTwoPi;
            const double y = waveform (*this, t, dt);
            phase = oscmath::wrapPhase (phase + phaseIncrement, oscmath::twoPi);
            out[i] = static_cast<float> (y * 0.5);
        }
    }

    // Two oscillators, already prepared, playing the given generators: in one
    // loop when both play the same.
    static void generateTwo (OscManager& a, float* outA, int generatorA, OscManager& b, float* outB, int generatorB,
                             int numSamples) noexcept;

    // Whether the phase and the increment are both in [0, 2π), as they are
    // at any ordinary rate: then every wrap of the render is one subtraction
    // or none, which the lanes do without looking at each. Absurd rates
    // (a step of a period or more, a negative step) take the scalar loops.
    bool laneReady() const noexcept
    {
        return phase >= 0.0 && phase < oscmath::twoPi && phaseIncrement >= 0.0 && phaseIncrement < oscmath::twoPi;
    }

    // Oscillators playing one generator (saw, square or saw-square), already
    // prepared and laneReady, over the samples in SSE2 lanes: two to a
    // vector, numVectors vectors in each pass of the sample loop. See
    // OscManager.cpp.
    template <int generator, int numVectors>
    static void renderLanes (OscManager* const* oscillators, float* const* outs, int count, int numSamples) noexcept;
    template <int generator>
    static __m128d laneValues (__m128d t, __m128d dt, __m128d oneMinusDt, __m128d amount, __m128d& nearEdge) noexcept;
    template <int generator>
    static __m128d laneValuesExactly (__m128d t, __m128d dt, __m128d amount) noexcept;
    // The saws of renderLanes four to a vector (numVectors of them), for
    // processors with AVX: the same operations lane by lane, so the same bits.
    template <int numVectors>
    [[gnu::target ("avx")]] static void renderSawLanesWide (OscManager* const* oscillators, float* const* outs, int count,
                                                             int numSamples) noexcept;

    void takePendingShapeAmount() noexcept
    {
        if (double amount; pendingShapeAmount.take (amount))
        {
            shapeAmount = amount;
            pwmPending = true;
        }
        if (double newSkew; pendingSkew.take (newSkew))
            skew = newSkew;
    }

    // x − floor (x). The pulse generators only ask for phases in (0, 2), where
    // floor (x) is 0 or 1: subtracting that constant gives the same bits
    // without the rounding sequence floor compiles to.
    static forcedinline double frac (double x) noexcept
    {
        if (x > 0.0 && x < 2.0)
            return x - (x >= 1.0 ? 1.0 : 0.0);
        return x - std::floor (x);
    }

    // A pulse that is high for the first `width` of the cycle, with its rise at phase 0
    // and its fall softened; `shiftedPhase` is the normalised phase measured from the
    // fall. The naive step is placed on the same normalised phase t as the corrections:
    // t runs a hair (about 3e-8) slow against the phase in radians, and a step decided
    // in radians put a sample that lands in that sliver just past the edge on the wrong
    // side of its correction, a one-sample spike of full height. Every other sample is
    // the same either way.
    static forcedinline double bandLimitedPulse (double width, double shiftedPhase, double t, double dt) noexcept
    {
        const double naive = t < width ? 1.0 : -1.0;
        return naive + oscmath::polyBlep (t, dt) - oscmath::polyBlep (frac (shiftedPhase), dt);
    }

    static forcedinline double sawValue (double t, double dt) noexcept
    {
        return -((2.0 * t - 1.0) - oscmath::polyBlep (t, dt));
    }

    static forcedinline double squareValue (double t, double dt) noexcept
    {
        return bandLimitedPulse (0.5, t + 0.5, t, dt);
    }

    static forcedinline double sawSquareValue (double t, double dt, double amount) noexcept
    {
        return squareValue (t, dt) * amount + (1.0 - amount) * sawValue (t, dt);
    }

    forcedinline double variableSineValue() const noexcept
    {
        const double split = skew * oscmath::twoPi;
        if (phase < split)
        {
            const double u = phase / split;
            return 1.0 - 2.0 * (3.0 - 2.0 * u) * (u * u);
        }
        const double u = (phase - split) / ((1.0 - skew) * oscmath::twoPi);
        return 2.0 * (3.0 - 2.0 * u) * (u * u) - 1.0;
    }

    forcedinline double triangleValue (double t, double dt) noexcept
    {
        shapeAmount = juce::jlimit (minWidth, maxWidth, shapeAmount);
        const double width = shapeAmount;
        const double pulse = bandLimitedPulse (width, t + 1.0 - width, t, dt);
        const double gain = juce::jlimit (0.0, 1.0, phaseIncrement);
        const double y = gain * pulse + (1.0 - gain) * integrator;
        integrator = y;
        return y;
    }

    forcedinline double pulseValue (double t, double dt) noexcept
    {
        // A new width sounds at once, unclamped, and is clamped to 0.01 … 0.99 at the
        // first sample at or past its falling edge, so a change never cuts a cycle short.
        const double clamped = juce::jlimit (minWidth, maxWidth, shapeAmount);
        if (! pwmPending)
        {
            shapeAmount = static_cast<float> (clamped);
        }
        else
        {
            const double edge = oscmath::twoPi * shapeAmount;
            if (edge > 0.0 && phase >= edge)
            {
                shapeAmount = static_cast<float> (clamped);
                pwmPending = false;
            }
        }
        const double width = shapeAmount;
        return bandLimitedPulse (width, t + 1.0 - width, t, dt);
    }

    forcedinline double noiseValue() noexcept
    {
        const float white = 2.0f * random.nextFloat() - 1.0f;
        double walk = integrator + white;
        if (walk > 32.0 || walk < -32.0)
            walk = walk - white;
        walk = walk * static_cast<double> (0.998f);
        integrator = walk;
        return walk * 0.0625 * shapeAmount + (1.0 - shapeAmount) * white;
    }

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
    juce::int64 samplesToCatchUp = 0;   // counted by rest, not yet caught up

    PendingValue<double> pendingShapeAmount;
    PendingValue<double> pendingSkew;
};
