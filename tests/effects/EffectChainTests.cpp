#include "AllocationCounter.h"
#include "EffectTestSupport.h"
#include "GoldenOutput.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace effecttest;

namespace
{
    constexpr Values allOn { 1, 1, 1, 1, 1, 1 };

    Buffer renderChain (EffectChain& chain, const Buffer& input, const ChainSettings& settings = audibleSettings())
    {
        auto output = input;
        render (chain, output, 512, [&] (int) { settings.pushInto (chain); });
        return output;
    }

    using Order = std::array<EffectType, EffectChain::numSlots>;

    // The six effects as fresh separate slots run by hand one after another
    // in the given order, each on as its switch says, the block's settings
    // pushed into every slot before every block. The effect that moved goes
    // on in the slot it played in before (when given).
    Buffer renderByHand (const Order& order, const Values& onSwitches, const Buffer& input,
                         const std::function<ChainSettings (int block)>& settingsFor,
                         Effect* continuing = nullptr)
    {
        std::vector<std::unique_ptr<Effect>> fresh;
        std::vector<Effect*> slots;
        for (const auto effect : order)
        {
            if (continuing != nullptr && continuing->getEffectType() == effect)
                slots.push_back (continuing);
            else
                slots.push_back ((fresh.push_back (makeSlot (effect)), fresh.back().get()));
            slots.back()->setActive (onSwitches[(size_t) effect] != 0.0f);
        }

        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += 512)
        {
            Buffer block (output.getArrayOfWritePointers(), 2, start, juce::jmin (512, output.getNumSamples() - start));
            const auto settings = settingsFor (start / 512);
            for (auto* slot : slots)
            {
                settings.pushInto (*slot);
                slot->process (block);
            }
        }
        return output;
    }
}

TEST (EffectChain, SlotsRunInTheOrderTheSixPositionsGive)
{
    const auto input = makeNoise (2, 24000, 0.7f);
    const auto settings = audibleSettings();

    // positions in parameter order: saturation, filter, chorus, flutter, delay, reverb
    const Values orders[] = { defaultPositions, { 5, 4, 3, 2, 1, 0 }, { 3, 0, 5, 1, 4, 2 }, { 4, 5, 0, 3, 2, 1 } };
    std::vector<Buffer> outputs;

    for (const auto& positions : orders)
    {
        SCOPED_TRACE (testing::Message() << positions[0] << positions[1] << positions[2] << positions[3] << positions[4] << positions[5]);
        auto chain = makeChain (positions, allOn);
        const auto output = renderChain (*chain, input, settings);

        // The same effects as separate slots, run by hand in that order.
        Order byPosition {};
        for (int i = 0; i < numEffectTypes; ++i)
            byPosition[(size_t) positions[(size_t) i]] = (EffectType) i;
        const auto expected = renderByHand (byPosition, allOn, input, [&] (int) { return settings; });

        EXPECT_LT (maxDifference (output, expected), 1.0e-6f);
        outputs.push_back (output);
    }

    for (size_t k = 1; k < outputs.size(); ++k)
        EXPECT_GT (maxDifference (outputs[k], outputs[0]), 1.0e-2f) << "order " << k << " sounds like the first";
}

TEST (EffectChain, ASwapWrittenAsTwoPositionChangesEndsInOneNotice)
{
    // Saturation and delay on (both audible and order-dependent), the rest off.
    const Values onSwitches { 1, 0, 0, 0, 1, 0 };
    auto chain = makeChain (defaultPositions, onSwitches);
    int notices = 0;
    chain->onOrderChanged = [&] { ++notices; };

    const auto input = makeNoise (2, 4096, 0.7f);
    renderChain (*chain, input);

    // Saturation to 4 first: it shares position 4 with the delay for a while.
    auto positions = defaultPositions;
    positions[0] = 4;
    chain->updateEffectOrder (positions, onSwitches);
    EXPECT_EQ (notices, 0);

    const auto between = renderChain (*chain, makeNoise (2, 4096, 1.0f, 9));
    EXPECT_TRUE (allFinite (between));
    EXPECT_LT (peak (between), 10.0f);

    positions[4] = 0;
    chain->updateEffectOrder (positions, onSwitches);
    EXPECT_EQ (notices, 1);

    // The next blocks move across the change of order. Started afresh (no
    // ring-out left), it sounds exactly like a chain built in the new order.
    const auto across = renderChain (*chain, input);
    EXPECT_TRUE (allFinite (across));
    auto direct = makeChain (positions, onSwitches);
    for (int k = 0; k < 3; ++k)
        renderChain (*direct, input);
    for (auto* played : { chain.get(), direct.get() })
        played->startAfresh();

    EXPECT_EQ (maxDifference (renderChain (*chain, input), renderChain (*direct, input)), 0.0f);
}

