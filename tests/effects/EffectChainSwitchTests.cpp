// Switching an effect on: in silence it takes over at once; under sound its
// output waits until its lines deliver what it heard, and from then on it is
// exactly the effect's own.
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

using namespace effecttest;

namespace
{
// A fresh slot, as the chain holds an effect that waited switched off.
std::unique_ptr<Effect> freshSlotAsSwitchedOn (EffectType effect, double rate = 48000.0, int blockSize = 512)
{
    return makeSlot (effect, rate, blockSize);
}
} // namespace

TEST (EffectChain, AnEffectSwitchedOnPlaysItsLatestSettingsAsIfFresh)
{
    // Switched on over a block of silence, it takes over at once: from the
    // noise that follows on it is exactly a fresh slot given the latest
    // settings.
    auto input = makeNoise (2, 30 * 512, 0.5f, 11);
    auto latest = audibleSettings();
    latest.filter.frequency = 3000.0f;
    latest.chorus.osc1Rate = 50.0f;
    latest.flutter.osc1Depth = 0.05f;
    latest.delay.dryWet = 0.7f;
    latest.saturation.amount = 1.0f;

    for (int e = 0; e < numEffectTypes; ++e)
    {
        const auto effect = (EffectType) e;
        SCOPED_TRACE (effectName (effect));
        auto chain = makeChain (defaultPositions, {});
        auto whileOff = input;
        render (*chain, whileOff, 512, [&] (int) { audibleSettings().pushInto (*chain); });
        EXPECT_EQ (maxDifference (whileOff, input), 0.0f);

        chain->setEffectOn (effect, 1.0f);
        auto afterSilence = input;
        afterSilence.clear (0, 512);
        auto output = afterSilence;
        render (*chain, output, 512, [&] (int) { latest.pushInto (*chain); });

        auto slot = freshSlotAsSwitchedOn (effect);
        auto expected = afterSilence;
        render (*slot, expected, 512, [&] (int) { latest.pushInto (*slot); });
        EXPECT_GT (maxDifference (output, afterSilence), 1.0e-3f);
        EXPECT_EQ (maxDifference (output, expected), 0.0f);
    }
}

