// A change of the voices (their count, legato) while a chord is held, heard
// through the built bundle: a note carried onto the new voices keeps its
// modulation as if nothing had changed, and a bounce of a project that changes
// its voices renders the same samples every time, whichever thread builds the
// new voices.
#include "HostTestSupport.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

using namespace hosttest;

namespace
{
constexpr double changeSeconds = 0.1;

juce::MidiMessage keyDown (int note, int velocity)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

// A saw on every voice through filter 1 at 300 Hz, and a matrix row (amount
// 0.7) from each source onto that filter's cutoff: the rows are what make the
// chord bright, so a note that loses their share falls by many decibels. Set
// to bounce.
std::unique_ptr<juce::AudioPluginInstance> filteredSawWithRows (std::initializer_list<const char*> sources, int block)
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.5f });
    patch.push_back ({ "FILTER1ONOFF", 1.0f });
    patch.push_back ({ "FILTERFREQ", 300.0f });
    auto plugin = pluginWith ({ sampleRate, block }, patch);
    if (plugin == nullptr)
        return nullptr;

    auto master = masterOf (stateOf (*plugin));
    if (master == nullptr)
        return nullptr;
    int row = 0;
    for (const auto* source : sources)
        addSavedMatrixRow (*master, source, "FILTERFREQ", 0.7, ++row);
    const auto state = withMaster (stateOf (*plugin), *master);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->setNonRealtime (true);
    return plugin;
}

// The chord, each key struck at its own velocity, held throughout.
const Events heldChord { { 0, keyDown (48, 100) }, { 0, keyDown (52, 64) }, { 0, keyDown (55, 120) },
                         { 0, keyDown (60, 88) } };

// How far one render's level strays from another's, in windows of 1 ms from
// the change on: the largest difference, where it lies, and for how long in
// all the level is more than 1 dB off.
struct LevelDeparture
{
    double worstDb = 0.0;
    double worstAtMs = 0.0;
    double msOffByMoreThan1Db = 0.0;
};

// The first sample at which two renders differ in any bit, -1 when none does.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int end)
{
    for (int i = 0; i < end; ++i)
        for (int c = 0; c < 2; ++c)
            if (std::memcmp (a.getReadPointer (c, i), b.getReadPointer (c, i), sizeof (float)) != 0)
                return i;
    return -1;
}

LevelDeparture departure (const juce::AudioBuffer<float>& changed, const juce::AudioBuffer<float>& reference, int from)
{
    const int window = (int) std::lround (0.001 * sampleRate);
    LevelDeparture d;
    for (int start = from; start + window <= reference.getNumSamples(); start += window)
    {
        const double off = steps::levelDb (changed, start, window) - steps::levelDb (reference, start, window);
        const double ms = 1000.0 * (start - from) / sampleRate;
        if (std::abs (off) > std::abs (d.worstDb))
        {
            d.worstDb = off;
            d.worstAtMs = ms;
        }
        if (std::abs (off) > 1.0)
            d.msOffByMoreThan1Db += 1.0;
    }
    return d;
}
} // namespace

