// Fast edits of the effects under a held saw chord with all six on, heard
// through the built bundle as a host sends them (EditFuzz.h): new orders,
// swaps, switches and transport starts at about 27 a second, in blocks of
// random length up to the prepared one (the framework's hosting sizes its
// own buffers for that: a longer block is played through the processor in
// the unit tests). The chord never
// falls to exact zero, no sample the host receives is bad, and no step goes
// beyond 1.5 times the chord's own in the states around it.
#include "HostTransport.h"
#include "../EditFuzz.h"

#include <iostream>
#include <map>

using namespace hosttest;

namespace
{
std::vector<Setting> heldSawIn (const editfuzz::State& state)
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.1f });
    for (int e = 0; e < 6; ++e)
    {
        patch.push_back ({ editfuzz::positionIds[e], (float) state.positions[(size_t) e] });
        patch.push_back ({ editfuzz::switchIds[e], state.on[(size_t) e] ? 1.0f : 0.0f });
    }
    return patch;
}

void setState (juce::AudioPluginInstance& plugin, const editfuzz::State& state)
{
    for (int e = 0; e < 6; ++e)
    {
        setPlain (plugin, editfuzz::positionIds[e], (float) state.positions[(size_t) e]);
        setPlain (plugin, editfuzz::switchIds[e], state.on[(size_t) e] ? 1.0f : 0.0f);
    }
}
} // namespace

TEST (FastEditsHost, FastEditsUnderAHeldChordLeaveNoHoleAndNoStep)
{
    // Before, seed 8 fell to exact zero for 11 ms after a move and a
    // transport start 12 ms apart.
    editfuzz::Scene scene { 8, 48000.0, 512, 512, 27.0, 40 };
    const auto script = editfuzz::makeScript (scene);
    const Format format { scene.rate, scene.preparedBlock };

    Transport transport;
    transport.rate = scene.rate;
    auto plugin = pluginWith (format, heldSawIn ({}));
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayHead (&transport);
    juce::AudioBuffer<float> out (2, script.totalSamples), block (2, scene.largestBlock);
    juce::MidiBuffer midi;
    editfuzz::play (script, [&] (const editfuzz::Edit& edit) { setState (*plugin, edit.after); },
                    [&] (int start, int length, bool playing)
                    {
                        transport.playing = playing;
                        transport.sample = start;
                        gatherBlockMidi (midi, editfuzz::heldChord, start, length);
                        block.setSize (2, length, false, false, true);
                        block.clear();
                        plugin->processBlock (block, midi);
                        for (int c = 0; c < 2; ++c)
                            out.copyFrom (c, start, block, c, 0, length);
                    });
    plugin->setPlayHead (nullptr);
    EXPECT_EQ (firstBadSample (out), "");

    // Each state's own, played unedited on a second instance.
    auto unedited = HostedPlugin::create (format.rate, format.block);
    ASSERT_NE (unedited, nullptr);
    unedited->prepareToPlay (format.rate, format.block);
    std::map<editfuzz::State, float> own;
    const auto ownStep = [&] (const editfuzz::State& state)
    {
        if (const auto found = own.find (state); found != own.end())
            return found->second;
        applyPatch (*unedited, heldSawIn (state), format.rate, format.block);
        const auto steady = render (*unedited, format, editfuzz::ownStepUntilSeconds, editfuzz::heldChord).out;
        return own[state] = editfuzz::largestStep (steady, samplesOf (format, editfuzz::chordSoundsFromSeconds), steady.getNumSamples());
    };
    const auto figures = editfuzz::measure (script, out, ownStep);
    std::cout << "[ figures  ] seed " << scene.seed << ": " << editfuzz::describe (figures, scene.rate) << std::endl;
    EXPECT_EQ (figures.zeroRuns, 0) << editfuzz::describe (figures, scene.rate);
    EXPECT_LE (figures.stepRatio, steps::boundOverSteady) << editfuzz::describe (figures, scene.rate);
}