TEST (EffectChain, AnySwitchValueButZeroTurnsTheEffectOn)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = makeNoise (2, 2048, 0.7f);

    struct Case { float value; bool on; };
    const Case cases[] = { { 0.0f, false }, { 1.0f, true }, { 0.5f, true }, { -1.0f, true }, { nan, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        int notices = 0;
        auto chain = makeChain (defaultPositions, { c.value, 0, 0, 0, 0, 0 });
        chain->onOrderChanged = [&] { ++notices; };

        const auto output = renderChain (*chain, input);
        EXPECT_EQ (maxDifference (output, input) > 1.0e-3f, c.on);

        // The reverb's switch touches only its slot: no new order, no notice.
        chain->setEffectOn (EffectType::reverb, c.value);
        EXPECT_EQ (chain->getSlotOf (EffectType::reverb).isActive(), c.on);
        EXPECT_EQ (notices, 0);
    }
}

TEST (EffectChain, DelaySwitchesStayWithTheDelayWhereverItMoves)
{
    // Only the delay on, synced to "1/2" at 120 bpm (one second) with
    // ping-pong: the left input comes back on the right.
    auto chain = makeChain (defaultPositions, { 0, 0, 0, 0, 1, 0 });

    // Swap the delay (4) with the filter (1), one position at a time.
    auto positions = defaultPositions;
    positions[4] = 1;
    chain->updateEffectOrder (positions, { 0, 0, 0, 0, 1, 0 });
    positions[1] = 4;
    chain->updateEffectOrder (positions, { 0, 0, 0, 0, 1, 0 });
    ASSERT_EQ (chain->getPosition (EffectType::delay), 1);

    auto settings = audibleSettings();
    settings.delaySync = 1.0f;
    settings.pingPong = 1.0f;
    settings.delay.dryWet = 1.0f;
    settings.delay.feedback = 0.0f;
    settings.delay.syncRateLeft = settings.delay.syncRateRight = 5.0f;

    auto ramp = makeSignal (2, 300000, [] (int channel, int i) { return channel == 0 ? (float) i * 1.0e-6f : 0.0f; });
    ramp = renderChain (*chain, ramp, settings);

    const auto last = ramp.getNumSamples() - 1;
    EXPECT_EQ (last - (int) std::lround (ramp.getSample (1, last) / 1.0e-6f), 47999);
    EXPECT_EQ (ramp.getSample (0, last), 0.0f);
}

TEST (EffectChain, PositionsAreKeptWithinTheSixSlots)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto chain = makeChain (defaultPositions, allOn);

    // Truncated toward zero, limited to 0..5; a non-finite one keeps the effect's position.
    chain->updateEffectOrder ({ 5.9f, -3.0f, 2.0f, nan, 99.0f, 0.2f }, allOn);

    const std::array<int, EffectChain::numSlots> expected { 5, 0, 2, 3, 5, 0 };
    EXPECT_EQ (chain->getPositions(), expected);

    auto output = makeNoise (2, 2048, 0.5f);
    render (*chain, output, 512);
    EXPECT_TRUE (allFinite (output));
}

TEST (EffectChain, PreparingAgainForANewRateKeepsTheOrder)
{
    // Delay first, the rest shuffled; only the delay on.
    const Values positions { 3, 5, 1, 4, 0, 2 };
    const Values onSwitches { 0, 0, 0, 0, 1, 0 };
    auto chain = makeChain (positions, onSwitches, 48000.0);
    int notices = 0;
    chain->onOrderChanged = [&] { ++notices; };

    ASSERT_TRUE (chain->prepareToPlay (96000.0, 1024, 2));
    EXPECT_FALSE (chain->prepareToPlay (0.0, 1024, 2));

    const std::array<int, EffectChain::numSlots> expected { 3, 5, 1, 4, 0, 2 };
    EXPECT_EQ (chain->getPositions(), expected);
    EXPECT_EQ (notices, 0);
    EXPECT_EQ (chain->getSlot (0).getProcessSpec().maximumBlockSize, 1024u);

    // A quarter-second delay now echoes after a quarter second at 96 kHz.
    auto settings = audibleSettings();
    settings.delay = { 0.25f, 0.25f, 0.0f, 0.0f, 1.0f, 21000.0f, 20.0f, 0.0f, 0.0f };
    auto ramp = makeSignal (2, 400000, [] (int, int i) { return (float) i * 1.0e-6f; });
    render (*chain, ramp, 1024, [&] (int) { settings.pushInto (*chain); });

    const auto last = ramp.getNumSamples() - 1;
    EXPECT_EQ (last - (int) std::lround (ramp.getSample (0, last) / 1.0e-6f), 23999);
}

