// One LFO of a voice (or of the processor); see the header for owners and threads.
#include "synth/LfoManager.h"

#include "synth/LfoSineLanes.h"
#include "synth/OscManager.h"
#include "synth/OscillatorMath.h"
#include "synth/ReferenceRate.h"
#include "synth/RepeatedSum.h"
#include "parameters/FloatCompare.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// Short skips step one by one: working a sum out in one go costs more than
// a few dozen additions.
constexpr int shortSkip = 32;

// Samples a raw value takes to cross the threshold, below which looking
// ahead for a skip costs more than the samples it skips.
constexpr double shortestPayingRun = 6.0;

// Whether a raw value moving by up to rawStepPerSample takes at least
// `samples` samples to cross the threshold.
bool leavesRunsOf (double rawStepPerSample, double samples) noexcept
{
    return rawStepPerSample > 0.0 && rawStepPerSample * samples <= rawValueThreshold;
}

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
    // The same length again (the settings pushed anew into a voice whose
    // note goes on in a new voice set) leaves a ramp in progress to go on.
    const auto rampSeconds = juce::jlimit (0.001f, 50.0f, static_cast<float> (n / referencerate::sampleRate));
    if ((int) std::floor (static_cast<double> (rampSeconds) * sampleRate) != smoother.getRampLength())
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

double LfoManager::nearestTablePoint (double position) noexcept
{
    return juce::jlimit (0.0, static_cast<double> (tableSize - 1), std::round (position));
}

double LfoManager::tableRawValue (const Table* table, double point) noexcept
{
    return 2.0 * table->processSample (static_cast<float> (point)) - 1.0;
}

double LfoManager::tableValue() noexcept
{
    const double value = tableRawValue (curveTable.load (std::memory_order_acquire), nearestTablePoint (tablePosition));
    stepTablePosition();
    return value;
}

void LfoManager::stepTablePosition() noexcept
{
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
}

template <typename RawValue>
void LfoManager::run (float* out, int numSamples, RawValue&& rawValue) noexcept
{
    // The smoother steps in a copy of its own: the member, which a store to
    // out might alias, would go through memory on every sample, and its sum
    // would wait on that round trip. No shape's raw value touches it.
    auto ramp = smoother;
    float rawHeld = lastRawValue;
    for (int i = 0; i < numSamples; ++i)
    {
        const double raw = rawValue();
        if (std::abs (static_cast<double> (rawHeld) - raw) > rawValueThreshold)
        {
            rawHeld = static_cast<float> (raw);
            setSmoothedTarget (ramp, rawHeld);
        }

        phase = oscmath::wrapPhase (phase + phaseIncrement, twoPi);
        out[i] = ramp.getNextValue();
    }
    smoother = ramp;
    lastRawValue = rawHeld;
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
    return advance (numSamples, nullptr);
}

float LfoManager::advance (int numSamples, SineAdvances* shared) noexcept
{
    if (numSamples <= 0)
        return lastValue;

    takePendingSettings();
    // Skipping pays only where the raw value takes several samples to move
    // past the threshold; a faster shape would look ahead on nearly every
    // sample for a skip of one or two, so it takes the per-sample path. The
    // square moves only at its edges and off never: they always skip.
    switch (shape.load (std::memory_order_acquire))
    {
        case off:      return advanceOff (numSamples);
        case square:   return advanceSquare (numSamples);
        case sine:
            // Where the sine aims its smoother on most samples, finding
            // those samples costs more than rendering every value.
            if (skippingPays (phaseIncrement))   // sin climbs by at most 1 per radian
                return shared != nullptr ? advanceSineShared (numSamples, *shared) : advanceSine (numSamples);
            break;
        case saw:
            if (skippingPays (2.0 * phaseIncrement / twoPi))
                return advanceSaw (numSamples);
            break;
        case triangle:
            // Its value costs no more than the step a short skip takes in
            // its place: only skips of a long run pay.
            if (leavesRunsOf (4.0 * core.cycleIncrementAt (frequency), shortSkip))
                return advanceTriangle (numSamples);
            break;
        case noise:
        case sampleAndHold:
        case driftTriangle:
        case normalSampleAndHold:
        case cauchySampleAndHold:
        case sineSpeedVariable:
            break;
        default:
            // The curves run from 0 to 1 over the table: 2 / tableSize of raw
            // value per point on average, steeper in places.
            if (skippingPays (tableStep * 2.0 / tableSize))
                return advanceTable (numSamples);
            break;
    }

    // The random and drifting shapes draw on their own path sample by sample,
    // and the fast ones move on nearly every sample: every value is worked out.
    std::array<float, 64> scratch;
    for (int done = 0; done < numSamples;)
    {
        const int length = std::min ((int) scratch.size(), numSamples - done);
        render (scratch.data(), length);
        done += length;
    }
    return lastValue;
}

