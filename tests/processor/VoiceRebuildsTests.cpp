// The voices a main preset load with another voice count brings: the load
// builds them, and its matrix rows on them, on its own thread (with the same
// count the playing voices stay); the block after it only takes them in,
// allocating and freeing nothing, and the message thread frees the voices
// they replaced. Whatever happens between the load and that block lands on
// the voices the block takes in.
#include "ManyRowsPreset.h"
#include "ProcessorTestSupport.h"
#include "HeldElsewhere.h"
#include "../AllocationCounter.h"
#include "host/StepMeasure.h"
#include "parameters/MatrixTestSupport.h"

#include <chrono>
#include <optional>
#include <set>
#include <thread>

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

        // The voice count playing keeps its voices, as a state restore does.
        const bool newVoices = c.voices != plainValue (processor->parameters, "NUMVOICES");
        const std::weak_ptr<ConnectableValue> playingBefore = processor->synth.getSynthVoice (0)->modulationTargets.at ("FILTERFREQ").value;
        ASSERT_EQ (processor->mainPresetManager.loadPreset ("Loaded"), PresetStatus::ok);
        ASSERT_EQ (processor->voicesNeedPreparing(), newVoices);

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
        if (newVoices)
        {
            EXPECT_TRUE (runMessagesUntil ([&] { return playingBefore.expired(); })) << "the replaced voices were never freed";
        }
        else
        {
            runMessagesUntil ([] { return false; }, 100);
            EXPECT_FALSE (playingBefore.expired()) << "the playing voices were replaced";
        }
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

namespace
{
// The processor's own state with another voice count.
juce::MemoryBlock stateWithVoices (QuorvaneAudioProcessor& processor, int voices)
{
    const auto state = stateOf (processor);
    auto master = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    master->getChildByName ("Parameters")->getChildByAttribute ("id", "NUMVOICES")->setAttribute ("value", voices);
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*master, changed);
    return changed;
}
} // namespace

