#include "AudioMeasures.h"
#include "EffectTestSupport.h"
#include "host/StepMeasure.h"
#include "effects/SpeedDelay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <random>
#include <utility>

using namespace effecttest;

namespace
{
    // A slowly rising ramp as input makes every output sample tell which input
    // sample it is: the delay in samples is index − output / step.
    constexpr float rampStep = 1.0e-6f;

    Buffer makeRamp (int numSamples)
    {
        return makeSignal (2, numSamples, [] (int, int i) { return (float) i * rampStep; });
    }

    int delayAt (const Buffer& output, int channel, int index)
    {
        return index - (int) std::lround (output.getSample (channel, index) / rampStep);
    }

    DelayModule::Settings freeTime (float seconds, float dryWet = 1.0f, float feedback = 0.0f)
    {
        DelayModule::Settings settings;
        settings.rateLeft = settings.rateRight = seconds;
        settings.dryWet = dryWet;
        settings.feedback = feedback;
        return settings;
    }

    struct DelayRig
    {
        explicit DelayRig (double sampleRate = 48000.0) : slot (makeSlot (EffectType::delay, sampleRate)) {}

        void run (Buffer& audio, const DelayModule::Settings& settings, double bpm = 120.0)
        {
            render (*slot, audio, 512, [&] (int) { slot->delay.setParameters (settings, bpm); });
        }

        std::unique_ptr<Effect> slot;
    };

    DelayModule::Settings withRange (DelayModule::Settings settings, float highPass, float lowPass)
    {
        settings.highPass = highPass;
        settings.lowPass = lowPass;
        return settings;
    }

    // A 110 Hz saw (every harmonic, from the lowest octave band up) of 0.1 s
    // on both sides, then silence.
    Buffer sawBurstThenSilence (double rate, int numSamples)
    {
        const int burst = (int) (0.1 * rate);
        return makeSignal (2, numSamples, [&] (int, int i)
        {
            const auto phase = std::fmod (i * 110.0 / rate, 1.0);
            return i < burst ? 0.5f * (float) (2.0 * phase - 1.0) : 0.0f;
        });
    }

    double decibelsOf (double energyRatio)
    {
        return 10.0 * std::log10 (std::max (energyRatio, 1.0e-30));
    }
}

