#include "EffectTestSupport.h"
#include "effects/ModulationLanes.h"
#include "effects/ReverbModulation.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace effecttest;

namespace
{
    // One line's read position for one step, as the network defines it on
    // its own: the write slot steps, the offset glides toward its target,
    // the coupled-form sine steps (restarted when it runs away past ±2) and
    // the offset plus the sine times the depth is the read position behind
    // the write, counted in the line's read spans: a whole number of spans
    // (their slots limited to ±1e9, 0 when not finite) and a share of one.
    struct PlainModulation
    {
        double a, b, target, smoothed;
        float coefficient, amplitude, oscillatorA, oscillatorB;
        int writeIndex, ringSize, span;

        explicit PlainModulation (const ReverbLine& line)
            : a (line.smoothingA), b (line.smoothingB), target (line.targetOffset), smoothed (line.smoothedOffset),
              coefficient (line.oscillatorCoefficient), amplitude (line.amplitude), oscillatorA (line.oscillatorA),
              oscillatorB (line.oscillatorB), writeIndex (line.writeIndex), ringSize (line.ringSize), span (line.readSpan)
        {
        }

        // The read slot and fraction; clear when the slot lies inside the
        // ring and neither it nor the one span on is the one written.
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
            const auto spans = offset * (1.0 / (double) span);
            const auto limit = 1.0e9 / (double) span;
            const auto wholeSpans = std::isfinite (offset) ? (int) std::clamp (spans, -limit, limit) : 0;
            const auto unwrapped = writeIndex + wholeSpans * span;
            const auto index = unwrapped % ringSize;
            clear = clear && index >= 0 && index < ringSize && index != writeIndex && (index + span) % ringSize != writeIndex;
            return { index, (float) (spans - (double) wholeSpans) };
        }
    };
}

// The modulation of a channel's lines, run a stretch at a time side by side
// (narrow, and with AVX where the processor has it), gives every line's read
// positions and leaves its glide and sine exactly as its plain steps one
// after another: slots and fractions bit for bit, in the usual case and in
// every unusual one, where one line is unusual among usual ones, with the
// write slot wrapping inside a stretch, for both channels' phases, with reads
// of adjacent slots and (at 96 and 192 kHz) of slots two and four apart. A
// run it calls clear reads clear at every step of every line; a line it
// finds reading behind the stretch reads no slot the stretch wrote before
// the read, and every line whose reads all lie more than the stretch's
// length behind their writes is found so.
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
        { "settled, 192 kHz", 192000, 0.06f, 66.0f, 0.75f, settled, true },
        { "192 kHz, write slots wrapping at different steps", 192000, 0.1f, 40.0f, 2.0f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; line.writeIndex = line.ringSize - 3 - 40 * k; }, true },
        { "192 kHz, reads sweeping across the write", 192000, 1.0f, 12.0f, 2000.0f,
          [] (ReverbLine& line, int) { line.smoothedOffset = line.targetOffset = 0.0; }, false },
        { "192 kHz, one line's offset just over a ring", 192000, 0.1f, 66.0f, 0.75f,
          [] (ReverbLine& line, int k) { line.smoothedOffset = line.targetOffset; if (k == 7) line.smoothedOffset = line.targetOffset = line.ringSize + 10.25; }, false },
        { "settled, lines about a stretch long", 48000, 0.002f, 3.0f, 0.75f, settled, true },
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
                std::array<ReverbLine, ReverbModulation::numLines> lines;
                std::vector<PlainModulation> plain;
                for (int k = 0; k < ReverbModulation::numLines; ++k)
                {
                    auto& line = lines[(size_t) k];
                    line.prepare (c.rate, 0.5f, k == 0 ? 1 : ReverbLine::readSpanAt (c.rate));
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
                    int readIndices[128 * ReverbModulation::numLanes];
                    float fractions[128 * ReverbModulation::numLanes];
                    unsigned linesReadingBehind = 0xffffu;
                    const auto usual = ReverbModulation::modulate (lines, count, quadrature, readIndices, fractions, linesReadingBehind);
                    if (c.usual || stretch == 0)
                    {
                        EXPECT_EQ (usual, c.usual) << "stretch " << stretch;
                    }
                    if (! usual)
                    {
                        EXPECT_EQ (linesReadingBehind, 0u);
                    }

                    auto clear = true;
                    std::array<int, ReverbModulation::numLines> nearest;
                    nearest.fill (std::numeric_limits<int>::max());
                    for (int n = 0; n < count; ++n)
                    {
                        for (int k = 1; k < ReverbModulation::numLines; ++k)
                        {
                            const auto [index, fraction] = plain[(size_t) k].step (quadrature, clear);
                            // (how far behind this step's write the later of the
                            // read's slots lies; the stretch wrote the n slots
                            // before that write)
                            const auto size = plain[(size_t) k].ringSize, span = plain[(size_t) k].span;
                            const auto behind = index >= 0 && index < size ? (plain[(size_t) k].writeIndex - index + size) % size - (span - 1) : -1;
                            nearest[(size_t) k] = std::min (nearest[(size_t) k], behind);
                            if (((linesReadingBehind >> (k - 1)) & 1u) != 0)
                            {
                                ASSERT_GE (behind, n + 2) << "line " << k << ", step " << n << " of " << count;
                            }
                            const auto at = (size_t) (n * ReverbModulation::numLanes + k - 1);
                            ASSERT_EQ (readIndices[at], index) << "line " << k << ", step " << n << " of " << count;
                            ASSERT_EQ (std::bit_cast<std::uint32_t> (fractions[at]), std::bit_cast<std::uint32_t> (fraction))
                                << "line " << k << ", step " << n << " of " << count;
                        }
                    }
                    if (usual)
                    {
                        EXPECT_TRUE (clear);
                        for (int k = 1; k < ReverbModulation::numLines; ++k)
                            EXPECT_EQ (((linesReadingBehind >> (k - 1)) & 1u) != 0, nearest[(size_t) k] > count)
                                << "line " << k << ", stretch " << stretch;
                    }

                    for (int k = 1; k < ReverbModulation::numLines; ++k)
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
            ReverbModulation::glidePredelay (line, count, readIndices, fractions);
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
