// Effects moved by the host while a chord sounds, heard through the built
// bundle: what rang before the move rings out as it would have in the old
// order while what is played from the move on goes through the new one, so
// every kind of move (one effect, a swap, all six reversed, a second order
// written during a move, a drag back and forth every 20 to 300 ms for two
// seconds, a move once the keys are up and only the echoes ring) sounds
// between the two orders it goes between (MoveMeasure.h), on a saw chord and
// on the default patch with all six effects on, at 44.1 to 192 kHz and in
// blocks of 64 to 2048; and where the two orders sound alike (the delay and
// the reverb unmodulated, the filter and the delay) the moved render is the
// unmoved one within −60 dB.
#include "HostTestSupport.h"
#include "MoveMeasure.h"

#include <array>
#include <iostream>

using namespace hosttest;

namespace
{
const char* const positionIds[] = { "SAT_POSITION", "FILTER_POSITION", "CHORUS_POSITION",
                                    "FLUTTER_POSITION", "DELAY_POSITION", "REVERB_POSITION" };

using Positions = std::array<float, 6>;
constexpr Positions inOrder { 0, 1, 2, 3, 4, 5 }, reverbOnTop { 1, 2, 3, 4, 5, 0 }, chorusAndDelaySwapped { 0, 1, 4, 3, 2, 5 },
                    reversed { 5, 4, 3, 2, 1, 0 }, delayAndReverbSwapped { 0, 1, 2, 3, 5, 4 }, filterAndDelaySwapped { 0, 4, 2, 3, 1, 5 };

// C3 C4 E4 G4, held from the start (and let go, when given).
Events chord (double rate, double keysUp)
{
    Events events;
    for (const int note : { 48, 60, 64, 67 })
    {
        events.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
        if (keysUp > 0.0)
            events.push_back ({ (int) std::lround (keysUp * rate), juce::MidiMessage::noteOff (1, note) });
    }
    return events;
}

std::vector<Setting> withSwitches (std::vector<Setting> patch, std::initializer_list<int> on)
{
    for (int e = 0; e < 6; ++e)
        patch.push_back ({ onSwitchIds[e], std::find (on.begin(), on.end(), e) != on.end() ? 1.0f : 0.0f });
    return patch;
}

// One saw on every voice, at the output gain of 0.1.
std::vector<Setting> heldSawChord (std::initializer_list<int> on = { 0, 1, 2, 3, 4, 5 })
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.1f });
    return withSwitches (patch, on);
}

std::vector<Setting> defaultPatchAllOn()
{
    return withSwitches ({ { "RANDOMOSCPHASE", 0.0f } }, { 0, 1, 2, 3, 4, 5 });
}

struct Reorder
{
    double at;
    Positions to;
};

// Dragged between the first order and the other, the times between the
// moves running through 20 to 300 ms, for two seconds from the given time.
std::vector<Reorder> dragBetween (const Positions& other, double from)
{
    std::vector<Reorder> moves;
    const double gaps[] = { 0.02, 0.3, 0.05, 0.2, 0.1, 0.15, 0.03, 0.25, 0.07 };
    double at = from;
    for (int k = 0; at < from + 2.0; ++k)
    {
        moves.push_back ({ at, k % 2 == 0 ? other : inOrder });
        at += gaps[(size_t) k % std::size (gaps)];
    }
    return moves;
}

struct Case
{
    const char* name;
    std::vector<Setting> patch;
    std::vector<Reorder> moves;
    Format format;
    double keysUp = 0.0;
    bool soundsAlike = false;
};

// Fresh instances play the chord alike until the move: one moved, one in
// the first order and one in the other order all along.
struct Renders
{
    Render moved;
    juce::AudioBuffer<float> first, other;
};

