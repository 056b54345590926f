// The output stage heard through the processor: the gain, the soft limit and
// the declick that hides a voice rebuild, also from the displays.
#include "ProcessorTestSupport.h"
#include "processor/OutputStage.h"

#include <limits>

using namespace processortest;

TEST (OutputStage, SoftLimitBendsOnlyAbove099AndNeverPassesOne)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.995f, 0.99f + 0.00999999f * std::tanh (0.5000005f) },
        { -1.5f, -1.0f }, { 0.99f, 0.99f }, { -0.99f, -0.99f }, { 0.5f, 0.5f }, { 100.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), 0.0f }, { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (OutputStage::softLimit (c.in), c.out) << c.in;
    EXPECT_NEAR (OutputStage::softLimit (0.995f), 0.994621f, 1.0e-6f);

    struct GainCase { float parameter, gain; };
    for (const auto& c : { GainCase { 0.0f, 0.0f }, GainCase { 1.0f, 1.0f }, GainCase { 0.5f, 0.1294494f } })
        EXPECT_NEAR (OutputStage::gainForParameter (c.parameter), c.gain, 1.0e-6f);

    // A loud chord never leaves the stage above 1.0.
    auto processor = makePrepared ([] (QuorvaneAudioProcessor& p) { setParameter (p.parameters, "OUTGAIN", 1.0f); });
    Events chord;
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.push_back ({ 0, synthtest::noteOn (note, 127) });
    const auto out = render (*processor, 20, chord);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.99f);
}

TEST (OutputStage, VoiceRebuildIsDeclickedAndHidesFromTheDisplays)
{
    for (bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        auto processor = makePrepared (setPlainSound);
        processor->setNonRealtime (offline);
        auto steady = render (*processor, 20, { { 0, synthtest::noteOn (69) } });
        const double fullLevel = synthtest::rms (steady, 0, 19 * blockSize, blockSize);
        ASSERT_GT (fullLevel, 0.05);

        juce::AudioBuffer<float> drained;
        while (processor->scopeQueueLeft.pop (drained)) {}

        processor->requestVoiceRebuild();
        const auto out = render (*processor, 50, { { 0, synthtest::noteOn (69) } });

        // Rebuild block, one fade-out block, then 30 cleared blocks in real
        // time; then fade-in blocks at 0, 0.1 … 0.9 of the level.
        const int silentBlocks = offline ? 2 : 32;
        for (int b = 0; b < silentBlocks + 1; ++b)
            EXPECT_TRUE (isSilent (out, b * blockSize, blockSize)) << "block " << b;
        for (int step = 1; step < 10; ++step)
            EXPECT_NEAR (synthtest::rms (out, 0, (silentBlocks + step) * blockSize, blockSize) / fullLevel, 0.1 * step, 0.03)
                << "fade-in step " << step;
        EXPECT_NEAR (synthtest::rms (out, 0, (silentBlocks + 12) * blockSize, blockSize) / fullLevel, 1.0, 0.03);

        // Only the blocks from the fade-in on reached the oscilloscope: each is
        // queued when the next one starts, the first fade-in block queuing the
        // block that was waiting from before the rebuild.
        int queued = 0;
        while (processor->scopeQueueLeft.pop (drained))
            ++queued;
        EXPECT_EQ (queued, std::min (29, 50 - silentBlocks));
    }
}
