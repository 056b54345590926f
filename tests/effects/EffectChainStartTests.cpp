// The reverb's fresh start at a transport start. Where nothing sounds across
// the start (silence before it, or a sound struck at it), the tail it holds
// fades out over a few milliseconds, stepping no more than the tail itself
// does, while the network starts as after a preparation (empty lines, its
// modulation at its start) for what plays from the start on, so that from
// the end of the fade the chain plays exactly what a new one plays for the
// same sound. Before, the new network kept the modulation's phase, which
// depended on how long the reverb had run or stood still: up to +2.5 dBFS
// apart. Where a sound is held across the start, the chain plays on as if
// there had been none; before, the held sound's reverb faded out with the
// old network and came back over 130 to 185 ms, 12 to 18 dB under.
#include "EffectTestSupport.h"
#include "host/StepMeasure.h"

#include <gtest/gtest.h>

using namespace effecttest;

TEST (EffectChain, AtATransportStartTheReverbStartsAsPreparedUnlessASoundIsHeldAcross)
{
    enum class AtTheStart
    {
        silence,
        soundStruck,    // silent before the start, sounding from it
        soundHeld       // sounding through the start
    };
    struct Case
    {
        double rate;
        int blockSize;
        AtTheStart atTheStart;
    };
    const Case cases[] = { { 48000.0, 64, AtTheStart::silence },   { 192000.0, 512, AtTheStart::soundStruck },
                           { 44100.0, 2048, AtTheStart::silence }, { 96000.0, 64, AtTheStart::soundStruck },
                           { 44100.0, 64, AtTheStart::soundHeld }, { 192000.0, 2048, AtTheStart::soundHeld } };

    auto settings = audibleSettings();
    settings.reverb.delayMultiplier = 0.4f;    // a long tail
    const Values reverbOnly { 0, 0, 0, 0, 0, 1 };

    for (const auto& c : cases)
    {
        const char* const names[] = { "silence", "a sound struck", "a sound held" };
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize) + ", " + names[(int) c.atTheStart]
                      + " at the start");
        const auto samples = [&c] (double seconds) { return (int) std::lround (seconds * c.rate); };
        const int startAt = samples (0.5) / c.blockSize * c.blockSize;

        // A burst, the tail ringing, then from the start on silence or noise
        // (a held sound: noise all along).
        auto audio = makeNoise (2, startAt + samples (0.5), 0.5f, 8);
        if (c.atTheStart != AtTheStart::soundHeld)
            for (int ch = 0; ch < 2; ++ch)
                audio.clear (ch, samples (0.3), startAt - samples (0.3) + (c.atTheStart == AtTheStart::silence ? samples (0.5) : 0));
        const auto input = audio;
        Buffer fromStart (2, audio.getNumSamples() - startAt);
        for (int ch = 0; ch < 2; ++ch)
            fromStart.copyFrom (ch, 0, audio, ch, startAt, fromStart.getNumSamples());

        auto chain = makeChain (defaultPositions, reverbOnly, c.rate, c.blockSize);
        const std::function<void (int)> beforeBlock = [&] (int start)
        {
            if (start == startAt)
                chain->requestReverbClear();
            settings.pushInto (*chain);
        };
        renderAllocatingNothing (*chain, audio, c.blockSize, beforeBlock);

        // What a new chain plays from the start on, and one that plays through it.
        auto fresh = makeChain (defaultPositions, reverbOnly, c.rate, c.blockSize);
        render (*fresh, fromStart, c.blockSize, [&] (int) { settings.pushInto (*fresh); });
        auto unbroken = makeChain (defaultPositions, reverbOnly, c.rate, c.blockSize);
        auto through = input;
        render (*unbroken, through, c.blockSize, [&] (int) { settings.pushInto (*unbroken); });

        const float tail = audio.getMagnitude (startAt - c.blockSize, c.blockSize);
        EXPECT_GT (tail, 1.0e-2f);
        if (c.atTheStart == AtTheStart::silence)
        {
            // (the tail's own step: its largest in the 50 ms before the start)
            const float tailStep = steps::largestStep (audio, startAt - samples (0.05), samples (0.05));
            const float startStep = steps::largestStep (audio, startAt - samples (0.01), samples (0.03));
            EXPECT_LE (startStep, steps::boundOverSteady * tailStep) << startStep << " against " << tailStep;
        }

        // From the end of the fade on, what a new chain plays; with a sound
        // held, what the chain plays without a start, all along.
        const bool held = c.atTheStart == AtTheStart::soundHeld;
        const int from = held ? 0 : samples (EffectChain::startFadeSeconds) + c.blockSize;
        const auto& expected = held ? through : fromStart;
        const int offset = held ? 0 : startAt;
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < expected.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (audio.getSample (ch, offset + i) - expected.getSample (ch, i)));
        EXPECT_LT (largest, 1.0e-6f);
        EXPECT_EQ (chain->ringOutsPlaying(), 0);
    }
}
