#include "EffectTestSupport.h"
#include "effects/ModulationLanes.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <string>
#include <limits>
#include <random>
#include <vector>

using namespace effecttest;

namespace
{
    // The reverb is linear in its input (its modulation does not depend on
    // it), so rendering with and without a click and subtracting leaves the
    // click's own response, free of what the network does on its own.
    Buffer clickResponse (double sampleRate, const ReverbModule::Settings& settings, int clickAt, int length,
                          float decay = std::numeric_limits<float>::quiet_NaN())
    {
        const auto renderWith = [&] (float click)
        {
            auto slot = makeSlot (EffectType::reverb, sampleRate);
            slot->reverb.setDecay (decay);
            Buffer audio (2, length);
            audio.clear();
            audio.setSample (0, clickAt, click);
            audio.setSample (1, clickAt, click);
            render (*slot, audio, 512, [&] (int) { slot->reverb.setParameters (settings); });
            return audio;
        };

        auto response = renderWith (1.0f);
        const auto without = renderWith (0.0f);

        for (int c = 0; c < 2; ++c)
            response.addFrom (c, 0, without, c, 0, length, -1.0f);

        return response;
    }

    // Every stage passes part of its input straight on, so the click is heard
    // from the first sample the predelay lets through.
    int firstSound (const Buffer& response, int channel, int from)
    {
        for (int i = from; i < response.getNumSamples(); ++i)
            if (response.getSample (channel, i) != 0.0f)
                return i - from;

        return -1;
    }
}

