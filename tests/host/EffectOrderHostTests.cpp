// Effect positions as a host changes them, one position at a time: an effect
// moved onto another's position neither silences the output nor runs twice.
#include "HostTestSupport.h"

using namespace hosttest;

namespace
{
const Events heldNote { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } };

double levelDb (const juce::AudioBuffer<float>& buffer, int startBlock, int numBlocks)
{
    return juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (0, startBlock * blockSize, numBlocks * blockSize), -240.0);
}

std::unique_ptr<juce::AudioPluginInstance> sawWithEffectFilterAt (float filterPosition)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    if (plugin == nullptr)
        return nullptr;
    plugin->prepareToPlay (sampleRate, blockSize);
    for (const auto& setting : singleSaw())
        setPlain (*plugin, setting.id, setting.plain);
    // Well below the output's soft limit, which would hide a change of level.
    setPlain (*plugin, "OUTGAIN", 0.3f);
    setPlain (*plugin, "FILTERBYPASS", 1.0f);
    setPlain (*plugin, "FILTER_POSITION", filterPosition);
    return plugin;
}
} // namespace

TEST (EffectOrderHost, TheFilterOnTheSaturationsPositionPlaysAsAtItsOwn)
{
    // The saturation (off) stands at 0. Set before the first block, the
    // filter at 0 runs after it, exactly as at 1: it used to silence the
    // whole output (−240 dBFS) until the positions were distinct again.
    auto shared = sawWithEffectFilterAt (0.0f);
    auto own = sawWithEffectFilterAt (1.0f);
    ASSERT_NE (shared, nullptr);
    ASSERT_NE (own, nullptr);

    const auto sharedOut = play (*shared, 12, heldNote);
    const auto ownOut = play (*own, 12, heldNote);
    EXPECT_GT (levelDb (ownOut, 2, 10), -30.0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < ownOut.getNumSamples(); ++i)
            ASSERT_EQ (sharedOut.getSample (c, i), ownOut.getSample (c, i)) << "channel " << c << " sample " << i;
}

TEST (EffectOrderHost, TheFilterMovedOntoTheSaturationWhilePlayingKeepsItsLevel)
{
    // Run twice, the filter's input gain made the note about 2 dB louder;
    // not run, it would be quieter; silenced, −240 dBFS.
    auto plugin = sawWithEffectFilterAt (1.0f);
    ASSERT_NE (plugin, nullptr);
    const auto before = play (*plugin, 12, heldNote);

    setPlain (*plugin, "FILTER_POSITION", 0.0f);
    const auto during = play (*plugin, 12);
    EXPECT_NEAR (levelDb (during, 4, 8), levelDb (before, 4, 8), 0.5);

    // And back at its own position once the positions are distinct again.
    setPlain (*plugin, "FILTER_POSITION", 1.0f);
    const auto after = play (*plugin, 12);
    EXPECT_NEAR (levelDb (after, 4, 8), levelDb (before, 4, 8), 0.5);
}

TEST (EffectOrderHost, TheDelayMovedOntoTheFiltersPositionEchoesOnceAtItsSetTime)
{
    // The delay (on, at 4) is driven onto the filter's position (1, off)
    // after its time and mix were changed from their defaults. It used to
    // run twice while they collided, the second copy with its first
    // settings: a second echo at the default time, and the dry sound and
    // the echo at other levels.
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    for (const auto& setting : singleSaw())
        setPlain (*plugin, setting.id, setting.plain);
    setPlain (*plugin, "OUTGAIN", 0.3f);
    setPlain (*plugin, "RELEASE", 0.001f);
    setPlain (*plugin, "DELAYBYPASS", 1.0f);
    setPlain (*plugin, "DELAYFEEDBACK", 0.0f);
    play (*plugin, 8);

    // 0.15 s (the default is 0.5 s): an echo 7,200 samples late (the line
    // reads before it writes, so the echo of sample 0 is sample 7,199). Long
    // enough to glide there from the default time.
    constexpr int echoAt = 7199, burst = 480;
    setPlain (*plugin, "DELAYRATEL", 0.15f);
    setPlain (*plugin, "DELAYRATER", 0.15f);
    setPlain (*plugin, "DELAYDRYWET", 0.4f);
    play (*plugin, 400);

    setPlain (*plugin, "DELAY_POSITION", 1.0f);
    play (*plugin, 4);

    const Events shortNote { { 0, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) },
                             { burst, juce::MidiMessage::noteOff (1, 57) } };
    const auto out = play (*plugin, 60, shortNote);

    const auto levelOf = [&out] (int start, int length)
    {
        return juce::Decibels::gainToDecibels ((double) out.getRMSLevel (0, start, length), -240.0);
    };
    const auto dry = levelOf (0, burst);
    ASSERT_GT (dry, -40.0);

    // Dry at 0.6 and echo at 0.4 of the note: 3.5 dB apart.
    EXPECT_NEAR (levelOf (echoAt, burst) - dry, juce::Decibels::gainToDecibels (0.4 / 0.6), 0.5);
    // The echo starts at its sample and not before; nothing sounds between
    // the note and its echo, and nothing after the echo (no second copy at
    // the default 0.5 s, none at twice the time).
    EXPECT_LT (levelOf (echoAt - 64, 60), dry - 60.0);
    EXPECT_LT (levelOf (burst + 960, echoAt - burst - 1920), dry - 60.0);
    EXPECT_LT (levelOf (echoAt + burst + 960, out.getNumSamples() - echoAt - burst - 960), dry - 60.0);
}
