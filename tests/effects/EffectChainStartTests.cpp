// The reverb's fresh start at a transport start: the tail it holds fades out
// over a few milliseconds, stepping no more than the tail itself does, while
// the network starts from empty lines for what plays from the start on, so
// that from the end of the fade the chain plays exactly what a new one plays
// for the same sound. Before, the clear cut the tail within a sample or two.
#include "EffectTestSupport.h"
#include "host/StepMeasure.h"

#include <gtest/gtest.h>

using namespace effecttest;

TEST (EffectChain, AtATransportStartTheReverbsTailFadesAndItsNetworkStartsEmpty)
{
    struct Case
    {
        double rate;
        int blockSize;
        bool soundAtTheStart;
    };
    const Case cases[] = { { 48000.0, 64, false }, { 192000.0, 512, true }, { 44100.0, 2048, false }, { 96000.0, 64, true } };

    auto settings = audibleSettings();
    settings.reverb.modulationDepth = 0.0f;
    settings.reverb.delayMultiplier = 0.4f;    // a long tail
    const Values reverbOnly { 0, 0, 0, 0, 0, 1 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize)
                      + (c.soundAtTheStart ? ", sound at the start" : ", silence at the start"));
        const auto samples = [&c] (double seconds) { return (int) std::lround (seconds * c.rate); };
        const int startAt = samples (0.5) / c.blockSize * c.blockSize;

        // A burst, the tail ringing, then from the start on silence or noise.
        auto audio = makeNoise (2, startAt + samples (0.5), 0.5f, 8);
        for (int ch = 0; ch < 2; ++ch)
            audio.clear (ch, samples (0.3), startAt - samples (0.3) + (c.soundAtTheStart ? 0 : samples (0.5)));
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

        // What a new chain plays from the start on.
        auto fresh = makeChain (defaultPositions, reverbOnly, c.rate, c.blockSize);
        render (*fresh, fromStart, c.blockSize, [&] (int) { settings.pushInto (*fresh); });

        // (the tail's own step: its largest in the 50 ms before the start)
        const float tailStep = steps::largestStep (audio, startAt - samples (0.05), samples (0.05));
        const float startStep = steps::largestStep (audio, startAt - samples (0.01), samples (0.03));
        const float tail = audio.getMagnitude (startAt - c.blockSize, c.blockSize);
        EXPECT_GT (tail, 1.0e-2f);
        if (! c.soundAtTheStart)
        {
            EXPECT_LE (startStep, steps::boundOverSteady * tailStep) << startStep << " against " << tailStep;
        }

        // From the end of the fade on, what a new chain plays.
        const int faded = samples (EffectChain::startFadeSeconds) + c.blockSize;
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = faded; i < fromStart.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (audio.getSample (ch, startAt + i) - fromStart.getSample (ch, i)));
        EXPECT_LT (largest, 1.0e-6f);
        EXPECT_EQ (chain->ringOutsPlaying(), 0);
    }
}