namespace
{
    // The benchmark's settings: the parameter defaults with saturation and chorus audible.
    ChainSettings plainSettings (int)
    {
        ChainSettings settings;
        settings.saturation = { 1, 1.0f, 1.0f, 250.0f, 0.0f, 0.1f, 1.0f };
        settings.chorus.osc1Shape = settings.chorus.osc2Shape = 0;
        settings.chorus.osc1Depth = 0.05f;
        settings.chorus.osc1Rate = settings.chorus.osc2Rate = 10.0f;
        settings.chorus.osc1Phase = settings.chorus.osc2Phase = 0.5f;
        settings.chorus.osc2Depth = 0.03f;
        settings.chorus.lowPass = 21000.0f;
        settings.flutter.osc1Shape = settings.flutter.osc2Shape = 0;
        settings.flutter.osc1Depth = 0.05f;
        settings.flutter.osc2Depth = 0.06f;
        settings.flutter.osc1Rate = settings.flutter.osc2Rate = 10.0f;
        settings.flutter.osc1Phase = 0.5f;
        settings.flutter.lowPass = 21000.0f;
        settings.filter = { 1, 20000.0f, 1.0f, 1.0f, 0.0f };
        return settings;
    }

}

// The chain's output for fixed scenarios, bit for bit (a recorded fingerprint):
// work that makes the effects cheaper must leave every sample as it was. The
// audio thread's part allocates nothing, also for blocks longer than prepared.
TEST (EffectChain, RendersTheReferenceScenariosBitForBit)
{
    struct Case
    {
        const char* name;
        Values positions;
        int blockSize;
        ChainSettings (*settingsFor) (int block);
        const char* expected;
    };

    const Case cases[] = {
        { "all six in order, plain settings", defaultPositions, 512, plainSettings, "0x516855c562bcd3fb" },
        { "all six reversed, everything moving", { 5, 4, 3, 2, 1, 0 }, 512, movingSettings, "0x42b41e7a411a9c0f" },
        { "all six shuffled, odd block size", { 3, 0, 5, 1, 4, 2 }, 300, movingSettings, "0xeebcf64c1bb352c3" },
        { "all six in order, blocks longer than prepared", defaultPositions, 1500, movingSettings, "0xf3de77828a05bdd8" },
    };

    // Noise bursts, then a decaying chord, then silence for the tails.
    std::mt19937 generator (31);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const auto input = makeSignal (2, 96000, [&] (int channel, int i) {
        if (i < 24000)
            return (i / 3000) % 2 == 0 ? noise (generator) : 0.0f;
        if (i < 72000)
        {
            const double t = (i - 24000) / 48000.0;
            const double chord = std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                               + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 277.2 : 329.6) * t);
            return (float) (0.4 * std::exp (-3.0 * t) * chord);
        }
        return 0.0f;
    });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto chain = makeChain (c.positions, allOn);
        auto output = input;
        long allocations = 0;
        {
            // The settings pushes and the processing are the audio thread's work.
            ScopedAllocationCount count;
            render (*chain, output, c.blockSize, [&] (int start) {
                const int block = start / c.blockSize;
                c.settingsFor (block).pushInto (*chain);
                if (block == 50)
                    chain->setReverbDecay (0.7f);
                if (block == 120)
                    chain->requestReverbClear();
            });
            allocations = count.count();
        }

        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }

        golden::Fingerprint fingerprint;
        fingerprint.add (output);
        golden::dumpIfAsked (std::string ("effects ") + c.name, output);
        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), c.expected);
        }
        EXPECT_GT (rms (output, 0, 0, output.getNumSamples()), 1.0e-3);
        EXPECT_TRUE (allFinite (output));
    }
}

