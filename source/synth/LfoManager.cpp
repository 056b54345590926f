// One LFO of a voice (or of the processor); see the header for owners and threads.
#include "synth/LfoManager.h"

#include "synth/OscillatorMath.h"
#include "synth/ReferenceRate.h"
#include "parameters/FloatCompare.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace
{
using oscmath::twoPi;

// 2π in single precision: the LFO's phase increment per Hz and sample.
constexpr double twoPiSingle = twopi::singlePrecision;

// A raw value must move by more than this before the smoother is aimed anew.
constexpr double rawValueThreshold = 0.001;

constexpr int linearCurve = 1;
constexpr int firstTableCurve = 2;   // wave type 11 reads curve 2, … 20 reads curve 11

const LfoManager::Table* tableForCurve (int curveType) noexcept
{
    return AdsrLookupTableGenerator::getSharedTable (curveType);
}
} // namespace

LfoManager::LfoManager()
    : curveTable (tableForCurve (linearCurve)),
      lastFrequency (std::numeric_limits<float>::quiet_NaN())
{
    std::srand (static_cast<unsigned> (std::time (nullptr)));
}

bool LfoManager::sampleRateUsable() const noexcept
{
    return std::isfinite (sampleRate) && sampleRate > 0.0;
}

void LfoManager::prepareToPlay (double newSampleRate, int, int) noexcept
{
    sampleRate = newSampleRate;
    noiseStep = referencerate::samplesPerSample (newSampleRate);
    core.setSampleRate (newSampleRate);
    takePendingSettings();
    applyFrequency (frequency);
    curveTable.store (tableForCurve (linearCurve), std::memory_order_release);
    resetPhase();
}

void LfoManager::setWaveform (int type) noexcept
{
    if (type < off || type > lastTable)
        return;

    if (type >= firstTable)
        curveTable.store (tableForCurve (type - firstTable + firstTableCurve), std::memory_order_release);
    shape.store (type, std::memory_order_release);
}

void LfoManager::setFrequency (float hz) noexcept
{
    if (! std::isfinite (hz) || hz == lastFrequency.load (std::memory_order_relaxed))
        return;

    lastFrequency.store (hz, std::memory_order_relaxed);
    pendingFrequency.post (hz);
}

void LfoManager::setControlDivisor (int n) noexcept
{
    pendingControlDivisor.post (n);
}

void LfoManager::setPhaseOffset (double offset) noexcept
{
    if (std::isfinite (offset))
        phaseOffset.store (offset, std::memory_order_relaxed);
}

void LfoManager::setRandomSeed (juce::int64 seed)
{
    random.setSeed (seed);
    core.setRandomSeed (seed);
}

void LfoManager::resetPhase() noexcept
{
    const double offset = phaseOffset.load (std::memory_order_relaxed);
    phase = twoPi * offset;
    core.setPhase (offset);

    if (offset < 0.5)
    {
        tablePosition = 2.0 * offset * tableSize;
        tableDirection = 1;
    }
    else
    {
        tablePosition = tableSize - (2.0 * offset - 1.0) * tableSize;
        tableDirection = -1;
    }
}

void LfoManager::takePendingSettings() noexcept
{
    if (float hz; pendingFrequency.take (hz))
        applyFrequency (hz);
    if (int n; pendingControlDivisor.take (n))
        applyControlDivisor (n);
}

void LfoManager::applyFrequency (double hz) noexcept
{
    frequency = hz;
    const bool usable = sampleRateUsable();
    phaseIncrement = usable ? hz * twoPiSingle / sampleRate : 0.0;
    tableStep = usable ? hz * tableSize / sampleRate * 2.0 : 0.0;

    // A rate of 0 (or below) holds the noise value for good instead of dividing by it.
    noiseHold = hz > 0.0 ? std::trunc (60.0 / hz) : std::numeric_limits<double>::infinity();
}

void LfoManager::applyControlDivisor (int n) noexcept
{
    if (! sampleRateUsable())
    {
        smoother.reset (0);
        return;
    }
    // n samples at the reference rate: the same smoothing time at every rate.
    const auto rampSeconds = juce::jlimit (0.001f, 50.0f, static_cast<float> (n / referencerate::sampleRate));
    smoother.reset (sampleRate, static_cast<double> (rampSeconds));
}

double LfoManager::coreStep (int coreShape, double offset) noexcept
{
    return 2.0 * core.getNextValueOfShape (coreShape, frequency, offset) - 1.0;
}

double LfoManager::noiseValue() noexcept
{
    // A value lasts noiseHold + 1 reference samples. noiseCounter is the time
    // since the call that drew it, less one step; at the reference rate it
    // counts calls, and the value lasts noiseHold + 1 calls.
    if (noiseCounter < noiseHold + 1.0 - noiseStep)
    {
        noiseCounter += noiseStep;
        return noiseValueHeld;
    }
    noiseValueHeld = 2.0f * random.nextFloat() - 1.0f;
    // What the call passed the end of the hold by is carried into the next one,
    // unless the hold was shortened under it.
    const double overshoot = noiseCounter + noiseStep - (noiseHold + 1.0);
    noiseCounter = overshoot < noiseStep ? overshoot : 0.0;
    return noiseValueHeld;
}

double LfoManager::tableValue() noexcept
{
    const auto* table = curveTable.load (std::memory_order_acquire);
    const auto point = juce::jlimit (0.0, static_cast<double> (tableSize - 1), std::round (tablePosition));
    const double value = 2.0 * table->processSample (static_cast<float> (point)) - 1.0;

    tablePosition += tableDirection * tableStep;
    if (tablePosition >= tableSize)
    {
        tablePosition = tableSize - tableStep;
        tableDirection = -1;
    }
    else if (tablePosition < 0.0)
    {
        tablePosition = tableStep;
        tableDirection = 1;
    }
    return value;
}

