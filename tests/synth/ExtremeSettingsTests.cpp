// Every oscillator shape under settings no ordinary patch reaches: rates of 0,
// tiny, huge and non-finite, shape amounts far outside 0 … 1, and sample rates
// from 1,234.5678 Hz to 384 kHz as well as unusable ones. Nothing may hang,
// emit NaN or inf, or run away.
#include "synth/LfoManager.h"
#include "synth/ModulationOscillator.h"
#include "synth/OscManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

constexpr double sampleRates[] = { 1234.5678, 8000.0, 44100.0, 96000.0, 384000.0, 0.0, -48000.0, notANumber };
// 3.0e38 still fits in a float, whose largest value is about 3.4e38, so it reaches the LFO as a
// finite rate after the cast; 1.0e300 does not fit.
constexpr double rates[] = { 0.0, 1.0e-9, 0.001, 5.0, 20000.0, 1.0e6, 1.0e12, 1.0e300, 3.0e38, -5.0, notANumber, infinity, -infinity };
// With a 5 Hz rate, 1500 samples cover about six cycles at 1234.5678 Hz but only about a fiftieth
// of one at 384 kHz.
constexpr int samplesPerCase = 1500;

// The modulation shapes' own ranges reach about ±3 at most, but the smoothed
// gaussian shape reads its rational sine far outside ±π for rare far targets.
constexpr double modulationBound = 250.0;
} // namespace

TEST (ExtremeSettings, VoiceOscillatorStaysFiniteAndBounded)
{
    constexpr double amounts[] = { -5.0, 0.0, 0.5, 1.0, 7.0, 1.0e6, notANumber };

    for (int waveType = OscManager::off; waveType < OscManager::numWaveTypes; ++waveType)
        for (double sampleRate : sampleRates)
            for (double rate : rates)
                for (double amount : amounts)
                {
                    // A new oscillator for each combination keeps the state left by one case, such
                    // as a NaN rate, from reaching the next.
                    OscManager osc;
                    osc.setWaveType (waveType);
                    osc.prepareToPlay (sampleRate);
                    osc.setFrequency (rate);
                    osc.setShapeAmount (amount);

                    // Sum of the magnitudes of the blended parts, with room for the
                    // noise walk (±32 at 1/16) and overlapping edge corrections.
                    const double a = std::isfinite (amount) ? amount : 0.5;
                    // The bound grows with the amount: 7 gives 16 + 2 * (7 + 6) = 42, and 1 gives
                    // 18. A NaN amount counts as 0.5 here, since a NaN bound would make the
                    // comparison below false and fail even good samples.
                    const double bound = 16.0 + 2.0 * (std::abs (a) + std::abs (1.0 - a));

                    for (int i = 0; i < samplesPerCase; ++i)
                    {
                        const float s = osc.getNextSample();
                        // Written as a negated pass condition because ordering comparisons with
                        // NaN are false, so a plain test for a value above the bound would let NaN
                        // through. FAIL() also returns from the test, so the first bad sample ends
                        // the whole sweep.
                        if (! (std::isfinite (s) && std::abs (s) <= bound))
                            FAIL() << "wave " << waveType << " at " << sampleRate << " Hz, frequency " << rate
                                   << ", amount " << amount << ": sample " << i << " is " << s;
                    }
                    const double phase = osc.getPhase();
                    // The phase must stay below a full turn of 2 pi even after huge or non-finite
                    // frequencies. A NaN phase fails both comparisons.
                    ASSERT_TRUE (phase >= 0.0 && phase < 2.0 * juce::MathConstants<double>::pi) << phase;
                }
}

TEST (ExtremeSettings, ModulationOscillatorStaysFiniteAndBounded)
{
    for (int shape = 0; shape < ModulationOscillator::numShapes; ++shape)
        for (double sampleRate : sampleRates)
            for (double rate : rates)
                for (double offset : { 0.0, 1.0 })
                {
                    ModulationOscillator osc;
                    // A fixed seed for each shape lets a reported call number be reproduced. Shape
                    // 2, for example, gets 2 * 31 + 7 = 69.
                    osc.setRandomSeed (shape * 31 + 7);
                    osc.setShape (shape);
                    osc.setSampleRate (sampleRate);

                    for (int i = 0; i < samplesPerCase; ++i)
                    {
                        const double v = osc.getNextValue (rate, offset);
                        if (! (std::isfinite (v) && std::abs (v) <= modulationBound))
                            FAIL() << "shape " << shape << " at " << sampleRate << " Hz, rate " << rate
                                   << ", offset " << offset << ": call " << i << " gives " << v;
                    }
                    const double phase = osc.getPhase();
                    // The limit for this phase is 2, not 2 pi as for the voice oscillator.
                    ASSERT_TRUE (phase >= 0.0 && phase < 2.0) << phase;
                }
}

TEST (ExtremeSettings, LfoStaysFiniteAndBounded)
{
    // lastTable is itself a type to test, so the loop includes it, unlike the counts numWaveTypes
    // and numShapes above.
    for (int type = LfoManager::off; type <= LfoManager::lastTable; ++type)
        for (double sampleRate : sampleRates)
            for (double rate : rates)
                for (int divisor : { -1, 0, 1000 })
                {
                    LfoManager lfo;
                    lfo.setRandomSeed (type * 17 + 3);
                    lfo.prepareToPlay (sampleRate, 256, 2);
                    lfo.setWaveform (type);
                    lfo.setFrequency (static_cast<float> (rate));
                    lfo.setControlDivisor (divisor);
                    lfo.setPhaseOffset (0.6);
                    lfo.resetPhase();

                    for (int i = 0; i < samplesPerCase; ++i)
                    {
                        const float v = lfo.getNextValue();
                        if (! (std::isfinite (v) && std::abs (v) <= 2.0 * modulationBound))
                            FAIL() << "type " << type << " at " << sampleRate << " Hz, rate " << rate
                                   << ", divisor " << divisor << ": call " << i << " gives " << v;
                    }
                    const double position = lfo.getTablePosition();
                    // Only finiteness is required of the table position; no range is checked.
                    ASSERT_TRUE (std::isfinite (position)) << position;
                }
}
