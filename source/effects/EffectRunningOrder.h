#pragma once

// The order the chain runs its effects in, and its moves from one order to
// another with the ring-outs they leave. EffectChain owns one and hands it
// the published order once per block; it runs the effects in that order
// through their switches (EffectSwitches), on the slots of their pairs
// (EffectPair), and owns the ring-outs (EffectRingOut) that play on the
// pairs' second slots. Audio thread, but for preparation; allocates nothing
// there.
//
// A new order under sound moves by superposition (EffectRingOut): the range
// of effects the two orders run differently (EffectMove) hands its slots,
// with all they hold, to a ring-out that plays their tails out in the old
// order, while the new order's range runs on the second slots from empty
// lines; the signal before the range is handed from one to the other over
// EffectRingOut::handOverSeconds. A move back to the order a ring-out still
// plays takes its slots back instead (dragging an effect up and down the
// list meets only two orders). A move that needs a slot a ring-out still
// holds fades that ring-out out over ringOutFadeSeconds first and follows
// once the slot is cleared; but within recentMoveSeconds of the last move,
// whose ring-out holds the long past of the order before it, that order
// takes its slots back first and what the live effects heard since fades
// out instead. A move asked for while a ring-out still hears its input
// waits until it is through. An order that differs only in effects that
// are off is taken at once, and so is any order at the first block after a
// preparation. An order whose positions collide (a reorder written one
// position at a time, EffectLayout) is taken only once it has stood for
// collidingOrderSeconds, so such a reorder moves the sound once, from the
// order before it to the order after.
//
// At a transport start the reverb starts as after a preparation for what
// plays from then on (empty lines, its modulation at its start, its glides
// at its settings), while its old network, fed nothing, fades out over
// startFadeSeconds (a ring-out too): what plays from a start is the same
// whatever played before it. But a sound held across the start (the reverb
// heard sound within heldSoundSeconds before it: a chord held by the keys
// or the pedal) goes on as it plays. Its reverb is most of its level, and
// only the old network holds it (a new one would take a tenth of a second
// and more to build it again); and what sounds across a start came from
// before it, whatever the reverb does.

#include "effects/EffectMove.h"
#include "effects/EffectPair.h"
#include "effects/EffectRingOut.h"
#include "effects/EffectSwitches.h"

#include <array>
#include <cstdint>

class EffectRunningOrder
{
public:
    using Order = EffectMove::Order;

    // How long an order whose positions collide must stand to be taken.
    static constexpr double collidingOrderSeconds = 0.02;
    // A ring-out faded out for a move that needs its slots.
    static constexpr double ringOutFadeSeconds = 0.1;
    // The reverb's old network at a transport start.
    static constexpr double startFadeSeconds = 0.005;
    // A sound the reverb heard this soon before a transport start is held
    // across it.
    static constexpr double heldSoundSeconds = 0.01;
    // A move this soon after the last takes the order before that back
    // first (see moveTo).
    static constexpr double recentMoveSeconds = 0.25;

    EffectRunningOrder (std::array<EffectPair, numEffectTypes>& pairsToRun, EffectSwitches& switchesToRunThrough);

    EffectRunningOrder (const EffectRunningOrder&) = delete;
    EffectRunningOrder& operator= (const EffectRunningOrder&) = delete;

    // Sizes the ring-outs' buffers for blocks of at most maximumBlockSize
    // samples. Not for the audio thread.
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    // Every ring-out ends at once, letting go of nothing (the chain's fresh
    // start, which empties the pairs itself).
    void stopRingOuts() noexcept;

    // Makes the ring-outs' buffers writable ahead (WritablePages).
    void prefaultForWriting() const noexcept;

    // Before the block, after the switches: takes the published order once
    // it is due (distinct: its positions do not collide) and the move to it
    // can start.
    void follow (const Order& wanted, bool distinct) noexcept;

    // Before the block: the reverb's fresh start at a transport start. True
    // once it is done (or not needed); false while its stage in a ring-out
    // that holds its second slot fades out first.
    bool restartReverb() noexcept;

    // Runs the effects in the running order on the buffer, each ring-out
    // joining and hearing the signal where it does.
    void run (juce::AudioBuffer<float>& buffer) noexcept;

    // After the block: the ring-outs that are over let go of their slots.
    void endBlock (int numSamples) noexcept;

    bool runs (const Order& order) const noexcept { return running == order; }
    int ringOutsPlaying() const noexcept;

    // A look inside for the tests: told on the audio thread the signal after
    // every effect the order runs (ringOut false) and after every ring-out
    // joins it before an effect or at the end (blank); nothing is told while
    // none is set.
    struct Watch
    {
        virtual ~Watch() = default;
        virtual void heard (EffectType effect, bool ringOut, const juce::AudioBuffer<float>& signal) noexcept = 0;
    };
    void setWatch (Watch* newWatch) noexcept { watch = newWatch; }

private:
    // Whether two orders run the sounding effects (on, or fading) alike.
    bool soundAlike (const Order& a, const Order& b) const noexcept;
    // Starts the move to the order, or fades out what stands in its way.
    void moveTo (const Order& wanted) noexcept;
    // Starts the move (taking the partner's slots back, when given) unless a
    // ring-out or a slot still being cleared stands in its way.
    bool startMove (const Order& wanted, const EffectMove& move, EffectRingOut* partner) noexcept;
    // Whether the ring-out holds a slot the move needs, or joins the signal
    // inside the moved range.
    static bool standsInTheWay (const EffectRingOut& ringOut, const EffectMove& move) noexcept;
    void meetRingOuts (EffectType before, juce::AudioBuffer<float>& buffer) noexcept;
    // Runs a ring-out's stages, letting go of the slots it is done with.
    void runRingOut (EffectRingOut& ringOut) noexcept;
    // A free ring-out, and the ring-outs from the oldest.
    EffectRingOut& freeRingOut() noexcept;
    template <typename Visit>
    void forEachRingOutByAge (Visit&& visit) noexcept;

    std::array<EffectPair, numEffectTypes>& pairs;
    EffectSwitches& switches;
    // The order the effects run in, the published one and how long (in
    // samples) it has stood.
    Order running {}, lastWanted {};
    juce::int64 wantedFor = 0;
    int collidingOrderLength = 1, ringOutFadeLength = 1, startFadeLength = 1, recentMoveLength = 1, heldSoundLength = 1;
    // A fresh start of the reverb waits for its second slot (the sound then
    // heard since the start holds nothing across it).
    bool restartWaits = false;
    juce::int64 samplesPlayed = 0;
    std::array<EffectRingOut, numEffectTypes> ringOuts;
    std::uint64_t ringOutsStarted = 0;
    juce::AudioBuffer<float> stageDry;           // a ring-out stage's input while it fades
    Watch* watch = nullptr;
};