// An effect switched on while its input sounds starts at once, hearing its
// input faded in, but its output takes over only once its lines deliver
// what it heard: until then the input passes untouched, so the delayed half
// of a chorus, the flutter's line, the delay's first echo or the reverb's
// lines never leave the held sound with a hole (the flutter's output fell
// 50 to 90 dB for 15 to 24 ms). From the end of the crossfade on the output
// is exactly the effect's own, at any block size; the reverb's holds the
// rest of its input, its wet share, on top, in phase, and lets it go as its
// own sound builds until it is exactly its own (its dry share alone fell
// 7 dB under the input).
TEST (EffectChain, AnEffectSwitchedOnUnderSoundTakesOverOnceItsLinesDeliver)
{
    struct Case
    {
        EffectType effect;
        int blockSize;
    };
    const Case cases[] = { { EffectType::chorus, 64 }, { EffectType::flutter, 64 }, { EffectType::delay, 64 },
                           { EffectType::reverb, 64 }, { EffectType::chorus, 2048 }, { EffectType::flutter, 2048 },
                           { EffectType::delay, 2048 }, { EffectType::reverb, 2048 } };

    // Still lines (the oscillators stand at a sine's middle), the delay all
    // wet at 0.1 s.
    auto settings = audibleSettings();
    for (auto* lines : std::initializer_list<ModulatedDelay::Settings*> { &settings.chorus, &settings.flutter })
    {
        lines->osc1Rate = lines->osc2Rate = 0.0f;
        lines->osc1Shape = lines->osc2Shape = ModulationOscillator::sine;
    }
    settings.flutter.osc1Depth = 0.04f;
    settings.delay = { 0.1f, 0.1f, 0.0f, 0.0f, 1.0f, 21000.0f, 20.0f, 0.4f, 0.0f };
    settings.reverb.modulationDepth = 0.0f;

    constexpr double rate = 48000.0;
    const int switchAt = 4096;
    const auto input = makeNoise (2, switchAt + 48000, 0.5f, 5);
    const int inputFadeLength = (int) std::ceil (EffectChain::inputFadeSeconds * rate);
    const int fadeLength = (int) std::ceil (EffectChain::switchFadeSeconds * rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (effectName (c.effect)) + ", blocks of " + juce::String (c.blockSize));
        auto chain = makeChain (defaultPositions, {}, rate, c.blockSize);

        auto output = input;
        render (*chain, output, c.blockSize, [&] (int start)
        {
            if (start == switchAt)
                chain->setEffectOn (c.effect, 1.0f);
            settings.pushInto (*chain);
        });

        // The effect alone, hearing the input from the switch on faded in as
        // the chain fades it.
        auto heard = input;
        float level = 0.0f;
        for (int i = switchAt; i < switchAt + inputFadeLength; ++i)
        {
            level = juce::jlimit (0.0f, 1.0f, level + (float) (1.0 / (EffectChain::inputFadeSeconds * rate)));
            for (int ch = 0; ch < 2; ++ch)
                heard.setSample (ch, i, heard.getSample (ch, i) * level);
        }
        Buffer fromSwitch (heard.getArrayOfWritePointers(), 2, switchAt, heard.getNumSamples() - switchAt);
        auto twin = freshSlotAsSwitchedOn (c.effect, rate, c.blockSize);
        render (*twin, fromSwitch, c.blockSize, [&] (int) { settings.pushInto (*twin); });
        const int delivered = switchAt + twin->samplesUntilHeard (c.effect) + inputFadeLength;

        int firstChange = output.getNumSamples();
        for (int i = 0; i < output.getNumSamples() && firstChange == output.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (output.getSample (ch, i) != input.getSample (ch, i))
                    firstChange = i;

        EXPECT_EQ (firstChange, delivered);
        if (c.effect == EffectType::delay)
            EXPECT_GE (firstChange, switchAt + (int) (0.1 * rate) + inputFadeLength) << "after its echo";

        const int from = delivered + fadeLength, length = output.getNumSamples() - from;
        Buffer crossfaded (output.getArrayOfWritePointers(), 2, from, length);
        Buffer own (heard.getArrayOfWritePointers(), 2, from, length);
        Buffer dry (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, from, length);
        EXPECT_GT (peak (own), 0.1f);

        const float wetShare = c.effect == EffectType::reverb ? settings.reverb.dryWet : 0.0f;
        const auto added = addedShareOf (dry, own, crossfaded, wetShare);
        EXPECT_TRUE (added.inPhase);
        EXPECT_NEAR (added.share.front(), wetShare, 1.0e-3f);
        EXPECT_TRUE (added.neverRises());
        const int letGo = added.letGoAt();
        EXPECT_LT (letGo, length);
        Buffer ownAfter (own.getArrayOfWritePointers(), 2, letGo, length - letGo);
        Buffer crossfadedAfter (crossfaded.getArrayOfWritePointers(), 2, letGo, length - letGo);
        EXPECT_EQ (maxDifference (crossfadedAfter, ownAfter), 0.0f);
    }
}

// Switched off and on again before it faded out, an effect still waiting for
// its lines waits on: the delay (all wet, 0.1 s) passes the input untouched
// until its echo is there.
TEST (EffectChain, AnEffectSwitchedOffAndOnWhileItWaitsWaitsOn)
{
    auto settings = audibleSettings();
    settings.delay = { 0.1f, 0.1f, 0.0f, 0.0f, 1.0f, 21000.0f, 20.0f, 0.0f, 0.0f };
    constexpr int block = 64, switchAt = 64 * block;
    const auto input = makeNoise (2, switchAt + 9600, 0.5f, 3);
    auto chain = makeChain (defaultPositions, {}, 48000.0, block);

    auto output = input;
    render (*chain, output, block, [&] (int start)
    {
        // (off once its input is faded in, on again one block later)
        if (start == switchAt || start == switchAt + 17 * block)
            chain->setEffectOn (EffectType::delay, 1.0f);
        if (start == switchAt + 16 * block)
            chain->setEffectOn (EffectType::delay, 0.0f);
        settings.pushInto (*chain);
    });

    const int echo = switchAt + 4800;
    Buffer before (output.getArrayOfWritePointers(), 2, 0, echo);
    Buffer dryBefore (const_cast<float* const*> (input.getArrayOfReadPointers()), 2, 0, echo);
    EXPECT_EQ (maxDifference (before, dryBefore), 0.0f);
    EXPECT_GT (maxDifference (output, input), 0.1f);
}