bool LfoManager::skippingPays (double rawStepPerSample) noexcept
{
    return leavesRunsOf (rawStepPerSample, shortestPayingRun);
}

// Every shape below takes one sample exactly as render does (evaluate), and
// then skips the samples whose raw value provably cannot move the smoother:
// those change nothing but the running sums (the phases, the table position,
// the smoother's ramp), which skipAhead moves on to exactly where render's
// steps leave them (repeatedSum).
// safeSteps (room, remaining) tells how many samples can be skipped, given
// the room the last raw value leaves below the threshold.
template <typename Evaluate, typename SafeSteps, typename SkipAhead>
float LfoManager::advanceSkipping (int numSamples, Evaluate&& evaluate, SafeSteps&& safeSteps, SkipAhead&& skipAhead) noexcept
{
    // Rounding in the bounds of the shapes' slopes.
    constexpr double margin = 1.0e-9;

    float value = lastValue;
    for (int i = 0; i < numSamples;)
    {
        const double raw = evaluate();
        if (std::abs (static_cast<double> (lastRawValue) - raw) > rawValueThreshold)
        {
            lastRawValue = static_cast<float> (raw);
            setSmoothedTarget (smoother, lastRawValue);
        }
        phase = oscmath::wrapPhase (phase + phaseIncrement, twoPi);
        value = smoother.getNextValue();
        if (++i == numSamples)
            break;

        const double room = rawValueThreshold - std::abs (static_cast<double> (lastRawValue) - raw) - margin;
        const double steps = safeSteps (room, numSamples - i);
        if (! (steps >= 1.0))
            continue;

        const int skip = (int) std::min (steps, (double) (numSamples - i));
        value = skipAhead (skip);
        i += skip;
    }
    lastValue = value;
    return value;
}

namespace
{

float skipSmoother (LinearRamp& smoother, int numSamples) noexcept
{
    return smoother.advance (numSamples);
}
} // namespace

float LfoManager::skipWithinCycle (int numSamples) noexcept
{
    // The callers stop short of the wrap: the phase only adds up.
    if (numSamples >= shortSkip)
    {
        phase = repeatedSum (phase, phaseIncrement, numSamples);
    }
    else
    {
        double skippedPhase = phase;
        for (int i = 0; i < numSamples; ++i)
            skippedPhase += phaseIncrement;
        phase = skippedPhase;
    }
    return skipSmoother (smoother, numSamples);
}

void LfoManager::skipPhase (int numSamples) noexcept
{
    const auto wrap = [] (double p) { return oscmath::wrapPhase (p, twoPi); };
    if (numSamples >= shortSkip)
    {
        phase = repeatedWrappedSum (phase, phaseIncrement, twoPi, numSamples, wrap);
        return;
    }
    for (int i = 0; i < numSamples; ++i)
        phase = wrap (phase + phaseIncrement);
}

template <typename InOneGo, typename OneStep>
float LfoManager::skipAlongPhase (int numSamples, InOneGo&& inOneGo, OneStep&& oneStep) noexcept
{
    skipPhase (numSamples);
    if (numSamples >= shortSkip)
        inOneGo();
    else
        for (int i = 0; i < numSamples; ++i)
            oneStep();
    return skipSmoother (smoother, numSamples);
}

float LfoManager::advanceOff (int numSamples) noexcept
{
    return advanceSkipping (
        numSamples, [] { return 0.0; },
        [] (double, int remaining) { return (double) remaining; },
        [this] (int n) { return skipAlongPhase (n, [] {}, [] {}); });
}