TEST (Delay, StartsAtItsTimeAndGlidesToANewOne)
{
    // Started, the delay echoes at its time from the first sample (it used to
    // glide up from 0 for seconds). A time changed while it runs glides: it
    // covers 6.25e-5 of the remaining distance per sample at 48 kHz, so it
    // stands at new + (old − new) × (1 − 6.25e-5 × 48000 / rate)^n after n
    // samples at any rate, 63 % of the way after a third of a second; a
    // delay d sounds as ceil (d) − 1.
    for (const double rate : { 48000.0, 96000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const double first = 0.25 * rate, second = 0.1 * rate;
        const int change = (int) rate / 512 * 512;   // the block starting near 1 s
        DelayRig rig (rate);
        auto audio = makeRamp ((int) (5.0 * rate));
        render (*rig.slot, audio, 512, [&] (int start)
        {
            rig.slot->delay.setParameters (freeTime (start < change ? 0.25f : 0.1f), 120.0);
        });

        for (const double seconds : { 0.3, 0.5, 0.9 })
        {
            SCOPED_TRACE (seconds);
            const int n = (int) std::lround (seconds * rate);
            EXPECT_EQ (delayAt (audio, 0, n), (int) std::ceil (first) - 1);
            EXPECT_EQ (delayAt (audio, 1, n), (int) std::ceil (first) - 1);
        }

        for (const double seconds : { 0.002, 0.08, 1.0 / 3.0, 0.66, 1.33 })
        {
            SCOPED_TRACE (seconds);
            const int n = (int) std::lround (seconds * rate);
            const auto expected = std::ceil (second + (first - second) * std::pow (1.0 - 6.25e-5 * 48000.0 / rate, n)) - 1.0;
            EXPECT_NEAR (delayAt (audio, 0, change + n), expected, 1.0);
            EXPECT_NEAR (delayAt (audio, 1, change + n), expected, 1.0);
        }

        const int third = change + (int) std::lround (rate / 3.0);
        EXPECT_NEAR ((first - delayAt (audio, 0, third)) / (first - second), 0.632, 0.002);

        // Settled again: the echo comes at the new time (the read precedes
        // the write, one sample earlier; from above, the glide's last
        // hundredths of a sample round up).
        const int late = (int) (4.9 * rate);
        EXPECT_NEAR (delayAt (audio, 0, late), (int) std::ceil (second) - 1, 1);
        EXPECT_NEAR (delayAt (audio, 1, late), (int) std::ceil (second) - 1, 1);
    }
}

TEST (Delay, PingPongSendsEachSideToTheOtherAndFeedbackReturnsIt)
{
    constexpr int settle = 200000, echo = 5999;     // 0.125 s at 48 kHz, read before write
    constexpr float feedback = 0.5f;
    using Echoes = std::vector<std::pair<int, float>>;   // (sample, level) after the click

    // One click on the left, fully wet: without ping-pong it repeats on the
    // left; with it, it returns on the right after one delay and on the left after two.
    struct Case { bool pingPong; Echoes left, right; };
    const Case cases[] = {
        { false, { { echo, 1.0f }, { 2 * echo, feedback } }, {} },
        { true,  { { 2 * echo, feedback } },                 { { echo, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pingPong ? "ping-pong" : "straight");
        DelayRig rig;
        rig.slot->delay.pingPong = c.pingPong;
        auto audio = Buffer (2, settle + 3 * echo);
        audio.clear();
        audio.setSample (0, settle, 1.0f);
        rig.run (audio, freeTime (0.125f, 1.0f, feedback));

        for (int channel = 0; channel < 2; ++channel)
        {
            Echoes heard;

            for (int i = settle; i < audio.getNumSamples(); ++i)
                if (std::abs (audio.getSample (channel, i)) > 1.0e-4f)
                    heard.emplace_back (i - settle, audio.getSample (channel, i));

            const auto& wanted = channel == 0 ? c.left : c.right;
            ASSERT_EQ (heard.size(), wanted.size()) << "channel " << channel;

            for (size_t k = 0; k < heard.size(); ++k)
            {
                EXPECT_EQ (heard[k].first, wanted[k].first);
                EXPECT_NEAR (heard[k].second, wanted[k].second, 1.0e-5f);
            }
        }
    }
}

// A frozen loop passes the filter range on its way out, so the range still
// shapes what is heard, but it is not written back through it: it repeats
// the whole line turn after turn without growing darker.
TEST (Delay, FreezeRepeatsTheWholeLineWhateverComesIn)
{
    constexpr int line = 96000;    // two seconds at 48 kHz
    const auto filling = makeNoise (2, 250000, 0.5f, 3);    // long enough for the glide to settle

    const auto frozenOutput = [&] (const Buffer& laterInput, float lowPass)
    {
        DelayRig rig;
        auto first = filling;
        rig.run (first, withRange (freeTime (0.25f), 20.0f, lowPass));

        auto frozen = laterInput;
        auto settings = withRange (freeTime (0.25f, 0.0f), 20.0f, lowPass);    // the mix no longer matters
        settings.freeze = 1.0f;
        rig.run (frozen, settings);
        return frozen;
    };

    std::vector<Buffer> outputs;
    for (const float lowPass : { 21000.0f, 1000.0f })
    {
        SCOPED_TRACE (lowPass);
        const auto silentIn = frozenOutput (Buffer (2, 2 * line), lowPass);
        const auto noisyIn = frozenOutput (makeNoise (2, 2 * line, 1.0f, 11), lowPass);

        EXPECT_EQ (maxDifference (silentIn, noisyIn), 0.0f);
        EXPECT_GT (rms (silentIn, 0, 0, line), 0.04);

        for (int i = 0; i < line; i += 97)
            ASSERT_NEAR (silentIn.getSample (0, i), silentIn.getSample (0, i + line), 1.0e-6f) << i;
        outputs.push_back (silentIn);
    }

    const auto treble = [&] (const Buffer& frozen) { return audiomeasure::energyBetween (frozen, 0, line, line, 48000.0, 4000.0, 1.0e9); };
    EXPECT_GT (decibelsOf (treble (outputs[0]) / treble (outputs[1])), 12.0);
}

TEST (Delay, TempoSyncFollowsTheHostTempoWithinTheLine)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // bpm for the first block, then for every later block; the time is
    // division × 120 / bpm of the line (2 s), limited to the whole line, and a
    // tempo that is not a finite positive number is ignored.
    struct Case { double firstBpm, laterBpm; float division; int delaySamples; };
    const Case cases[] = {
        { 120.0, 120.0, 5.0f, 47999 },      // "1/2" at 120: one second
        { 90.0,  90.0,  4.0f, 31999 },      // "1/4" at 90: 0.6667 s
        { 120.0, 120.0, 6.0f, 95999 },      // "1": exactly the whole line
        { 60.0,  60.0,  6.0f, 95999 },      // four seconds wanted: held to the line
        { 30.0,  30.0,  5.0f, 95999 },
        { 120.0, 0.0,   5.0f, 47999 },      // later tempos ignored
        { 120.0, -90.0, 5.0f, 47999 },
        { 120.0, nan,   5.0f, 47999 },
        { 120.0, inf,   5.0f, 47999 },
        { 120.0, 120.0, 7.0f, 95999 },      // no such division: the time stays 0 (the oldest sample)
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.firstBpm << " then " << c.laterBpm << " bpm, division " << c.division);
        DelayRig rig;
        rig.slot->delay.sync = true;
        auto settings = freeTime (0.1f);
        settings.syncRateLeft = settings.syncRateRight = c.division;

        auto audio = makeRamp (320000);
        render (*rig.slot, audio, 512, [&] (int start)
        {
            rig.slot->delay.setParameters (settings, start == 0 ? c.firstBpm : c.laterBpm);
        });

        // (within a sample: the time is kept in single precision)
        EXPECT_NEAR (delayAt (audio, 0, 319000), c.delaySamples, 1);
        EXPECT_NEAR (delayAt (audio, 1, 319000), c.delaySamples, 1);
    }
}

// The line reads the slot floor (write position − delay) + 1, wrapped with a
// true modulo, for every delay the glide can hold: whole and fractional,
// none, the whole line, and with the write position anywhere in the ring.
TEST (Delay, ReadsTheSlotOneAfterTheFloorOfItsPositionWrappedIntoTheLine)
{
    constexpr int length = 1000;
    const float shares[] = { 0.0f, 0.0005f, 0.001f, 0.0015f, 0.25f, 0.4999f, 0.7123f, 0.999f, 1.0f };
    const int writeSteps[] = { 0, 1, 3, 500, 998, 999, 1000, 1737 };

    for (auto share : shares)
    {
        for (auto steps : writeSteps)
        {
            HDL::SpeedDelay<float> line;
            line.prepare (length);
            for (int i = 0; i < length; ++i)
            {
                line.write ((float) i);
                line.advance();
            }

            line.setTime (share);
            line.glideOver (1 << 30);
            for (int i = 0; i < steps; ++i)
                line.advance();

            const auto position = (double) line.getWriteIndex() - line.getCurrentDelay();
            auto expected = ((long long) std::floor (position) + 1) % length;
            if (expected < 0)
                expected += length;

            EXPECT_EQ (line.read(), (float) expected) << "share " << share << ", " << steps << " steps, delay " << line.getCurrentDelay();
        }
    }
}

// A block through the delay gives what its lines' own steps give sample by
// sample, bit for bit (outputs, rings, write positions and delays): with the
// glides standing, moving, or one of each, with ping-pong, freeze, feedback,
// no delay and the whole line, over blocks that wrap the lines.
TEST (Delay, BlocksGiveTheLinesOwnStepsBitForBit)
{
    struct Case
    {
        const char* name;
        float timeLeft, timeRight;
        bool leftStands, rightStands;
        bool pingPong, freeze;
        float feedback;
    };
    const Case cases[] = {
        { "both glides standing", 0.25f, 0.4f, true, true, false, false, 0.5f },
        { "both standing, ping-pong", 0.1f, 0.37f, true, true, true, false, 0.7f },
        { "both gliding", 0.25f, 0.4f, false, false, false, false, 0.3f },
        { "left standing, right gliding", 0.3f, 0.6f, true, false, true, false, 0.4f },
        { "left gliding, right standing", 0.45f, 0.05f, false, true, false, false, -0.6f },
        { "frozen, standing", 0.2f, 0.7f, true, true, false, true, 0.0f },
        { "frozen, gliding", 0.2f, 0.7f, false, false, false, true, 0.0f },
        { "no delay", 0.0f, 0.0f, true, true, false, false, 0.9f },
        { "the whole line", 1.0f, 1.0f, true, true, true, false, 0.2f },
    };
    constexpr int blocks[] = { 512, 1, 3001, 4096, 77 };    // lines of 8,000 samples at 4 kHz

    std::mt19937 generator (41);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DelayModule delay;
        delay.prepare (4000.0);
        delay.pingPong = c.pingPong;
        delay.freeze = c.freeze;
        delay.feedback = c.feedback;
        delay.mix = 0.6f;
        // Each side's glide from a time of 0.5 toward its own, either moved
        // all the way (standing there) or just started.
        delay.timeLeft = delay.timeRight = 0.5f;
        delay.glideOver (1 << 30);
        delay.timeLeft = c.timeLeft;
        delay.timeRight = c.timeRight;
        delay.leftLine.setTime (c.timeLeft);
        delay.rightLine.setTime (c.timeRight);
        if (c.leftStands)
            delay.leftLine.glideOver (1 << 30);
        if (c.rightStands)
            delay.rightLine.glideOver (1 << 30);
        ASSERT_EQ (delay.leftLine.glideHolds(), c.leftStands);
        ASSERT_EQ (delay.rightLine.glideHolds(), c.rightStands);

        auto plain = delay;
        for (const auto count : blocks)
        {
            Buffer audio (2, count);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < count; ++i)
                    audio.setSample (ch, i, noise (generator));
            auto expected = audio;

            delay.process (audio);

            // The lines' own steps, one sample at a time.
            auto& l = plain.leftLine;
            auto& r = plain.rightLine;
            l.setTime (plain.timeLeft);
            r.setTime (plain.timeRight);
            auto* left = expected.getWritePointer (0);
            auto* right = expected.getWritePointer (1);
            for (int i = 0; i < count; ++i)
            {
                const auto delayedLeft = l.read(), delayedRight = r.read();
                if (c.freeze)
                {
                    left[i] = delayedLeft;
                    right[i] = delayedRight;
                }
                else
                {
                    const auto toLeft = delayedLeft * c.feedback + left[i], toRight = delayedRight * c.feedback + right[i];
                    l.write (c.pingPong ? toRight : toLeft);
                    r.write (c.pingPong ? toLeft : toRight);
                    left[i] = delayedLeft * 0.6f + left[i] * (1.0f - 0.6f);
                    right[i] = delayedRight * 0.6f + right[i] * (1.0f - 0.6f);
                }
                l.advance();
                r.advance();
            }

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (audio.getReadPointer (ch), expected.getReadPointer (ch), (size_t) count * sizeof (float)), 0)
                    << "channel " << ch << ", a block of " << count;
            for (auto [line, plainLine] : { std::pair { &delay.leftLine, &l }, std::pair { &delay.rightLine, &r } })
            {
                ASSERT_EQ (line->getWriteIndex(), plainLine->getWriteIndex());
                ASSERT_EQ (std::bit_cast<std::uint64_t> (line->getCurrentDelay()), std::bit_cast<std::uint64_t> (plainLine->getCurrentDelay()));
                ASSERT_EQ (std::memcmp (line->getSamples(), plainLine->getSamples(), (size_t) line->getLength() * sizeof (float)), 0);
            }
        }
    }
}

