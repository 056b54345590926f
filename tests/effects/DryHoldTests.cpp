// What an effect switched on under a held sound adds back while its own
// sound builds: the share of its input it leaves out, in phase with the
// input, let go only as the effect's own sound comes up, and always let go
// in the end.
#include "EffectTestSupport.h"
#include "effects/DryHold.h"

#include <gtest/gtest.h>

using namespace effecttest;

namespace
{
constexpr double rate = 48000.0;
constexpr float dryShare = 0.44f, missing = 1.0f - dryShare;

int samples (double seconds)
{
    return (int) std::lround (seconds * rate);
}

// An effect's output under a held noise: its dry share of the input and a
// sound of its own (other noise) that comes up linearly over buildSeconds
// to ownLevel times the input's level.
Buffer effectOutput (const Buffer& input, double buildSeconds, float ownLevel)
{
    const auto own = makeNoise (2, input.getNumSamples(), 0.5f * ownLevel, 99);
    return makeSignal (2, input.getNumSamples(), [&] (int c, int i)
    {
        const auto built = buildSeconds > 0.0 ? std::min (1.0, i / (buildSeconds * rate)) : 1.0;
        return dryShare * input.getSample (c, i) + (float) built * own.getSample (c, i);
    });
}

// The effect's output with the hold applied block by block from its first sample.
Buffer held (const Buffer& input, const Buffer& effect, int blockSize, juce::int64 holdAtMost)
{
    DryHold hold;
    hold.prepare (rate);
    hold.start();
    auto output = effect;
    auto dry = input;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, output.getNumSamples() - start);
        Buffer out (output.getArrayOfWritePointers(), 2, start, length);
        Buffer in (dry.getArrayOfWritePointers(), 2, start, length);
        hold.apply (out, in, length, missing, holdAtMost);
    }
    return output;
}

double levelDb (const Buffer& buffer, int start, int length)
{
    return juce::Decibels::gainToDecibels (std::max (rms (buffer, 0, start, length), rms (buffer, 1, start, length)));
}
} // namespace

TEST (DryHold, TheMissingShareComesBackInPhaseAndGoesOnlyAsTheEffectsOwnSoundComesUp)
{
    // Without the hold the output would start 7 dB under the input and stay
    // under it for most of the build-up.
    struct Case
    {
        const char* name;
        double buildSeconds;
        float ownLevel;
        juce::int64 holdAtMost;
        int nanAt;           // an input sample that is not a number (−1: none)
        int lettingGoFrom;   // the first and last sample at which it may be
        int lettingGoUntil;  // all let go
    };
    const auto fall = samples (DryHold::fallSeconds);
    const Case cases[] = {
        // It starts letting go once the output with all of it is 3 dB over
        // the input, 1 + (2t)² ≥ 2 at t = 0.5 s, and has let go once the
        // effect's own sound is, 0.44² + (2t)² ≥ 2 at t = 0.67 s (give or
        // take the level measure's memory).
        { "its own sound builds over a second", 1.0, 2.0f, samples (5.0), -1, samples (0.65), samples (0.72) },
        { "its own sound is there at once", 0.0, 2.0f, samples (5.0), -1, fall, fall + samples (0.02) },
        // Never as loud: it holds until the time limit, then lets go.
        { "its own sound never comes up", 1.0, 0.5f, samples (0.5), -1, samples (0.5) + fall - 2, samples (0.5) + fall + 2 },
        // A sample that is not a number stalls no measure for good.
        { "a sample of its input is not a number", 0.0, 2.0f, samples (5.0), samples (0.01), fall, samples (0.2) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = makeNoise (2, samples (1.5), 0.5f, 3);
        const auto effect = effectOutput (input, c.buildSeconds, c.ownLevel);
        if (c.nanAt >= 0)
            input.setSample (0, c.nanAt, std::numeric_limits<float>::quiet_NaN());

        const auto output = held (input, effect, 512, c.holdAtMost);
        auto clean = input;
        if (c.nanAt >= 0)
            clean.setSample (0, c.nanAt, 0.0f);
        const auto added = addedShareOf (clean, effect, output, missing);

        EXPECT_TRUE (added.inPhase);
        EXPECT_NEAR (added.share.front(), missing, 2.0f * missing / (float) fall);
        EXPECT_TRUE (added.neverRises());

        const int letGo = added.letGoAt();
        EXPECT_GE (letGo, c.lettingGoFrom);
        EXPECT_LE (letGo, c.lettingGoUntil);

        // Until then the output stays at least as loud as the input alone,
        // in 10 ms windows (the effect alone starts 7 dB under it).
        if (c.nanAt < 0 && c.ownLevel > 1.0f)
            for (int start = 0; start + samples (0.01) <= output.getNumSamples(); start += samples (0.01))
                EXPECT_GE (levelDb (output, start, samples (0.01)), levelDb (input, start, samples (0.01)) - 0.5)
                    << "at " << start;
    }
}

TEST (DryHold, AHoldIsTheSameInEveryBlockSize)
{
    // A bounce renders alike whatever the host's blocks.
    const auto input = makeNoise (2, samples (1.0), 0.5f, 5);
    const auto effect = effectOutput (input, 0.5, 2.0f);
    const auto small = held (input, effect, 64, samples (5.0));
    for (const int blockSize : { 1, 333, 2048 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_EQ (maxDifference (held (input, effect, blockSize, samples (5.0)), small), 0.0f);
    }
    EXPECT_GT (maxDifference (small, effect), 0.1f);
}