TEST (Reverb, PredelaySettlesToItsShareOfTheRingAtAnyRate)
{
    // The predelay line's read offset glides (1 Hz corner) to the chosen share
    // of its ring, 50,000 samples at 48 kHz and as long in time at any other
    // rate; 0 and 1 both end at no predelay. After a longer wait every
    // line's glide has reached the offset it then keeps for good (its steps
    // are no longer taken), and the click must still land where it did.
    struct Case { double sampleRate; float predelay; int samples; double wait = 2.5; };
    const Case cases[] = {
        { 48000.0, 0.5f, 25000 }, { 44100.0, 0.5f, 22969 }, { 8000.0, 0.5f, 4167 }, { 96000.0, 0.5f, 50000 },
        { 192000.0, 0.25f, 50000 }, { 48000.0, 0.99f, 49500 }, { 48000.0, 0.0f, 0 }, { 48000.0, 1.0f, 0 },
        { 8000.0, 0.5f, 4167, 8.0 }, { 8000.0, 0.99f, 8250, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, predelay " << c.predelay << ", after " << c.wait << " s");
        ReverbModule::Settings settings;
        settings.dryWet = 1.0f;    // no dry part: the output is the network alone
        settings.predelay = c.predelay;

        const auto settled = (int) (c.wait * c.sampleRate);
        const auto response = clickResponse (c.sampleRate, settings, settled, settled + c.samples + 2048);

        EXPECT_NEAR (firstSound (response, 0, settled), c.samples, 1);
        EXPECT_NEAR (firstSound (response, 1, settled), c.samples, 1);
    }
}

TEST (Reverb, TailOfAClickDecaysAwayAtDefaultSettings)
{
    // After the line lengths have swept in (about a second from the start).
    constexpr double rate = 48000.0;
    const auto quarterSecond = (int) (rate / 4), click = (int) (2 * rate);
    const auto response = clickResponse (rate, {}, click, click + 12 * quarterSecond);

    std::vector<double> levels;

    for (int k = 0; k < 12; ++k)
        levels.push_back (rms (response, 0, click + k * quarterSecond, quarterSecond) + rms (response, 1, click + k * quarterSecond, quarterSecond));

    // The eight allpass lines build the tail up within the first second; from
    // its peak on it falls every quarter second, below -60 dB by three seconds.
    const auto loudest = std::max_element (levels.begin(), levels.end());
    EXPECT_GT (*loudest, 1.0e-3);
    EXPECT_LT (loudest - levels.begin(), 4);

    for (auto k = loudest + 1; k != levels.end(); ++k)
        EXPECT_LT (*k, *(k - 1)) << "quarter second " << (k - levels.begin());

    EXPECT_LT (levels.back(), 1.0e-3 * *loudest);
}

TEST (Reverb, FirstBlockIsSilentAndAClearRequestEmptiesTheNetwork)
{
    auto slot = makeSlot (EffectType::reverb);
    auto noise = makeNoise (2, 512, 1.0f);
    slot->process (noise);
    EXPECT_EQ (peak (noise), 0.0f);

    // Fill the network, then ask for a clear: the tail that follows is what
    // a network with empty rings gives, not the loud one it held.
    const auto tailAfter = [] (bool clear)
    {
        auto reverbSlot = makeSlot (EffectType::reverb);
        auto loud = makeNoise (2, 48000, 1.0f, 5);
        render (*reverbSlot, loud, 512);

        if (clear)
            reverbSlot->reverb.requestClear();

        Buffer tail (2, 4800);
        tail.clear();
        render (*reverbSlot, tail, 512);
        return rms (tail, 0, 0, 4800);
    };

    EXPECT_LT (tailAfter (true), 0.05 * tailAfter (false));
}

namespace
{
    // Seconds the tail's energy decay curve from the sample from on
    // (integrated backwards, so the modulation's ripple does not matter)
    // takes from −5 to −25 dB.
    double decaySeconds (const Buffer& response, int channel, double sampleRate, int from)
    {
        const int n = response.getNumSamples() - from;
        std::vector<double> remaining ((size_t) n + 1, 0.0);
        for (int i = n - 1; i >= 0; --i)
        {
            const double x = response.getSample (channel, from + i);
            remaining[(size_t) i] = remaining[(size_t) i + 1] + x * x;
        }

        const auto whenBelow = [&] (double decibels)
        {
            const double level = remaining[0] * std::pow (10.0, decibels / 10.0);
            for (int i = 0; i < n; ++i)
                if (remaining[(size_t) i] < level)
                    return (double) i / sampleRate;
            return (double) n / sampleRate;
        };
        return whenBelow (-25.0) - whenBelow (-5.0);
    }
}

// Each channel's tail lasts as long at 96 and 192 kHz as at 48 kHz.
TEST (Reverb, EachChannelDecaysAlikeAtEveryRate)
{
    for (const float feedback : { 0.5f })
    {
        ReverbModule::Settings settings;
        settings.feedback = feedback;
        const auto decayAt = [&] (double rate, int channel)
        {
            const auto seconds = feedback > 0.7f ? 6.0 : 3.0;
            // The tail from 20 ms after the click, past its direct sound.
            const auto response = clickResponse (rate, settings, (int) (0.05 * rate), (int) (seconds * rate), feedback);
            return decaySeconds (response, channel, rate, (int) (0.07 * rate));
        };

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto reference = decayAt (48000.0, channel);
            EXPECT_GT (reference, 0.05);
            for (const double rate : { 96000.0, 192000.0 })
            {
                SCOPED_TRACE (testing::Message() << "feedback " << feedback << ", channel " << channel << ", " << rate << " Hz");
                EXPECT_NEAR (decayAt (rate, channel) / reference, 1.0, 0.05);
            }
        }
    }
}

namespace
{
    // A line's step as the network defines it, one sample on its own: the
    // ring read between two slots (0 outside the ring), the input plus the
    // gain times that written at the next slot, the ring read again.
    float plainStep (std::vector<float>& ring, int& writeIndex, float gain, float input, int readIndex, float fraction)
    {
        const auto size = (int) ring.size();
        writeIndex = (writeIndex + 1) % size;

        const auto readNow = [&]
        {
            if (readIndex < 0 || readIndex >= size)
                return 0.0f;
            return (1.0f - fraction) * ring[(size_t) readIndex] + fraction * ring[(size_t) ((readIndex + 1) % size)];
        };

        const auto before = readNow();
        const auto written = gain * before + input;
        ring[(size_t) writeIndex] = written;
        return readNow() - gain * written;
    }
}

