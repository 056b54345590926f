// A new order taken while the effects sound: the old order's moved range
// rings out what it holds while the new range takes the sound on from empty
// lines, so the output keeps its level and steps no further than the held
// sound does, also where a moved delay replays what it heard around the move,
// and the audio thread allocates nothing for it.
#include "EffectTestSupport.h"
#include "host/EnvelopeMeasure.h"
#include "host/MoveMeasure.h"
#include "host/StepMeasure.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

using namespace effecttest;

namespace
{
constexpr double moveRate = 48000.0;

// Four sines of a chord, a little apart in the two channels.
Buffer chordAt (double rate, int numSamples)
{
    return makeSignal (2, numSamples, [rate] (int channel, int i)
    {
        double sum = 0.0;
        for (const double frequency : { 130.8, 261.6, 329.6, 392.0 })
            sum += std::sin (juce::MathConstants<double>::twoPi * frequency * (1.0 + 0.001 * channel) * i / rate);
        return (float) (0.1 * sum);
    });
}

Buffer heldChord (int numSamples)
{
    return chordAt (moveRate, numSamples);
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
        renderAllocatingNothing (*chain, output, c.blockSize, beforeBlock);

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

// Effects whose order does not change the sound (the delay and the reverb
// with its lines unmodulated, the filter and the delay): moved under a held
// chord, the chain plays what it plays unmoved, within −60 dB of it. The old
// order's tails ring out as they were while the new order takes the chord on
// from empty lines; the two add up to the unmoved sound. Before, the moved
// chain sagged 5.5 to 6 dB for a quarter of a second.
TEST (EffectChain, AMoveBetweenOrdersThatSoundAlikeChangesNothing)
{
    struct Case
    {
        const char* name;
        Values onSwitches, to;
        double rate;
        int blockSize;
    };
    const Case cases[] = {
        { "the delay and the reverb swapped", { 0, 0, 0, 0, 1, 1 }, { 0, 1, 2, 3, 5, 4 }, 44100.0, 64 },
        { "the delay and the reverb swapped", { 0, 0, 0, 0, 1, 1 }, { 0, 1, 2, 3, 5, 4 }, 192000.0, 2048 },
        { "the filter and the delay swapped", { 0, 1, 0, 0, 1, 0 }, { 0, 4, 2, 3, 1, 5 }, 96000.0, 512 },
        { "the filter and the delay swapped", { 0, 1, 0, 0, 1, 0 }, { 0, 4, 2, 3, 1, 5 }, 48000.0, 37 },
    };

    auto settings = steadySettings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        const int movedAt = (int) (0.4 * c.rate);
        const auto input = chordAt (c.rate, (int) (0.9 * c.rate));
        auto moved = makeChain (defaultPositions, c.onSwitches, c.rate, 2048);
        auto still = makeChain (defaultPositions, c.onSwitches, c.rate, 2048);
        auto output = input, unmoved = input;
        render (*moved, output, c.blockSize, [&] (int start)
        {
            if (start <= movedAt && movedAt < start + c.blockSize)
                moved->updateEffectOrder (c.to, c.onSwitches);
            settings.pushInto (*moved);
        });
        render (*still, unmoved, c.blockSize, [&] (int) { settings.pushInto (*still); });

        ASSERT_GT (peak (unmoved), 0.05f);
        EXPECT_EQ (moved->ringOutsPlaying(), 1) << "the old order's tails still ring";
        const auto differenceDb = juce::Decibels::gainToDecibels (maxDifference (output, unmoved) / peak (unmoved));
        std::cout << "[ figures  ] " << c.name << ", " << c.rate << " Hz, blocks of " << c.blockSize
                  << ": moved against unmoved " << differenceDb << " dB" << std::endl;
        EXPECT_LT (differenceDb, -60.0f);
    }
}

TEST (EffectChain, AnEffectMovedWhileItWaitsForItsOwnSoundComesInWhenItWouldUnmoved)
{
    // The delay switched on under the chord plays its input until its echo
    // is due, then its own sound. Moved meanwhile past the filter (the two
    // commute), its sound came in only an echo after the move: the chain
    // played the delay as off for up to twice as long, and under fast edits
    // louder than any state the musician asked for. Now the slot lent away
    // waits with it and comes in on time, so the moves change nothing.
    struct Case
    {
        const char* name;
        std::vector<double> movesAt;   // seconds after the switch-on, swapping the two each time
        double rate;
        int blockSize;
    };
    const Case cases[] = {
        { "one move", { 0.05 }, 48000.0, 64 },
        { "there and back again", { 0.03, 0.07 }, 44100.0, 37 },
        { "three moves", { 0.02, 0.05, 0.08 }, 96000.0, 512 },
    };

    const Values delayOff { 0, 1, 0, 0, 0, 0 }, delayOn { 0, 1, 0, 0, 1, 0 };
    const Values swapped { 0, 4, 2, 3, 1, 5 };
    auto settings = steadySettings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        const int switchedOnAt = (int) (0.3 * c.rate);
        const auto input = chordAt (c.rate, (int) (0.9 * c.rate));
        const auto at = [&] (int start, int sample) { return start <= sample && sample < start + c.blockSize; };
        const auto play = [&] (bool moveTheDelay)
        {
            auto chain = makeChain (defaultPositions, delayOff, c.rate, 2048);
            auto output = input;
            render (*chain, output, c.blockSize, [&] (int start)
            {
                if (at (start, switchedOnAt))
                    chain->updateEffectOrder (defaultPositions, delayOn);
                for (size_t k = 0; moveTheDelay && k < c.movesAt.size(); ++k)
                    if (at (start, switchedOnAt + (int) (c.movesAt[k] * c.rate)))
                        chain->updateEffectOrder (k % 2 == 0 ? swapped : defaultPositions, delayOn);
                settings.pushInto (*chain);
            });
            return output;
        };
        const auto output = play (true), unmoved = play (false);

        // (while the delay's switch fades its sound in, the fade and the
        // filter do not commute, and the slots in either order fade it: a
        // trace of the order shows for those 3 ms alone)
        ASSERT_GT (peak (unmoved), 0.05f);
        const auto dueAt = switchedOnAt + (int) ((0.1 + EffectChain::inputFadeSeconds) * c.rate);
        const auto fadeFrom = dueAt - (int) (0.001 * c.rate), fadeTo = dueAt + (int) ((EffectChain::switchFadeSeconds + 0.002) * c.rate);
        float outsideFade = 0.0f, inFade = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const auto difference = std::abs (output.getSample (ch, i) - unmoved.getSample (ch, i));
                auto& largest = i >= fadeFrom && i < fadeTo ? inFade : outsideFade;
                largest = std::max (largest, difference);
            }
        const auto outsideDb = juce::Decibels::gainToDecibels (outsideFade / peak (unmoved));
        const auto inFadeDb = juce::Decibels::gainToDecibels (inFade / peak (unmoved));
        std::cout << "[ figures  ] " << c.name << ", " << c.rate << " Hz, blocks of " << c.blockSize
                  << ": moved against unmoved " << outsideDb << " dB, " << inFadeDb << " dB while the delay fades in" << std::endl;
        EXPECT_LT (outsideDb, -60.0f);
        EXPECT_LT (inFadeDb, -30.0f);
    }
}

