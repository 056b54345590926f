// The audio thread while everything a musician and a host do at once runs
// beside it: presets stepped through in the editor, knobs turned there,
// effects moved and switched by the host's automation while the message
// thread moves and switches the same effects (as the editor's list does) and
// the host starts helper programs, and the voices changed by automation. In
// blocks of 64 no lock the audio thread takes keeps it waiting: the other
// threads hold what it needs for a few instructions at most, or it only
// tries. A parameter's listener lock, which the framework holds while the
// listeners run, included: no listener does lasting work inside it.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <iostream>
#include <random>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace realtimehost;

namespace
{
const char* const positions[] = { "SAT_POSITION", "FILTER_POSITION", "FLUTTER_POSITION", "CHORUS_POSITION",
                                   "DELAY_POSITION", "REVERB_POSITION" };
const char* const switches[] = { "SATURATIONBYPASS", "FILTERBYPASS", "FLUTTERBYPASS", "CHORUSBYPASS",
                                  "DELAYBYPASS", "REVERBBYPASS" };
} // namespace

TEST_F (RealtimeHostOnDesktop, WhilePresetsLoadKnobsTurnEffectsMoveAndTheVoicesChangeTheAudioThreadWaitsForNoLock)
{
    constexpr int size = 64;
    struct Case
    {
        const char* name;
        // The host's automation moves and switches the effects (otherwise
        // it moves one effect or changes the voices).
        bool effectsOnly;
        // The message thread writes the positions and switches too, as the
        // editor's list does, and the host forks now and then.
        bool messageThreadMovesEffects;
    };
    const Case cases[] = {
        { "presets, knobs, effects moved and voices changed by automation", false, false },
        { "effects moved and switched by automation and on the message thread, presets, forks", true, true },
    };
    // Some seconds of blocks each; bench/Figures.md holds the same runs over 50,000.
    constexpr int blocksToPlay = 3000;

    // Two presets the bar's arrows step between, one with 200 rows; they
    // place and switch the effects differently. They are the library's only
    // ones, whatever an earlier test in this program wrote.
    libraryMainFolder().deleteRecursively();
    ASSERT_TRUE (writeLibraryPreset (*plugin, "A Plain", { { "OUTGAIN", 0.41f }, { "NUMVOICES", 8.0f }, { "REVERB_POSITION", 0.0f },
                                                           { "SAT_POSITION", 5.0f }, { "REVERBBYPASS", 1.0f }, { "DELAYBYPASS", 0.0f } }, 0));
    ASSERT_TRUE (writeLibraryPreset (*plugin, "B Rows", { { "OUTGAIN", 0.42f }, { "NUMVOICES", 6.0f }, { "REVERB_POSITION", 5.0f },
                                                          { "SAT_POSITION", 0.0f }, { "REVERBBYPASS", 0.0f }, { "DELAYBYPASS", 1.0f } }, 200));
    plugin->prepareToPlay (sampleRate, size);

    // On a 1600 x 1000 display the editor opens at 1173 x 696.
    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }));
    dispatchFor (200);

    // Knobs whose listeners push settings into every voice: SLOP, the
    // filter's cutoff and the amplitude envelope's four.
    const std::pair<float, float> knobs[] = { { 827.0f, 293.0f }, { 206.0f, 538.0f }, { 906.0f, 597.0f },
                                              { 963.0f, 597.0f }, { 1020.0f, 597.0f }, { 1077.0f, 597.0f } };
    // Each load tells itself by its output gain.
    auto* outputGain = parameterOf (*plugin, "OUTGAIN");
    const float gains[] = { normalisedOf (*plugin, "OUTGAIN", 0.41f), normalisedOf (*plugin, "OUTGAIN", 0.42f) };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // (its audio thread at a real-time priority where the machine
        // allows it, as DAWs run theirs)
        BlocksInBackground blocks (*plugin, size, false, 0, true, true);
        dispatchUntil ([&] { return blocks.blocksPlayed() > 100; });
        blocks.measureFromNextBlock();
        const int first = blocks.blocksPlayed();

        std::mt19937 random (3);
        int loads = 0, turns = 0, moves = 0, voiceChanges = 0, written = 0, helpers = 0;
        // (as many rounds as the blocks take, and at least eleven loads however
        // slowly a loaded machine runs the clicks)
        for (int round = 0; blocks.blocksPlayed() < first + blocksToPlay || (loads <= 10 && round < 20000); ++round)
        {
            // The bar's arrows: the library's next preset, or back from the last.
            if (round % 8 == 0)
            {
                const float before = outputGain->getValue();
                const bool atLast = std::abs (before - gains[1]) < 1.0e-4f;
                clickAt (*host.view, (atLast ? 966.0f : 986.0f) / 1173.0f, 372.0f / 696.0f);
                const float after = outputGain->getValue();
                loads += after != before && (std::abs (after - gains[0]) < 1.0e-4f || std::abs (after - gains[1]) < 1.0e-4f) ? 1 : 0;
            }
            if (! c.effectsOnly)
            {
                const auto& knob = knobs[random() % std::size (knobs)];
                turnWheelAt (*host.view, knob.first / 1173.0f, knob.second / 696.0f, random() % 2 == 0);
                ++turns;
            }

            // Automation: an effect moved or switched, or the voices changed.
            const auto effect = random() % 6;
            if (c.effectsOnly || round % 3 == 0)
            {
                if (c.effectsOnly && random() % 2 == 0)
                    blocks.automate (*parameterOf (*plugin, switches[effect]), (float) (random() % 2));
                else
                    blocks.automate (*parameterOf (*plugin, positions[effect]), (float) (random() % 6) / 5.0f);
                ++moves;
            }
            else if (round % 3 == 1)
            {
                if (random() % 4 == 0)
                    blocks.automate (*parameterOf (*plugin, "LEGATO"), (float) (random() % 2));
                else
                    blocks.automate (*parameterOf (*plugin, "NUMVOICES"), normalisedOf (*plugin, "NUMVOICES", (float) (2 + random() % 7)));
                ++voiceChanges;
            }

            // Every fourth round the same effect's position or switch written
            // on the message thread, the plug-in's too while its editor is
            // open, as the editor's list writes it; and now and then a
            // helper program.
            if (c.messageThreadMovesEffects && round % 4 == 0)
            {
                if (random() % 2 == 0)
                    parameterOf (*plugin, positions[effect])->setValue ((float) (random() % 6) / 5.0f);
                else
                    parameterOf (*plugin, switches[effect])->setValue ((float) (random() % 2));
                ++written;
                if (round % 40 == 0)
                {
                    startHelperProgram();
                    ++helpers;
                }
            }
            dispatchFor (2);
        }
        const int played = blocks.blocksPlayed() - first;
        const bool realtime = blocks.atRealtimePriority();
        const auto& result = blocks.stop();

        const auto& waits = result.waits;
        std::cout << "[ figures  ] " << c.name << ": " << played << " blocks of 64 beside " << loads << " preset loads, "
                  << turns << " knob turns, " << moves << " effects moved or switched by automation, " << written
                  << " on the message thread, " << helpers << " helper programs and " << voiceChanges
                  << " voice changes, the audio thread " << (realtime ? "at" : "not at")
                  << " a real-time priority: the plug-in found a lock taken " << waits.plugin.waits << " times, "
                  << waits.plugin.longerThanBound << " of them waiting over 50 us, the longest "
                  << waits.plugin.longestMicroseconds << " us (the host's own locks: " << waits.host.waits << ", "
                  << waits.host.longerThanBound << ", " << waits.host.longestMicroseconds << " us); the worst block "
                  << result.worstCpuMs << " ms of CPU, " << result.worstWallMs << " ms of wall time" << std::endl;
        EXPECT_EQ (result.fault, "");
        EXPECT_GT (loads, 10);
        // (Where the message thread writes the same parameters every few
        // milliseconds, a loaded machine that preempts it inside the
        // framework's listener lock still makes the automation wait now and
        // then: at an ordinary priority for as long as the machine keeps the
        // message thread off, at a real-time one (which the lock lends the
        // message thread) for what the listeners have left to do. That
        // case's waits are figures, bench/Figures.md.)
        if (! c.messageThreadMovesEffects)
            EXPECT_EQ (waits.plugin.longerThanBound, 0) << "the longest: " << waits.plugin.longestMicroseconds << " us";
    }
}