// What the filter range does to an echo, at every rate: a short saw burst,
// one echo at 0.25 s, feedback 0, all wet. A band of the echo is compared
// with the same band of the echo at the open range (or of the dry burst).
TEST (Delay, FilterRangeShapesTheEchoAlikeAtEveryRate)
{
    struct Band
    {
        double lowHz, highHz;
    };
    const std::vector<Band> octaves { { 88, 177 }, { 177, 354 }, { 354, 707 }, { 707, 1414 }, { 1414, 2828 }, { 2828, 5657 }, { 5657, 11314 } };
    // (4-16 kHz for the high-pass's pass band: the low-pass at 21 kHz rightly
    // takes some of the burst's harmonics above it at the higher rates)
    const std::vector<Band> above4k { { 4000, 1.0e9 } }, from4kTo16k { { 4000, 16000 } }, under250 { { 0, 250 } },
                            under500 { { 0, 500 } };
    struct Case
    {
        const char* name;
        float highPass, lowPass;
        bool againstDry;
        std::vector<Band> bands;
        double leastDrop, mostDrop;    // dB
    };
    const Case cases[] = {
        { "open range, octaves 125 Hz-8 kHz against the dry burst", 20.0f, 21000.0f, true, octaves, -2.0, 2.0 },
        { "a hair inside both ends, octaves against the dry burst", 21.0f, 20999.0f, true, octaves, -2.0, 2.0 },
        { "low-pass at 1 kHz, above 4 kHz", 20.0f, 1000.0f, false, above4k, 12.0, 1000.0 },
        { "low-pass at 1 kHz, under 500 Hz", 20.0f, 1000.0f, false, under500, -1.0, 1.0 },
        { "high-pass at 1 kHz, under 250 Hz", 1000.0f, 21000.0f, false, under250, 12.0, 1000.0 },
        { "high-pass at 1 kHz, 4-16 kHz", 1000.0f, 21000.0f, false, from4kTo16k, -1.0, 1.0 },
    };

    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const int echo = (int) std::ceil (0.25 * rate) - 1, stretch = (int) (0.3 * rate);
        const auto dry = sawBurstThenSilence (rate, echo + stretch);
        const auto echoOf = [&] (float highPass, float lowPass)
        {
            auto audio = dry;
            DelayRig (rate).run (audio, withRange (freeTime (0.25f, 1.0f, 0.0f), highPass, lowPass));
            return audio;
        };
        const auto openEcho = echoOf (20.0f, 21000.0f);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const auto filtered = echoOf (c.highPass, c.lowPass);
            std::vector<double> drops;
            for (const auto& band : c.bands)
            {
                const auto reference = c.againstDry ? audiomeasure::energyBetween (dry, 0, 0, stretch, rate, band.lowHz, band.highHz)
                                                    : audiomeasure::energyBetween (openEcho, 0, echo, stretch, rate, band.lowHz, band.highHz);
                drops.push_back (decibelsOf (reference / audiomeasure::energyBetween (filtered, 0, echo, stretch, rate, band.lowHz, band.highHz)));
            }

            std::cout << "[ figures  ] " << rate << " Hz, " << c.name << ": dB down";
            for (const auto drop : drops)
                std::cout << " " << std::round (drop * 100.0) / 100.0;
            std::cout << "\n";
            for (size_t k = 0; k < drops.size(); ++k)
            {
                EXPECT_GE (drops[k], c.leastDrop) << c.bands[k].lowHz << "-" << c.bands[k].highHz << " Hz";
                EXPECT_LE (drops[k], c.mostDrop) << c.bands[k].lowHz << "-" << c.bands[k].highHz << " Hz";
            }
        }
    }
}