TEST (EffectChain, AnOrderThatMovesOnlyEffectsThatAreOffChangesNothingWhileTailsRing)
{
    // The filter and the chorus swapped leave their tails joining the sound
    // before the delay; the delay is switched off, then moved. Before, the
    // tails followed it: moved to the top they went through the chorus, the
    // filter and the reverb, moved to the end they skipped the reverb, from
    // one sample to the next (a click 2.7 times the chord's largest step in
    // the edit fuzz).
    struct Case
    {
        const char* name;
        Values delayMovedTo;
        double rate;
        int blockSize;
    };
    const Case cases[] = {
        { "the delay to the top", { 1, 3, 2, 4, 0, 5 }, 48000.0, 64 },
        { "the delay to the end", { 0, 2, 1, 3, 5, 4 }, 44100.0, 37 },
        { "the delay to the top", { 1, 3, 2, 4, 0, 5 }, 96000.0, 512 },
    };

    const Values withDelay { 0, 1, 1, 0, 1, 1 }, withoutDelay { 0, 1, 1, 0, 0, 1 };
    const Values swapped { 0, 2, 1, 3, 4, 5 };
    auto settings = steadySettings();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        const int swappedAt = (int) (0.4 * c.rate), switchedOffAt = (int) (0.45 * c.rate), movedAt = (int) (0.5 * c.rate);
        const auto input = chordAt (c.rate, (int) (0.8 * c.rate));
        const auto at = [&] (int start, int sample) { return start <= sample && sample < start + c.blockSize; };
        const auto play = [&] (bool moveTheDelay)
        {
            auto chain = makeChain (defaultPositions, withDelay, c.rate, 2048);
            auto output = input;
            render (*chain, output, c.blockSize, [&] (int start)
            {
                if (at (start, swappedAt))
                    chain->updateEffectOrder (swapped, withDelay);
                if (at (start, switchedOffAt))
                    chain->updateEffectOrder (swapped, withoutDelay);
                if (moveTheDelay && at (start, movedAt))
                    chain->updateEffectOrder (c.delayMovedTo, withoutDelay);
                settings.pushInto (*chain);
            });
            EXPECT_GE (chain->ringOutsPlaying(), 1) << "the swap's tails still ring";
            return output;
        };

        const auto moved = play (true), unmoved = play (false);
        ASSERT_GT (peak (unmoved), 0.05f);
        EXPECT_EQ (maxDifference (moved, unmoved), 0.0f);
    }
}