// A change of the voice count or of legato, from whichever thread makes it:
// the old voices play on until the message thread has built the new ones
// and their rows aside; the next block only takes them in. Changes that pile
// up end at the last one. A state with another count builds its voices on
// the thread that restores it; an offline render and the host's preparation
// make them at once.
TEST (VoiceRebuilds, AChangeOfTheVoicesIsBuiltAsideAndTheLastChangeIsWhatPlays)
{
    using P = QuorvaneAudioProcessor;
    const auto set = [] (P& p, const char* id, float value) { setParameter (p.parameters, id, value); };
    struct Case
    {
        const char* name;
        std::function<void (P&)> change;
        int voices;
        bool newVoices;      // made anew, whatever their count
        bool legato = false;
        bool offline = false;
    };
    const Case cases[] = {
        { "the count, by automation on the audio thread",
          [&] (P& p) { std::thread ([&] { set (p, "NUMVOICES", 5.0f); }).join(); buildAskedVoices (p); }, 5, true },
        { "three counts before the message thread's turn",
          [&] (P& p) { set (p, "NUMVOICES", 5.0f); set (p, "NUMVOICES", 3.0f); set (p, "NUMVOICES", 6.0f); buildAskedVoices (p); },
          6, true },
        { "a count taken in, then one armed and another asked for",
          [&] (P& p)
          {
              set (p, "NUMVOICES", 5.0f);
              buildAskedVoices (p);
              render (p, 1);
              set (p, "NUMVOICES", 3.0f);
              buildAskedVoices (p);
              set (p, "NUMVOICES", 6.0f);
              buildAskedVoices (p);
          },
          6, true },
        { "a count changed and back before the message thread's turn",
          [&] (P& p) { set (p, "NUMVOICES", 4.0f); set (p, "NUMVOICES", 8.0f); buildAskedVoices (p); }, 8, false },
        { "legato, by its knob", [&] (P& p) { set (p, "LEGATO", 1.0f); buildAskedVoices (p); }, 8, true, true },
        { "legato on and off before the message thread's turn",
          [&] (P& p) { set (p, "LEGATO", 1.0f); set (p, "LEGATO", 0.0f); buildAskedVoices (p); }, 8, true },
        { "a state with another count, restored on a host thread",
          [] (P& p)
          {
              const auto state = stateWithVoices (p, 3);
              std::thread ([&] { p.setStateInformation (state.getData(), (int) state.getSize()); }).join();
          },
          3, true },
        { "a state with another count and no matrix of its own",
          [] (P& p)
          {
              const auto state = stateWithVoices (p, 3);
              auto master = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
              master->removeChildElement (master->getChildByName ("ModMatrix"), true);
              juce::MemoryBlock withoutRows;
              juce::AudioProcessor::copyXmlToBinary (*master, withoutRows);
              p.setStateInformation (withoutRows.getData(), (int) withoutRows.getSize());
          },
          3, true },
        { "a state with the same count", [] (P& p)
          {
              const auto state = stateOf (p);
              p.setStateInformation (state.getData(), (int) state.getSize());
              buildAskedVoices (p);
          },
          8, false },
        { "the count in an offline render", [&] (P& p) { set (p, "NUMVOICES", 5.0f); }, 5, true, false, true },
        { "the count, then the host prepares again", [&] (P& p) { set (p, "NUMVOICES", 4.0f); p.prepareToPlay (sampleRate, blockSize); },
          4, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared();
        auto& p = *processor;
        for (int row = 0; row < 10; ++row)
            p.addConnection (row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ", "NONE", -1, false, 0.1f);
        p.setNonRealtime (c.offline);
        render (p, 2, { { 0, synthtest::noteOn (60) } });
        const auto setBefore = p.synth.getVoiceSetNumber();

        c.change (p);
        const auto allocations = allocationsOfOneBlock (p);
        if (ScopedAllocationCount::isAvailable() && ! c.offline)
        {
            EXPECT_EQ (allocations, 0);
        }

        EXPECT_EQ (p.synth.getNumVoices(), c.voices);
        EXPECT_EQ (p.synth.getVoiceSetNumber() != setBefore, c.newVoices);
        forEveryVoice (p, [&c] (SynthVoice& voice)
        {
            EXPECT_EQ (voice.voiceMode, c.legato ? SynthVoice::Mode::legato : SynthVoice::Mode::poly);
        });
        const auto copies = copiesOf (p);
        EXPECT_EQ (copies.count, 5 * c.voices);
        EXPECT_TRUE (copies.allOnPlayingVoices);
        EXPECT_EQ ((int) rowsOnly (liveRows (p)).size(), 10);

        // That was all: the message thread's next turn builds nothing more.
        const auto setAfter = p.synth.getVoiceSetNumber();
        buildAskedVoices (p);
        render (p, 1);
        EXPECT_EQ (p.synth.getVoiceSetNumber(), setAfter);
    }
}

// Automation of the count and of legato on the audio thread, states with
// other counts restored and a row added after each on a host thread, and the
// message thread building what they ask for, all at once: nothing deadlocks
// or plays a bad sample, and once they stop the last count asked for plays,
// every row on it.
TEST (VoiceRebuilds, ChangesFromEveryThreadAtOnceEndWithTheLastCountAndEveryRowOnThePlayingVoices)
{
    auto processor = makePrepared();
    auto& p = *processor;
    for (int row = 0; row < 10; ++row)
        p.addConnection (row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ", "NONE", -1, false, 0.1f);
    std::vector<juce::MemoryBlock> states;
    for (const int voices : { 2, 7, 4 })
        states.push_back (stateWithVoices (p, voices));

    std::atomic<bool> finite { true };
    std::atomic<int> running { 2 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer chord;
        for (const int note : { 48, 55, 60, 64 })
            chord.addEvent (synthtest::noteOn (note), 0);
        juce::MidiBuffer none;
        for (int block = 0; block < 600; ++block)
        {
            if (block % 7 == 0)
                setParameter (p.parameters, "NUMVOICES", (float) (1 + block % 8));
            if (block % 45 == 0)
                setParameter (p.parameters, "LEGATO", (float) ((block / 45) % 2));
            buffer.clear();
            p.processBlock (buffer, block % 20 == 0 ? chord : none);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        finite = false;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        --running;
    });
    std::thread host ([&]
    {
        for (int round = 0; round < 12; ++round)
        {
            const auto& state = states[(size_t) round % states.size()];
            p.setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            p.addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.2f);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        --running;
    });

    const bool finished = runMessagesUntil ([&] { return running == 0; }, 120000);
    if (! finished)
    {
        ADD_FAILURE() << "the threads never finished: a deadlock";
        std::abort();
    }
    audio.join();
    host.join();
    EXPECT_TRUE (finite);

    setParameter (p.parameters, "LEGATO", 0.0f);
    setParameter (p.parameters, "NUMVOICES", 6.0f);
    buildAskedVoices (p);
    render (p, 1);
    EXPECT_EQ (p.synth.getNumVoices(), 6);
    const auto copies = copiesOf (p);
    EXPECT_EQ (copies.count, 6 * 6);
    EXPECT_TRUE (copies.allOnPlayingVoices);
    EXPECT_EQ ((int) rowsOnly (liveRows (p)).size(), 11);
}

namespace
{
// Whether every per-voice row has one copy on each playing voice and on
// nothing else.
bool everyPerVoiceRowSitsOnThePlayingVoices (QuorvaneAudioProcessor& processor)
{
    const auto copies = copiesOf (processor);
    std::set<int> perVoiceRows;
    for (const auto& row : liveRows (processor))
        if (row.isChild)
            perVoiceRows.insert (row.parentId);
    return copies.allOnPlayingVoices && copies.count == (int) perVoiceRows.size() * processor.synth.getNumVoices();
}
} // namespace

// Counts and legato automated on the audio thread, states with other counts
// restored and rows added on a host thread, presets with other counts loaded
// on the message thread while it builds what they ask for, round after round.
// Once a round stops and the message thread has run what is still asked for,
// nothing more is written: the voices that play are as many as NUMVOICES
// says and every per-voice row sits on them. No block in real time frees
// anything: a replaced set goes on the message thread.
TEST (VoiceRebuilds, AfterAnyMixOfChangesFromEveryThreadThePlayingCountIsTheKnobsAndEveryRowSitsOnIt)
{
    auto processor = makePrepared();
    auto& p = *processor;
    for (int row = 0; row < 10; ++row)
        p.addConnection (row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ", "NONE", -1, false, 0.1f);
    const auto presetThree = writePreset (p, "Three", 3.0f, 10);
    const auto presetSeven = writePreset (p, "Seven", 7.0f, 12);
    std::vector<juce::MemoryBlock> states;
    for (const int voices : { 2, 7, 4, 8 })
        states.push_back (stateWithVoices (p, voices));

    juce::Random random (52);
    long freedInBlocks = 0;
    int round = 0;
    for (const auto end = juce::Time::getMillisecondCounter() + 2500; round < 8 || juce::Time::getMillisecondCounter() < end; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);
        const int seed = random.nextInt();
        std::atomic<int> running { 2 };
        std::thread audio ([&]
        {
            juce::Random moves (seed);
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer chord, none;
            for (const int note : { 48, 55, 60, 64 })
                chord.addEvent (synthtest::noteOn (note), 0);
            for (int block = 0; block < 60; ++block)
            {
                if (moves.nextInt (4) == 0)
                    setParameter (p.parameters, "NUMVOICES", (float) (1 + moves.nextInt (8)));
                if (moves.nextInt (12) == 0)
                    setParameter (p.parameters, "LEGATO", (float) moves.nextInt (2));
                buffer.clear();
                const ScopedAllocationCount counted;
                p.processBlock (buffer, block % 20 == 0 ? chord : none);
                freedInBlocks += counted.freed();
                std::this_thread::sleep_for (std::chrono::microseconds (moves.nextInt (400)));
            }
            --running;
        });
        std::thread host ([&]
        {
            juce::Random moves (seed + 1);
            for (int change = 0; change < 3; ++change)
            {
                std::this_thread::sleep_for (std::chrono::microseconds (moves.nextInt (3000)));
                const auto& state = states[(size_t) moves.nextInt ((int) states.size())];
                p.setStateInformation (state.getData(), (int) state.getSize());
                if (moves.nextBool())
                    p.addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.2f);
            }
            --running;
        });

        juce::Random loads (seed + 2);
        while (running > 0)
        {
            buildAskedVoices (p);
            if (loads.nextInt (6) == 0)
                EXPECT_EQ (p.mainPresetManager.loadPreset (loads.nextBool() ? "Three" : "Seven"), PresetStatus::ok);
            std::this_thread::sleep_for (std::chrono::microseconds (loads.nextInt (1500)));
        }
        audio.join();
        host.join();

        // What the changes asked for, and the block that takes it in.
        for (int turn = 0; turn < 4; ++turn)
        {
            buildAskedVoices (p);
            render (p, 1, {}, 64);
        }
        EXPECT_FALSE (p.voicesNeedPreparing());
        EXPECT_EQ (p.synth.getNumVoices(), (int) plainValue (p.parameters, "NUMVOICES"));
        EXPECT_TRUE (everyPerVoiceRowSitsOnThePlayingVoices (p));
        if (HasFailure())
            break;
    }

    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (freedInBlocks, 0);
    }
}

// A held chord whose filter rows open (an LFO, velocity), the voice count
// changed under it so every note keeps its place. Whoever builds the new
// voices and their rows (the message thread in real time, a bounce's own
// block, or the message thread before a bounce's block gets to it), the notes
// carried onto them play on as the same render without the change does:
// their rows' state goes with them, and the rows of the playing voices run
// until the exchange.
TEST (VoiceRebuilds, NotesCarriedOntoNewVoicesKeepTheirModulationWhoeverBuildsThem)
{
    struct Case
    {
        const char* name;
        bool offline;
        bool messageThreadBuilds;
    };
    const Case cases[] = { { "real time, the message thread builds", false, true },
                           { "a bounce, its block builds", true, false },
                           { "a bounce, the message thread builds before its block", true, true } };

    const auto filteredChord = [] (bool offline)
    {
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "OSC1WAVETYPE", 2.0f);
            setParameter (p.parameters, "OUTGAIN", 0.5f);
            setParameter (p.parameters, "FILTER1ONOFF", 1.0f);
            setParameter (p.parameters, "FILTERFREQ", 300.0f);
        });
        processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.7f);
        processor->addConnection ("VELOCITY", "FILTERFREQ", "NONE", -1, false, 0.4f);
        processor->setNonRealtime (offline);
        return processor;
    };
    const Events chord { { 0, synthtest::noteOn (48, 100) }, { 0, synthtest::noteOn (55, 60) },
                         { 0, synthtest::noteOn (64, 120) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto changed = filteredChord (c.offline);
        auto untouched = filteredChord (c.offline);
        render (*changed, 20, chord, 64);
        render (*untouched, 20, chord, 64);

        setParameter (changed->parameters, "NUMVOICES", 4.0f);
        if (c.messageThreadBuilds)
        {
            buildAskedVoices (*changed);
            ASSERT_TRUE (changed->voicesNeedPreparing());
        }
        const auto after = render (*changed, 40, {}, 64);
        const auto reference = render (*untouched, 40, {}, 64);
        ASSERT_EQ (changed->synth.getNumVoices(), 4);
        ASSERT_GT (steps::levelDb (reference, 0, reference.getNumSamples()), -30.0);

        double worst = 0.0;
        for (int start = 0; start + 48 <= after.getNumSamples(); start += 48)
            worst = std::max (worst, std::abs (steps::levelDb (after, start, 48) - steps::levelDb (reference, start, 48)));
        EXPECT_LT (worst, 0.05) << "dB off the render without the change, in 1 ms windows";
        EXPECT_TRUE (everyPerVoiceRowSitsOnThePlayingVoices (*changed));
    }
}