// A line written all the way round runs a stretch of steps exactly as its
// plain steps one after another: outputs, ring and write slot bit for bit,
// for reads far behind the write, of the slot being written and of the one
// before it (whose successor is written), at the ring's end, outside the
// ring, of slots the same stretch wrote a step or a few before, and with the
// write slot wrapping during the stretch.
TEST (ReverbLine, AStretchOfStepsGivesItsPlainStepsBitForBit)
{
    struct Case
    {
        const char* name;
        float gain;
        int (*readIndexFor) (int writeIndex, int n, int size);
        bool readsClear;    // no read outside the ring or of the written slot or the one before
    };

    const Case cases[] = {
        { "far behind the write", 0.7f, [] (int w, int n, int size) { return (w + 1000 + n % 7) % size; }, true },
        { "the slot being written", 0.45f, [] (int w, int, int) { return w; }, false },
        { "the slot before the one written", -0.6f, [] (int w, int, int size) { return (w - 1 + size) % size; }, false },
        { "the ring's last slot", 0.3f, [] (int, int, int size) { return size - 1; }, false },
        { "outside the ring", 0.5f, [] (int, int n, int size) { return n % 3 == 0 ? -1 : (n % 3 == 1 ? size : -7); }, false },
        { "sweeping across the write, no gain", 0.0f, [] (int w, int n, int size) { return (w + 2 - n % 5 + size) % size; }, false },
        { "just past the next writes", 0.8f, [] (int w, int, int size) { return (w + 4) % size; }, true },
        { "slots written a step or two before", -0.35f, [] (int w, int n, int size) { return (w - 1 - n % 2 + size) % size; }, false },
        { "now and then the slot being written", 0.55f, [] (int w, int n, int size) { return n % 9 == 5 ? w : (w + 300 + n % 4) % size; }, false },
        { "two slots behind the write, at the ring's end", -0.9f, [] (int w, int, int size) { return (w + size - 2) % size; }, true },
    };
    constexpr float fractions[] = { 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 0.0001f };
    constexpr int stretches[] = { 1, 128, 171, 45 };

    std::mt19937 generator (17);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbLine line;
        line.prepare (48000, c.gain);
        for (auto& sample : line.ring)
            sample = noise (generator);
        line.liveSamples = line.ringSize;    // as a line written all the way round

        const auto size = line.ringSize;
        line.writeIndex = size - 200;    // wraps during the second stretch
        auto clearLine = line;    // run with the promise of clear reads where the case keeps it
        std::vector<float> plainRing (line.ring.begin(), line.ring.end());
        auto plainWrite = line.writeIndex;

        for (const auto count : stretches)
        {
            std::vector<float> input ((size_t) count), output ((size_t) count), plainOutput ((size_t) count), stepFractions ((size_t) count);
            std::vector<int> readIndices ((size_t) count);
            for (int n = 0; n < count; ++n)
            {
                input[(size_t) n] = noise (generator);
                stepFractions[(size_t) n] = fractions[(size_t) n % std::size (fractions)];
                // (plainWrite is the slot the step before wrote)
                readIndices[(size_t) n] = c.readIndexFor ((plainWrite + 1) % size, n, size);
                plainOutput[(size_t) n] = plainStep (plainRing, plainWrite, c.gain, input[(size_t) n], readIndices[(size_t) n],
                                                     stepFractions[(size_t) n]);
            }

            line.run (input.data(), output.data(), count, readIndices.data(), stepFractions.data(), 1, false);

            for (int n = 0; n < count; ++n)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (output[(size_t) n]), std::bit_cast<std::uint32_t> (plainOutput[(size_t) n]))
                    << "step " << n << " of a stretch of " << count;
            ASSERT_EQ (line.writeIndex, plainWrite);
            ASSERT_EQ (std::memcmp (line.ring.data(), plainRing.data(), plainRing.size() * sizeof (float)), 0);

            if (c.readsClear)
            {
                std::vector<float> clearOutput ((size_t) count);
                clearLine.run (input.data(), clearOutput.data(), count, readIndices.data(), stepFractions.data(), 1, false, true);
                ASSERT_EQ (std::memcmp (clearOutput.data(), plainOutput.data(), (size_t) count * sizeof (float)), 0);
                ASSERT_EQ (clearLine.writeIndex, plainWrite);
                ASSERT_EQ (std::memcmp (clearLine.ring.data(), plainRing.data(), plainRing.size() * sizeof (float)), 0);
            }
        }
    }
}