// Inside the feedback loop: each repeat passes the range once more. With the
// low-pass at 1 kHz and a feedback of 0.5 the second echo's lows fall by the
// feedback's 6 dB, its treble by the filter again on top; with ping-pong the
// repeats cross sides and pass a side's filter each time.
TEST (Delay, EachRepeatPassesTheFilterRangeOnceMore)
{
    constexpr double rate = 48000.0;
    constexpr int echo = 11999, stretch = 9600;    // 0.25 s, read before write; 0.2 s
    struct Case
    {
        bool pingPong;
        int firstSide, secondSide;
    };
    for (const auto& c : { Case { false, 0, 0 }, Case { true, 1, 0 } })
    {
        SCOPED_TRACE (c.pingPong ? "ping-pong" : "straight");
        DelayRig rig (rate);
        rig.slot->delay.pingPong = c.pingPong;
        auto audio = sawBurstThenSilence (rate, 2 * echo + stretch);
        audio.clear (1, 0, audio.getNumSamples());
        rig.run (audio, withRange (freeTime (0.25f, 1.0f, 0.5f), 20.0f, 1000.0f));

        const auto drop = [&] (double lowHz, double highHz)
        {
            return decibelsOf (audiomeasure::energyBetween (audio, c.firstSide, echo, stretch, rate, lowHz, highHz)
                               / audiomeasure::energyBetween (audio, c.secondSide, 2 * echo, stretch, rate, lowHz, highHz));
        };
        const auto feedbackDrop = -20.0 * std::log10 (0.5);
        std::cout << "[ figures  ] " << (c.pingPong ? "ping-pong" : "straight") << ", second echo against the first, dB down: under 500 Hz "
                  << drop (0.0, 500.0) << ", above 4 kHz " << drop (4000.0, 1.0e9) << "\n";
        EXPECT_NEAR (drop (0.0, 500.0), feedbackDrop, 1.0);
        EXPECT_GT (drop (4000.0, 1.0e9), feedbackDrop + 12.0);
    }
}

