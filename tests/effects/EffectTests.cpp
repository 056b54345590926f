#include "AllocationCounter.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <utility>
#include <limits>

using namespace effecttest;

namespace
{
    constexpr EffectType allEffects[] = { EffectType::saturation, EffectType::filter, EffectType::chorus,
                                          EffectType::flutter, EffectType::delay, EffectType::reverb };

    // Settings under which every effect audibly changes or holds the signal.
    void pushAudibleSettings (Effect& slot)
    {
        ChainSettings settings;
        settings.saturation = { 4, 5.0f, 1.0f, 800.0f, 4.0f, 1.0f, 1.0f };
        settings.delay = { 0.05f, 0.07f, 0.0f, 0.0f, 0.5f, 21000.0f, 20.0f, 0.6f, 0.0f };
        settings.filter = { 3, 900.0f, 1.0f, 1.0f, 0.5f };
        settings.chorus.feedback = -40.0f;
        settings.flutter.feedback = -3.0f;
        settings.pushInto (slot);
    }
}

TEST (EffectSlot, AnInactiveOrBlankSlotPassesTheSignal)
{
    const auto input = makeNoise (2, 1024, 1.0f);

    struct Case { juce::String name; bool active; };
    std::vector<Case> cases { { "BLANK", true }, { "BLANK", false }, { "Echo", true } };
    for (auto type : allEffects)
        cases.push_back ({ effectName (type), false });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << (c.active ? " on" : " off"));
        Effect slot (c.name, 3);
        slot.prepareToPlay (48000.0, 512, 2);
        slot.setActive (c.active);
        pushAudibleSettings (slot);

        auto output = input;
        render (slot, output, 512);

        // Untouched: a slot with nothing to run does no work on the block.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i));
    }
}

// An effect with lines fed silence settles once its tail has died away, and
// the first block with sound in it is processed whole, from its first sample:
// a click after the silence sounds as it does through the same effect run on
// every block of the silence (its module called as the slot calls it, with
// no settling), within −100 dB of its peak: the delay's echo at its time,
// the chorus and flutter modulation where running through the silence left
// it, the reverb not silenced by a clear asked for while it slept. Settling,
// sleeping and waking allocate nothing.
TEST (EffectSlot, EffectsSettleOnSilenceAndWakeWithTheBlockThatBringsSound)
{
    constexpr int blockSize = 512, clickAt = 300;
    struct Case
    {
        EffectType type;
        int compared;   // samples compared after the silence
    };
    // The reverb's modulation stands where it stopped: another take of the
    // same tail after its first lines' delay.
    const Case cases[] = { { EffectType::chorus, 4 * blockSize }, { EffectType::flutter, 4 * blockSize },
                           { EffectType::delay, 4 * blockSize }, { EffectType::reverb, clickAt + 32 } };
    for (const auto& c : cases)
    {
        const auto type = c.type;
        SCOPED_TRACE (effectName (type));
        auto settling = makeSlot (type), awake = makeSlot (type);
        const auto process = [&] (Effect& slot, Buffer& audio) { render (slot, audio, blockSize, [&] (int) { pushAudibleSettings (slot); }); };

        // What the slot does with a block when it does not settle (its first
        // block starts from its settings).
        struct Awake
        {
            Effect& slot;
            EffectType type;
            bool started = false;
            void process (Buffer& block)
            {
                if (! std::exchange (started, true))
                    switch (type)
                    {
                        case EffectType::chorus:  slot.chorus.takeSettingsAtOnce(); break;
                        case EffectType::flutter: slot.flutter.takeSettingsAtOnce(); break;
                        case EffectType::delay:   slot.delay.takeSettingsAtOnce(); break;
                        case EffectType::reverb:  slot.reverb.takeSettingsAtOnce(); break;
                        default: break;
                    }
                block.applyGain (0.1f);
                switch (type)
                {
                    case EffectType::chorus:  slot.chorus.process (block); break;
                    case EffectType::flutter: slot.flutter.process (block); break;
                    case EffectType::delay:   slot.delay.process (block); break;
                    case EffectType::reverb:  slot.reverb.process (block); break;
                    default: break;
                }
                block.applyGain (10.0f);
            }
        } runAwake { *awake, type };
        const auto processAwake = [&] (Buffer& audio) { render (runAwake, audio, blockSize, [&] (int) { pushAudibleSettings (*awake); }); };

        {
            auto sound = makeNoise (2, 9600, 0.5f);
            auto same = sound;
            process (*settling, sound);
            processAwake (same);
            ASSERT_EQ (maxDifference (sound, same), 0.0f);
        }
        EXPECT_FALSE (settling->isSettled (type));

        int silentBlocks = 0;
        Buffer silence (2, blockSize), awakeSilence (2, blockSize);
        long allocations = 0;
        const auto silentBlock = [&]
        {
            silence.clear();
            {
                ScopedAllocationCount count;
                process (*settling, silence);
                allocations += count.count();
            }
            awakeSilence.clear();
            processAwake (awakeSilence);
        };
        for (; silentBlocks < 48000 * 40 / blockSize && ! settling->isSettled (type); ++silentBlocks)
            silentBlock();
        // Asleep for a few seconds more.
        for (int k = 0; k < 300; ++k)
            silentBlock();
        ASSERT_TRUE (settling->isSettled (type));
        EXPECT_GT (silentBlocks * blockSize, 48000 * 9 / 10);   // not before its tail died away
        EXPECT_LT (peak (silence), Effect::silenceLevel);

        if (type == EffectType::reverb)
        {
            for (auto* slot : { settling.get(), awake.get() })
                slot->reverb.beginClearing();
            silentBlock();
            ASSERT_TRUE (settling->isSettled (type));
        }

        const auto click = makeSignal (2, 4 * blockSize, [] (int, int i) { return i == clickAt ? 0.8f : 0.0f; });
        auto woken = click, reference = click;
        {
            ScopedAllocationCount count;
            process (*settling, woken);
            allocations += count.count();
        }
        processAwake (reference);
        EXPECT_FALSE (settling->isSettled (type));
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }

        EXPECT_GT (peak (woken), 0.01f);
        EXPECT_NE (woken.getSample (0, clickAt), 0.8f);   // processed in the click's own block
        const auto tolerance = 1.0e-5f * peak (reference);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.compared; ++i)
                ASSERT_NEAR (woken.getSample (ch, i), reference.getSample (ch, i), tolerance) << i;
    }
}