namespace
{
// A move, or several, written into the chain at the given times (seconds).
struct Reorder
{
    double at;
    Values to;
};

Values orderOf (std::initializer_list<float> positions)
{
    Values values {};
    std::copy (positions.begin(), positions.end(), values.begin());
    return values;
}

// Dragged between the default order and another, the times between moves
// running through 20 to 300 ms, for two seconds from 0.4 s.
std::vector<Reorder> dragBetween (const Values& other)
{
    std::vector<Reorder> moves;
    const double gaps[] = { 0.02, 0.3, 0.05, 0.2, 0.1, 0.15, 0.03, 0.25, 0.07 };
    double at = 0.4;
    for (int k = 0; at < 2.4; ++k)
    {
        moves.push_back ({ at, k % 2 == 0 ? other : defaultPositions });
        at += gaps[(size_t) k % std::size (gaps)];
    }
    return moves;
}
} // namespace

namespace
{
// Renders the held chord through all six effects moved as given, and in
// each order the moves pass through unmoved, and expects the moved one
// between the order before each move and the order after it (MoveMeasure.h),
// from just before the first move on, each move until the next (moves closer
// than 20 ms taken as one).
void expectBetweenTheOrders (const char* name, const std::vector<Reorder>& moves, double rate, int blockSize, double chordStops,
                             double after = 0.6, const movemeasure::Limits& limits = {})
{
    SCOPED_TRACE (juce::String (name) + ", " + juce::String (rate) + " Hz, blocks of " + juce::String (blockSize));
    const Values allOn { 1, 1, 1, 1, 1, 1 };
    const auto settings = steadySettings();
    const auto samples = [rate] (double seconds) { return (int) std::lround (seconds * rate); };
    const double end = moves.back().at + after;
    auto input = chordAt (rate, samples (end));
    if (chordStops < end)
        for (int ch = 0; ch < 2; ++ch)
            input.clear (ch, samples (chordStops), input.getNumSamples() - samples (chordStops));

    std::vector<int> movedAt;
    const auto play = [&] (const Values& from, const std::vector<Reorder>& writes)
    {
        auto chain = makeChain (from, allOn, rate, std::max (blockSize, 512));
        auto output = input;
        size_t next = 0;
        render (*chain, output, blockSize, [&] (int start)
        {
            for (; next < writes.size() && samples (writes[next].at) < start + blockSize; ++next)
            {
                chain->updateEffectOrder (writes[next].to, allOn);
                movedAt.push_back (start);
            }
            settings.pushInto (*chain);
        });
        return output;
    };
    const auto moved = play (defaultPositions, moves);
    ASSERT_EQ (movedAt.size(), moves.size());

    std::vector<Values> orders { defaultPositions };
    for (const auto& move : moves)
        if (std::find (orders.begin(), orders.end(), move.to) == orders.end())
            orders.push_back (move.to);
    std::vector<Buffer> unmoved;
    for (const auto& order : orders)
        unmoved.push_back (play (order, {}));
    const auto renderOf = [&] (const Values& order)
    {
        return &unmoved[(size_t) (std::find (orders.begin(), orders.end(), order) - orders.begin())];
    };

    const auto stretches = movemeasure::stretchesOf (movedAt, moved.getNumSamples(), samples (0.05), samples (0.02), [&] (size_t k)
                                                     { return renderOf (k == 0 ? defaultPositions : moves[k - 1].to); });
    const auto each = movemeasure::measureEach (moved, stretches, rate, limits);
    std::cout << "[ figures  ] " << name << ", " << rate << " Hz, blocks of " << blockSize << ": "
              << movemeasure::describe (each.worst) << std::endl;
    EXPECT_TRUE (each.within);
}

// The effect walked from its place one place at a time, up (-1) or down
// (+1) as given, the moves from the given time on, gaps apart.
std::vector<Reorder> walked (EffectType effect, std::initializer_list<int> steps, double from, std::initializer_list<double> gaps)
{
    std::vector<Reorder> moves;
    auto positions = defaultPositions;
    double at = from;
    auto gap = gaps.begin();
    for (const auto step : steps)
    {
        const auto place = positions[(size_t) effect];
        auto to = place + (float) step;
        if (to < 0.0f || to > 5.0f)
            to = place - (float) step;
        for (auto& p : positions)
            if (p == to)
                p = place;
        positions[(size_t) effect] = to;
        moves.push_back ({ at, positions });
        at += *gap;
        if (++gap == gaps.end())
            gap = gaps.begin();
    }
    return moves;
}
} // namespace