TEST (VoiceHandOverHost, ACarriedNoteKeepsItsModulationThroughAChangeOfTheVoices)
{
    // A held saw chord through filter 1 at 300 Hz, opened by a row (amount
    // 0.7) from a source each note has its own value of. The voice count
    // (8 to 4, so every note keeps its voice's place) or legato changes at
    // 0.1 s; the render is a bounce, so the render without the change is the
    // same sample for sample up to there. From the change on, every
    // millisecond sounds within 1 dB of the render without it.
    struct Change
    {
        const char* id;
        float value;
    };
    const Change changes[] = { { "NUMVOICES", 4.0f }, { "LEGATO", 1.0f } };
    const double seconds = changeSeconds + 0.12;

    for (const auto* source : { "VELOCITY", "KEYTRACK", "ADSR2", "LFO1" })
    {
        for (const int block : { 64, 512 })
        {
            const Format format { sampleRate, block };
            auto untouched = filteredSawWithRows ({ source }, block);
            ASSERT_NE (untouched, nullptr);
            const auto reference = render (*untouched, format, seconds, heldChord).out;

            for (const auto& change : changes)
            {
                SCOPED_TRACE (testing::Message() << source << ", " << change.id << " to " << change.value
                                                 << ", blocks of " << block);
                auto changed = filteredSawWithRows ({ source }, block);
                ASSERT_NE (changed, nullptr);
                const auto r = render (*changed, format, seconds, heldChord, { setAt (changeSeconds, change.id, change.value) });
                ASSERT_EQ (r.changedAt.size(), 1u);
                const int at = r.changedAt.front();
                EXPECT_EQ (firstBadSample (r.out), "");
                ASSERT_GT (steps::levelDb (reference, at, at), -30.0) << "the chord is too quiet to tell";
                ASSERT_EQ (firstDifference (r.out, reference, at), -1) << "the renders differ before the change";

                const auto d = departure (r.out, reference, at);
                std::cout << "[ figures  ] " << source << " " << change.id << " blocks " << block << ": worst "
                          << juce::String (d.worstDb, 2) << " dB at " << d.worstAtMs << " ms, "
                          << d.msOffByMoreThan1Db << " ms more than 1 dB off" << std::endl;
                EXPECT_LE (std::abs (d.worstDb), 1.0) << "at " << d.worstAtMs << " ms after the change";
                EXPECT_EQ (d.msOffByMoreThan1Db, 0.0);
            }
        }
    }
}

TEST (VoiceHandOverHost, ABounceThatChangesItsVoicesBesideARunningMessageLoopIsTheSameEveryTime)
{
    // A project with the sustain pedal, a chord of five held by it while the
    // voice count goes to 3 (two notes find no place and fade out), then to
    // 6, legato on, the pedal let go, two more notes and the count to 2;
    // rows from an LFO and velocity on the filter; random phase off. Bounced
    // 20 times, each on a new instance given the project's state as a DAW
    // reopens the project, in blocks of 64 on a thread of its own while this
    // thread runs the message loop. After each change the bounce pauses a little, now and then long
    // enough for the plug-in's message thread to build the new voices before
    // the block does. Every bounce is the same, sample for sample.
    const Format format { sampleRate, 64 };
    const Events project { { 0, juce::MidiMessage::controllerEvent (1, 64, 127) },
                           { 480, keyDown (48, 100) }, { 480, keyDown (52, 64) }, { 480, keyDown (55, 120) },
                           { 480, keyDown (60, 88) }, { 480, keyDown (64, 110) },
                           { 2400, juce::MidiMessage::noteOff (1, 48) }, { 2400, juce::MidiMessage::noteOff (1, 52) },
                           { 2400, juce::MidiMessage::noteOff (1, 55) }, { 2400, juce::MidiMessage::noteOff (1, 60) },
                           { 2400, juce::MidiMessage::noteOff (1, 64) },
                           { 9600, juce::MidiMessage::controllerEvent (1, 64, 0) },
                           { 10080, keyDown (57, 90) }, { 10080, keyDown (62, 70) } };
    const double seconds = 0.3;
    const auto saved = filteredSawWithRows ({ "LFO1", "VELOCITY" }, format.block);
    ASSERT_NE (saved, nullptr);
    const auto bounce = [&] (int run)
    {
        auto plugin = restoredFrom (*saved, format);
        if (plugin == nullptr)
            return juce::AudioBuffer<float> {};
        plugin->setNonRealtime (true);
        const auto pauseMs = run % 4;
        const auto changeAt = [pauseMs] (double seconds, const char* id, float value)
        {
            return BetweenBlocks { seconds, [=] (juce::AudioPluginInstance& p)
                                   {
                                       setPlain (p, id, value);
                                       std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
                                   } };
        };
        juce::AudioBuffer<float> out;
        onAudioThread ([&]
        {
            out = render (*plugin, format, seconds, project,
                          { changeAt (0.08, "NUMVOICES", 3.0f), changeAt (0.14, "NUMVOICES", 6.0f),
                            changeAt (0.17, "LEGATO", 1.0f), changeAt (0.25, "NUMVOICES", 2.0f) }).out;
        });
        return out;
    };

    const auto first = bounce (0);
    ASSERT_EQ (first.getNumSamples(), samplesOf (format, seconds));
    EXPECT_EQ (firstBadSample (first), "");
    ASSERT_GT (steps::levelDb (first, samplesOf (format, 0.08), samplesOf (format, 0.05)), -40.0);
    for (int run = 1; run < 20; ++run)
    {
        SCOPED_TRACE (testing::Message() << "bounce " << run + 1);
        const auto again = bounce (run);
        ASSERT_EQ (again.getNumSamples(), first.getNumSamples());
        EXPECT_EQ (firstDifference (again, first, first.getNumSamples()), -1);
    }
}