LfoSineLanes::ExactRun LfoManager::exactSineRun (double from, int maxSteps) noexcept
{
    // Consecutive stretches continue the same run: what was found for it
    // holds for as long as the phase goes on from where the last one left
    // it, at the same increment, so it is worked out once per run.
    if (from != sineRun.from || phaseIncrement != sineRun.increment)
    {
        constexpr int longestRun = 1 << 30;
        const auto run = LfoSineLanes::exactRun (from, phaseIncrement, twoPi, longestRun);
        sineRun = { from, phaseIncrement, run.rounded, run.steps };
    }
    return { sineRun.rounded, std::min (sineRun.steps, maxSteps) };
}

void LfoManager::useSineRun (int steps) noexcept
{
    sineRun.from += (double) steps * sineRun.rounded;   // exact along the run
    sineRun.steps -= steps;
}

float LfoManager::advanceSine (int numSamples) noexcept
{
    // The per-sample path, with the sums that wait on themselves taken out:
    // through each run of exact phase steps, the samples whose raw value
    // could aim the smoother are found side by side, and the smoother steps
    // only between them.
    using Lanes = LfoSineLanes;
    auto ramp = smoother;
    float held = lastRawValue;
    float value = lastValue;
    double p = phase;
    const double increment = phaseIncrement;
    const bool wide = OscManager::wideLanesInUse();

    for (int i = 0; i < numSamples;)
    {
        const auto run = exactSineRun (p, numSamples - i);
        if (run.steps < 2)
        {
            const double raw = Lanes::raw (p);
            if (std::abs (static_cast<double> (held) - raw) > rawValueThreshold)
            {
                held = static_cast<float> (raw);
                setSmoothedTarget (ramp, held);
            }
            p = oscmath::wrapPhase (p + increment, twoPi);
            value = ramp.getNextValue();
            ++i;
            continue;
        }

        // The smoother steps exactly as on the per-sample path; only the
        // raw values were worked out ahead, side by side.
        std::array<double, 64> raws;
        for (int done = 0; done < run.steps;)
        {
            const int count = std::min ((int) raws.size(), run.steps - done);
            Lanes::rawsAlong (p + (double) done * run.rounded, run.rounded, count, raws.data(), wide);
            for (int j = 0; j < count;)
            {
                const int moving = j + Lanes::firstBeyond (raws.data() + j, count - j, static_cast<double> (held), rawValueThreshold);
                if (moving > j)
                    value = skipSmoother (ramp, moving - j);
                if (moving == count)
                    break;
                held = static_cast<float> (raws[(size_t) moving]);
                setSmoothedTarget (ramp, held);
                value = ramp.getNextValue();
                j = moving + 1;
            }
            done += count;
        }
        useSineRun (run.steps);
        p += (double) run.steps * run.rounded;
        i += run.steps;
    }

    phase = p;
    smoother = ramp;
    lastRawValue = held;
    lastValue = value;
    return value;
}

float LfoManager::advanceSineShared (int numSamples, SineAdvances& shared) noexcept
{
    SineAdvances::Before before;
    before.phase = phase;
    before.increment = phaseIncrement;
    before.smoother = smoother;
    before.held = lastRawValue;
    before.value = lastValue;
    before.numSamples = numSamples;

    auto& entry = shared.entryFor (before);
    if (entry.filled && entry.before.sameAs (before))
    {
        phase = entry.phase;
        smoother = entry.smoother;
        lastRawValue = entry.held;
        lastValue = entry.value;
        sineRun = entry.run;   // a run is kept for the phase it starts from
        return lastValue;
    }

    const auto value = advanceSine (numSamples);
    entry = { before, phase, smoother, lastRawValue, lastValue, sineRun, true };
    return value;
}

float LfoManager::advanceSaw (int numSamples) noexcept
{
    // Away from the wrap, where the step's correction is 0, the saw falls by
    // 2 per cycle: by 2 * increment / 2 pi per sample. Skipping stays within
    // that straight part and stops a few samples before the correction.
    constexpr double slopeBound = 2.02;
    const double cycleStep = phaseIncrement / twoPi;
    const bool canSkip = cycleStep > 0.0 && cycleStep < 0.25;
    const double stepsPerRoom = canSkip ? 1.0 / (cycleStep * slopeBound) : 0.0;

    double evaluatedCycle = 0.0;
    return advanceSkipping (
        numSamples,
        [this, &evaluatedCycle, cycleStep]
        {
            const double s = phase / twoPi;
            evaluatedCycle = s;
            return -((2.0 * s - 1.0) - oscmath::polyBlep (s, cycleStep));
        },
        [&] (double room, int)
        {
            if (! canSkip || evaluatedCycle < cycleStep || evaluatedCycle > 1.0 - cycleStep)
                return 0.0;
            return std::min (room * stepsPerRoom, (1.0 - evaluatedCycle) / cycleStep - 3.0);
        },
        [this] (int n) { return skipWithinCycle (n); });
}