Renders playAll (const Case& c, double length)
{
    const auto patchIn = [&c] (const Positions& positions)
    {
        auto patch = c.patch;
        for (int e = 0; e < 6; ++e)
            patch.push_back ({ positionIds[e], positions[(size_t) e] });
        return patch;
    };
    const auto& otherOrder = c.moves.back().to == inOrder ? c.moves.front().to : c.moves.back().to;
    const auto notes = chord (c.format.rate, c.keysUp);

    Renders r;
    auto moving = pluginWith (c.format, patchIn (inOrder)), first = pluginWith (c.format, patchIn (inOrder)),
         other = pluginWith (c.format, patchIn (otherOrder));
    if (moving == nullptr || first == nullptr || other == nullptr)
        return r;
    std::vector<BetweenBlocks> writes;
    for (const auto& move : c.moves)
        writes.push_back ({ move.at, [move] (juce::AudioPluginInstance& p)
                            {
                                for (int e = 0; e < 6; ++e)
                                    setPlain (p, positionIds[e], move.to[(size_t) e]);
                            } });
    r.moved = render (*moving, c.format, length, notes, writes);
    r.first = render (*first, c.format, length, notes).out;
    r.other = render (*other, c.format, length, notes).out;
    return r;
}
} // namespace

TEST (EffectReorderLevelHost, EveryMoveSoundsBetweenTheTwoOrdersAndOrdersThatSoundAlikeStayAsTheyWere)
{
    // The moves land once the delay's echo and the reverb are in. Before,
    // dragging the reverb and the chorus back and forth built the level up
    // by 9 to 14 dB, the reverb moved past a sounding effect dropped the
    // chord 9 to 11 dB under either order for 40 to 70 ms, the delay and the
    // reverb swapped sagged 5.5 to 6 dB, all six reversed crackled with
    // steps 3 to 4 times the orders' own, and a move once the keys were up
    // left a hole 3 to 5 ms long.
    const Case cases[] = {
        { "saw chord, the reverb taken to the top", heldSawChord(), { { 0.6, reverbOnTop } }, { 44100.0, 64 } },
        { "default patch, the chorus and the delay swapped", defaultPatchAllOn(), { { 0.6, chorusAndDelaySwapped } }, { 48000.0, 2048 } },
        { "saw chord, all six reversed", heldSawChord(), { { 0.6, reversed } }, { 192000.0, 64 } },
        { "default patch, all six reversed", defaultPatchAllOn(), { { 0.6, reversed } }, { 96000.0, 512 } },
        { "saw chord, a second order written during the move", heldSawChord(), { { 0.6, reversed }, { 0.6015, chorusAndDelaySwapped } },
          { 48000.0, 64 } },
        { "default patch, dragged back and forth", defaultPatchAllOn(), dragBetween (reverbOnTop, 0.6), { 44100.0, 512 } },
        { "saw chord, moved once the keys are up", heldSawChord(), { { 0.7, reversed } }, { 48000.0, 128 }, 0.55 },
        { "saw chord, the delay and the reverb swapped, unmodulated", heldSawChord ({ 4, 5 }),
          { { 0.6, delayAndReverbSwapped } }, { 96000.0, 64 }, 0.0, true },
        { "saw chord, the filter and the delay swapped", heldSawChord ({ 1, 4 }), { { 0.6, filterAndDelaySwapped } },
          { 44100.0, 2048 }, 0.0, true },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + traceOf (c.format));
        if (c.soundsAlike)
            c.patch.push_back ({ "REVERBMODDEPTH", 0.0f });
        const double length = c.moves.back().at + 0.8;
        const auto r = playAll (c, length);
        ASSERT_EQ (r.moved.changedAt.size(), c.moves.size());
        const int at = r.moved.changedAt.front();
        const auto& out = r.moved.out;
        EXPECT_EQ (firstBadSample (out), "");
        // (fresh instances play alike until the move)
        ASSERT_EQ (largestDifference (out, r.first, 0, at), 0.0f);

        if (c.soundsAlike)
        {
            const auto difference = decibels (largestDifference (out, r.first, 0, out.getNumSamples()) / out.getMagnitude (0, out.getNumSamples()));
            std::cout << "[ figures  ] " << c.name << ", " << traceOf (c.format) << ": moved against unmoved " << difference << " dB" << std::endl;
            EXPECT_LT (difference, -60.0);
            continue;
        }

        const auto figures = movemeasure::measure (out, r.first, r.other, at - samplesOf (c.format, 0.05), out.getNumSamples(), c.format.rate);
        std::cout << "[ figures  ] " << c.name << ", " << traceOf (c.format) << ": " << movemeasure::describe (figures) << std::endl;
        EXPECT_TRUE (movemeasure::withinBounds (figures));
    }
}
