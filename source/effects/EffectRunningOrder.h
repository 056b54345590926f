#pragma once

// The order the chain runs its effects in, and its moves from one order to
// another with the ring-outs they leave. EffectChain owns one and hands it
// the published order once per block; it runs the effects in that order
// through their switches (EffectSwitches), on the live slots of their sets
// (EffectPair), and owns the ring-outs (EffectRingOut) that play on the
// sets' other slots. Audio thread, but for preparation; allocates nothing
// there.
//
// A new order under sound moves by superposition (EffectRingOut): the range
// of effects the two orders run differently (EffectMove) hands its slots,
// with all they hold, to a ring-out that plays their tails out in the old
// order, while the new order's range runs on spare slots from empty lines;
// the signal before the range is handed from one to the other over
// EffectRingOut::handOverSeconds. An effect switched on under sound that
// still waits for its own sound (EffectSwitches) waits on across the move:
// its slot lent away waits with it in the ring-out, and both come in at the
// moment the switch-on set. A move back to the order a ring-out still
// plays takes its slots back instead (dragging an effect up and down the
// list meets only two orders). Each effect has spares for the ring-outs of
// three moves (EffectPair), so a move while the last moves' tails ring keeps
// them: the older tails hold the sound built before the last move, the
// younger what the live effects built since, and by superposition they and
// the new order's answer make the steady sound. A move that finds every
// spare of an effect busy lets go of the ring-out holding one that plays
// least (EffectRingOut::getLevel), faded over letGoSeconds, and follows once
// its slot is cleared. A move asked for while a ring-out still hears its
// input waits until it is through. A ring-out whose sound joins the signal
// where the moved range begins joins it where the new range begins from then
// on, handed over with the rest of the signal there; one that joins it
// further inside the range is let go of first, over letGoSeconds. A
// ring-out joins where the sounding effects put it: one whose join effect
// has been switched off since joins before the next effect that sounds
// once the order changes, so an order that moves only silent effects (taken
// at once) never takes its sound elsewhere in the chain. An order that
// differs only in effects that are off is taken at once, and so is any
// order at the first block after a preparation. An order whose positions
// collide (a reorder written one position at a time, EffectLayout) is taken
// only once it has stood for collidingOrderSeconds, so such a reorder moves
// the sound once, from the order before it to the order after.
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
    // A ring-out let go of for a move that needs its slots.
    static constexpr double letGoSeconds = 0.03;
    // The reverb's old network at a transport start.
    static constexpr double startFadeSeconds = 0.005;
    // A sound the reverb heard this soon before a transport start is held
    // across it.
    static constexpr double heldSoundSeconds = 0.01;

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

    // Before the block: the reverb's fresh start. True once it is done (or
    // not needed); false while the reverb's stage in a ring-out that holds
    // its spare fades out first.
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
    // Before the order changes: a ring-out that joins the signal before an
    // effect that no longer sounds joins it before the next one that does.
    void joinPastSilentEffects() noexcept;
    // Starts the move to the order, or fades out what stands in its way.
    void moveTo (const Order& wanted) noexcept;
    // Starts the move, taking the partner's slots back when given, else
    // spare ones (there must be one of each moved effect).
    void startMove (const Order& wanted, const EffectMove& move, EffectRingOut* partner) noexcept;
    // Whether the effect has a spare for a ring-out; if not, one is on its
    // way: being cleared, or held by the ring-out that plays least, now
    // fading out over fadeLength.
    bool makeRoomFor (EffectType effect, int fadeLength) noexcept;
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
    int collidingOrderLength = 1, letGoLength = 1, startFadeLength = 1, heldSoundLength = 1;
    // A fresh start of the reverb waits for a spare (the sound then heard
    // since the start holds nothing across it).
    bool restartWaits = false;
    // (each holds a slot no other holds)
    std::array<EffectRingOut, numEffectTypes * (EffectPair::numSlots - 1)> ringOuts;
    std::uint64_t ringOutsStarted = 0;
    juce::AudioBuffer<float> stageDry;           // a ring-out stage's input while it fades
    Watch* watch = nullptr;
};