namespace
{
    // One line's read position for one step, as the network defines it on
    // its own: the write slot steps, the offset glides toward its target,
    // the coupled-form sine steps (restarted when it runs away past ±2) and
    // the offset plus the sine times the depth is the read position behind
    // the write, its whole part limited to ±1e9 (0 when not finite).
    struct PlainModulation
    {
        double a, b, target, smoothed;
        float coefficient, amplitude, oscillatorA, oscillatorB;
        int writeIndex, ringSize;

        explicit PlainModulation (const ReverbLine& line)
            : a (line.smoothingA), b (line.smoothingB), target (line.targetOffset), smoothed (line.smoothedOffset),
              coefficient (line.oscillatorCoefficient), amplitude (line.amplitude), oscillatorA (line.oscillatorA),
              oscillatorB (line.oscillatorB), writeIndex (line.writeIndex), ringSize (line.ringSize)
        {
        }

        // The read slot and fraction; clear when the slot lies inside the
        // ring and is neither the one written nor the one before it.
        std::pair<int, float> step (bool quadrature, bool& clear)
        {
            writeIndex = (writeIndex + 1) % ringSize;
            smoothed = a * target + b * smoothed;

            const auto next = oscillatorB - coefficient * oscillatorA;
            auto modulation = 0.0f;
            if (next >= -2.0f && next <= 2.0f)
            {
                oscillatorA = oscillatorA + coefficient * next;
                oscillatorB = next;
                modulation = amplitude * (quadrature ? oscillatorA : next);
            }
            else
            {
                oscillatorA = 1.0f;
                oscillatorB = 0.0f;
            }

            const auto offset = smoothed + (double) modulation;
            const auto whole = std::isfinite (offset) ? (int) std::clamp (offset, -1.0e9, 1.0e9) : 0;
            const auto unwrapped = writeIndex + whole;
            const auto index = unwrapped % ringSize;
            clear = clear && index >= 0 && index < ringSize && index != writeIndex && (index + 1) % ringSize != writeIndex;
            return { index, (float) (offset - (double) whole) };
        }
    };
}