// The same for the chain's transitions: moves under a ring-out (one soon
// after another, one back, one written a position at a time), switches on
// and off under sound, transport starts and state loads, in random blocks
// (some longer than prepared). Reworking how the chain is laid out must leave
// every sample of them as it was. (Pinned again when moves under earlier
// tails stopped letting those tails go, when a transport start under sound
// left the reverb as it plays, and when an effect moved while it waits for
// its own sound after a switch-on kept waiting from the switch-on, and when
// a tail joining before an effect switched off since stopped following that
// effect to where an order moved it: the renders moved on with them.)
TEST (EffectChain, RendersMovesSwitchesAndStartsBitForBit)
{
    struct Case
    {
        const char* name;
        unsigned seed;
        int eventEvery;    // blocks between events, at most
        const char* expected;
    };
    const Case cases[] = {
        { "quick edits", 3, 6, "0x69a6de00e4e0d2b1" },
        { "spaced edits", 11, 40, "0x0ed0397d1d160bdc" },
    };

    const auto input = makeSignal (2, 8 * 48000, [] (int channel, int i) {
        const double t = i / 48000.0;
        if ((i / 24000) % 4 == 3)
            return 0.0f;    // a pause now and then, for switch-ons from silence
        const double chord = std::sin (juce::MathConstants<double>::twoPi * 130.8 * t)
                           + 0.6 * std::sin (juce::MathConstants<double>::twoPi * (channel == 0 ? 261.6 : 329.6) * t)
                           + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 392.0 * t);
        return (float) (0.25 * chord);
    });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::mt19937 random (c.seed);
        const auto pick = [&random] (int from, int to) { return std::uniform_int_distribution<int> (from, to) (random); };

        Values positions = defaultPositions, previous = positions, onSwitches = allOn;
        auto chain = makeChain (positions, onSwitches);
        auto output = input;
        int ringing = 0, block = 0, nextEvent = 60, completeAt = -1;
        for (int start = 0; start < output.getNumSamples(); ++block)
        {
            const int length = std::min (pick (0, 9) == 0 ? 1500 : pick (1, 512), output.getNumSamples() - start);
            const auto reorder = [&] (const Values& next)
            {
                previous = positions;
                positions = next;
                chain->updateEffectOrder (positions, onSwitches);
            };
            const auto swapNeighbours = [&] (int at)
            {
                auto next = positions;
                for (auto& position : next)
                    position = position == (float) at ? (float) at + 1 : position == (float) at + 1 ? (float) at : position;
                reorder (next);
            };

            // First two moves that ring out side by side, a move back and one more;
            // then random events.
            if (block == 20 || block == 30 || block == 50)
                swapNeighbours (block == 20 ? 0 : block == 30 ? 4 : 2);
            if (block == 40)
                reorder (previous);
            if (block == nextEvent)
            {
                nextEvent = block + pick (1, c.eventEvery);
                switch (pick (0, 9))
                {
                    case 0: case 1:    // a new order at once
                    {
                        auto next = positions;
                        std::shuffle (next.begin(), next.end(), random);
                        reorder (next);
                        break;
                    }
                    case 2: swapNeighbours (pick (0, 4)); break;
                    case 3:    // a swap written one position at a time
                    {
                        const auto a = (size_t) pick (0, 5), b = (size_t) pick (0, 5);
                        previous = positions;
                        std::swap (positions[a], positions[b]);
                        auto half = positions;
                        half[b] = positions[a];
                        chain->updateEffectOrder (half, onSwitches);
                        completeAt = block + pick (0, 8);    // the second half, perhaps after the colliding order was taken
                        nextEvent = std::max (nextEvent, completeAt + 1);
                        break;
                    }
                    case 4: reorder (previous); break;    // back
                    case 5: case 6:    // a switch
                    {
                        const auto e = (size_t) pick (0, 5);
                        onSwitches[e] = onSwitches[e] != 0.0f ? 0.0f : 1.0f;
                        if ((EffectType) e == EffectType::reverb)
                            chain->setEffectOn (EffectType::reverb, onSwitches[e]);
                        else
                            chain->updateEffectOrder (positions, onSwitches);
                        break;
                    }
                    case 7: chain->requestReverbClear(); break;
                    case 8: chain->startEffectsFromSettings(); break;
                    default: chain->setReverbDecay (0.3f + 0.1f * (float) pick (0, 6)); break;
                }
            }
            if (block == completeAt)
                chain->updateEffectOrder (positions, onSwitches);

            Buffer piece (output.getArrayOfWritePointers(), 2, start, length);
            movingSettings (block).pushInto (*chain);
            chain->process (piece);
            ringing = std::max (ringing, chain->ringOutsPlaying());
            start += length;
        }

        EXPECT_GE (ringing, 2);
        EXPECT_TRUE (allFinite (output));
        golden::Fingerprint fingerprint;
        fingerprint.add (output);
        golden::dumpIfAsked (std::string ("effect transitions ") + c.name, output);
        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), c.expected);
        }
    }
}

