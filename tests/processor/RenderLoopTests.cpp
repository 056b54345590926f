// The render loop heard from outside: sample-accurate notes, the matrix pass
// timing and the host's tempo.
#include "ProcessorTestSupport.h"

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

TEST (RenderLoop, BlockThatRebuildsTheVoicesIsSilentButItsMidiReachesTheNewVoices)
{
    // A note started in that block plays on; a pedal released in it no longer
    // holds the notes played afterwards.
    struct Case
    {
        const char* name;
        Events rebuildBlock;
        Events afterDeclick;
        bool sounding;
    };
    const Case cases[] = {
        { "note-on", { { 10, synthtest::noteOn (69) } }, {}, true },
        { "pedal held", {}, { { 0, synthtest::noteOn (69) }, { 600, synthtest::noteOff (69) } }, true },
        { "pedal released", { { 10, synthtest::controller (64, 0) } },
          { { 0, synthtest::noteOn (69) }, { 600, synthtest::noteOff (69) } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "RELEASE", 0.001f);
        });
        render (*processor, 2, { { 0, synthtest::controller (64, 127) } });

        processor->requestVoiceRebuild();
        const auto rebuildBlock = render (*processor, 1, c.rebuildBlock);
        EXPECT_TRUE (isSilent (rebuildBlock, 0, blockSize));
        EXPECT_FALSE (processor->voicesNeedPreparing());

        render (*processor, 45);   // the declick
        render (*processor, 4, c.afterDeclick);
        const auto later = render (*processor, 4);
        EXPECT_EQ (synthtest::rms (later, 0, 0, later.getNumSamples()) > 0.01, c.sounding);
    }
}