// Every kind of move under a held chord, all six effects on, sounds between
// the two orders it goes between: its 10 ms level never more than 3 dB under
// the quieter, its 100 ms level and peaks never more than 1 dB over the
// louder, no 1 ms hole of 3 ms, no step above 1.5 times the larger of the
// orders' own, no brightness above 8 kHz more than 3 dB over the brighter
// order's for longer than 50 ms, and no DC; also when it is dragged back and
// forth (which builds nothing up: before, ten drags raised the level by 13
// to 14 dB) and once the chord has stopped and only its tails ring.
TEST (EffectChain, EveryMoveSoundsBetweenTheTwoOrders)
{
    struct Case
    {
        const char* name;
        std::vector<Reorder> moves;
        double rate;
        int blockSize;
        double chordStops = 10.0;
        // (the delay walked a place at a time dips deeper: the README says so)
        movemeasure::Limits limits {};
    };
    const Values reverbOnTop = orderOf ({ 1, 2, 3, 4, 5, 0 }), swapped = orderOf ({ 0, 1, 4, 3, 2, 5 }),
                 reversed = orderOf ({ 5, 4, 3, 2, 1, 0 });
    const Case cases[] = {
        { "the reverb taken to the top", { { 0.4, reverbOnTop } }, 44100.0, 64 },
        { "the chorus and the delay swapped", { { 0.4, swapped } }, 96000.0, 512 },
        { "all six reversed", { { 0.4, reversed } }, 192000.0, 64 },
        { "all six reversed", { { 0.4, reversed } }, 48000.0, 2048 },
        { "a second order written during the move", { { 0.4, reversed }, { 0.402, swapped } }, 48000.0, 64 },
        { "dragged back and forth", dragBetween (reverbOnTop), 44100.0, 256 },
        { "dragged back and forth", dragBetween (swapped), 96000.0, 64 },
        { "moved once the chord has stopped", { { 0.45, reversed } }, 48000.0, 128, 0.4 },
        // Moves while the last move's tails ring keep them: before, they
        // were faded out for the next move's slots and the level fell 8 to
        // 12 dB under the quieter order (the delay walked: 4.6 dB).
        { "the reverb to the top, then the delay 0.3 s later", { { 1.0, reverbOnTop }, { 1.3, orderOf ({ 2, 3, 4, 5, 0, 1 }) } },
          44100.0, 64 },
        { "the reverb to the top, then the delay 0.3 s later", { { 1.0, reverbOnTop }, { 1.3, orderOf ({ 2, 3, 4, 5, 0, 1 }) } },
          192000.0, 2048 },
        { "the reverb up five places, one every 0.3 s", walked (EffectType::reverb, { -1, -1, -1, -1, -1 }, 1.0, { 0.3 }),
          96000.0, 512 },
        { "the delay walked every 20 to 300 ms", walked (EffectType::delay, { -1, -1, 1, -1, -1, -1, 1, 1, -1, -1, 1, 1, 1, -1, 1, 1, 1, -1 },
                                                           1.0, { 0.02, 0.3, 0.05, 0.2, 0.12, 0.15, 0.03, 0.25, 0.07, 0.28, 0.1, 0.04 }),
          48000.0, 37, 10.0, { 5.5 } },
    };

    for (const auto& c : cases)
        expectBetweenTheOrders (c.name, c.moves, c.rate, c.blockSize, c.chordStops, 0.6, c.limits);
}