// While positions collide (a reorder written one position at a time), every
// effect still runs exactly once, on a slot of its own that gets the block's
// settings, in the order of position and then parameter order: exactly as
// six separate slots run by hand in that order.
TEST (EffectChain, CollidingPositionsRunEveryEffectOnceWithTheBlocksSettings)
{
    using enum EffectType;
    struct Case
    {
        const char* name;
        Values positions;
        Order order;
    };
    const Case cases[] = {
        { "filter onto the saturation", { 0, 0, 2, 3, 4, 5 }, { saturation, filter, chorus, flutter, delay, reverb } },
        { "delay onto the flutter", { 0, 1, 2, 3, 3, 5 }, { saturation, filter, chorus, flutter, delay, reverb } },
        { "reversed, the last two shared", { 5, 4, 3, 2, 1, 1 }, { delay, reverb, flutter, chorus, filter, saturation } },
        { "two pairs", { 3, 0, 5, 1, 4, 0 }, { filter, reverb, flutter, saturation, delay, chorus } },
        { "all six at one position", { 2, 2, 2, 2, 2, 2 }, { saturation, filter, chorus, flutter, delay, reverb } },
    };

    const auto input = makeNoise (2, 150 * 512, 0.7f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto chain = makeChain (c.positions, allOn);
        auto output = input;
        render (*chain, output, 512, [&] (int start) { movingSettings (start / 512).pushInto (*chain); });

        EXPECT_EQ (maxDifference (output, renderByHand (c.order, allOn, input, movingSettings)), 0.0f);
    }
}

