// A project with nothing random in it, played live by a DAW that renders in
// real time (an export the host does not flag as offline) while the editor
// is open and another thread asks for the plug-in's state every 50 ms: each
// such render is the project's bounce, sample for sample, whether nothing
// changes or its voices change on the way.
#include "HostTestSupport.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace hosttest;

namespace
{
constexpr int liveBlock = 64;
constexpr double projectSeconds = 0.5;

juce::MidiMessage keyDown (int note, int velocity)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

// A saw through filter 1 at 300 Hz opened by a free LFO and by velocity
// (amount 0.7 each), the chorus, flutter, delay and reverb on, random phase
// off: every matrix pass and every voice is heard.
juce::MemoryBlock projectState()
{
    auto patch = singleSaw();
    for (const Setting s : { Setting { "OUTGAIN", 0.5f }, Setting { "FILTER1ONOFF", 1.0f }, Setting { "FILTERFREQ", 300.0f },
                             Setting { "LFO1FREQ", 6.0f }, Setting { "CHORUSBYPASS", 1.0f }, Setting { "FLUTTERBYPASS", 1.0f },
                             Setting { "DELAYBYPASS", 1.0f }, Setting { "REVERBBYPASS", 1.0f } })
        patch.push_back (s);
    auto plugin = pluginWith ({ sampleRate, liveBlock }, patch);
    if (plugin == nullptr)
        return {};
    auto master = masterOf (stateOf (*plugin));
    if (master == nullptr)
        return {};
    addSavedMatrixRow (*master, "LFO1", "FILTERFREQ", 0.7, 1);
    addSavedMatrixRow (*master, "VELOCITY", "FILTERFREQ", 0.7, 2);
    return withMaster (stateOf (*plugin), *master);
}

// The chord C3 C4 E4 G4, struck at 10 ms at four velocities and held.
const Events heldChord { { 480, keyDown (48, 100) }, { 480, keyDown (60, 64) }, { 480, keyDown (64, 120) },
                         { 480, keyDown (67, 88) } };

std::unique_ptr<juce::AudioPluginInstance> opened (const juce::MemoryBlock& state, bool offline)
{
    auto plugin = HostedPlugin::create (sampleRate, liveBlock);
    if (plugin == nullptr)
        return nullptr;
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->setNonRealtime (offline);
    plugin->prepareToPlay (sampleRate, liveBlock);
    return plugin;
}

// Plays the project in blocks of 64 on an audio thread of its own while this
// thread runs the message loop; live, each block starts when its time has
// come, as a sound card asks for it, and another thread asks for the
// plug-in's state every 50 ms meanwhile, as a host saving a project does.
juce::AudioBuffer<float> playProject (juce::AudioPluginInstance& plugin, const std::vector<BetweenBlocks>& changes,
                                      bool live)
{
    juce::AudioBuffer<float> out (2, samplesOf ({ sampleRate, liveBlock }, projectSeconds));
    std::atomic<bool> playing { true };
    const auto play = [&]
    {
        juce::AudioBuffer<float> block (2, liveBlock);
        juce::MidiBuffer midi;
        size_t next = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int at = 0; at < out.getNumSamples(); at += liveBlock)
        {
            if (live)
                std::this_thread::sleep_until (start + std::chrono::microseconds ((juce::int64) (1.0e6 * at / sampleRate)));
            for (; next < changes.size() && samplesOf ({ sampleRate, liveBlock }, changes[next].seconds) <= at; ++next)
                changes[next].change (plugin);
            block.clear();
            gatherBlockMidi (midi, heldChord, at, liveBlock);
            plugin.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, at, block, c, 0, std::min (liveBlock, out.getNumSamples() - at));
        }
        playing = false;
    };
    const auto askForTheState = [&]
    {
        while (playing)
        {
            stateOf (plugin);
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    };
    if (live)
        onAudioThreads ({ play, askForTheState });
    else
        onAudioThread (play);
    return out;
}

} // namespace

TEST (RealtimeRepeatHost, ALiveRenderWithTheEditorOpenAndTheStateAskedForIsTheBounceSampleForSample)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    const auto state = projectState();
    ASSERT_GT (state.getSize(), 0u);

    struct Case
    {
        const char* name;
        std::vector<BetweenBlocks> changes;
        int liveRenders;
    };
    const Case cases[] = {
        { "nothing changes", {}, 2 },
        { "legato switched by automation", { setAt (0.25, "LEGATO", 1.0f) }, 1 },
        { "the voice count from 8 to 4 by automation", { setAt (0.25, "NUMVOICES", 4.0f) }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bounced = opened (state, true);
        ASSERT_NE (bounced, nullptr);
        const auto reference = playProject (*bounced, c.changes, false);
        ASSERT_EQ (firstBadSample (reference), "");
        ASSERT_GT (steps::levelDb (reference, samplesOf ({ sampleRate, liveBlock }, 0.05), 4800), -40.0);

        for (int run = 0; run < c.liveRenders; ++run)
        {
            SCOPED_TRACE (testing::Message() << "live render " << run + 1);
            auto live = opened (state, false);
            ASSERT_NE (live, nullptr);
            HostWindow host (*live);
            ASSERT_NE (host.view, nullptr);
            ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() > 0; }));

            const auto out = playProject (*live, c.changes, true);

            const auto d = differenceOf (out, reference);
            std::cout << "[ figures  ] " << c.name << ", live render " << run + 1 << " against the bounce: differs "
                      << describe (d, { sampleRate, liveBlock }) << std::endl;
            EXPECT_EQ (d.at, -1);
        }
    }
}
