// A parameter validator's fuzz test as such tools run it against the built
// bundle: from a thread of its own, with no audio running, every automatable
// parameter takes five random values, each set (setValue) and read back
// (getValue, getText, getValueForText), while the host's message thread runs
// and another thread restores states. The host takes its message-manager
// lock for every text call and every restore, so each one waits until the
// message thread comes back to the host's loop: whatever the plug-in does on
// that thread (the editor's clock, its request timer, the listeners behind
// the host's parameter flush) delays every call. A watchdog reports every
// thread's stack when either thread stops moving.
//
// Two cases: the editor open (the plug-in's message thread is the host's),
// and the editor opened and closed again, as a validator's editor tests
// leave it (the plug-in's own message thread then runs its timers while the
// host's thread runs its parameter calls).
#include "HostTestSupport.h"
#include "../StressRounds.h"
#include "../ValidatorFuzz.h"

#include <memory>

using namespace hosttest;

namespace
{
// The parameters a validator fuzzes: the automatable ones, without the bypass.
std::vector<juce::AudioProcessorParameter*> fuzzedParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> fuzzed;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
            fuzzed.push_back (parameter);
    return fuzzed;
}

// Every modulatable parameter of the saved state at the same fraction of its
// range: numbers its grid cannot hold, which a restore gives it exactly.
void setEveryKnobAt (juce::XmlElement& master, double fraction)
{
    for (auto* entry : master.getChildByName ("Parameters")->getChildIterator())
    {
        const int index = indexOf (entry->getStringAttribute ("id").toRawUTF8());
        if (index >= 0 && layout::layoutRows[index].kind == layout::C)
        {
            const auto& row = layout::layoutRows[index];
            entry->setAttribute ("value", row.start + fraction * (row.end - row.start));
        }
    }
}

// Two sounds to restore in turn, each with every knob away from its grid:
// one as the plug-in starts, one with other macro values, matrix rows that
// modulate macros and another preset name (which the editor is told of).
std::vector<juce::MemoryBlock> statesToRestore (juce::AudioPluginInstance& plugin)
{
    const auto start = stateOf (plugin);
    auto first = masterOf (start);
    auto second = masterOf (start);
    if (first == nullptr || second == nullptr)
        return {};

    setEveryKnobAt (*first, 0.3183);
    setEveryKnobAt (*second, 0.6180);
    for (auto* parameter : second->getChildByName ("Parameters")->getChildIterator())
    {
        const auto id = parameter->getStringAttribute ("id");
        if (id == "MACROOSCNUM")
            parameter->setAttribute ("value", 4.0);
    }
    addSavedMatrixRow (*second, "LFO1", "MACROOSCDETUNE", 0.5, 1);
    addSavedMatrixRow (*second, "LFO2", "MACROOSCMIX", -0.4, 2);
    addSavedMatrixRow (*second, "ADSR2", "FILTERFREQ", 0.3, 3);
    second->getChildByName ("PersistentPresetData")->setAttribute ("currentPresetName", "Fuzzed");
    return { withMaster (start, *first), withMaster (start, *second) };
}
} // namespace

TEST (ParameterFuzzHost, ValidatorFuzzFromItsOwnThreadNeverStallsWhileTheHostRestoresStates)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";

    for (const bool editorStaysOpen : { true, false })
    {
        SCOPED_TRACE (editorStaysOpen ? "editor open" : "editor closed again");
        auto plugin = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        const auto states = statesToRestore (*plugin);
        ASSERT_EQ (states.size(), 2u);
        const auto parameters = fuzzedParameters (*plugin);
        ASSERT_GT (parameters.size(), 300u);

        auto host = std::make_unique<HostWindow> (*plugin);
        ASSERT_NE (host->view, nullptr);
        dispatchFor (100);
        if (! editorStaysOpen)
        {
            host.reset();
            dispatchFor (100);
        }

        // Each text call waits for the message thread, so a round takes seconds:
        // a few here. The host's message thread, as a DAW's: its parameter
        // flush, and the plug-in's timers and editor clock while the editor is open.
        const auto result = validatorfuzz::run (
            parameters, stressrounds::rounds (3, 1), [] (juce::AudioProcessorParameter& parameter, float value) { parameter.setValue (value); },
            [&] (size_t i)
            {
                const auto& state = states[i % states.size()];
                plugin->setStateInformation (state.getData(), (int) state.getSize());
            },
            std::chrono::milliseconds (0), [] { dispatchFor (5); });
        dispatchFor (50);

        result.print (editorStaysOpen ? "Editor open" : "Editor closed again");
        EXPECT_FALSE (result.validatorStalled);
        EXPECT_FALSE (result.restorerStalled);
    }
}
