// A change of the voices while a chord plays (their count, legato, a state
// with another count): the blocks around it allocate nothing and take no
// lock the engine does not take on its own.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <functional>

using namespace realtimehost;

TEST_F (RealtimeHost, AChangeOfTheVoicesLeavesTheAudioThreadNothingToAllocateOrLock)
{
    // A sine on every voice, effects off, and 200 matrix rows, half of them
    // per voice, which new voices need made again.
    applyPatch (*plugin, heldSine (0.2f));
    auto master = masterOf (stateOf (*plugin));
    ASSERT_NE (master, nullptr);
    for (int row = 0; row < 200; ++row)
        addSavedMatrixRow (*master, row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ",
                           0.001 * row, row + 1);
    const auto sound = withMaster (stateOf (*plugin), *master);

    // The locks the engine takes on its own, every other parameter automated;
    // then the sound again.
    plugin->setStateInformation (sound.getData(), (int) sound.getSize());
    play (*plugin, 4, {});
    playAutomated (*plugin, 40);
    const auto baseline = playAutomated (*plugin, 200);
    ASSERT_FALSE (baseline.locks.overflowed);
    // (new voices the restored legato and count ask for come in meanwhile)
    plugin->setStateInformation (sound.getData(), (int) sound.getSize());
    handOverVoiceChange (*plugin);
    play (*plugin, 4, {});

    // The plug-in's own state with another voice count, as a host restores it.
    const auto withVoices = [] (juce::AudioPluginInstance& p, int voices)
    {
        auto master = masterOf (stateOf (p));
        master->getChildByName ("Parameters")->getChildByAttribute ("id", "NUMVOICES")->setAttribute ("value", voices);
        return withMaster (stateOf (p), *master);
    };

    struct Case
    {
        const char* name;
        std::function<void (juce::AudioPluginInstance&, BlocksInBackground&)> change;
        int voicesAfter;
    };
    const Case cases[] = {
        { "the voice count by automation",
          [] (auto& p, auto& blocks) { blocks.automate (*parameterOf (p, "NUMVOICES"), normalisedOf (p, "NUMVOICES", 2.0f)); },
          2 },
        { "legato by its knob", [] (auto& p, auto&) { parameterOf (p, "LEGATO")->setValue (1.0f); }, 2 },
        { "a state with another voice count",
          [&withVoices] (auto& p, auto&)
          {
              const auto state = withVoices (p, 3);
              p.setStateInformation (state.getData(), (int) state.getSize());
          },
          3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlocksInBackground blocks (*plugin, blockSize, true, 0, true);   // the chord held
        ASSERT_TRUE (dispatchUntil ([&] { return blocks.blocksPlayed() > 50; }));
        const float held = blocks.peakFrom (20);
        c.change (*plugin, blocks);

        // The new voices come in once the message thread has built them,
        // which it does at once: the blocks counted take them in, and the
        // chord held goes on in them.
        const int changedAt = blocks.blocksPlayed();
        dispatchUntil ([&] { return blocks.blocksPlayed() > changedAt + 300; });
        const float lastLevel = blocks.peakFrom (blocks.blocksPlayed() - 10);
        const auto& played = blocks.stop();

        ASSERT_GT (held, 0.05f);
        EXPECT_GT (lastLevel, 0.25f * held) << "the held chord was cut";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0) << "the blocks around the change allocated";
        ASSERT_FALSE (played.locks.overflowed);
        EXPECT_EQ (locksNotIn (played.locks, baseline.locks), 0) << "locks the audio thread took only because of the change";

        Events release;
        for (const int note : { 48, 55, 60, 64 })
            release.push_back ({ 0, juce::MidiMessage::noteOff (1, note) });
        play (*plugin, 200, release);

        // The new count plays: one note more than it has voices takes the
        // voice of the oldest.
        Events chord;
        const int notes[] = { 48, 55, 60, 64, 67 };
        for (int n = 0; n <= c.voicesAfter; ++n)
            chord.push_back ({ n, juce::MidiMessage::noteOn (1, notes[n], (juce::uint8) 100) });
        const auto out = play (*plugin, 12, chord);
        const auto levelOf = [&out] (int note)
        {
            return toneLevel (out, 0, 4 * blockSize, 8 * blockSize, sampleRate, juce::MidiMessage::getMidiNoteInHertz (note));
        };
        EXPECT_LT (levelOf (notes[0]), 0.05 * levelOf (notes[c.voicesAfter]));
        EXPECT_GT (levelOf (notes[1]), 0.5 * levelOf (notes[c.voicesAfter]));

        Events releaseChord;
        for (const int note : notes)
            releaseChord.push_back ({ 0, juce::MidiMessage::noteOff (1, note) });
        play (*plugin, 200, releaseChord);
    }
}
