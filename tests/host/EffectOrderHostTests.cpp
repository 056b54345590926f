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