// Each of the fifteen swaps of two effects, all six on.
TEST (EffectChain, EverySwapOfTwoEffectsSoundsBetweenTheTwoOrders)
{
    for (int a = 0; a < numEffectTypes; ++a)
        for (int b = a + 1; b < numEffectTypes; ++b)
        {
            auto swapped = defaultPositions;
            std::swap (swapped[(size_t) a], swapped[(size_t) b]);
            const auto name = juce::String (effectName ((EffectType) a)) + " and " + effectName ((EffectType) b) + " swapped";
            expectBetweenTheOrders (name.toRawUTF8(), { { 0.3, swapped } }, 44100.0, 256, 10.0, 0.5);
        }
}

// The tails a move leaves end once what they play is inaudible, at the
// effects' defaults within ringOutEndsWithin, also where they never fall to
// silence: fed nothing, the old order with the saturation in it settled at
// -113 dBFS (a residue under 50 Hz), above the effects' own quiet test, and
// rang on (the moved effects running twice) until the next move.
TEST (EffectChain, AMovesTailsEndOnceWhatTheyPlayIsInaudible)
{
    constexpr double ringOutEndsWithin = 6.0;
    struct Case
    {
        double rate;
        int blockSize;
        Values onSwitches;
    };
    const Case cases[] = {
        { 48000.0, 64, { 1, 1, 1, 1, 1, 1 } },
        { 192000.0, 2048, { 1, 1, 1, 1, 1, 1 } },
        { 44100.0, 512, { 0, 1, 1, 1, 1, 1 } },
    };
    const Values reversed { 5, 4, 3, 2, 1, 0 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize)
                      + (c.onSwitches[0] != 0.0f ? ", the saturation on" : ", the saturation off"));
        auto chain = makeChain (defaultPositions, c.onSwitches, c.rate, c.blockSize);
        const ChainSettings defaults;
        const auto chord = chordAt (c.rate, c.blockSize * (int) std::ceil (1.0 * c.rate / c.blockSize));
        const auto blocksOf = [&] (double seconds) { return (int) std::ceil (seconds * c.rate / c.blockSize); };

        auto block = Buffer (2, c.blockSize);
        const auto play = [&] (int index)
        {
            const int start = (index * c.blockSize) % chord.getNumSamples();
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, chord, ch, start, c.blockSize);
            defaults.pushInto (*chain);
            chain->process (block);
        };

        int played = 0;
        for (; played < blocksOf (1.0); ++played)
            play (played);
        chain->updateEffectOrder (reversed, c.onSwitches);
        play (played++);
        ASSERT_EQ (chain->ringOutsPlaying(), 1);

        int ringing = 1;
        for (; ringing < blocksOf (4.0 * ringOutEndsWithin) && chain->ringOutsPlaying() > 0; ++ringing)
            play (played++);
        const auto seconds = ringing * c.blockSize / c.rate;
        std::cout << "[ figures  ] " << c.rate << " Hz, blocks of " << c.blockSize << ": the tails rang " << seconds << " s" << std::endl;
        EXPECT_EQ (chain->ringOutsPlaying(), 0);
        EXPECT_LE (seconds, ringOutEndsWithin);
    }
}
