// The sample rates and block sizes hosts and strict validators use, in one
// run with re-preparation between the rates: prepared for 4096 samples, then
// fed blocks of every awkward size up to that (0 included).
#include "HostTestSupport.h"

#include <random>

using namespace hosttest;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 22050.0, 1234.5678 };
constexpr int maximumBlockSize = 4096;

// The fixed sizes first, then random sizes between 0 and the maximum until
// the blocks cover the given number of samples.
std::vector<int> blockSizes (std::mt19937& random, int totalSamples)
{
    std::vector<int> sizes { 1, 2, 3, 17, 64, 511, 512, 4096 };
    int total = 0;
    for (const int size : sizes)
        total += size;
    std::uniform_int_distribution<int> anySize (0, maximumBlockSize);
    while (total < totalSamples)
    {
        sizes.push_back (anySize (random));
        total += sizes.back();
    }
    return sizes;
}

// Prepares the plug-in again at each rate and plays the events there in
// blocks of every size; hands each rate's output to the check.
void playAtEveryRate (juce::AudioPluginInstance& plugin, const Events& events, double seconds,
                      const std::function<void (double, const juce::AudioBuffer<float>&)>& check)
{
    std::mt19937 random (19);
    for (const double rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        plugin.prepareToPlay (rate, maximumBlockSize);
        const auto out = playBlocks (plugin, blockSizes (random, (int) (seconds * rate)), events);
        EXPECT_EQ (firstBadSample (out), "");
        check (rate, out);
    }
}
} // namespace

TEST (SampleRateHost, A4PlaysAt440HzAtEveryRateAndBlockSize)
{
    auto plugin = HostedPlugin::create (48000.0, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, maximumBlockSize);
    applyPatch (*plugin, singleSaw(), 48000.0, maximumBlockSize);

    playAtEveryRate (*plugin, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } }, 1.5,
                     [] (double rate, const juce::AudioBuffer<float>& out)
    {
        // The last second, well after the attack.
        const int length = (int) rate;
        const int start = out.getNumSamples() - length;
        EXPECT_GT (out.getRMSLevel (0, start, length), 0.01f);
        if (440.0 < rate / 2.0)
            EXPECT_NEAR (centsBetween (dominantFrequency (out, 0, start, length, rate), 440.0), 0.0, 1.0);
    });
}

TEST (SampleRateHost, FullPatchStaysInRangeAtEveryRateAndBlockSize)
{
    // Every oscillator, both filters resonating and every effect on, with
    // feedback: the most each rate has to carry.
    auto plugin = HostedPlugin::create (48000.0, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, maximumBlockSize);
    applyPatch (*plugin, { { "OUTGAIN", 1.0f }, { "FILTER2ONOFF", 1.0f }, { "FILTERFREQ", 12000.0f }, { "FILTERRES", 8.0f },
                           { "FILTER2FREQ", 15000.0f }, { "FILTER2RES", 8.0f }, { "FXFILTERFREQ", 18000.0f },
                           { "SATURATIONBYPASS", 1.0f }, { "SATAMOUNT", 20.0f }, { "FILTERBYPASS", 1.0f },
                           { "CHORUSBYPASS", 1.0f }, { "FLUTTERBYPASS", 1.0f }, { "DELAYBYPASS", 1.0f },
                           { "DELAYFEEDBACK", 0.9f }, { "REVERBBYPASS", 1.0f }, { "REVERBFEEDBACK", 1.0f } },
                48000.0, maximumBlockSize);

    const Events chord { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127) },
                         { 5, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) },
                         { 70, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) },
                         { 300, juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127) } };
    playAtEveryRate (*plugin, chord, 1.0, [] (double, const juce::AudioBuffer<float>& out)
    {
        EXPECT_GT (out.getRMSLevel (0, out.getNumSamples() / 2, out.getNumSamples() / 2), 0.01f);
    });
}
