// The processor under the threads a host runs it on: the editor editing the
// matrix while the audio thread renders, and a preset load (which holds the
// matrix mutex while parameters change) against host automation whose
// listeners walk the voices.
#include "ProcessorTestSupport.h"
#include "presets/PresetFolder.h"

#include <atomic>
#include <chrono>
#include <future>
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
            processor.requestVoiceRebuild();
        }
        processor.updateVoicePitches();
        processor.updateVoiceGains();
        processor.updateVoiceLfos();
        processor.updateEffectOrder();
    }

    QuorvaneAudioProcessor& processor;
};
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
        if (round % 7 == 0)
            p.requestVoiceRebuild();
        if (round % 11 == 0)
            p.timerCallback (0);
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