// With 200 rows, the voice count changes on the audio thread 0 to 1.5 ms
// before the block after it, again and again, while the message thread
// builds what each change asks for beside it, preparing rows of its own
// outside the lock. Whoever makes the new voices' rows (a bounce's block
// under the lock, or the message thread in real time), every per-voice row
// sits on the voices that play once they come in, after every change.
TEST (VoiceRebuilds, NoChangeOfTheVoiceCountLosesARowWhateverThreadPreparesRowsBesideIt)
{
    struct Case
    {
        const char* name;
        bool offline;
    };
    const Case cases[] = { { "a bounce", true }, { "real time", false } };
    constexpr int changes = 150;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared();
        auto& p = *processor;
        for (int row = 0; row < 200; ++row)
            p.addConnection (row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ", "NONE", -1,
                             false, 0.001f * (float) row);
        p.setNonRealtime (c.offline);
        ASSERT_TRUE (everyPerVoiceRowSitsOnThePlayingVoices (p));

        std::atomic<bool> playing { true };
        int lost = 0, cameIn = 0;
        std::thread audio ([&]
        {
            juce::Random moves (7);
            for (int change = 0; change < changes; ++change)
            {
                const int wanted = change % 2 == 0 ? 6 : 7;
                setParameter (p.parameters, "NUMVOICES", (float) wanted);
                std::this_thread::sleep_for (std::chrono::microseconds (moves.nextInt (1500)));
                for (int block = 0; block < 2000 && (p.synth.getNumVoices() != wanted || p.voicesNeedPreparing()); ++block)
                {
                    render (p, 1, {}, 64);
                    if (! c.offline)
                        std::this_thread::sleep_for (std::chrono::microseconds (100));
                }
                cameIn += p.synth.getNumVoices() == wanted ? 1 : 0;
                lost += everyPerVoiceRowSitsOnThePlayingVoices (p) ? 0 : 1;
            }
            playing = false;
        });
        while (playing)
        {
            buildAskedVoices (p);
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        audio.join();

        EXPECT_EQ (cameIn, changes);
        EXPECT_EQ (lost, 0) << "changes after which a per-voice row was missing from the voices that play";
    }
}