// An effect moved onto another's position after playing, the only one on:
// it runs once, with the block's settings, and goes on exactly as it would
// have where it stood, tail, glides and modulation included. The filter
// moved onto the saturation used to leave the output silent; the delay moved
// onto the flutter used to run twice, and a moved effect used to start over
// from its first settings (the delay's time gliding up from nothing) or lose
// its tail.
TEST (EffectChain, AnEffectMovedOntoAnotherRunsOnceWithTheBlocksSettings)
{
    using enum EffectType;
    struct Case
    {
        const char* name;
        EffectType moved;
        int to;
        Order order;
    };
    const Case cases[] = {
        { "filter onto the saturation", filter, 0, { saturation, filter, chorus, flutter, delay, reverb } },
        { "delay onto the flutter", delay, 3, { saturation, filter, chorus, flutter, delay, reverb } },
        { "reverb onto the saturation", reverb, 0, { saturation, reverb, filter, chorus, flutter, delay } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Values onSwitches {};
        onSwitches[(size_t) c.moved] = 1.0f;
        auto chain = makeChain (defaultPositions, onSwitches);
        auto played = makeNoise (2, 20 * 512, 0.5f, 3);
        auto playedByHand = played;
        render (*chain, played, 512, [&] (int) { audibleSettings().pushInto (*chain); });
        auto before = makeSlot (c.moved);
        render (*before, playedByHand, 512, [&] (int) { audibleSettings().pushInto (*before); });
        ASSERT_EQ (maxDifference (played, playedByHand), 0.0f);

        auto positions = defaultPositions;
        positions[(size_t) c.moved] = (float) c.to;
        chain->updateEffectOrder (positions, onSwitches);

        const auto input = makeNoise (2, 60 * 512, 0.7f);
        auto output = input;
        render (*chain, output, 512, [&] (int start) { movingSettings (start / 512).pushInto (*chain); });

        const auto expected = renderByHand (c.order, onSwitches, input, movingSettings, before.get());
        EXPECT_GT (rms (output, 0, 0, output.getNumSamples()), 0.01);
        EXPECT_EQ (maxDifference (output, expected), 0.0f);
    }
}

// A switched-off effect is handed nothing: the settings pushed while it is
// off wait, and the block it is switched on in runs it with the latest of
// them, exactly as a fresh slot given only those (the filter's cutoff has
// not glided and the modulation has not moved meanwhile), faded in from
// the dry input over the switch's fade so the switch does not click; its
// input fades in too, so nothing it writes into its lines starts with a
// step that an echo would replay.
// An effect starts from its settings: a delay switched on after its time
// changed while it was off, or running when a state is loaded, echoes at its
// new time from the start (it used to glide there from the old time, or
// from 0, for seconds); a time changed while it runs still glides.
TEST (EffectChain, ADelayStartsAtItsTimeWhenSwitchedOnOrGivenAStateAndGlidesWhileItRuns)
{
    struct Case
    {
        const char* name;
        bool startsOff, loadsState, silentBefore, startsAtItsTime;
    };
    const Case cases[] = { { "switched on", true, false, false, true },
                           { "given a state in silence", false, true, true, true },
                           { "given a state while it sounds", false, true, false, false },
                           { "changed while it runs", false, false, false, false } };

    // A slowly rising ramp: every output sample tells which input sample it is.
    constexpr float rampStep = 1.0e-6f;
    constexpr int event = 94 * 512;    // about 1 s in

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto ramp = makeSignal (2, event + 24000, [&c] (int, int i)
                                      { return c.silentBefore && i < event ? 0.0f : (float) i * rampStep; });
        Values onSwitches {};
        onSwitches[(size_t) EffectType::delay] = c.startsOff ? 0.0f : 1.0f;
        auto chain = makeChain (defaultPositions, onSwitches);

        ChainSettings before, after;
        before.delay = { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 21000.0f, 20.0f, 0.0f, 0.0f };   // 1 s, all wet
        after.delay = before.delay;
        after.delay.rateLeft = after.delay.rateRight = 0.2f;                               // 0.2 s

        auto output = ramp;
        render (*chain, output, 512, [&] (int start)
        {
            if (start == event)
            {
                if (c.startsOff)
                    chain->setEffectOn (EffectType::delay, 1.0f);
                if (c.loadsState)
                    chain->startEffectsFromSettings();
            }
            (start < event ? before : after).pushInto (*chain);
        });

        // A quarter of a second after the event, past the switch's fade.
        const int at = event + 12000;
        const int delay = at - (int) std::lround (output.getSample (0, at) / rampStep);
        // (a delay d sounds as ceil (d) − 1: the read precedes the write)
        const auto target = (double) (after.delay.rateLeft * 0.5f) * 2.0 * 48000.0;
        if (c.startsAtItsTime)
            EXPECT_EQ (delay, (int) std::ceil (target) - 1);
        else
            EXPECT_GT (delay, target + 2000.0);
    }
}

// A moved effect takes its tail along: a click goes in, the effect moves
// away in the next block and back a fifth of a second later, and what comes
// out is exactly what the effect left where it stood plays, echo and all.
// Nothing is copied or allocated for it.
TEST (EffectChain, AMovedEffectTakesItsTailAlong)
{
    for (auto moved : { EffectType::chorus, EffectType::flutter, EffectType::delay, EffectType::reverb })
    {
        SCOPED_TRACE (effectName (moved));
        Values onSwitches {};
        onSwitches[(size_t) moved] = 1.0f;
        auto settings = audibleSettings();
        settings.delay.rateLeft = settings.delay.rateRight = 1.0f;    // the echo half a second after the click
        settings.chorus.feedback = -40.0f;
        settings.flutter.feedback = -3.0f;

        auto chain = makeChain (defaultPositions, onSwitches);
        auto still = makeChain (defaultPositions, onSwitches);
        const auto playBoth = [&] (Buffer buffer)
        {
            auto other = buffer;
            render (*chain, buffer, 512, [&] (int) { settings.pushInto (*chain); });
            render (*still, other, 512, [&] (int) { settings.pushInto (*still); });
            return std::pair { buffer, other };
        };

        playBoth (makeSignal (2, 512, [] (int, int) { return 0.0f; }));
        playBoth (makeSignal (2, 512, [] (int, int i) { return i == 100 ? 0.8f : 0.0f; }));

        auto away = defaultPositions;
        std::swap (away[(size_t) moved], away[0]);
        chain->updateEffectOrder (away, onSwitches);
        const auto [between, betweenStill] = playBoth (makeSignal (2, 512 * 19, [] (int, int) { return 0.0f; }));
        EXPECT_EQ (maxDifference (between, betweenStill), 0.0f);

        chain->updateEffectOrder (defaultPositions, onSwitches);
        long allocations = 0;
        Buffer after (2, 48000), afterStill (2, 48000);
        after.clear();
        afterStill.clear();
        {
            ScopedAllocationCount count;    // the move is the audio thread's work
            render (*chain, after, 512, [&] (int) { settings.pushInto (*chain); });
            render (*still, afterStill, 512, [&] (int) { settings.pushInto (*still); });
            allocations = count.count();
        }
        EXPECT_EQ (maxDifference (after, afterStill), 0.0f);
        EXPECT_GT (peak (between) + peak (after), 1.0e-3f);
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }
    }
}

