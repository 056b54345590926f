#include "effects/ReverbLine.h"

#include <gtest/gtest.h>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    // A line's step as the network defines it, one sample on its own: the
    // ring read between a slot and the one span on (0 outside the ring), the
    // input plus the gain times that written at the next slot, the ring read
    // again.
    float plainStep (std::vector<float>& ring, int& writeIndex, float gain, float input, int readIndex, float fraction,
                     int span = 1)
    {
        const auto size = (int) ring.size();
        writeIndex = (writeIndex + 1) % size;

        const auto readNow = [&]
        {
            if (readIndex < 0 || readIndex >= size)
                return 0.0f;
            return (1.0f - fraction) * ring[(size_t) readIndex] + fraction * ring[(size_t) ((readIndex + span) % size)];
        };

        const auto before = readNow();
        const auto written = gain * before + input;
        ring[(size_t) writeIndex] = written;
        return readNow() - gain * written;
    }

    // A line at 48 kHz written all the way round with noise, its reads
    // blending slots span apart.
    ReverbLine noisyLine (float gain, std::mt19937& generator, int span = 1)
    {
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        ReverbLine line;
        line.prepare (48000, gain, span);
        for (auto& sample : line.ring)
            sample = noise (generator);
        line.liveSamples = line.ringSize;
        line.holdsOnlyZeros = false;
        return line;
    }
}

// A line written all the way round runs a stretch of steps exactly as its
// plain steps one after another: outputs, ring and write slot bit for bit,
// for reads far behind the write, of the slot being written and of the one
// before it (whose successor is written), at the ring's end, outside the
// ring, of slots the same stretch wrote a step or a few before, and with the
// write slot wrapping during the stretch; the same for the line stepped by
// hand with the slot written last kept at hand (Stepper::stepNearWrite). And
// for reads that blend slots two and four apart (lines at 96 and 192 kHz).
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

    for (const int span : { 1, 2, 4 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", span " + std::to_string (span));
        auto line = noisyLine (c.gain, generator, span);
        const auto size = line.ringSize;
        line.writeIndex = size - 200;    // wraps during the second stretch
        auto clearLine = line;    // run with the promise of clear reads where the case keeps it
        auto nearLine = line;     // stepped by hand
        std::vector<float> plainRing (line.ring.begin(), line.ring.end());
        auto plainWrite = line.writeIndex;

        for (const auto count : stretches)
        {
            std::vector<float> input ((size_t) count), output ((size_t) count), plainOutput ((size_t) count), stepFractions ((size_t) count);
            std::vector<int> readIndices ((size_t) count);
            // (as the case says for adjacent slots; slots further apart may meet the write)
            auto readsClear = c.readsClear;
            for (int n = 0; n < count; ++n)
            {
                input[(size_t) n] = noise (generator);
                stepFractions[(size_t) n] = fractions[(size_t) n % std::size (fractions)];
                // (plainWrite is the slot the step before wrote)
                const auto written = (plainWrite + 1) % size;
                readIndices[(size_t) n] = c.readIndexFor (written, n, size);
                readsClear = readsClear && (readIndices[(size_t) n] + span) % size != written;
                plainOutput[(size_t) n] = plainStep (plainRing, plainWrite, c.gain, input[(size_t) n], readIndices[(size_t) n],
                                                     stepFractions[(size_t) n], span);
            }

            line.run (input.data(), output.data(), count, readIndices.data(), stepFractions.data(), 1, false);

            for (int n = 0; n < count; ++n)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (output[(size_t) n]), std::bit_cast<std::uint32_t> (plainOutput[(size_t) n]))
                    << "step " << n << " of a stretch of " << count;
            ASSERT_EQ (line.writeIndex, plainWrite);
            ASSERT_EQ (std::memcmp (line.ring.data(), plainRing.data(), plainRing.size() * sizeof (float)), 0);

            if (span == 1)
            {
                ReverbLine::Stepper stepper (nearLine);
                std::vector<float> nearOutput ((size_t) count);
                for (int n = 0; n < count; ++n)
                    nearOutput[(size_t) n] = stepper.stepNearWrite (input[(size_t) n], readIndices[(size_t) n], stepFractions[(size_t) n]);
                stepper.finish (count);
                ASSERT_EQ (std::memcmp (nearOutput.data(), plainOutput.data(), (size_t) count * sizeof (float)), 0);
                ASSERT_EQ (nearLine.writeIndex, plainWrite);
                ASSERT_EQ (std::memcmp (nearLine.ring.data(), plainRing.data(), plainRing.size() * sizeof (float)), 0);
            }

            if (readsClear)
            {
                std::vector<float> clearOutput ((size_t) count);
                clearLine.run (input.data(), clearOutput.data(), count, readIndices.data(), stepFractions.data(), 1, true);
                ASSERT_EQ (std::memcmp (clearOutput.data(), plainOutput.data(), (size_t) count * sizeof (float)), 0);
                ASSERT_EQ (clearLine.writeIndex, plainWrite);
                ASSERT_EQ (std::memcmp (clearLine.ring.data(), plainRing.data(), plainRing.size() * sizeof (float)), 0);
            }
        }
    }
}

