#pragma once

#include "parameters/RelaxedAtomic.h"

// A matrix connection's glide to its latest contribution: a linear ramp over a
// set number of pass runs, with exactly the arithmetic of the framework's
// linear SmoothedValue<float> (the same step, the same sum run by run, the
// target itself on the last step). The audio thread steps it in every run of
// the passes, and a note carried onto new voices hands it over, while the
// state, the preset manager and the editor copy the rows it belongs to under
// the matrix lock alone, which the passes never wait for: every number is a
// relaxed atomic, so such a copy reads each whole (a copy's ramp is never
// run; only the connection's other fields matter to it).
class ConnectionRamp
{
public:
    // The ramp length in runs; a ramp in progress ends at once.
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        current = value;
        target = value;
        countdown = 0;
    }

    void setTargetValue (float newValue) noexcept
    {
        if (newValue == target.load())
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget.load();
        step = (newValue - current) / (float) countdown;
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        countdown = countdown - 1;
        if (countdown > 0)
            current = current + step;
        else
            current = target.load();
        return current;
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }

private:
    RelaxedAtomic<float> current { 0.0f }, target { 0.0f }, step { 0.0f };
    RelaxedAtomic<int> countdown { 0 }, stepsToTarget { 0 };
};
