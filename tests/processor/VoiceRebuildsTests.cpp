// The voices a main preset load brings: the load builds them, and its matrix
// rows on them, on its own thread; the block after it only takes them in,
// allocating and freeing nothing, and the message thread frees the voices
// they replaced. Whatever happens between the load and that block lands on
// the voices the block takes in.
#include "ManyRowsPreset.h"
#include "ProcessorTestSupport.h"
#include "../AllocationCounter.h"

#include <set>

using namespace processortest;

namespace
{
struct PresetFileRemover
{
    juce::File file;
    ~PresetFileRemover() { file.deleteFile(); }
};

// Writes a main preset of the processor's own sound with this many voices and
// rows, leaving the processor's voice count as it was.
PresetFileRemover writePreset (QuorvaneAudioProcessor& processor, const juce::String& name, float voices, int rows)
{
    const auto voicesBefore = plainValue (processor.parameters, "NUMVOICES");
    setParameter (processor.parameters, "NUMVOICES", voices);
    EXPECT_TRUE (manyrows::writeManyRowsPreset (processor, name, rows));
    setParameter (processor.parameters, "NUMVOICES", voicesBefore);
    return { PresetFolder::presetFile (processor.mainPresetManager.getPresetFolder(), name, "qv") };
}

// Whether every per-voice copy in the live matrix reaches its destination on
// one of the voices that play, and how many copies there are.
struct Copies
{
    int count = 0;
    bool allOnPlayingVoices = true;
};

Copies copiesOf (QuorvaneAudioProcessor& processor)
{
    std::set<const ConnectableValue*> playing;
    processor.synth.forEachVoice ([&playing] (SynthVoice& voice)
    {
        for (const auto& [id, binding] : voice.modulationTargets)
            if (const auto value = binding.value.lock())
                playing.insert (value.get());
    });

    Copies copies;
    const std::scoped_lock lock (processor.matrixMutex);
    for (const auto& connection : processor.connections)
    {
        if (! connection.isChild || ! connection.destinationPerVoice)
            continue;
        ++copies.count;
        const auto destination = connection.destination.lock();
        copies.allOnPlayingVoices = copies.allOnPlayingVoices && destination != nullptr && playing.count (destination.get()) > 0;
    }
    return copies;
}

// One block with a note struck, its buffers made beforehand; returns what it allocated.
long allocationsOfOneBlock (QuorvaneAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (synthtest::noteOn (64), 10);
    const ScopedAllocationCount allocations;
    processor.processBlock (buffer, midi);
    return allocations.count();
}
} // namespace

TEST (VoiceRebuilds, TheBlockAfterAPresetLoadTakesInTheVoicesAndRowsTheLoadBuiltAllocatingAndFreeingNothing)
{
    struct Case
    {
        const char* name;
        float voices;
        int rows;   // half of them per voice
    };
    const Case cases[] = { { "no rows", 8.0f, 0 }, { "forty rows", 8.0f, 40 },
                           { "forty rows on five voices", 5.0f, 40 }, { "no rows on three voices", 3.0f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared();
        const auto preset = writePreset (*processor, "Loaded", c.voices, c.rows);
        render (*processor, 2, { { 0, synthtest::noteOn (60) } });

        const std::weak_ptr<ConnectableValue> playingBefore = processor->synth.getSynthVoice (0)->modulationTargets.at ("FILTERFREQ").value;
        ASSERT_EQ (processor->mainPresetManager.loadPreset ("Loaded"), PresetStatus::ok);
        ASSERT_TRUE (processor->voicesNeedPreparing());

        const auto allocations = allocationsOfOneBlock (*processor);
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }
        EXPECT_FALSE (processor->voicesNeedPreparing());
        EXPECT_EQ (processor->synth.getNumVoices(), (int) c.voices);

        // A preset without rows loads its one empty row.
        EXPECT_EQ ((int) rowsOnly (liveRows (*processor)).size(), std::max (1, c.rows));
        const auto copies = copiesOf (*processor);
        EXPECT_EQ (copies.count, c.rows / 2 * (int) c.voices);
        EXPECT_TRUE (copies.allOnPlayingVoices);

        EXPECT_FALSE (playingBefore.expired()) << "the replaced voices were freed on the audio thread";
        EXPECT_TRUE (runMessagesUntil ([&] { return playingBefore.expired(); })) << "the replaced voices were never freed";
    }
}