// An effect switched off while it sounds forgets what it heard: switched on
// again in silence, a second later, straight after its fade, or while its
// second slot still rings out a move it took part in (then it waits until a
// slot holds nothing), it plays only what it hears from then on, here
// silence, for two seconds. Before, its lines replayed what they held at the
// switch-off. The lines are cleared a slice at a time and nothing allocates.
TEST (EffectChain, AnEffectSwitchedOffForgetsWhatItHeard)
{
    enum class When
    {
        secondLater,
        afterItsFade,
        whileItsSecondSlotRings
    };
    struct Case
    {
        EffectType effect;
        When when;
        double rate;
        int blockSize;
    };
    std::vector<Case> cases;
    for (const auto effect : { EffectType::chorus, EffectType::flutter, EffectType::delay, EffectType::reverb })
        for (const auto when : { When::secondLater, When::afterItsFade, When::whileItsSecondSlotRings })
            cases.push_back ({ effect, when, when == When::secondLater ? 44100.0 : 192000.0, when == When::secondLater ? 2048 : 64 });

    // Long lines, fed back: the chorus and flutter read far back, the delay
    // echoes after half a second.
    auto settings = audibleSettings();
    settings.chorus.osc1Depth = settings.flutter.osc1Depth = 0.3f;
    settings.chorus.feedback = settings.flutter.feedback = -6.0f;
    settings.delay = { 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 21000.0f, 20.0f, 0.6f, 0.0f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (effectName (c.effect)) + ", " + juce::String (c.rate) + " Hz, blocks of "
                      + juce::String (c.blockSize) + ", case " + juce::String ((int) c.when));
        const auto samples = [&c] (double seconds) { return (int) std::lround (seconds * c.rate); };
        const bool withMove = c.when == When::whileItsSecondSlotRings;
        Values onSwitches {};
        onSwitches[(size_t) c.effect] = 1.0f;
        onSwitches[(size_t) EffectType::saturation] = withMove ? 1.0f : 0.0f;
        auto chain = makeChain (defaultPositions, onSwitches, c.rate, c.blockSize);

        // Noise until just past the switch-off's fade, then silence.
        const int offAt = samples (0.5);
        const int onAt = offAt + (c.when == When::secondLater ? samples (1.0) : samples (0.01)) + c.blockSize;
        auto audio = makeNoise (2, onAt + samples (2.0), 0.5f, 4);
        audio.clear (0, offAt + samples (0.004), audio.getNumSamples() - offAt - samples (0.004));
        audio.clear (1, offAt + samples (0.004), audio.getNumSamples() - offAt - samples (0.004));

        auto swapped = defaultPositions;
        std::swap (swapped[0], swapped[(size_t) c.effect]);
        auto offSwitches = onSwitches;
        offSwitches[(size_t) c.effect] = 0.0f;
        const std::function<void (int)> beforeBlock = [&] (int start)
        {
            if (withMove && start <= samples (0.3) && samples (0.3) < start + c.blockSize)
                chain->updateEffectOrder (swapped, onSwitches);
            if (start <= offAt && offAt < start + c.blockSize)
                chain->updateEffectOrder (withMove ? swapped : defaultPositions, offSwitches);
            if (start <= onAt && onAt < start + c.blockSize)
                chain->updateEffectOrder (withMove ? swapped : defaultPositions, onSwitches);
            settings.pushInto (*chain);
        };
        renderAllocatingNothing (*chain, audio, c.blockSize, beforeBlock);

        const int switchedOn = onAt / c.blockSize * c.blockSize;
        Buffer before (audio.getArrayOfWritePointers(), 2, offAt - samples (0.1), samples (0.1));
        Buffer after (audio.getArrayOfWritePointers(), 2, switchedOn, audio.getNumSamples() - switchedOn);
        EXPECT_GT (peak (before), 0.05f);
        EXPECT_LT (peak (after), juce::Decibels::decibelsToGain (-90.0f)) << juce::Decibels::gainToDecibels (peak (after)) << " dBFS";

        // Switched on, it then plays what it hears.
        auto click = makeSignal (2, samples (0.1), [] (int, int i) { return i == 100 ? 0.5f : 0.0f; });
        const auto input = click;
        render (*chain, click, c.blockSize, [&] (int) { settings.pushInto (*chain); });
        EXPECT_GT (maxDifference (click, input), 1.0e-3f) << "not on again";
    }
}
