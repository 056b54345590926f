#include "synth/LinearRamp.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <random>

// The LFO's ramp gives exactly what the framework's linear smoother gives,
// value by value and over many steps at once, through new targets set
// mid-ramp, ramp lengths changed and ramps of no length.
TEST (LinearRamp, StepsExactlyAsTheFrameworksLinearSmoother)
{
    std::minstd_rand random (3);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);

    for (int rampLength : { 0, 1, 7, 64, 1000 })
    {
        SCOPED_TRACE (rampLength);
        juce::SmoothedValue<float> framework;
        LinearRamp ramp, advanced;
        framework.reset (rampLength);
        ramp.reset (rampLength);
        advanced.reset (rampLength);

        for (int round = 0; round < 300; ++round)
        {
            const float target = round % 7 == 3 ? framework.getTargetValue() : value (random);
            framework.setTargetValue (target);
            ramp.setTargetValue (target);
            advanced.setTargetValue (target);

            const int steps = (int) (random() % 90);
            float last = advanced.advance (steps);
            for (int i = 0; i < steps; ++i)
            {
                const float expected = framework.getNextValue();
                ASSERT_EQ (ramp.getNextValue(), expected) << round << ", step " << i;
                last = expected;
            }
            ASSERT_EQ (advanced.getCurrentValue(), ramp.getCurrentValue()) << round;
            if (steps > 0)
            {
                ASSERT_EQ (advanced.isSmoothing() ? advanced.getCurrentValue() : advanced.getTargetValue(), last) << round;
            }
        }
    }
}
