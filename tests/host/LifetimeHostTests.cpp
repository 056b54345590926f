// Instances come and go as a DAW opens and closes projects and tracks, and
// play side by side, each following its own track's tempo. Leaks show in the
// sanitizer configuration, whose leak check runs when this program ends.
#include "HostTestSupport.h"

using namespace hosttest;

namespace
{
// Once the delay lines have glided to their new time (a third of a second per step).
constexpr int noteAt = 250 * blockSize;

// A host's play head at a fixed tempo, playing.
struct FixedTempo : juce::AudioPlayHead
{
    explicit FixedTempo (double bpmToUse) : bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }

    double bpm;
};

// The first sample from `from` on whose magnitude exceeds the level, or -1.
int onsetAfter (const juce::AudioBuffer<float>& out, int from, float level)
{
    for (int i = from; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (0, i)) > level)
            return i;
    return -1;
}
} // namespace

TEST (LifetimeHost, FiftyInstancesAreCreatedPlayedAndDestroyedInOneProcess)
{
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE (cycle);
        auto plugin = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        const auto out = play (*plugin, 12, { { 0, juce::MidiMessage::noteOn (1, 48 + cycle % 24, (juce::uint8) 100) } });
        EXPECT_EQ (firstBadSample (out), "");
        EXPECT_GT (out.getRMSLevel (0, 2048, 4096), 0.005f);

        // Half the time the host closes a playing instance without releasing it first.
        if (cycle % 2 == 0)
            plugin->releaseResources();
    }
}

TEST (LifetimeHost, TwoInstancesPlayingSideBySideEachFollowTheirOwnTempo)
{
    // A fully wet delay one beat long: the note is heard one beat after it was played.
    struct Track { double bpm; std::unique_ptr<juce::AudioPluginInstance> plugin; FixedTempo head; juce::AudioBuffer<float> out; };
    Track tracks[] = { { 90.0, HostedPlugin::create (sampleRate, blockSize), FixedTempo (90.0), {} },
                       { 150.0, HostedPlugin::create (sampleRate, blockSize), FixedTempo (150.0), {} } };

    for (auto& track : tracks)
    {
        ASSERT_NE (track.plugin, nullptr);
        track.plugin->setPlayHead (&track.head);
        track.plugin->prepareToPlay (sampleRate, blockSize);
        applyPatch (*track.plugin, { { "RANDOMOSCPHASE", 0.0f }, { "OUTGAIN", 1.0f }, { "ATTACK", 0.0001f },
                                     { "DECAY", 0.02f }, { "SUSTAIN", 0.0f }, { "RELEASE", 0.01f },
                                     { "DELAYBYPASS", 1.0f }, { "DELAYSYNC", 1.0f }, { "DELAYSYNCRATEL", 4.0f },
                                     { "DELAYSYNCRATER", 4.0f }, { "DELAYDRYWET", 1.0f }, { "DELAYFEEDBACK", 0.0f } });
    }

    // Each instance on an audio thread of its own, as a host spreads its tracks.
    std::vector<std::function<void()>> threads;
    for (auto& track : tracks)
        threads.push_back ([&track] { track.out = play (*track.plugin, 320, { { noteAt, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) } }); });
    onAudioThreads (threads);

    for (auto& track : tracks)
    {
        SCOPED_TRACE (track.bpm);
        EXPECT_EQ (firstBadSample (track.out), "");
        const double beat = 60.0 / track.bpm * sampleRate;
        EXPECT_NEAR (onsetAfter (track.out, noteAt, 0.01f) - noteAt, beat, 0.005 * sampleRate);
    }
}
