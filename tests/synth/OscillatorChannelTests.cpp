#include "synth/OscillatorChannel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int mixChannels = 7;

// Seven channels at rest at the given gains and pans; `pannedAt` is the pan
// the panner was last aimed at, which may lag the smoother's (a pan set
// while the voice was not mixing).
struct SteadySet
{
    std::array<OscillatorChannel, mixChannels> channels;

    SteadySet (const std::array<float, mixChannels>& gains, const std::array<float, mixChannels>& pans, float pannedAt)
    {
        for (size_t n = 0; n < channels.size(); ++n)
        {
            auto& channel = channels[n];
            channel.gainSmoother.reset (40);
            channel.panSmoother.reset (40);
            channel.gainSmoother.setCurrentAndTargetValue (gains[n]);
            channel.panSmoother.setCurrentAndTargetValue (pans[n]);
            channel.lastPan = pannedAt;
            channel.panner.pan = pannedAt;
            channel.panner.update();
        }
    }
};
} // namespace

// The voice mixes its steady oscillators in one pass: every sample, the gains
// the channels keep and their panners must be exactly what clearing the mix
// and mixing the channels one by one gives, for any number of channels, every
// stretch length (the four-at-a-time part and the rest), gains of 0 and of
// either sign, hard pans, a pan the panner has not followed yet, and waves
// with signed zeros. Where the processor has the wider registers, the mix
// eight samples at a time is checked as well as four at a time.
TEST (OscillatorChannel, SteadyMixGivesWhatMixingEachChannelInTurnGives)
{
    std::mt19937 random (17);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);

    struct Case
    {
        std::array<float, mixChannels> gains, pans;
        float pannedAt;
    };
    const Case cases[] = {
        { { 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f }, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
        { { 0.3f, 0.0f, -1.2f, 1.9f, 0.01f, 2.0f, 0.7f }, { -1.0f, 1.0f, 0.25f, -0.6f, 0.0f, 0.9f, -0.1f }, 0.5f },
        { { 1.0f, 1.5f, 0.5f, 2.0f, 0.2f, 1.1f, 1.7f }, { 0.3f, 0.3f, -0.3f, 0.8f, -0.8f, 0.05f, -1.0f }, 0.3f },
    };

    std::vector<bool> widths { false };
    if (OscManager::wideLanesAvailable())
        widths.push_back (true);
    for (const bool wide : widths)
    for (const auto& c : cases)
    {
        OscManager::allowWideLanes (wide);
        for (int count = 0; count <= mixChannels; ++count)
        {
            for (int length = 1; length <= 64; length += (length < 12 ? 1 : 13))
            {
                SCOPED_TRACE (testing::Message() << count << " channels, " << length << " samples, panner at " << c.pannedAt
                                                 << (wide ? ", eight at a time" : ", four at a time"));
                std::array<std::vector<float>, mixChannels> waves;
                for (auto& wave : waves)
                {
                    wave.resize ((size_t) length);
                    for (auto& v : wave)
                        v = unit (random);
                    wave[0] = -0.0f;
                }

                SteadySet oneByOne (c.gains, c.pans, c.pannedAt), together (c.gains, c.pans, c.pannedAt);
                std::vector<float> expectedLeft ((size_t) length, 0.0f), expectedRight ((size_t) length, 0.0f);
                for (int n = 0; n < count; ++n)
                    oneByOne.channels[(size_t) n].mixInto (waves[(size_t) n].data(), length, expectedLeft.data(), expectedRight.data());

                std::array<OscillatorChannel*, mixChannels> channels {};
                std::array<const float*, mixChannels> waveData {};
                for (int n = 0; n < count; ++n)
                {
                    ASSERT_TRUE (together.channels[(size_t) n].isSteady());
                    channels[(size_t) n] = &together.channels[(size_t) n];
                    waveData[(size_t) n] = waves[(size_t) n].data();
                }
                std::vector<float> left ((size_t) length, 9.0f), right ((size_t) length, 9.0f);
                OscillatorChannel::mixSteady (channels.data(), waveData.data(), count, length, left.data(), right.data());

                ASSERT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)));
                ASSERT_EQ (0, std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)));
                for (int n = 0; n < count; ++n)
                {
                    const auto& a = oneByOne.channels[(size_t) n];
                    const auto& b = together.channels[(size_t) n];
                    EXPECT_EQ (a.lastPan, b.lastPan);
                    EXPECT_EQ (a.panner.leftGain, b.panner.leftGain);
                    EXPECT_EQ (a.panner.rightGain, b.panner.rightGain);
                }
            }
        }
    }
    OscManager::allowWideLanes (true);
}