float LfoManager::advanceTriangle (int numSamples) noexcept
{
    using Core = ModulationOscillator::Shape;

    // The core's triangle climbs and falls by 4 per cycle and meets itself
    // where the cycle wraps, so any step moves it by at most 4 times the
    // cycle increment, across the wrap too.
    constexpr double slopeBound = 4.04;
    const double cycleStep = core.cycleIncrementAt (frequency);
    const bool canSkip = cycleStep > 0.0;
    const double stepsPerRoom = canSkip ? 1.0 / (cycleStep * slopeBound) : 0.0;

    return advanceSkipping (
        numSamples, [this] { return coreStep (Core::tri, 0.0); },
        [stepsPerRoom] (double room, int) { return room * stepsPerRoom; },
        [this] (int n)
        {
            return skipAlongPhase (
                n, [this, n] { core.stepPeriodic (frequency, n); }, [this] { coreStep (Core::tri, 0.0); });
        });
}

float LfoManager::advanceSquare (int numSamples) noexcept
{
    using Core = ModulationOscillator::Shape;

    // The square is 1 or -1 and flips only where the core's phase passes the
    // edge (a half cycle after the offset's shift) or wraps: up to there every
    // sample repeats the last raw value, which can change nothing.
    const double offset = phaseOffset.load (std::memory_order_relaxed);
    const double edge = 0.5 + 0.25 * offset;
    const double cycleStep = core.cycleIncrementAt (frequency);
    const bool canSkip = cycleStep > 0.0;
    constexpr double phaseMargin = 1.0e-9;

    return advanceSkipping (
        numSamples, [this, offset] { return core.getNextValueOfShape (Core::square, frequency, offset); },
        [this, edge, cycleStep, canSkip] (double, int)
        {
            if (! canSkip)
                return 0.0;
            const double p = core.getPhase();
            const double next = p < edge ? std::min (edge, 1.0) : 1.0;
            return (next - p - phaseMargin) / cycleStep - 2.0;
        },
        [this, offset] (int n)
        {
            return skipAlongPhase (
                n, [this, n] { core.stepPeriodic (frequency, n); },
                [this, offset] { core.getNextValueOfShape (Core::square, frequency, offset); });
        });
}

float LfoManager::advanceTable (int numSamples) noexcept
{
    // A table shape reads the point nearest its position. Ahead of the
    // position, the way it moves, the points are looked at one by one up to
    // the first whose value would move the smoother; the samples that read
    // only points before it are skipped, and none of them turns at an end.
    const auto* table = curveTable.load (std::memory_order_acquire);
    constexpr double positionMargin = 1.0e-6;

    return advanceSkipping (
        numSamples, [this] { return tableValue(); },
        [this, table] (double, int remaining)
        {
            const double step = tableStep;
            if (! (step > 0.0 && step < tableSize))
                return 0.0;

            const double position = tablePosition;
            const int direction = tableDirection;
            const int reach = (int) std::min ((double) tableSize, remaining * step + 2.0);
            int point = (int) nearestTablePoint (position);
            int stop = direction > 0 ? tableSize : -1;
            for (int looked = 0; point >= 0 && point < tableSize; point += direction, ++looked)
            {
                if (looked > reach || std::abs (static_cast<double> (lastRawValue) - tableRawValue (table, point)) > rawValueThreshold)
                {
                    stop = point;
                    break;
                }
            }

            if (direction > 0)
                return std::floor ((std::min (stop - 0.5, tableSize - step) - position - positionMargin) / step);
            return std::floor ((position - std::max (stop + 0.5, step) - positionMargin) / step);
        },
        [this] (int n)
        {
            // None of these steps reaches an end of the table.
            return skipAlongPhase (
                n, [this, n] { tablePosition = repeatedSum (tablePosition, tableDirection * tableStep, n); },
                [this] { stepTablePosition(); });
        });
}

float LfoManager::getNextValue() noexcept
{
    float value;
    render (&value, 1);
    return value;
}