TEST (VoiceHandOverHost, NoChangeOfTheVoiceCountLosesARowWhenItLandsJustAfterItsAutomation)
{
    // The held saw chord through filter 1 at 300 Hz, opened by velocity (0.7),
    // and 199 more rows, half of them per voice. The count goes between 6
    // and 7 every eight blocks of 64 (so every note keeps its place), written
    // from the host's message thread (which hands it to the plug-in at once);
    // the block after each write comes 0 to 1.5 ms after it, while the
    // plug-in's own message thread builds what the write asked for. Every 10 ms of the
    // chord stays within 1 dB of the render without the changes: a change
    // that left the new voices without their rows would darken it by about
    // 6.7 dB until the next one.
    constexpr int block = 64, blocksPerChange = 8, changes = 200;
    const Format format { sampleRate, block };
    auto saved = filteredSawWithRows ({ "VELOCITY" }, block);
    ASSERT_NE (saved, nullptr);
    auto master = masterOf (stateOf (*saved));
    ASSERT_NE (master, nullptr);
    for (int row = 2; row <= 200; ++row)
        addSavedMatrixRow (*master, row % 2 == 0 ? "SLOP" : "LFO2", row % 2 == 0 ? "REVERBDRYWET" : "OSC1PAN", 0.0001, row);
    const auto state = withMaster (stateOf (*saved), *master);

    const double seconds = (double) ((changes + 2) * blocksPerChange * block) / sampleRate;
    const auto opened = [&] (bool offline)
    {
        auto plugin = HostedPlugin::create (sampleRate, block);
        if (plugin != nullptr)
        {
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            plugin->setNonRealtime (offline);
            plugin->prepareToPlay (sampleRate, block);
        }
        return plugin;
    };
    auto untouched = opened (true);
    ASSERT_NE (untouched, nullptr);
    const auto reference = render (*untouched, format, seconds, heldChord).out;
    const int window = samplesOf (format, 0.01);
    ASSERT_GT (steps::levelDb (reference, window, window), -30.0);

    for (const bool offline : { true, false })
    {
        SCOPED_TRACE (offline ? "a bounce" : "real time");
        auto plugin = opened (offline);
        ASSERT_NE (plugin, nullptr);
        std::vector<BetweenBlocks> writes;
        for (int change = 1; change <= changes; ++change)
            writes.push_back ({ (double) (change * blocksPerChange * block) / sampleRate,
                                [change] (juce::AudioPluginInstance& p)
                                {
                                    setPlain (p, "NUMVOICES", change % 2 == 0 ? 7.0f : 6.0f);
                                    std::this_thread::sleep_for (std::chrono::microseconds ((change * 7919) % 1500));
                                } });
        const auto out = render (*plugin, format, seconds, heldChord, writes).out;

        // Each change's 10 ms after its block, against the render without changes.
        int darkened = 0;
        double worst = 0.0;
        for (int change = 1; change <= changes; ++change)
        {
            const int at = change * blocksPerChange * block;
            const double off = steps::levelDb (out, at, window) - steps::levelDb (reference, at, window);
            worst = std::max (worst, std::abs (off));
            darkened += off < -1.0 ? 1 : 0;
        }
        std::cout << "[ figures  ] " << (offline ? "a bounce" : "real time") << ": " << darkened << " of " << changes
                  << " changes left the chord more than 1 dB darker; the worst 10 ms " << juce::String (worst, 2)
                  << " dB off" << std::endl;
        EXPECT_EQ (darkened, 0);
        EXPECT_LT (worst, 1.0);
    }
}
