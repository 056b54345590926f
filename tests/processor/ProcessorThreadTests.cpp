// The processor under the threads a host runs it on: the editor editing the
// matrix while the audio thread renders, a preset load (which holds the
// matrix mutex while parameters change) against host automation whose
// listeners walk the voices, the oscillator switches and count changed from
// two threads at once, a preset load that holds the matrix lock while
// blocks are due, automation on the audio thread, the editor's
// matrix notice raised off the message thread, and a parameter validator's
// fuzz on a thread of its own against an open editor and state restores.
#include "ProcessorTestSupport.h"
#include "HeldElsewhere.h"
#include "AllocationCounter.h"
#include "StressRounds.h"
#include "ValidatorFuzz.h"
#include "presets/PresetFolder.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace processortest;

namespace
{
// Runs the two loops until each has done its rounds; a deadlock fails the test
// instead of hanging the run.
void runTogether (std::function<void (int)> first, int firstRounds, std::function<void (int)> second, int secondRounds)
{
    auto a = std::async (std::launch::async, [&] { for (int i = 0; i < firstRounds; ++i) first (i); });
    auto b = std::async (std::launch::async, [&] { for (int i = 0; i < secondRounds; ++i) second (i); });

    const auto deadline = std::chrono::minutes (2);
    const bool finished = a.wait_for (deadline) == std::future_status::ready && b.wait_for (deadline) == std::future_status::ready;
    if (! finished)
    {
        ADD_FAILURE() << "the two threads never finished: a lock-order deadlock";
        std::abort();
    }
}

// A parameter listener as the listeners to come will be: it walks the voices
// and asks for rebuilds from whatever thread changed the parameter.
struct WalkingListener : juce::AudioProcessorValueTreeState::Listener
{
    explicit WalkingListener (QuorvaneAudioProcessor& p) : processor (p) {}

    void parameterChanged (const juce::String& id, float value) override
    {
        if (id == "NUMVOICES")
        {
            processor.numVoices = juce::jlimit (1, 8, (int) value);
            processor.voiceRebuilds.request (false);
        }
        processor.updateVoicePitches();
        processor.updateVoiceGains();
        processor.updateVoiceLfos();
        processor.updateEffectOrder();
    }

    QuorvaneAudioProcessor& processor;
};

// Watches the listener calls of a parameter state's own tree. The
// framework's tree keeps its listeners and the iterations running over them
// without a lock, relying on the state's lock around every change of the
// tree: a change made outside it on one thread, while another thread changes
// the tree under it (the state's flush timer on the message thread), leaves
// the listener bookkeeping pointing into a finished call's stack, and a later
// listener call or removal crashes or never ends. The watch lingers a
// little in each call, as a slow listener does, and counts calls that
// arrive while another thread is inside one.
class OverlappingTreeCalls : private juce::ValueTree::Listener
{
public:
    explicit OverlappingTreeCalls (juce::AudioProcessorValueTreeState& stateToWatch) : state (stateToWatch)
    {
        state.state.addListener (this);
    }

    ~OverlappingTreeCalls() override { state.state.removeListener (this); }