// Cutoffs moved by the host while echoes of a held tone sound: every 0.1 s
// far from where they were, into and out of the open range, at the smallest
// and largest host blocks and the lowest and highest rates. The echoes never
// step from one sample to the next beyond the steady echoes' steps. (Cutoffs
// that jumped with the host's blocks stepped by 5 to 28 times those.)
TEST (Delay, MovingTheFilterRangeWhileEchoesSoundMakesNoStep)
{
    struct Range
    {
        float highPass, lowPass;
    };
    const Range moves[] = { { 20, 300 }, { 2000, 21000 }, { 20, 21000 }, { 500, 800 }, { 20, 5000 },
                            { 1000, 21000 }, { 20, 150 }, { 20, 21000 }, { 300, 600 }, { 20, 21000 } };

    for (const double rate : { 44100.0, 192000.0 })
    {
        for (const int block : { 64, 2048 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << block);
            const int still = (int) rate, moveEvery = (int) (0.1 * rate);
            auto audio = makeSine (2, still + moveEvery * (int) std::size (moves), 400.0, rate, 0.5f);
            DelayRig rig (rate);
            render (*rig.slot, audio, block, [&] (int start)
            {
                const auto range = start < still ? Range { 20, 21000 } : moves[(size_t) (start - still) / (size_t) moveEvery];
                rig.slot->delay.setParameters (withRange (freeTime (0.05f, 1.0f, 0.6f), range.highPass, range.lowPass), 120.0);
            });

            const auto steady = steps::steadyStep (audio, still / 2, still / 2);
            const auto moving = steps::largestStep (audio, still, audio.getNumSamples() - still);
            ASSERT_GT (steady, 0.0f);
            std::cout << "[ figures  ] " << rate << " Hz, blocks of " << block << ": largest step while the range moves "
                      << moving / steady << " x the steady echo's\n";
            EXPECT_LE (moving, steps::boundOverSteady * steady);
        }
    }
}

