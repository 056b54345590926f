#pragma once

#include "synth/RepeatedSum.h"

#include <algorithm>
#include <cmath>

// A linear ramp towards a target over a set number of samples, with exactly
// the arithmetic of the framework's linear SmoothedValue<float> (the same
// step, the same sum sample by sample, the target itself on the last step),
// plus advance, which takes many steps at once. The LFO smooths its
// output with it; owners that read only the last of many values step it
// without asking for each.
class LinearRamp
{
public:
    // The ramp length in samples; a ramp in progress ends at once.
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void reset (double sampleRate, double rampLengthInSeconds) noexcept
    {
        reset ((int) std::floor (rampLengthInSeconds * sampleRate));
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTargetValue (float newValue) noexcept
    {
        if (newValue == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget;
        step = (target - current) / (float) countdown;
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        if (countdown > 0)
            current += step;
        else
            current = target;
        return current;
    }

    // numSamples steps of getNextValue; returns the last value. The ramp's
    // sum is worked out in a few operations (repeatedFloatSum), the same
    // value the steps give; a ramp that ends within them lands on its
    // target, as the last step sets it, so its remaining sums are skipped.
    float advance (int numSamples) noexcept
    {
        if (numSamples <= 0)
            return countdown <= 0 ? target : current;
        if (countdown <= 0)
            return target;
        if (numSamples >= countdown)
        {
            countdown = 0;
            current = target;
            return target;
        }
        current = repeatedFloatSum (current, step, numSamples);
        countdown -= numSamples;
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    int getRampLength() const noexcept { return stepsToTarget; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0;
    int stepsToTarget = 0;
};