// The same line of both channels stepped side by side, each in a loop with
// its own output (as the damping loop around the first allpass line), gives
// each line's plain steps bit for bit: outputs, rings and write slots, for
// reads far behind the write, touching it and outside the ring, with and
// without the promise of clear reads where it holds, reading adjacent slots
// or slots four apart.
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

    for (const int span : { 1, 4 })
    for (const auto& c : cases)
    {
        for (const bool promise : { false, true })
        {
            if (promise && ! c.readsClear)
                continue;
            SCOPED_TRACE (std::string (c.name) + (promise ? ", reads promised clear" : "") + ", span " + std::to_string (span));
            std::array<ReverbLine, 2> lines;
            std::array<std::vector<float>, 2> plainRings;
            std::array<int, 2> plainWrites {};
            std::array<float, 2> feedback {}, plainFeedback {};
            for (int k = 0; k < 2; ++k)
            {
                lines[(size_t) k] = noisyLine (gains[k], generator, span);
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
                                                  readIndices[(size_t) k].back(), stepFractions[(size_t) k].back(), span);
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

// A line whose reads all lie more than a stretch behind its writes runs the
// stretch with every read taken first and its arithmetic in lanes, exactly
// as its plain steps: outputs, ring and write slot bit for bit, for stretches
// not a multiple of the lanes, its longest, reads just far enough behind,
// reads and writes wrapping round the ring's end, and positions in the
// modulation's lanes (a stride) or on their own; with reads of adjacent
// slots and of slots four apart (the later one just far enough behind).
TEST (ReverbLine, AStretchReadBehindItsWritesGivesItsPlainStepsBitForBit)
{
    struct Case
    {
        const char* name;
        float gain;
        int writeIndex;    // before the first stretch
        // How far behind step n's write the read lies, for a stretch of count.
        int (*behindFor) (int n, int count);
        int stride;
    };
    const Case cases[] = {
        { "far behind, the write wrapping", 0.7f, -150, [] (int n, int) { return 3000 + n % 3; }, 1 },
        { "just far enough behind", -0.45f, 1000, [] (int, int count) { return count + 1; }, 1 },
        { "reads wrapping round the ring's end", 0.3f, 120, [] (int n, int count) { return count + 50 - n % 2; }, 8 },
        { "the read's next slot at the ring's start", 0.9f, 40, [] (int n, int) { return 42 + n; }, 1 },
        { "no gain, moving about", 0.0f, 5000, [] (int n, int count) { return count + 1 + (n * 7) % 50; }, 8 },
    };
    constexpr int stretches[] = { 128, 1, 3, 77, ReverbLine::maxBehindCount, 130 };
    constexpr float fractions[] = { 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 0.0001f, 0.7f };

    std::mt19937 generator (41);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (const int span : { 1, 4 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", span " + std::to_string (span));
        auto line = noisyLine (c.gain, generator, span);
        const auto size = line.ringSize;
        line.writeIndex = (c.writeIndex + size) % size;
        std::vector<float> plainRing (line.ring.begin(), line.ring.end());
        auto plainWrite = line.writeIndex;

        for (const auto count : stretches)
        {
            std::vector<float> input ((size_t) count), output ((size_t) count), plainOutput ((size_t) count);
            std::vector<float> stepFractions ((size_t) (count * c.stride), -9.0f);
            std::vector<int> readIndices ((size_t) (count * c.stride), -9);
            for (int n = 0; n < count; ++n)
            {
                input[(size_t) n] = noise (generator);
                const auto at = (size_t) (n * c.stride);
                stepFractions[at] = fractions[(size_t) n % std::size (fractions)];
                readIndices[at] = ((plainWrite + 1) % size - c.behindFor (n, count) - (span - 1) + size) % size;
                plainOutput[(size_t) n] = plainStep (plainRing, plainWrite, c.gain, input[(size_t) n], readIndices[at], stepFractions[at],
                                                     span);
            }

            line.runBehind (input.data(), output.data(), count, readIndices.data(), stepFractions.data(), c.stride);

            ASSERT_EQ (std::memcmp (output.data(), plainOutput.data(), (size_t) count * sizeof (float)), 0) << "a stretch of " << count;
            ASSERT_EQ (line.writeIndex, plainWrite) << "a stretch of " << count;
            ASSERT_EQ (std::memcmp (line.ring.data(), plainRing.data(), plainRing.size() * sizeof (float)), 0) << "a stretch of " << count;
        }
    }
}

// An emptied line whose empty slots are zeroed a stretch at a time between
// its steps gives exactly the steps of a line that was all 0 (outputs, ring
// from the write on, write slot), whether little or all is zeroed at a time,
// with reads among the slots written since, among those still empty and
// across the boundary, and the write wrapping; once all of its empty slots
// are zeroed it counts as written all the way round.
TEST (ReverbLine, ZeroingAnEmptiedRingKeepsItsStepsBitForBit)
{
    struct Case
    {
        const char* name;
        int zeroedAtATime;
        int (*behindFor) (int n);    // how far behind the step's write it reads
    };
    const Case cases[] = {
        { "a little at a time, reading far behind", 700, [] (int n) { return 2000 + n % 5; } },
        { "all at once", 1 << 30, [] (int n) { return 300 + n % 3; } },
        { "a few slots at a time, reading just behind", 3, [] (int n) { return 2 + n % 4; } },
        { "across the boundary of the written slots", 2048, [] (int n) { return n % 900 + 1; } },
    };
    constexpr int stretchLength = 128;

    std::mt19937 generator (53);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (const int span : { 1, 4 })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + ", span " + std::to_string (span));
        auto line = noisyLine (0.6f, generator, span);
        line.writeIndex = line.lastWritten = line.ringSize - 5000;
        line.clear();
        const auto size = line.ringSize;
        std::vector<float> plainRing ((size_t) size, 0.0f);
        auto plainWrite = line.writeIndex;

        for (int start = 0; start < size + 3 * stretchLength; start += stretchLength)
        {
            line.zeroEmptySlots (c.zeroedAtATime);
            for (int n = 0; n < stretchLength; ++n)
            {
                const auto input = noise (generator);
                const auto fraction = 0.125f * (float) (n % 9);
                const auto readIndex = ((plainWrite + 1) % size - c.behindFor (start + n) + size) % size;
                const auto expected = plainStep (plainRing, plainWrite, 0.6f, input, readIndex, fraction, span);
                ASSERT_EQ (std::bit_cast<std::uint32_t> (line.step (input, readIndex, fraction)), std::bit_cast<std::uint32_t> (expected))
                    << "step " << start + n;
            }
            ASSERT_EQ (line.writeIndex, plainWrite);
        }

        EXPECT_GE (line.liveSamples, size);
        EXPECT_EQ (std::memcmp (line.ring.data(), plainRing.data(), (size_t) size * sizeof (float)), 0);
    }
}

// A ring that still holds the zeros its preparation wrote is empty as it is:
// a clear (the preparation's own, a transport start) leaves it written all
// the way round, so a reverb switched on for the first time zeroes nothing on
// the audio thread. Once its writes stay, a clear empties it as before.
TEST (ReverbLine, AClearOfARingThatHoldsOnlyItsPreparedZerosLeavesNothingToZero)
{
    ReverbLine line;
    line.prepare (48000, 0.5f);
    line.clear();
    EXPECT_GE (line.liveSamples, line.ringSize);

    line.step (0.25f, 100, 0.0f);
    line.holdsOnlyZeros = false;
    line.clear();
    EXPECT_EQ (line.liveSamples, 0);
}