// A range moved while the delay runs gets there within a fraction of a
// second: a quarter of a second after the move the echoes are those of a
// delay that ran in the new range all along (bit for bit once the range is
// open again).
TEST (Delay, AMovedRangeArrivesAsIfItHadBeenThereAllAlong)
{
    struct Case
    {
        const char* name;
        float fromHigh, fromLow, toHigh, toLow;
        float tolerance;
    };
    const Case cases[] = {
        { "open to a low-pass at 1 kHz", 20.0f, 21000.0f, 20.0f, 1000.0f, 1.0e-5f },
        { "a high-pass at 1 kHz to a low-pass at 2 kHz", 1000.0f, 21000.0f, 20.0f, 2000.0f, 1.0e-5f },
        { "a high-pass at 1 kHz to open", 1000.0f, 21000.0f, 20.0f, 21000.0f, 0.0f },
    };
    constexpr double rate = 48000.0;
    constexpr int moveAt = 24000, compareFrom = 36000;
    const auto input = makeNoise (2, 48000, 0.5f, 5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = [&] (bool moved)
        {
            auto audio = input;
            DelayRig rig (rate);
            render (*rig.slot, audio, 512, [&] (int start)
            {
                const bool before = moved && start < moveAt;
                rig.slot->delay.setParameters (withRange (freeTime (0.05f, 1.0f, 0.0f), before ? c.fromHigh : c.toHigh,
                                                          before ? c.fromLow : c.toLow), 120.0);
            });
            Buffer compared (2, audio.getNumSamples() - compareFrom);
            for (int c = 0; c < 2; ++c)
                compared.copyFrom (c, 0, audio, c, compareFrom, compared.getNumSamples());
            return compared;
        };
        const auto moved = rendered (true);
        const auto allAlong = rendered (false);
        EXPECT_LE (maxDifference (moved, allAlong), c.tolerance);
        EXPECT_GT (peak (allAlong), 0.05f);
    }
}