template <typename RawValue>
void LfoManager::run (float* out, int numSamples, RawValue&& rawValue) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double raw = rawValue();
        if (std::abs (static_cast<double> (lastRawValue) - raw) > rawValueThreshold)
        {
            lastRawValue = static_cast<float> (raw);
            setSmoothedTarget (smoother, lastRawValue);
        }

        phase = oscmath::wrapPhase (phase + phaseIncrement, twoPi);
        out[i] = smoother.getNextValue();
    }
    if (numSamples > 0)
        lastValue = out[numSamples - 1];
}

void LfoManager::render (float* out, int numSamples) noexcept
{
    using Core = ModulationOscillator::Shape;

    takePendingSettings();
    const int type = shape.load (std::memory_order_acquire);
    const double offset = phaseOffset.load (std::memory_order_relaxed);

    switch (type)
    {
        case off:
            run (out, numSamples, [] { return 0.0; });
            break;
        case sine:
            run (out, numSamples, [this] { return juce::dsp::FastMathApproximations::sin (phase); });
            break;
        case saw:
            run (out, numSamples, [this]
            {
                const double s = phase / twoPi;
                return -((2.0 * s - 1.0) - oscmath::polyBlep (s, phaseIncrement / twoPi));
            });
            break;
        case triangle:
            run (out, numSamples, [this] { return coreStep (Core::tri, 0.0); });   // the offset plays no part
            break;
        case square:
            run (out, numSamples, [this, offset] { return core.getNextValueOfShape (Core::square, frequency, offset); });
            break;
        case noise:
            run (out, numSamples, [this] { return noiseValue(); });
            break;
        case sampleAndHold:
            run (out, numSamples, [this, offset] { return coreStep (Core::sampleAndHold, offset); });
            break;
        case driftTriangle:
            run (out, numSamples, [this, offset] { return coreStep (Core::driftTri, offset); });
            break;
        case normalSampleAndHold:
            run (out, numSamples, [this, offset] { return coreStep (Core::normalSampleAndHold, offset); });
            break;
        case cauchySampleAndHold:
            run (out, numSamples, [this, offset] { return coreStep (Core::cauchySampleAndHold, offset); });
            break;
        case sineSpeedVariable:
            run (out, numSamples, [this, offset] { return coreStep (Core::sineSpeedVar, offset); });
            break;
        default:
            run (out, numSamples, [this] { return tableValue(); });
            break;
    }
}

float LfoManager::advance (int numSamples) noexcept
{
    if (numSamples <= 0)
        return lastValue;

    takePendingSettings();
    if (shape.load (std::memory_order_acquire) == sine)
        return advanceSine (numSamples);

    // Other shapes step their generators sample by sample anyway.
    std::array<float, 64> scratch;
    for (int done = 0; done < numSamples;)
    {
        const int length = std::min ((int) scratch.size(), numSamples - done);
        render (scratch.data(), length);
        done += length;
    }
    return lastValue;
}

float LfoManager::advanceSine (int numSamples) noexcept
{
    // The approximation of sin that the sine shape reads never climbs faster
    // than 1.00005 per radian over 0 .. 2 pi (it is not sin above pi, and drops
    // from -0.105 back to 0 where the phase wraps). Between two samples k steps
    // apart it moves at most k * increment * slopeBound, so after a sample that
    // sits within `room` of the threshold the next ones cannot cross it before
    // that distance is covered: their raw values change nothing and need not be
    // worked out. The phase and the smoother still step on every sample, so
    // every value is the one render gives.
    constexpr double slopeBound = 1.01;
    constexpr double margin = 1.0e-9;
    const double increment = phaseIncrement;
    const bool canSkip = increment > 0.0 && std::isfinite (increment);
    const double stepsPerRoom = canSkip ? 1.0 / (increment * slopeBound) : 0.0;
    const double stepsPerRadian = canSkip ? 1.0 / increment : 0.0;

    float value = lastValue;
    for (int i = 0; i < numSamples;)
    {
        const double evaluatedPhase = phase;
        const double raw = juce::dsp::FastMathApproximations::sin (phase);
        if (std::abs (static_cast<double> (lastRawValue) - raw) > rawValueThreshold)
        {
            lastRawValue = static_cast<float> (raw);
            setSmoothedTarget (smoother, lastRawValue);
        }
        phase = oscmath::wrapPhase (phase + increment, twoPi);
        value = smoother.getNextValue();
        ++i;

        if (! canSkip)
            continue;

        // Samples whose raw value cannot cross the threshold, none of them past a wrap.
        const double room = rawValueThreshold - std::abs (static_cast<double> (lastRawValue) - raw) - margin;
        const double steps = std::min (room * stepsPerRoom, (twoPi - evaluatedPhase) * stepsPerRadian - 2.0);
        if (! (steps >= 1.0))
            continue;

        // No wrap in these steps: the phase only adds up, and the smoother
        // takes its own steps in one go.
        const int skip = (int) std::min (steps, (double) (numSamples - i));
        double skippedPhase = phase;
        value = smoother.advance (skip, [&skippedPhase, increment] { skippedPhase += increment; });
        phase = skippedPhase;
        i += skip;
    }
    lastValue = value;
    return value;
}

float LfoManager::getNextValue() noexcept
{
    float value;
    render (&value, 1);
    return value;
}