TEST (EffectSlot, UnpreparedSlotsAndClearedBlocksAreLeftAlone)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto input = makeNoise (2, 512, 1.0f);

    // Never prepared, or prepared with a rate that is not a rate: untouched.
    for (auto rate : { -1.0, 0.0, (double) nan })
    {
        SCOPED_TRACE (rate);
        Effect slot ("Saturation", 0);
        EXPECT_FALSE (slot.prepareToPlay (rate, 512, 2));
        slot.setActive (true);

        auto output = input;
        output.setSample (0, 10, nan);
        slot.process (output);
        EXPECT_TRUE (std::isnan (output.getSample (0, 10)));
        output.setSample (0, 10, input.getSample (0, 10));
        EXPECT_EQ (maxDifference (output, input), 0.0f);
    }

    // A block marked clear skips the headroom gains and stays marked clear.
    for (auto type : allEffects)
    {
        SCOPED_TRACE (effectName (type));
        auto slot = makeSlot (type);
        slot->setActive (false);
        Buffer silent (2, 512);
        silent.clear();
        slot->process (silent);
        EXPECT_TRUE (silent.hasBeenCleared());
    }
}

TEST (EffectSlot, NonFiniteOutputIsSilencedAndLeavesNothingBehind)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The filter bank turns a non-finite sample into silence by itself, so the
    // effect filter's block comes out finite and is not silenced as a whole,
    // and its other channel's filter rings out the music in its own time.
    struct Case { EffectType type; bool blockSilenced; };
    const Case cases[] = { { EffectType::saturation, true }, { EffectType::filter, false }, { EffectType::chorus, true },
                           { EffectType::flutter, true }, { EffectType::delay, true }, { EffectType::reverb, true } };

    for (const auto& c : cases)
    {
        for (auto bad : { nan, inf, -inf })
        {
            SCOPED_TRACE (testing::Message() << effectName (c.type) << " fed " << bad);
            auto slot = makeSlot (c.type);
            const auto push = [&] (int) { pushAudibleSettings (*slot); };

            auto music = makeSine (2, 48000, 330.0, 48000.0, 0.5f);
            render (*slot, music, 512, push);

            auto faulty = makeSine (2, 512, 330.0, 48000.0, 0.5f);
            faulty.setSample (0, 100, bad);
            push (0);
            slot->process (faulty);
            EXPECT_TRUE (allFinite (faulty));
            EXPECT_EQ (peak (faulty) == 0.0f, c.blockSilenced);

            // The lines held music and the fault: both are gone.
            Buffer silence (2, 48000);
            silence.clear();
            render (*slot, silence, 512, push);
            const auto from = c.blockSilenced ? 0 : 24000;
            EXPECT_EQ (juce::jmax (silence.getMagnitude (0, from, 48000 - from), silence.getMagnitude (1, from, 48000 - from)), 0.0f);

            // And the slot plays on.
            auto after = makeSine (2, 48000, 330.0, 48000.0, 0.5f);
            render (*slot, after, 512, push);
            EXPECT_TRUE (allFinite (after));
            EXPECT_GT (rms (after, 0, 24000, 24000), 0.01);
        }
    }
}