    int count() const noexcept { return overlaps.load(); }

private:
    void call()
    {
        const auto me = std::this_thread::get_id();
        auto none = std::thread::id {};
        const bool first = inside.compare_exchange_strong (none, me);
        if (! first && none != me)
            ++overlaps;

        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (200);
        while (std::chrono::steady_clock::now() < until) {}

        if (first)
            inside = std::thread::id {};
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { call(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { call(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { call(); }
    void valueTreeRedirected (juce::ValueTree&) override { call(); }

    juce::AudioProcessorValueTreeState& state;
    std::atomic<std::thread::id> inside {};
    std::atomic<int> overlaps { 0 };
};

// The state with every modulatable parameter at the same fraction of its
// range: numbers a parameter's grid cannot hold, which a restore gives the
// parameters and the state's tree exactly.
juce::MemoryBlock withEveryKnobAt (QuorvaneAudioProcessor& processor, const juce::MemoryBlock& state, double fraction)
{
    auto master = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    for (auto* entry : master->getChildByName ("Parameters")->getChildIterator())
        if (const auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (
                processor.parameters.getParameter (entry->getStringAttribute ("id"))))
            entry->setAttribute ("value", parameter->range.start + fraction * (parameter->range.end - parameter->range.start));

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*master, result);
    return result;
}
} // namespace

TEST (ProcessorThreads, MatrixEditsAgainstTheRenderKeepEveryRowWholeAndTheOutputFinite)
{
    auto processor = makePrepared();
    std::atomic<bool> finite { true };

    const auto edit = [&] (int round)
    {
        auto& p = *processor;
        const char* destinations[] = { "FILTERFREQ", "OSC2PAN", "REVERBDRYWET", "LFO1FREQ", "AMOUNT" };
        const char* sources[] = { "LFO1", "VELOCITY", "SLOP", "V2MOD", "ADSR2" };
        p.addConnection (sources[round % 5], destinations[(round / 5) % 5], "NONE", -1, false, 0.3f);
        p.modMatrixInterface.setConnectionAmount (p.matrixEditor.rowCounter, -0.6f);
        p.modMatrixInterface.onRowEdited (p.matrixEditor.rowCounter, "LFO2", "OSC1FINE", "MODWHEEL");
        p.modMatrixInterface.removeConnection (p.matrixEditor.rowCounter - 3);
        // New voices, built on this thread as the editor's message thread builds them.
        if (round % 7 == 0)
        {
            p.voiceRebuilds.request (true);
            buildAskedVoices (p);
        }
        if (round % 11 == 0)
            p.refreshModulationDisplay();
        if (round % 13 == 0)
        {
            const auto state = stateOf (p);
            p.setStateInformation (state.getData(), (int) state.getSize());
        }
        p.modMatrixInterface.isDestinationModulated ("OSC1FINE");
    };

    const auto play = [&] (int block)
    {
        const auto out = render (*processor, 1, { { block % 512, synthtest::noteOn (40 + block % 40) },
                                                  { (block * 7) % 512, synthtest::noteOff (40 + (block + 20) % 40) } });
        if (! allFinite (out))
            finite = false;
    };

    runTogether (edit, 300, play, 600);
    EXPECT_TRUE (finite);

    // Every per-voice row is whole: its parent and one child per voice.
    render (*processor, 1);
    const std::scoped_lock lock (processor->matrixMutex);
    std::map<int, int> sizes;
    for (const auto& connection : processor->connections)
        ++sizes[connection.parentId];
    for (const auto& connection : processor->connections)
    {
        const auto destination = connection.destination.lock();
        if (! connection.isChild && connection.disabled && destination != nullptr && destination->id == "OSC1FINE")
        {
            EXPECT_EQ (sizes[connection.parentId], 1 + processor->synth.getNumVoices()) << connection.parentId;
        }
    }
}

TEST (ProcessorThreads, PresetLoadsAgainstAutomationOnTheAudioThreadNeverDeadlock)
{
    PresetFolder::defaultRoot().deleteRecursively();
    auto processor = makePrepared();
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    ASSERT_EQ (processor->mainPresetManager.savePreset ("Busy", "", "", 0, ""), PresetStatus::ok);

    WalkingListener listener (*processor);
    for (const char* id : { "NUMVOICES", "LEGATO", "OSC1COARSE", "LFO1FREQ", "SAT_POSITION" })
        processor->parameters.addParameterListener (id, &listener);

    const auto load = [&] (int) { EXPECT_EQ (processor->mainPresetManager.loadPreset ("Busy"), PresetStatus::ok); };

    // Host automation arrives on the audio thread, just before each block.
    const auto automateAndPlay = [&] (int block)
    {
        const char* ids[] = { "NUMVOICES", "LEGATO", "OSC1COARSE", "LFO1FREQ", "SAT_POSITION" };
        processor->parameters.getParameter (ids[block % 5])->setValueNotifyingHost ((float) (block % 17) / 16.0f);
        render (*processor, 1, { { 0, synthtest::noteOn (60) } });
    };

    runTogether (load, 100, automateAndPlay, 400);

    for (const char* id : { "NUMVOICES", "LEGATO", "OSC1COARSE", "LFO1FREQ", "SAT_POSITION" })
        processor->parameters.removeParameterListener (id, &listener);
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (ProcessorThreads, APresetLoadHoldingTheMatrixLockNeverHoldsUpTheAudioThread)
{
    // The preset plays another voice count, so its load builds voices.
    PresetFolder::defaultRoot().deleteRecursively();
    auto processor = makePrepared ([] (QuorvaneAudioProcessor& p) { setParameter (p.parameters, "NUMVOICES", 5.0f); });
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    ASSERT_EQ (processor->mainPresetManager.savePreset ("Held", "", "", 0, ""), PresetStatus::ok);
    setParameter (processor->parameters, "NUMVOICES", 8.0f);
    buildAskedVoices (*processor);
    render (*processor, 2, { { 0, synthtest::noteOn (60) } });
    ASSERT_EQ (processor->synth.getNumVoices(), 8);

    // The load stops with its work under the lock done, the lock still held
    // and the voices it built waiting for a block, until the test lets it go.
    std::promise<void> holding, letGo;
    auto holdingNow = holding.get_future();
    auto release = letGo.get_future().share();
    const auto applyLoad = processor->mainPresetManager.afterLoadHook;
    processor->mainPresetManager.afterLoadHook = [&]
    {
        applyLoad();
        holding.set_value();
        release.wait_for (std::chrono::minutes (1));
    };

    std::thread loader ([&] { EXPECT_EQ (processor->mainPresetManager.loadPreset ("Held"), PresetStatus::ok); });
    ASSERT_EQ (holdingNow.wait_for (std::chrono::minutes (1)), std::future_status::ready);
    EXPECT_TRUE (processor->voicesNeedPreparing());
    const auto playingVoices = processor->synth.getVoiceSetNumber();

    // Blocks with their matrix passes, as many as the load may take, all
    // played while it holds the lock. (The limit only keeps a failing run from
    // hanging.) The voices it built came armed, with their rows and settings
    // in: the blocks take them in without the lock.
    auto audio = std::async (std::launch::async, [&] { return render (*processor, 20); });
    const bool played = audio.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
    EXPECT_TRUE (played) << "the audio thread waited for the lock the load holds";
    EXPECT_NE (processor->synth.getVoiceSetNumber(), playingVoices);
    EXPECT_FALSE (processor->voicesNeedPreparing());

    letGo.set_value();
    loader.join();
    EXPECT_TRUE (allFinite (audio.get()));
    EXPECT_EQ (countRow (*processor, 2), processor->synth.getNumVoices() + 1) << "the loaded row on the voices that play";
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (ProcessorThreads, ASettingsWalkStuckOnAnotherThreadNeverHoldsUpTheAudioThread)
{
    // A knob's listener pushing its setting into every voice, stopped (as a
    // preempted message thread stops) in the middle of its walk. Meanwhile
    // the audio thread plays twenty blocks, each with host automation whose
    // listener walks the voices too, and a change of the voice count waits
    // for its block: the blocks never wait, the new voices come in only once
    // the walk has ended.
    auto processor = makePrepared();
    auto& p = *processor;
    render (p, 2, { { 0, synthtest::noteOn (60) } });
    setParameter (p.parameters, "NUMVOICES", 4.0f);
    buildAskedVoices (p);
    ASSERT_TRUE (p.voicesNeedPreparing());

    std::optional<HeldElsewhere> knob;
    knob.emplace ([&p] (const std::function<void()>& whileHeld)
    {
        p.synth.forEachVoice ([&, first = true] (SynthVoice&) mutable
        {
            if (std::exchange (first, false))
                whileHeld();
        });
    });

    auto audio = std::async (std::launch::async, [&]
    {
        render (p, 1);
        for (int block = 1; block < 20; ++block)
        {
            setParameter (p.parameters, "ATTACK", 0.01f + 0.001f * (float) block);
            render (p, 1);
        }
    });
    const bool played = audio.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
    EXPECT_TRUE (played) << "the audio thread waited for the walk";
    EXPECT_TRUE (p.voicesNeedPreparing()) << "the voices changed under the walk";

    knob.reset();
    audio.wait();
    render (p, 1);
    EXPECT_FALSE (p.voicesNeedPreparing());
    EXPECT_EQ (p.synth.getNumVoices(), 4);
}

TEST (ProcessorThreads, SwitchesAndTheOscillatorCountFromTwoThreadsNeverDeadlockAndEndInAgreement)
{
    // The message thread (this one: the editor) and the audio thread (host
    // automation, then a block) both change the oscillator switches and the
    // count, whose listener writes the switches through the framework on
    // either thread; the editor's switch changes give the count back from the
    // message thread.
    auto processor = makePrepared();
    auto& p = *processor;
    const auto set = [&p] (const juce::String& id, float plain)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    const auto change = [&set] (int round)
    {
        if (round % 3 == 0)
            set ("MACROOSCNUM", (float) (1 + (round * 5) % 7));
        else
            set ("OSC" + juce::String (1 + (round * 3) % 7) + "ON", (float) ((round / 7) % 2));
    };

    std::atomic<bool> finished { false };
    std::thread watchdog ([&finished]
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
        while (! finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        if (! finished)
        {
            ADD_FAILURE() << "the two threads never finished: a lock-order deadlock";
            std::abort();
        }
    });

    auto audio = std::async (std::launch::async, [&]
    {
        for (int round = 0; round < 4000; ++round)
        {
            change (round + 1);
            if (round % 16 == 0)
                render (p, 1, { { 0, synthtest::noteOn (48 + round % 24) } }, 64);
        }
    });
    for (int round = 0; round < 4000; ++round)
    {
        change (round);
        if (round % 4 == 0)
            p.messageThreadRequests.runPending();
    }
    audio.wait();
    finished = true;
    watchdog.join();

    // The editor flips a switch and back: the count follows the switches.
    const float first = plainValue (p.parameters, "OSC1ON");
    set ("OSC1ON", 1.0f - first);
    set ("OSC1ON", first);
    for (int i = 0; i < 3; ++i)
        p.messageThreadRequests.runPending();

    // One story everywhere: the switches, the count, what the processor and
    // the voices hold, and what the parameter state will save.
    int count = 0;
    for (int n = 1; n <= 7; ++n)
    {
        const auto id = "OSC" + juce::String (n) + "ON";
        const float on = plainValue (p.parameters, id);
        SCOPED_TRACE (id);
        EXPECT_EQ (*p.parameters.getRawParameterValue (id), on);
        EXPECT_EQ (p.oscOn[(size_t) n - 1], on);
        for (int v = 0; v < p.synth.getNumVoices(); ++v)
            EXPECT_EQ (p.synth.getSynthVoice (v)->oscillatorOn[(size_t) n - 1], on);
        count += (int) on;
    }
    EXPECT_EQ (p.enabledOscCount, count);
    EXPECT_EQ (plainValue (p.parameters, "MACROOSCNUM"), (float) std::max (1, count));
    EXPECT_EQ (*p.parameters.getRawParameterValue ("MACROOSCNUM"), (float) std::max (1, count));
}

TEST (ProcessorThreads, AutomationOfAnyParameterOnTheAudioThreadAllocatesNothing)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "no allocation count under the sanitizers";

    auto processor = makePrepared();
    processor->addConnection ("LFO1", "MACROOSCDETUNE", "NONE", -1, false, 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    std::vector<std::pair<juce::String, long>> allocating;
    std::thread audio ([&]
    {
        for (auto* parameter : processor->getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
            const float value = parameter->getValue() < 0.5f ? 0.9f : 0.1f;
            long allocations = 0;
            {
                ScopedAllocationCount count;
                parameter->setValueNotifyingHost (value);
                allocations = count.count();
            }
            {
                ScopedAllocationCount count;
                processor->processBlock (buffer, midi);
                allocations += count.count();
            }
            if (allocations != 0)
                allocating.emplace_back (id, allocations);
        }
    });
    audio.join();
    processor->messageThreadRequests.runPending();

    for (const auto& [id, allocations] : allocating)
        ADD_FAILURE() << id << " allocated " << allocations << " times";
}

TEST (ProcessorThreads, MatrixRowsChangedOffTheMessageThreadReachTheEditorOnIt)
{
    auto processor = makePrepared();
    auto& p = *processor;
    int notices = 0;
    bool offMessageThread = false;
    p.modMatrixInterface.onMatrixChanged = [&]
    {
        offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread();
        ++notices;
    };

    // A per-voice row added by another thread, then the rows made again on
    // new voices the voice count asked for by automation on the audio thread.
    const std::function<void()> changes[] = {
        [&p] { p.addConnection ("LFO1", "OSC1PAN", "NONE", -1, false, 0.5f); },
        [&p] { setParameter (p.parameters, "NUMVOICES", 5.0f); render (p, 1); },
    };
    for (const auto& change : changes)
    {
        const int before = notices;
        std::thread other (change);
        other.join();
        EXPECT_EQ (notices, before);
        // The notice waits for the message thread's next turn, which a busy
        // machine may give it late.
        EXPECT_TRUE (runMessagesUntil ([&] { return notices > before; }));
    }
    EXPECT_FALSE (offMessageThread);
    render (p, 1);
    EXPECT_EQ (p.synth.getNumVoices(), 5);
    EXPECT_EQ (countRow (p, 1), 1 + p.synth.getNumVoices());
}

TEST (ProcessorThreads, ValidatorFuzzOnItsOwnThreadWithTheEditorOpenOrClosedAgainWhileStatesAreRestored)
{
    // A host that hands a validator's parameter calls straight to the
    // parameters (as the plug-in's VST3 wrapper does with a host's
    // setParamNormalized): every listener, the macros' writes of the
    // oscillators' parameters and their common tails run on the validator's
    // thread, while the message thread runs the processor's timers (the
    // request timer, the parameter states' flush) and, while the editor is
    // open, its clock, and another thread restores states (ValidatorFuzz.h).
    // Neither thread may stall, and the parameter states' trees may only
    // ever be changed by one thread at a time.
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";

    for (const bool editorStaysOpen : { true, false })
    {
        SCOPED_TRACE (editorStaysOpen ? "editor open" : "editor closed again");
        auto processor = makePrepared();
        auto& p = *processor;
        const auto start = stateOf (p);
        p.addConnection ("LFO1", "MACROOSCDETUNE", "NONE", -1, false, 0.5f);
        p.addConnection ("LFO2", "MACROOSCMIX", "NONE", -1, false, -0.4f);
        p.addConnection ("ADSR2", "FILTERFREQ", "NONE", -1, false, 0.3f);
        setParameter (p.parameters, "MACROOSCNUM", 4.0f);
        const juce::MemoryBlock states[] = { withEveryKnobAt (p, start, 0.3183), withEveryKnobAt (p, stateOf (p), 0.6180) };
        p.setStateInformation (start.getData(), (int) start.getSize());

        const OverlappingTreeCalls mainTreeCalls (p.parameters), varianceTreeCalls (p.voiceVarParameters);
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessages (100);
        if (! editorStaysOpen)
        {
            editor.reset();
            runMessages (20);
        }

        std::vector<juce::AudioProcessorParameter*> parameters;
        for (auto* parameter : p.getParameters())
            if (parameter->isAutomatable())
                parameters.push_back (parameter);

        const auto result = validatorfuzz::run (
            parameters, stressrounds::rounds (200, 20),
            [] (juce::AudioProcessorParameter& parameter, float value) { parameter.setValueNotifyingHost (value); },
            [&] (size_t i) { p.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize()); },
            std::chrono::milliseconds (0), [] { runMessages (5); });
        runMessages (50);

        result.print (editorStaysOpen ? "Listeners on the validator's thread, editor open"
                                      : "Listeners on the validator's thread, editor closed again");
        EXPECT_FALSE (result.validatorStalled);
        EXPECT_FALSE (result.restorerStalled);
        EXPECT_EQ (mainTreeCalls.count(), 0);
        EXPECT_EQ (varianceTreeCalls.count(), 0);
        editor.reset();
        runMessages (20);
    }
}