TEST (VoiceRebuilds, WhatHappensBetweenALoadAndItsBlockLandsOnTheVoicesThatBlockTakesIn)
{
    struct Case
    {
        const char* name;
        std::function<void (QuorvaneAudioProcessor&)> meanwhile;
        int voices, rows, copies;
    };
    const Case cases[] = {
        { "nothing", [] (QuorvaneAudioProcessor&) {}, 6, 20, 60 },
        { "a per-voice row added",
          [] (QuorvaneAudioProcessor& p) { p.addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.1f); }, 6, 21, 66 },
        { "the voice count changed",
          [] (QuorvaneAudioProcessor& p)
          {
              setParameter (p.parameters, "NUMVOICES", 4.0f);
              buildAskedVoices (p);
          },
          4, 20, 40 },
        { "another preset loaded",
          [] (QuorvaneAudioProcessor& p) { ASSERT_EQ (p.mainPresetManager.loadPreset ("Other"), PresetStatus::ok); }, 3, 10, 15 },
        { "the host prepared again at another rate",
          [] (QuorvaneAudioProcessor& p) { p.prepareToPlay (96000.0, blockSize); }, 6, 20, 60 },
        { "a state with two rows restored",
          [] (QuorvaneAudioProcessor& p)
          {
              auto other = makePrepared();
              other->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.3f);
              other->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.2f);
              setParameter (other->parameters, "NUMVOICES", 6.0f);
              const auto state = stateOf (*other);
              p.setStateInformation (state.getData(), (int) state.getSize());
          },
          6, 2, 6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared();
        const auto loaded = writePreset (*processor, "Between", 6.0f, 20);
        const auto other = writePreset (*processor, "Other", 3.0f, 10);
        render (*processor, 2, { { 0, synthtest::noteOn (60) } });

        ASSERT_EQ (processor->mainPresetManager.loadPreset ("Between"), PresetStatus::ok);
        c.meanwhile (*processor);
        render (*processor, 1, { { 10, synthtest::noteOn (64) } });

        EXPECT_FALSE (processor->voicesNeedPreparing());
        EXPECT_EQ (processor->synth.getNumVoices(), c.voices);
        EXPECT_EQ ((int) rowsOnly (liveRows (*processor)).size(), c.rows);
        const auto copies = copiesOf (*processor);
        EXPECT_EQ (copies.count, c.copies);
        EXPECT_TRUE (copies.allOnPlayingVoices);
    }
}

TEST (VoiceRebuilds, AVoiceCountChangedWhileALoadRunsStillWins)
{
    // The host changes the count after the load built its voices, before it
    // arms them: they no longer fit, and the message thread builds the count
    // the parameter holds for the next block.
    auto processor = makePrepared();
    const auto preset = writePreset (*processor, "Counted", 6.0f, 10);
    auto& manager = processor->mainPresetManager;
    const auto afterLoad = manager.afterLoadHook;
    manager.afterLoadHook = [&]
    {
        setParameter (processor->parameters, "NUMVOICES", 2.0f);
        afterLoad();
    };
    ASSERT_EQ (manager.loadPreset ("Counted"), PresetStatus::ok);
    manager.afterLoadHook = afterLoad;

    buildAskedVoices (*processor);
    render (*processor, 1);
    EXPECT_FALSE (processor->voicesNeedPreparing());
    EXPECT_EQ (processor->synth.getNumVoices(), 2);
    const auto copies = copiesOf (*processor);
    EXPECT_EQ (copies.count, 5 * 2);
    EXPECT_TRUE (copies.allOnPlayingVoices);
}