// The on switches and the order are written on different threads (a host's
// automation and its parameter thread): a switch turned on meanwhile is never
// lost to an order update that read the switches before it.
TEST (EffectChain, ASwitchWrittenWhileTheOrderIsUpdatedOnAnotherThreadHolds)
{
    EffectChain chain;
    for (int i = 0; i < numEffectTypes; ++i)
        chain.assignEffect (i, effectName ((EffectType) i));

    std::array<std::atomic<float>, EffectChain::numSlots> positionValues, switchValues;
    EffectChain::ValueSources positionSources {}, switchSources {};
    for (size_t i = 0; i < positionValues.size(); ++i)
    {
        positionValues[i] = (float) i;
        switchValues[i] = 0.0f;
        positionSources[i] = &positionValues[i];
        switchSources[i] = &switchValues[i];
    }

    // As a listener does: the parameter's value first, then the switch.
    const auto writeSwitch = [&] (EffectType effect, float value)
    {
        switchValues[(size_t) effect] = value;
        chain.setEffectOn (effect, value);
    };

    for (int round = 0; round < 300; ++round)
    {
        std::atomic<bool> done { false };
        std::thread reorder ([&]
        {
            // A position listener: the delay and the reverb swap back and forth.
            for (int k = 0; ! done.load() || k < 50; ++k)
            {
                positionValues[4] = (float) (k % 2 == 0 ? 5 : 4);
                positionValues[5] = (float) (k % 2 == 0 ? 4 : 5);
                chain.updateEffectOrder (positionSources, switchSources);
            }
        });

        const auto effect = (EffectType) (round % numEffectTypes);
        for (int k = 0; k < 20; ++k)
            writeSwitch (effect, (float) (k % 2));
        writeSwitch (effect, round % 2 == 0 ? 1.0f : 0.0f);
        done = true;
        reorder.join();

        for (int e = 0; e < numEffectTypes; ++e)
        {
            ASSERT_EQ (chain.isEffectOn ((EffectType) e), switchValues[(size_t) e].load() != 0.0f) << "round " << round << " effect " << e;
            ASSERT_EQ (chain.getSlotOf ((EffectType) e).isActive(), chain.isEffectOn ((EffectType) e)) << "round " << round;
        }
    }
}

// Where each effect runs: on the slot at its position while that is its
// own; a shared position's slot goes to the effect later in parameter order
// and the others take the slots no position names, lowest first. Slots run
// in the effects' order.
TEST (EffectChain, PlacingFollowsThePositionsAlone)
{
    using Positions = std::array<int, numEffectTypes>;
    using Slots = std::array<int, EffectChain::numSlots>;
    struct Case
    {
        Positions positions;
        Slots slotOf, runOrder;
    };
    const Case cases[] = {
        { { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 } },
        { { 3, 0, 5, 1, 4, 2 }, { 3, 0, 5, 1, 4, 2 }, { 0, 1, 2, 3, 4, 5 } },
        { { 0, 0, 2, 3, 4, 5 }, { 1, 0, 2, 3, 4, 5 }, { 1, 0, 2, 3, 4, 5 } },
        { { 4, 1, 2, 3, 4, 5 }, { 0, 1, 2, 3, 4, 5 }, { 1, 2, 3, 0, 4, 5 } },
        { { 2, 2, 2, 2, 2, 2 }, { 0, 1, 3, 4, 5, 2 }, { 0, 1, 3, 4, 5, 2 } },
    };

    for (const auto& c : cases)
    {
        const auto placing = EffectChain::placeEffects (c.positions);
        EXPECT_EQ (placing.slotOf, c.slotOf);
        EXPECT_EQ (placing.runOrder, c.runOrder);
    }
}