TEST (EffectSlot, PreparesAgainForANewRateButRefusesOneThatIsNotARate)
{
    // A quarter-second delay echoes after a quarter second at the rate the slot
    // was last prepared for (a ramp input reads the delay off each sample).
    struct Case { double secondRate; double expectedRate; };
    const Case cases[] = { { 96000.0, 96000.0 }, { 22050.0, 22050.0 }, { 48000.0, 48000.0 },
                           { 0.0, 48000.0 }, { -44100.0, 48000.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.secondRate);
        auto slot = makeSlot (EffectType::delay, 48000.0);
        slot->prepareToPlay (c.secondRate, 512, 2);
        EXPECT_EQ (slot->getProcessSpec().sampleRate, c.expectedRate);

        DelayModule::Settings settings;
        settings.rateLeft = settings.rateRight = 0.25f;
        settings.dryWet = 1.0f;

        const auto length = (int) (c.expectedRate * 6.0);
        auto ramp = makeSignal (2, length, [] (int, int i) { return (float) i * 1.0e-6f; });
        render (*slot, ramp, 512, [&] (int) { slot->delay.setParameters (settings, 120.0); });

        const auto last = length - 1;
        const auto delay = last - (int) std::lround (ramp.getSample (0, last) / 1.0e-6f);
        // The glide has settled on its target from below: ceil (target) − 1.
        EXPECT_EQ (delay, (int) std::ceil (0.25 * c.expectedRate) - 1);
    }
}

// Whatever a slot played before, preparing it again, for the same settings
// or others, or emptying it (reset, as the host's stop of processing does),
// leaves it as a new slot: the echoes, the reverb's tail, the chorus's and
// flutter's sweep and the filters' states of what it played reach nothing
// after it.
TEST (EffectSlot, APreparationOrAResetLeavesTheSlotAsANewOne)
{
    struct Again
    {
        const char* name;
        std::function<void (Effect&)> apply;
    };
    const Again agains[] = {
        { "prepared for the same settings", [] (Effect& slot) { slot.prepareToPlay (48000.0, 512, 2); } },
        { "prepared for another rate and back", [] (Effect& slot) { slot.prepareToPlay (96000.0, 512, 2);
                                                                     slot.prepareToPlay (48000.0, 512, 2); } },
        { "reset", [] (Effect& slot) { slot.reset(); } },
    };
    const auto before = makeNoise (2, 24000, 0.5f, 3);
    const auto input = makeNoise (2, 24000, 0.5f, 11);

    for (auto type : allEffects)
    {
        for (const auto& again : agains)
        {
            SCOPED_TRACE (testing::Message() << effectName (type) << ", " << again.name);
            auto played = makeSlot (type);
            auto fresh = makeSlot (type);
            const auto push = [] (Effect& slot) { return [&slot] (int) { pushAudibleSettings (slot); }; };

            auto earlier = before;
            render (*played, earlier, 512, push (*played));
            again.apply (*played);

            auto viaPlayed = input, viaFresh = input;
            render (*played, viaPlayed, 512, push (*played));
            render (*fresh, viaFresh, 512, push (*fresh));
            EXPECT_GT (maxDifference (viaFresh, input), 1.0e-3f);
            EXPECT_EQ (maxDifference (viaPlayed, viaFresh), 0.0f);
        }
    }
}

// A slot sizes the lines of its own effect only. Given another effect after
// its preparation it has no lines for it: it passes the signal untouched
// (nothing reads an empty line) until it is prepared again, and then runs the
// new effect as a slot made for it, given the same settings, does.
TEST (EffectSlot, AnEffectGivenAfterPreparationRunsOnceThePreparationFollows)
{
    const auto input = makeNoise (2, 4096, 0.5f);
    for (auto type : { EffectType::delay, EffectType::reverb, EffectType::chorus })
    {
        SCOPED_TRACE (effectName (type));
        auto slot = makeSlot (EffectType::saturation);
        slot->setEffectType (type);
        pushAudibleSettings (*slot);

        auto untouched = input;
        render (*slot, untouched, 512);
        EXPECT_EQ (maxDifference (untouched, input), 0.0f);

        // The same history: settings first, then the preparation.
        slot->prepareToPlay (48000.0, 512, 2);
        Effect fresh (effectName (type), 0);
        pushAudibleSettings (fresh);
        fresh.prepareToPlay (48000.0, 512, 2);
        fresh.setActive (true);
        auto viaMovedSlot = input, viaFreshSlot = input;
        render (*slot, viaMovedSlot, 512, [&] (int) { pushAudibleSettings (*slot); });
        render (fresh, viaFreshSlot, 512, [&] (int) { pushAudibleSettings (fresh); });
        EXPECT_GT (maxDifference (viaMovedSlot, input), 1.0e-3f);
        EXPECT_EQ (maxDifference (viaMovedSlot, viaFreshSlot), 0.0f);
    }
}

TEST (EffectSlot, BlocksLongerThanPreparedAreProcessedWhole)
{
    const auto input = makeNoise (2, 6000, 0.8f);
    const auto renderWith = [&] (int preparedBlock)
    {
        auto slot = makeSlot (EffectType::saturation, 48000.0, preparedBlock);
        auto output = input;
        render (*slot, output, 1500, [&] (int) { slot->saturation.setParameters ({ 3, 4.0f, 1.0f, 600.0f, 8.0f, 0.7f, 0.8f }); });
        return output;
    };

    EXPECT_LT (maxDifference (renderWith (64), renderWith (2048)), 1.0e-6f);
}
