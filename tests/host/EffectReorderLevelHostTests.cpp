// Effects moved by the host while a chord is held leave no hole in the level
// and no click: the output's envelope (Hilbert, in 1 ms means) never stays
// more than 6 dB under the lower of the steady levels before and after the
// move, and under what the chord plays there in either order, for 3 ms or
// more, and the largest step around the move stays near the chord's own,
// for one effect moved, two swapped and all six reversed, at 44.1 to
// 192 kHz and in blocks of 64 to 2048.
#include "EnvelopeMeasure.h"
#include "HostTestSupport.h"

#include <array>
#include <iostream>

using namespace hosttest;

namespace
{
const char* const positionIds[] = { "SAT_POSITION", "FILTER_POSITION", "CHORUS_POSITION",
                                    "FLUTTER_POSITION", "DELAY_POSITION", "REVERB_POSITION" };

// C3 C4 E4 G4, held from the start.
const Events heldChord { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                         { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                         { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
                         { 0, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } };

// One sine on every voice (its steps are its slope, so a click stands out)
// with the effects given on at their defaults, well below the output's soft
// limit, which would hide a change of level. The delay's echo comes after
// 0.2 s (at its default 0.5 s the test would take longer, and nothing else
// changes), and the reverb's lines are not modulated: modulated, its own
// steady sound beats, so no level of it holds still to compare with.
std::vector<Setting> patchWith (std::initializer_list<const char*> onSwitches)
{
    auto patch = heldSine (0.04f);
    patch.insert (patch.end(), { { "DELAYRATEL", 0.2f }, { "DELAYRATER", 0.2f }, { "REVERBMODDEPTH", 0.0f } });
    for (const auto* id : onSwitches)
        patch.push_back ({ id, 1.0f });
    return patch;
}

std::vector<Setting> allSix() { return patchWith ({ "SATURATIONBYPASS", "FILTERBYPASS", "CHORUSBYPASS",
                                                "FLUTTERBYPASS", "DELAYBYPASS", "REVERBBYPASS" }); }

struct Move
{
    const char* name;
    std::vector<Setting> patch;
    std::vector<Setting> positions;    // written one after the other between two blocks
};

const Move swapped { "chorus and delay swapped", patchWith ({ "CHORUSBYPASS", "DELAYBYPASS" }),
                     { { "CHORUS_POSITION", 4.0f }, { "DELAY_POSITION", 2.0f } } };
// (onto the saturation's position: it runs second, after the saturation)
const Move moved { "the delay moved up, all six on", allSix(), { { "DELAY_POSITION", 0.0f } } };
const Move reversed { "all six reversed", allSix(),
                      { { "SAT_POSITION", 5.0f }, { "FILTER_POSITION", 4.0f }, { "CHORUS_POSITION", 3.0f },
                        { "FLUTTER_POSITION", 2.0f }, { "DELAY_POSITION", 1.0f }, { "REVERB_POSITION", 0.0f } } };

// Every kind of move, every rate and every block size, not every pair: each
// case loads three instances, and loading one takes far longer than its
// renders.
struct Case
{
    const Move& move;
    Format format;
};

const Case cases[] = {
    { swapped, { 44100.0, 64 } },
    { moved, { 48000.0, 2048 } },
    { reversed, { 96000.0, 512 } },
    { reversed, { 192000.0, 64 } },
};

// The same chord played three times by fresh instances: moved, left in the
// old order, and in the new order from the start. (An instance that has
// played keeps what its filters and modulation hold through a preparation,
// so only fresh ones play exactly alike until the move.)
struct ThreeRenders
{
    Render moved;
    juce::AudioBuffer<float> oldOrder, newOrder;
};

ThreeRenders playThree (const Move& move, const Format& format, double movedAt, double length)
{
    auto oldPatch = move.patch;
    for (int e = 0; e < 6; ++e)
        oldPatch.push_back ({ positionIds[e], (float) e });
    auto newPatch = oldPatch;
    newPatch.insert (newPatch.end(), move.positions.begin(), move.positions.end());

    ThreeRenders r;
    auto moving = pluginWith (format, oldPatch), still = pluginWith (format, oldPatch), moved = pluginWith (format, newPatch);
    if (moving == nullptr || still == nullptr || moved == nullptr)
        return r;
    const BetweenBlocks writes { movedAt, [&move] (juce::AudioPluginInstance& p)
                                 {
                                     for (const auto& position : move.positions)
                                         setPlain (p, position.id, position.plain);
                                 } };
    r.moved = render (*moving, format, length, heldChord, { writes });
    r.oldOrder = render (*still, format, length, heldChord).out;
    r.newOrder = render (*moved, format, length, heldChord).out;
    return r;
}
} // namespace

TEST (EffectReorderLevelHost, MovingEffectsUnderAHeldChordLeavesNoHoleAndNoClick)
{
    // The move lands 0.6 s in, once the delay's echo and the reverb are in.
    // The steady levels: 100 ms before it, and 100 ms from 40 ms after it
    // (the new order's sound, its delay still replaying what the old order
    // fed it). A chord's 1 ms means swing by ten and more dB as its notes'
    // waves and the chorus's and flutter's copies meet, and fall more than
    // 6 dB under its level for 3 to 5 ms now and then on their own: a mean
    // counts as a hole where it also lies 6 dB under what the chord plays
    // there in either order. The chain used to duck every link to almost
    // nothing for the new order: 19 to 41 dB under for 3 to 7 ms.
    constexpr double movedAt = 0.6, length = 0.78;
    for (const auto& c : cases)
    {
        const auto& format = c.format;
        SCOPED_TRACE (juce::String (c.move.name) + ", " + traceOf (format));
        const auto r = playThree (c.move, format, movedAt, length);
        ASSERT_EQ (r.moved.changedAt.size(), 1u);
        const int at = r.moved.changedAt[0];
        const auto& out = r.moved.out;
        EXPECT_EQ (firstBadSample (out), "");
        // (fresh instances play alike until the move)
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < at; ++i)
                ASSERT_EQ (out.getSample (channel, i), r.oldOrder.getSample (channel, i)) << "sample " << i;

        // The largest step from 10 ms before the move to 30 ms after it, against
        // the chord's own steps in the 100 ms before and after.
        const auto steps = steps::measureTransition (out, at, format.rate, 0.03, 0.1);
        EXPECT_LE (steps.ratio(), steps::boundOverSteady);

        const int atMs = (int) (at * 1000.0 / format.rate);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto envelope = hilbert::millisecondsDb (out, channel, format.rate);
            const auto oldEnvelope = hilbert::millisecondsDb (r.oldOrder, channel, format.rate);
            const auto newEnvelope = hilbert::millisecondsDb (r.newOrder, channel, format.rate);
            const double before = hilbert::steadyLevelDb (envelope, atMs - 110, atMs - 10);
            const double after = hilbert::steadyLevelDb (envelope, atMs + 40, atMs + 140);
            const double lower = std::min (before, after);
            // (the plain measure, for the figures)
            const auto underLevel = hilbert::holeIn (envelope, atMs - 5, atMs + 40, lower);

            const auto hole = hilbert::holeUnder (envelope, { &oldEnvelope, &newEnvelope }, atMs - 5, atMs + 40, lower);

            std::cout << "[ figures  ] " << c.move.name << ", " << traceOf (format) << ", channel " << channel
                      << ": steady " << before << " / " << after << " dB; " << underLevel.underDb << " dB under, "
                      << underLevel.longestMs << " ms past 6 dB (" << hole.underDb << " dB, " << hole.longestMs
                      << " ms under either order's own too); step " << steps.event << " against a steady "
                      << steps.steady << " (" << steps.ratio() << " x)" << std::endl;
            EXPECT_GT (lower, -40.0) << "channel " << channel;
            EXPECT_LT (hole.longestMs, hilbert::shortestHeardHoleMs) << "channel " << channel;
        }
    }
}
