// The render loop heard from outside: sample-accurate notes, the soft limit,
// the declick around voice rebuilds, the display queues and the host's tempo.
#include "ProcessorTestSupport.h"
#include "processor/AudioBufferFifo.h"
#include "processor/OutputStage.h"

using namespace processortest;

namespace
{
int firstSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
            return i;
    return -1;
}

// Pushes whole blocks of ramps into a queue and reads back what came out.
struct QueueCase
{
    int blockSize;
    int pushes;
    int readyAfter;
};
} // namespace

TEST (RenderLoop, NoteIsHeardFromTheSampleItArrivesAt)
{
    for (int position : { 0, 100, 511, 700 })
    {
        SCOPED_TRACE (position);
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "OSC1WAVETYPE", 2.0f);   // a saw: it starts away from 0
        });
        render (*processor, 2);   // the output gain settles
        const auto out = render (*processor, 2, { { position, synthtest::noteOn (69) } });
        // The voice starts at that sample; its envelope's first value is the
        // start of the attack, 0, so sound appears one sample later: a note
        // handled a sample late would first sound at position + 2.
        EXPECT_EQ (firstSoundingSample (out), position + 1);
        EXPECT_TRUE (isSilent (out, 0, position + 1));
        EXPECT_GT (synthtest::peak (out, 0, position + 1, 64), 0.0);
    }
}

TEST (RenderLoop, SoftLimitBendsOnlyAbove099AndNeverPassesOne)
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

TEST (RenderLoop, VoiceRebuildIsDeclickedAndHidesFromTheDisplays)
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

TEST (RenderLoop, DisplayQueuesHoldWholeBlocksInOrderAndDropWhenFull)
{
    const QueueCase cases[] = {
        { 512, 512, 0 },          // the block is queued by the first sample of the next
        { 512, 513, 1 },
        { 4, 4 * 40 + 1, 29 },    // one slot stays free: 29 waiting, the rest dropped
        { 0, 100, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pushes);
        AudioBufferFifo queue (0);
        queue.prepare (c.blockSize);
        for (int i = 0; i < c.pushes; ++i)
            queue.pushSample ((float) i);
        EXPECT_EQ (queue.getNumReady(), c.readyAfter);

        juce::AudioBuffer<float> block;
        for (int b = 0; b < c.readyAfter; ++b)
        {
            ASSERT_TRUE (queue.pop (block));
            ASSERT_EQ (block.getNumSamples(), c.blockSize);
            for (int i = 0; i < c.blockSize; ++i)
                ASSERT_EQ (block.getSample (0, i), (float) (b * c.blockSize + i));
        }
        EXPECT_FALSE (queue.pop (block));
    }

    // After reading, new blocks queue again.
    AudioBufferFifo queue (1);
    queue.prepare (2);
    for (int i = 0; i < 200; ++i)
        queue.pushSample (1.0f);
    juce::AudioBuffer<float> block;
    for (int k = 0; k < 3; ++k)
        queue.pop (block);
    for (int i = 0; i < 2 * 3; ++i)
        queue.pushSample (2.0f);
    EXPECT_EQ (queue.getNumReady(), 29);
}

TEST (RenderLoop, TempoComesFromThePlayHeadOncePerBlockAndBadTemposAreIgnored)
{
    struct Case
    {
        const char* name;
        std::optional<double> bpm;   // nullopt: the host gives no position
        float expected;
    };
    const Case cases[] = {
        { "no position", std::nullopt, 120.0f }, { "90 bpm", 90.0, 90.0f }, { "zero", 0.0, 120.0f },
        { "negative", -5.0, 120.0f }, { "not a number", std::nan (""), 120.0f }, { "fast", 180.0, 180.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestPlayHead head;
        if (c.bpm)
            head.position = TestPlayHead::withTempo (*c.bpm);

        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setParameter (p.parameters, "LFO1SYNC", 1.0f);
            setParameter (p.parameters, "LFO1SYNCMULT", 4.0f);   // "1"
            setParameter (p.parameters, "DELAYSYNC", 1.0f);
            setParameter (p.parameters, "DELAYSYNCRATEL", 4.0f); // a quarter note
        });
        processor->setPlayHead (&head);
        render (*processor, 1);

        EXPECT_EQ (processor->bpm.load(), c.expected);
        // The synced LFO and the delay follow the same tempo.
        const float lfoRate = (c.expected / 120.0f) / 2.0f;
        EXPECT_FLOAT_EQ (processor->synth.getSynthVoice (0)->lfos[0].getLastFrequency(), lfoRate);
        EXPECT_FLOAT_EQ (processor->effectChain.getSlotOf (EffectType::delay).delay.timeLeft, 0.25f * 120.0f / c.expected);
        processor->setPlayHead (nullptr);
    }
}

TEST (RenderLoop, EveryInstanceFollowsItsOwnTempo)
{
    TestPlayHead slow, alsoSlow;
    slow.position = TestPlayHead::withTempo (90.0);
    alsoSlow.position = TestPlayHead::withTempo (90.0);

    const auto synced = [] (QuorvaneAudioProcessor& p)
    {
        setParameter (p.parameters, "LFO1SYNC", 1.0f);
        setParameter (p.parameters, "LFO1SYNCMULT", 4.0f);
    };
    auto first = makePrepared (synced);
    auto second = makePrepared (synced);
    first->setPlayHead (&slow);
    second->setPlayHead (&alsoSlow);

    render (*first, 1);
    render (*second, 1);
    EXPECT_FLOAT_EQ (first->synth.getSynthVoice (0)->lfos[0].getLastFrequency(), 0.375f);
    EXPECT_FLOAT_EQ (second->synth.getSynthVoice (0)->lfos[0].getLastFrequency(), 0.375f);
    first->setPlayHead (nullptr);
    second->setPlayHead (nullptr);
}

TEST (RenderLoop, MatrixPassesRunEvery250SamplesAcrossBlocks)
{
    auto processor = makePrepared();
    render (*processor, 1);
    EXPECT_EQ (processor->matrixSampleCounter, 12);
    render (*processor, 1);
    EXPECT_EQ (processor->matrixSampleCounter, 24);
}