// A held chord, and a change of the count (8 to 7) whose set is built while
// the count moves on to 6 and back: the set goes aside but is not armed (it
// no longer fits), and the build the count's return asks for arms it. It is
// still a change of the voices, not another sound: the chord goes on in it.
// (The set is held at the moment it goes aside by holding the aside lock on
// another thread while the count moves on.)
TEST (VoiceRebuilds, ASetArmedOnlyOnceTheCountCameBackStillCarriesTheNotesOn)
{
    auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
    {
        setPlainSound (p);
        setParameter (p.parameters, "OSC1WAVETYPE", 2.0f);
        setParameter (p.parameters, "OUTGAIN", 0.5f);
    });
    auto& p = *processor;
    p.addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.2f);
    render (p, 4, { { 0, synthtest::noteOn (48, 100) }, { 0, synthtest::noteOn (60, 64) },
                    { 0, synthtest::noteOn (64, 120) }, { 0, synthtest::noteOn (67, 88) } }, 64);
    setParameter (p.parameters, "NUMVOICES", 7.0f);

    std::optional<HeldElsewhere> asideHeld;
    asideHeld.emplace ([&p] (const std::function<void()>& whileHeld)
    {
        const auto aside = p.synth.holdVoicesAside();
        whileHeld();
    });

    // The message thread builds the set of 7 and, under the matrix lock, waits
    // to put it aside.
    std::thread builder ([&] { buildAskedVoices (p); });
    const auto start = std::chrono::steady_clock::now();
    for (auto heldSince = start; std::chrono::steady_clock::now() - heldSince < std::chrono::milliseconds (100);)
    {
        ASSERT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (30));
        if (! matrixtest::heldElsewhere (p.matrixMutex))
            heldSince = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    setParameter (p.parameters, "NUMVOICES", 6.0f);
    asideHeld.reset();
    builder.join();
    ASSERT_TRUE (p.synth.hasVoicesAside());
    ASSERT_FALSE (p.voicesNeedPreparing()) << "the set of 7 went aside armed though the count was 6";

    setParameter (p.parameters, "NUMVOICES", 7.0f);
    buildAskedVoices (p);
    ASSERT_TRUE (p.voicesNeedPreparing());
    const auto after = render (p, 20, {}, 64);
    EXPECT_EQ (p.synth.getNumVoices(), 7);
    int sounding = 0;
    p.synth.forEachVoice ([&sounding] (SynthVoice& voice) { sounding += voice.isVoiceActive() ? 1 : 0; });
    EXPECT_EQ (sounding, 4) << "the held notes did not go on in the new voices";
    EXPECT_GT (steps::levelDb (after, 10 * 64, 10 * 64), -30.0);
}