// The modulation of a channel's lines, run a stretch at a time side by side
// (narrow, and with AVX where the processor has it), gives every line's read
// positions and leaves its glide and sine exactly as its plain steps one
// after another: slots and fractions bit for bit, in the usual case and in
// every unusual one, where one line is unusual among usual ones, with the
// write slot wrapping inside a stretch, for both channels' phases. A run it
// calls clear reads clear at every step of every line.
TEST (ReverbModulation, StretchesGiveEveryLinesPlainStepsBitForBit)
{
    struct Case
    {
        const char* name;
        int rate;
        float lengthFraction, depth, modulationRate;
        // Sets the lines' state after the block's settings (line k, 1 to 8).
        void (*adjust) (ReverbLine& line, int k);
        // Expected to take the usual run throughout, or else not in the
        // first stretch (a restarted sine may be usual after it).
        bool usual;
    };

    const auto settled = [] (ReverbLine& line, int) { line.smoothedOffset = line.targetOffset; };
    const Case cases[] = {
        { "settled, moderate depth", 48000, 0.06f, 16.5f, 0.75f, settled, true },
        { "settled, 44.1 kHz", 44100, 0.09f, 30.0f, 1.5f, settled, true },
        { "settled, 96 kHz, deep and fast", 96000, 0.2f, 120.0f, 5.0f, settled, true },
        { "gliding toward a shorter length", 48000, 0.3f, 20.0f, 0.5f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset * (0.2 + 0.05 * k); }, true },
        { "write slots wrapping at different steps", 48000, 0.1f, 10.0f, 2.0f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; line.writeIndex = line.ringSize - 3 - 40 * k; }, true },
        { "oscillators well under way", 48000, 0.12f, 60.0f, 3.0f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; line.oscillatorA = std::cos (0.7f * (float) k); line.oscillatorB = std::sin (0.7f * (float) k); }, true },
        { "reads sweeping across the write", 48000, 1.0f, 3.0f, 2000.0f,
          [] (ReverbLine& line, int) { line.smoothedOffset = line.targetOffset = 0.0; }, false },
        { "a whole ring behind: reading the write slot", 48000, 0.0f, 0.0f, 0.0f, settled, false },
        { "one line's sine running away", 48000, 0.1f, 16.5f, 0.75f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; if (k == 5) line.oscillatorA = line.oscillatorB = 40.0f; }, false },
        { "one line's offset not a number", 48000, 0.1f, 16.5f, 0.75f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = k == 3 ? std::numeric_limits<double>::quiet_NaN() : line.targetOffset; }, false },
        { "one line's offset far beyond the ring", 48000, 0.1f, 16.5f, 0.75f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; if (k == 8) line.smoothedOffset = line.targetOffset = 3.0e9; }, false },
        { "one line's offset negative", 48000, 0.1f, 16.5f, 0.75f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; if (k == 2) line.smoothedOffset = line.targetOffset = -2500.5; }, false },
        { "one line's offset just over a ring", 48000, 0.1f, 16.5f, 0.75f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; if (k == 7) line.smoothedOffset = line.targetOffset = line.ringSize + 10.25; }, false },
    };
    constexpr int stretches[] = { 128, 1, 77, 128, 128 };

    std::vector<bool> widths { false };
    if (WideLanes::processorHasAvx())
        widths.push_back (true);

    for (const auto wide : widths)
    {
        modulationlanes::lanes.allow (wide);
        for (const auto& c : cases)
        {
            for (const auto quadrature : { false, true })
            {
                SCOPED_TRACE (std::string (c.name) + (quadrature ? ", second phase" : ", first phase") + (wide ? ", wide" : ", narrow"));
                std::array<ReverbLine, ReverbModule::numLines> lines;
                std::vector<PlainModulation> plain;
                for (int k = 0; k < ReverbModule::numLines; ++k)
                {
                    auto& line = lines[(size_t) k];
                    line.prepare (c.rate, 0.5f);
                    line.writeIndex = (1234 + 5 * k) % line.ringSize;
                    line.beginBlock (c.lengthFraction * (1.0f - 0.03f * (float) k), c.depth * (0.5f + 0.2f * (float) k),
                                     c.modulationRate * (1.0f + 0.1f * (float) k));
                    if (k > 0)
                        c.adjust (line, k);
                    plain.emplace_back (line);
                }

                for (size_t stretch = 0; stretch < std::size (stretches); ++stretch)
                {
                    const auto count = stretches[stretch];
                    int readIndices[128 * ReverbModule::numLanes];
                    float fractions[128 * ReverbModule::numLanes];
                    const auto usual = ReverbModule::modulate (lines, count, quadrature, readIndices, fractions);
                    if (c.usual || stretch == 0)
                    {
                        EXPECT_EQ (usual, c.usual) << "stretch " << stretch;
                    }

                    auto clear = true;
                    for (int n = 0; n < count; ++n)
                    {
                        for (int k = 1; k < ReverbModule::numLines; ++k)
                        {
                            const auto [index, fraction] = plain[(size_t) k].step (quadrature, clear);
                            const auto at = (size_t) (n * ReverbModule::numLanes + k - 1);
                            ASSERT_EQ (readIndices[at], index) << "line " << k << ", step " << n << " of " << count;
                            ASSERT_EQ (std::bit_cast<std::uint32_t> (fractions[at]), std::bit_cast<std::uint32_t> (fraction))
                                << "line " << k << ", step " << n << " of " << count;
                        }
                    }
                    if (usual)
                    {
                        EXPECT_TRUE (clear);
                    }

                    for (int k = 1; k < ReverbModule::numLines; ++k)
                    {
                        // The line's own write slot moves with its run, not here.
                        auto& line = lines[(size_t) k];
                        line.writeIndex = plain[(size_t) k].writeIndex;
                        ASSERT_EQ (std::bit_cast<std::uint64_t> (line.smoothedOffset), std::bit_cast<std::uint64_t> (plain[(size_t) k].smoothed)) << k;
                        ASSERT_EQ (std::bit_cast<std::uint32_t> (line.oscillatorA), std::bit_cast<std::uint32_t> (plain[(size_t) k].oscillatorA)) << k;
                        ASSERT_EQ (std::bit_cast<std::uint32_t> (line.oscillatorB), std::bit_cast<std::uint32_t> (plain[(size_t) k].oscillatorB)) << k;
                    }
                }
            }
        }
    }
    modulationlanes::lanes.allow (true);
}

