// Effects moved by the host while a chord sounds, heard through the built
// bundle: what rang before the move rings out as it would have in the old
// order while what is played from the move on goes through the new one, so
// every kind of move (one effect, a swap, all six reversed, a second order
// written during a move, a drag back and forth every 20 to 300 ms for two
// seconds, a move once the keys are up and only the echoes ring, moves while
// the last moves' tails still ring: two 0.3 s apart, the reverb walked up
// the list, the delay walked up and down at gaps of 20 to 300 ms) sounds
// between the two orders around each move (MoveMeasure.h), on a saw chord and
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
constexpr Positions inOrder { 0, 1, 2, 3, 4, 5 }, reverbOnTop { 1, 2, 3, 4, 5, 0 }, delayThenReverbOnTop { 2, 3, 4, 5, 0, 1 }, chorusAndDelaySwapped { 0, 1, 4, 3, 2, 5 },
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

// The reverb walked up the list one place at a time, from the given time on
// every gap seconds, steps times.
std::vector<Reorder> reverbWalkedUp (double from, double gap, int steps)
{
    std::vector<Reorder> moves;
    auto positions = inOrder;
    for (int k = 0; k < steps; ++k)
    {
        const auto reverbAt = positions[5];
        for (auto& p : positions)
            if (p == reverbAt - 1)
                p = reverbAt;
        positions[5] = reverbAt - 1;
        moves.push_back ({ from + k * gap, positions });
    }
    return moves;
}

