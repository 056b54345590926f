// A new order taken while the effects sound: the staying effects run on, the
// moved ones fade out at their old places and in at their new ones, their
// inputs drawn across, so the output keeps its level and steps no further
// than the held sound does, also where a moved delay replays what it heard
// during the move, and the audio thread allocates nothing for it.
#include "AllocationCounter.h"
#include "EffectTestSupport.h"
#include "host/EnvelopeMeasure.h"
#include "host/StepMeasure.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace effecttest;

namespace
{
constexpr double moveRate = 48000.0;

// Four sines of a chord, a little apart in the two channels.
Buffer heldChord (int numSamples)
{
    return makeSignal (2, numSamples, [] (int channel, int i)
    {
        double sum = 0.0;
        for (const double frequency : { 130.8, 261.6, 329.6, 392.0 })
            sum += std::sin (juce::MathConstants<double>::twoPi * frequency * (1.0 + 0.001 * channel) * i / moveRate);
        return (float) (0.1 * sum);
    });
}

// Every effect audible and its sound steady: the delay's echo 0.1 s late and
// fed back, the reverb's lines not modulated (its steady sound would beat).
ChainSettings steadySettings()
{
    ChainSettings settings;
    settings.saturation = { 1, 2.0f, 0.8f, 700.0f, 2.0f, 0.5f, 0.7f };
    settings.filter = { 1, 3000.0f, 2.0f, 1.0f, 0.0f };
    settings.delay = { 0.1f, 0.1f, 0.0f, 0.0f, 0.5f, 21000.0f, 20.0f, 0.3f, 0.0f };
    settings.reverb.modulationDepth = 0.0f;
    return settings;
}
} // namespace

TEST (EffectChain, AMoveUnderAHeldChordKeepsItsLevelAndFeedsNoEffectAStep)
{
    struct Case
    {
        const char* name;
        Values onSwitches;
        Values to;
        int blockSize;
        // Another order asked for while the move runs, a block later.
        std::optional<Values> then = std::nullopt;
    };
    // (positions in parameter order: saturation, filter, chorus, flutter, delay, reverb)
    const Case cases[] = {
        // The chorus fades in after the delay, hearing the chain's input
        // until it is in.
        { "chorus and delay swapped", { 0, 0, 1, 0, 1, 0 }, { 0, 1, 4, 3, 2, 5 }, 64 },
        // The delay's input is drawn to the saturation's output while it
        // fades out; 0.1 s later it replays that, not a step.
        { "the delay moved up", { 1, 1, 1, 1, 1, 1 }, { 0, 2, 3, 4, 1, 5 }, 37 },
        { "the filter moved down", { 1, 1, 1, 1, 1, 1 }, { 0, 3, 1, 2, 4, 5 }, 512 },
        { "all six reversed", { 1, 1, 1, 1, 1, 1 }, { 5, 4, 3, 2, 1, 0 }, 128 },
        { "reversed, then back while moving", { 1, 1, 1, 1, 1, 1 }, { 5, 4, 3, 2, 1, 0 }, 64, defaultPositions },
    };

    const int movedAt = (int) (0.5 * moveRate);
    const auto input = heldChord ((int) (1.0 * moveRate));
    const auto settings = steadySettings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto chain = makeChain (defaultPositions, c.onSwitches, moveRate, 512);
        auto output = input;
        const std::function<void (int)> beforeBlock = [&] (int start)
        {
            settings.pushInto (*chain);
            if (start <= movedAt && movedAt < start + c.blockSize)
                chain->updateEffectOrder (c.to, c.onSwitches);
            if (c.then.has_value() && start <= movedAt + c.blockSize && movedAt + c.blockSize < start + c.blockSize)
                chain->updateEffectOrder (*c.then, c.onSwitches);
        };
        long allocations = 0;
        {
            ScopedAllocationCount count;
            render (*chain, output, c.blockSize, beforeBlock);
            allocations = count.count();
        }
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }

        // The chord in the old order and in the last order asked for, unmoved.
        const auto unmoved = [&] (const Values& positions)
        {
            auto still = makeChain (positions, c.onSwitches, moveRate, 512);
            auto played = input;
            render (*still, played, c.blockSize, [&] (int) { settings.pushInto (*still); });
            return played;
        };
        const auto oldOrder = unmoved (defaultPositions), newOrder = unmoved (c.then.value_or (c.to));

        // From 10 ms before the move until the delay has replayed all of it.
        const auto ms = [] (double milliseconds) { return (int) (milliseconds * moveRate / 1000.0); };
        const int from = movedAt - ms (10), to = movedAt + ms (140);
        steps::EventSteps move;
        move.event = steps::largestStep (output, from, to - from);
        move.steady = std::max (steps::steadyStep (output, movedAt - ms (120), ms (100)),
                                steps::steadyStep (output, movedAt + ms (160), ms (100)));
        EXPECT_LE (move.ratio(), steps::boundOverSteady) << "step " << move.event << " against " << move.steady;

        // The chord's 1 ms means swing as its notes and the modulated copies
        // meet: a mean counts as a hole where it lies 6 dB under the lower
        // steady level and under what the chord plays there in either order.
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto envelope = hilbert::millisecondsDb (output, channel, moveRate);
            const auto oldEnvelope = hilbert::millisecondsDb (oldOrder, channel, moveRate);
            const auto newEnvelope = hilbert::millisecondsDb (newOrder, channel, moveRate);
            const int atMs = movedAt / ms (1);
            const double lower = std::min (hilbert::steadyLevelDb (envelope, atMs - 110, atMs - 10),
                                           hilbert::steadyLevelDb (envelope, atMs + 160, atMs + 260));
            const auto hole = hilbert::holeUnder (envelope, { &oldEnvelope, &newEnvelope }, atMs - 10, atMs + 140, lower);
            EXPECT_GT (lower, -40.0);
            EXPECT_LT (hole.longestMs, hilbert::shortestHeardHoleMs) << "channel " << channel << ": " << hole.underDb << " dB under";
        }
    }
}