// The reverb as a whole sounds the same, bit for bit, with its modulation
// narrow or wide, at several rates and block sizes.
TEST (ReverbModulation, NarrowAndWideRendersAreTheSame)
{
    if (! WideLanes::processorHasAvx())
        GTEST_SKIP() << "no AVX on this processor";

    struct Case
    {
        double rate;
        int blockSize;
        float depth, modulationRate, size;
    };
    const Case cases[] = { { 48000.0, 512, 0.33f, 0.15f, 0.6f }, { 44100.0, 300, 1.0f, 1.0f, 0.2f }, { 96000.0, 1024, 0.6f, 0.8f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        ReverbModule::Settings settings;
        settings.modulationDepth = c.depth;
        settings.modulationFrequency = c.modulationRate;
        settings.delay = c.size;

        const auto renderWith = [&] (bool wide)
        {
            modulationlanes::lanes.allow (wide);
            auto slot = makeSlot (EffectType::reverb, c.rate);
            auto audio = makeNoise (2, 40000, 0.5f);
            render (*slot, audio, c.blockSize, [&] (int start) {
                auto moved = settings;
                moved.delay = c.size * (start < 20000 ? 1.0f : 0.7f);
                slot->reverb.setParameters (moved);
            });
            return audio;
        };

        const auto narrow = renderWith (false);
        const auto wide = renderWith (true);
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ (std::memcmp (narrow.getReadPointer (channel), wide.getReadPointer (channel), sizeof (float) * 40000), 0) << channel;
        EXPECT_GT (narrow.getMagnitude (0, 40000), 1.0e-3f);
    }
    modulationlanes::lanes.allow (true);
}

// The predelay line's read positions, a stretch at a time, are its plain
// steps' (a glide and no sine) bit for bit: settled anywhere from no delay to
// a whole ring, gliding, and for offsets outside the ring or not a number.
TEST (ReverbModulation, PredelayStretchesGiveThePlainStepsBitForBit)
{
    struct Case
    {
        const char* name;
        double smoothed, target;    // in rings
    };
    const Case cases[] = {
        { "settled at no delay", 1.0, 1.0 },
        { "settled at a whole ring", 0.0, 0.0 },
        { "settled between slots", 0.37311, 0.37311 },
        { "gliding toward a longer delay", 0.9, 0.25 },
        { "settled beyond the ring", 1.75, 1.75 },
        { "settled behind the write", -0.25, -0.25 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0.5 },
        { "far beyond every ring", 1.0e5, 1.0e5 },
    };
    constexpr int stretches[] = { 128, 1, 77, 128 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbLine line;
        line.prepare (48000, 0.0f);
        line.beginBlock (0.0f, 0.0f, 0.0f);
        line.writeIndex = line.ringSize - 100;    // wraps in the first stretch
        line.smoothedOffset = c.smoothed * line.ringSize;
        line.targetOffset = c.target * line.ringSize;
        PlainModulation plain (line);

        for (const auto count : stretches)
        {
            int readIndices[128];
            float fractions[128];
            ReverbModule::glidePredelay (line, count, readIndices, fractions);
            auto clear = true;
            for (int n = 0; n < count; ++n)
            {
                const auto [index, fraction] = plain.step (false, clear);
                ASSERT_EQ (readIndices[n], index) << "step " << n << " of " << count;
                ASSERT_EQ (std::bit_cast<std::uint32_t> (fractions[n]), std::bit_cast<std::uint32_t> (fraction)) << "step " << n;
            }
            line.writeIndex = plain.writeIndex;
            ASSERT_EQ (std::bit_cast<std::uint64_t> (line.smoothedOffset), std::bit_cast<std::uint64_t> (plain.smoothed));
        }
    }
}

// The same line of both channels stepped side by side, each in a loop with
// its own output (as the damping loop around the first allpass line), gives
// each line's plain steps bit for bit: outputs, rings and write slots, for
// reads far behind the write, touching it and outside the ring, with and
// without the promise of clear reads where it holds.
TEST (ReverbLine, BothChannelsSideBySideGiveTheirPlainStepsBitForBit)
{
    struct Case
    {
        const char* name;
        int (*readIndexFor) (int writeIndex, int n, int size);
        bool readsClear;
    };
    const Case cases[] = {
        { "far behind the write", [] (int w, int n, int size) { return (w + 1000 + n % 7) % size; }, true },
        { "the slot being written now and then", [] (int w, int n, int size) { return n % 5 == 2 ? w : (w + 40) % size; }, false },
        { "outside the ring now and then", [] (int w, int n, int size) { return n % 4 == 1 ? -3 : (w + 7) % size; }, false },
    };
    constexpr int stretches[] = { 128, 1, 99 };
    constexpr float gains[] = { 0.62f, -0.4f };

    std::mt19937 generator (29);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (const auto& c : cases)
    {
        for (const bool promise : { false, true })
        {
            if (promise && ! c.readsClear)
                continue;
            SCOPED_TRACE (std::string (c.name) + (promise ? ", reads promised clear" : ""));
            std::array<ReverbLine, 2> lines;
            std::array<std::vector<float>, 2> plainRings;
            std::array<int, 2> plainWrites {};
            std::array<float, 2> feedback {}, plainFeedback {};
            for (int k = 0; k < 2; ++k)
            {
                lines[(size_t) k].prepare (48000, gains[k]);
                for (auto& sample : lines[(size_t) k].ring)
                    sample = noise (generator);
                lines[(size_t) k].liveSamples = lines[(size_t) k].ringSize;
                lines[(size_t) k].writeIndex = lines[(size_t) k].ringSize - 150 + 60 * k;    // each wraps in another stretch
                plainRings[(size_t) k].assign (lines[(size_t) k].ring.begin(), lines[(size_t) k].ring.end());
                plainWrites[(size_t) k] = lines[(size_t) k].writeIndex;
            }
            const auto size = lines[0].ringSize;

            for (const auto count : stretches)
            {
                std::array<std::vector<float>, 2> input, output, plainOutput, stepFractions;
                std::array<std::vector<int>, 2> readIndices;
                for (int k = 0; k < 2; ++k)
                {
                    for (int n = 0; n < count; ++n)
                    {
                        input[(size_t) k].push_back (noise (generator));
                        stepFractions[(size_t) k].push_back (0.125f * (float) ((n + k) % 9));
                        readIndices[(size_t) k].push_back (c.readIndexFor ((plainWrites[(size_t) k] + 1) % size, n + 3 * k, size));
                        const auto y = plainStep (plainRings[(size_t) k], plainWrites[(size_t) k], gains[k],
                                                  input[(size_t) k].back() - 0.5f * plainFeedback[(size_t) k],
                                                  readIndices[(size_t) k].back(), stepFractions[(size_t) k].back());
                        plainFeedback[(size_t) k] = y;
                        plainOutput[(size_t) k].push_back (y);
                    }
                    output[(size_t) k].assign ((size_t) count, 0.0f);
                }

                const auto ran = ReverbLine::runPairWith (
                    lines[0], lines[1], count, readIndices[0].data(), readIndices[1].data(), stepFractions[0].data(),
                    stepFractions[1].data(), 1, promise,
                    [&] (int k, int n) { return input[(size_t) k][(size_t) n] - 0.5f * feedback[(size_t) k]; },
                    [&] (int k, int n, float y) { feedback[(size_t) k] = y; output[(size_t) k][(size_t) n] = y; });
                ASSERT_TRUE (ran);

                for (int k = 0; k < 2; ++k)
                {
                    ASSERT_EQ (std::memcmp (output[(size_t) k].data(), plainOutput[(size_t) k].data(), (size_t) count * sizeof (float)), 0)
                        << "channel " << k << ", a stretch of " << count;
                    ASSERT_EQ (lines[(size_t) k].writeIndex, plainWrites[(size_t) k]);
                    ASSERT_EQ (std::memcmp (lines[(size_t) k].ring.data(), plainRings[(size_t) k].data(), plainRings[(size_t) k].size() * sizeof (float)), 0);
                }
            }
        }
    }
}