// The delay walked one place up or down at a time (a fixed draw), the gaps
// between the moves running through 20 to 300 ms, from the given time on.
std::vector<Reorder> delayWalk (double from, int steps)
{
    std::vector<Reorder> moves;
    const double gaps[] = { 0.02, 0.3, 0.05, 0.2, 0.12, 0.15, 0.03, 0.25, 0.07, 0.28, 0.1, 0.04, 0.18, 0.09, 0.22, 0.06, 0.3 };
    const int upOrDown[] = { -1, -1, 1, -1, -1, -1, 1, 1, -1, -1, 1, 1, 1, -1, 1, 1, 1, -1 };
    auto positions = inOrder;
    double at = from;
    for (int k = 0; k < steps; ++k)
    {
        const auto delayAt = positions[4];
        auto to = delayAt + (float) upOrDown[(size_t) k % std::size (upOrDown)];
        if (to < 0.0f || to > 5.0f)
            to = delayAt - (to - delayAt);
        for (auto& p : positions)
            if (p == to)
                p = delayAt;
        positions[4] = to;
        moves.push_back ({ at, positions });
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
    // (where moves while earlier tails ring still dip deeper: the README
    // says how far)
    movemeasure::Limits limits {};
};

// Fresh instances play the chord alike until the first move: one moved, and
// one in each order the moves pass through, unmoved all along (the first
// order first).
struct Renders
{
    Render moved;
    std::vector<Positions> orders;
    std::vector<juce::AudioBuffer<float>> unmoved;

    const juce::AudioBuffer<float>& of (const Positions& order) const
    {
        return unmoved[(size_t) (std::find (orders.begin(), orders.end(), order) - orders.begin())];
    }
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
    const auto notes = chord (c.format.rate, c.keysUp);

    Renders r;
    r.orders.push_back (inOrder);
    for (const auto& move : c.moves)
        if (std::find (r.orders.begin(), r.orders.end(), move.to) == r.orders.end())
            r.orders.push_back (move.to);

    auto moving = pluginWith (c.format, patchIn (inOrder));
    if (moving == nullptr)
        return r;
    std::vector<BetweenBlocks> writes;
    for (const auto& move : c.moves)
        writes.push_back ({ move.at, [move] (juce::AudioPluginInstance& p)
                            {
                                for (int e = 0; e < 6; ++e)
                                    setPlain (p, positionIds[e], move.to[(size_t) e]);
                            } });
    r.moved = render (*moving, c.format, length, notes, writes);
    for (const auto& order : r.orders)
    {
        auto still = pluginWith (c.format, patchIn (order));
        if (still == nullptr)
            return {};
        r.unmoved.push_back (render (*still, c.format, length, notes).out);
    }
    return r;
}

// From each move to the next (moves closer than 20 ms taken as one, the
// first from 50 ms before it), between the order before and the order after.
std::vector<movemeasure::Stretch> eachMoveOf (const Case& c, const Renders& r)
{
    return movemeasure::stretchesOf (r.moved.changedAt, r.moved.out.getNumSamples(), samplesOf (c.format, 0.05),
                                     samplesOf (c.format, 0.02), [&] (size_t k)
                                     { return &r.of (k == 0 ? inOrder : c.moves[k - 1].to); });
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
        // Moves while the last move's tails still ring. Before, the older
        // tails were faded out for the next move's slots, and the sound the
        // reverb and the delay had built went with them: 8 to 15 dB under
        // the quieter order for up to a second. The saw chord still dips
        // deeper than one move does (the README says how far).
        { "saw chord, the reverb to the top, then the delay 0.3 s later", heldSawChord(),
          { { 2.0, reverbOnTop }, { 2.3, delayThenReverbOnTop } }, { 48000.0, 64 }, 0.0, false, { 4.5 } },
        { "default patch, the reverb to the top, then the delay 0.3 s later", defaultPatchAllOn(),
          { { 2.0, reverbOnTop }, { 2.3, delayThenReverbOnTop } }, { 44100.0, 2048 } },
        { "saw chord, the reverb up one place, then one more 0.3 s later", heldSawChord(), reverbWalkedUp (2.0, 0.3, 2),
          { 96000.0, 512 }, 0.0, false, { 4.0, 1.5 } },
        { "saw chord, the reverb up five places, one every 0.3 s", heldSawChord(), reverbWalkedUp (2.0, 0.3, 5),
          { 48000.0, 256 }, 0.0, false, { 6.5, 1.0, 8 } },
        { "saw chord, the delay walked a place at a time every 20 to 300 ms", heldSawChord(), delayWalk (1.5, 18),
          { 48000.0, 128 }, 0.0, false, { 4.5, 1.0, 12 } },
        { "default patch, the delay walked a place at a time every 20 to 300 ms", defaultPatchAllOn(), delayWalk (1.5, 18),
          { 192000.0, 1024 } },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + traceOf (c.format));
        if (c.soundsAlike)
            c.patch.push_back ({ "REVERBMODDEPTH", 0.0f });
        const double length = c.moves.back().at + 0.8;
        const auto r = playAll (c, length);
        ASSERT_EQ (r.moved.changedAt.size(), c.moves.size());
        ASSERT_EQ (r.unmoved.size(), r.orders.size());
        const int at = r.moved.changedAt.front();
        const auto& out = r.moved.out;
        EXPECT_EQ (firstBadSample (out), "");
        // (fresh instances play alike until the move)
        ASSERT_EQ (largestDifference (out, r.of (inOrder), 0, at), 0.0f);

        if (c.soundsAlike)
        {
            const auto difference = decibels (largestDifference (out, r.of (inOrder), 0, out.getNumSamples()) / out.getMagnitude (0, out.getNumSamples()));
            std::cout << "[ figures  ] " << c.name << ", " << traceOf (c.format) << ": moved against unmoved " << difference << " dB" << std::endl;
            EXPECT_LT (difference, -60.0);
            continue;
        }

        const auto stretches = eachMoveOf (c, r);
        const auto each = movemeasure::measureEach (out, stretches, c.format.rate, c.limits);
        std::cout << "[ figures  ] " << c.name << ", " << traceOf (c.format) << ": " << movemeasure::describe (each.worst) << std::endl;
        EXPECT_TRUE (each.within);
    }
}
