#pragma once

// The effects chain: the six effects, each with its own module and lines,
// and the order they run in. The processor owns the chain: it prepares it,
// runs updateEffectOrder from the position and on-switch listeners (with
// plain parameter values), hands over the effect settings once per block
// through the update functions and calls process on the audio thread. The
// processor makes an EffectOrderRelay its onOrderChanged when it is built, and
// the editor's effects panels hear through it when a complete new order is in
// place.
//
// An effect's state belongs to the effect, not to its position, and each
// effect has two slots for it (EffectPair): the one the chain runs, and a
// second that lets the effect forget what it heard without a block that
// waits, and ring out without a cut.
//
// Positions collide while a reorder is written one position at a time (the
// editor, host automation). Then every effect still runs exactly once, in
// the order of (position, parameter order); the effect later in parameter
// order is the one shown at a shared position and the others are shown at
// the positions no effect names, lowest first. The placing is a function of
// the six positions alone, so a state saved in the middle of a reorder plays
// the same when it is restored. Such an order is taken only once it has
// stood for collidingOrderSeconds, so a reorder written one position at a
// time moves the sound once, from the order before it to the order after.
//
// Switching an effect on or off while it plays crossfades between its input
// and its output over switchFadeSeconds, so neither way steps. The
// crossfade is short and S-shaped: where the two are alike but out of phase
// (a delayed copy, a reverb's answer) their sum dips for a third of it, 1 ms,
// too short to be heard as a hole. An effect switched on while its input
// sounds is heard only once its own sound is there: it starts at once,
// hearing its input faded in over inputFadeSeconds, and its output replaces
// its input once its lines deliver what it heard (Effect::samplesUntilHeard)
// and the fade-in is through. So the held sound never drops while the
// delayed half of a chorus, the flutter's line, the delay's first echo or
// the answers of the reverb's lines are still on their way. Switched on in
// silence it takes over at once, so a note played just after sounds as one
// played later. An effect switched off forgets what it heard once its fade
// has ended: its lines are cleared a slice at a time over the next blocks
// (clearSamplesPerSample), so switched on again, seconds or a preset load
// later, it plays only what it hears from then on; switched on before the
// clearing is through, it runs on its second slot if that one holds
// nothing, and otherwise stays off until one does.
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
// are off is taken at once. The first block after a preparation takes the switches and
// the order as they are.
//
// At a transport start the reverb starts from empty lines for what plays
// from then on, while its old network, fed nothing, fades out over
// startFadeSeconds (a ring-out too).
//
// An effect starts from its settings (Effect::startFromSettings) at its first
// block after a preparation, after a state load that finds it silent
// (startEffectsFromSettings) and whenever it is switched on from silence.
//
// An effect that passes only a share of its input straight through and
// builds the rest of its sound slowly (the reverb), switched on under sound,
// adds the rest of its input back from the takeover on and lets it go only
// as its own sound comes up (DryHold), so the held sound never falls to
// that share while the effect's lines fill.
//
// The placing and the on switches are published as one word, which the
// audio thread reads once per block, so an update never shows half made.

#include "effects/DryHold.h"
#include "effects/Effect.h"
#include "effects/EffectMove.h"
#include "effects/EffectPair.h"
#include "effects/EffectRingOut.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class EffectChain
{
public:
    static constexpr int numSlots = 6;

    // One row per effect, in parameter order (the order of EffectType).
    struct EffectParameterIds
    {
        EffectType type;
        const char* positionId;
        const char* onSwitchId;
    };

    static constexpr std::array<EffectParameterIds, numEffectTypes> parameterIds { {
        { EffectType::saturation, "SAT_POSITION",     "SATURATIONBYPASS" },
        { EffectType::filter,     "FILTER_POSITION",  "FILTERBYPASS" },
        { EffectType::chorus,     "CHORUS_POSITION",  "CHORUSBYPASS" },
        { EffectType::flutter,    "FLUTTER_POSITION", "FLUTTERBYPASS" },
        { EffectType::delay,      "DELAY_POSITION",   "DELAYBYPASS" },
        { EffectType::reverb,     "REVERB_POSITION",  "REVERBBYPASS" },
    } };

    // Where each effect runs and in which order the slots run: slot and effect
    // numbers, noSlot for an effect not placed yet (before assignEffect).
    struct Placing
    {
        static constexpr int noSlot = 7;
        std::array<int, numEffectTypes> slotOf {};   // by effect
        std::array<int, numSlots> runOrder {};       // slots, first to last
    };

    // The placing of effects at these positions (−1: not placed); see above.
    static Placing placeEffects (const std::array<int, numEffectTypes>& positions) noexcept;

    static constexpr double switchFadeSeconds = 0.003;
    static constexpr double inputFadeSeconds = 0.01;
    // How long an order whose positions collide must stand to be taken.
    static constexpr double collidingOrderSeconds = 0.02;
    // A ring-out faded out for a move that needs its slots.
    static constexpr double ringOutFadeSeconds = 0.1;
    // The reverb's old network at a transport start.
    static constexpr double startFadeSeconds = 0.005;
    // A move this soon after the last takes the order before that back
    // first (see moveTo).
    static constexpr double recentMoveSeconds = 0.25;
    // How many samples of lines the chain clears per sample it processes:
    // every line of an effect in 10 to 40 ms at any rate, a few hundredths
    // of a 64-sample block's time.
    static constexpr int clearSamplesPerSample = 256;
    // An effect switched on under sound holds its input up for at most this
    // many times the time until its own sound of it is in.
    static constexpr juce::int64 holdAtMostTimesHeard = 8;

    // Every effect position −1 (shown "BLANK"); order ready.
    EffectChain();

    // For an effect name, records the position as that effect's. Used once
    // per effect at construction.
    void assignEffect (int position, const juce::String& name);

    // Rebuilds the order from the six position parameters' plain values and the
    // six on switches' values, both in parameter order (saturation, filter,
    // chorus, flutter, delay, reverb). A position is truncated and limited to
    // 0..5 (a non-finite one keeps the effect's position); a switch value other
    // than 0 (NaN included) turns the effect on. Calls onOrderChanged once when
    // the positions are distinct. Not for the audio thread (it calls out).
    void updateEffectOrder (const std::array<float, numSlots>& positionValues,
                            const std::array<float, numSlots>& onSwitchValues);

    // The same, reading the values from the parameters' own atomics (the
    // processor's listeners). They are read again if a switch or another
    // update lands meanwhile, so a change made on another thread is never
    // overwritten by values read before it.
    using ValueSources = std::array<const std::atomic<float>*, numSlots>;
    void updateEffectOrder (const ValueSources& positionSources, const ValueSources& onSwitchSources);

    // Turns the effect on or off from its on switch's value (≠ 0 is on). The
    // reverb's switch does only this; the other five follow it with
    // updateEffectOrder. Any thread.
    void setEffectOn (EffectType effect, float onSwitchValue) noexcept;

    // Whether the effect is on in the layout the next block runs.
    bool isEffectOn (EffectType effect) const noexcept;

    // Before a switch-on made on another thread than the audio thread: the
    // effect and the buffers its switch fades through are made writable
    // ahead (Effect::prefaultForWriting), so its first blocks cost what
    // steady ones do. Not for the audio thread.
    void prefaultForSwitchOn (EffectType effect) const noexcept;

    // Before a new order set on another thread than the audio thread: the
    // second slots and the buffers a move between orders runs through are
    // made writable ahead. Not for the audio thread.
    void prefaultForMove() const noexcept;

    // Prepares both slots of all six effects (see Effect::prepareToPlay);
    // false for a refused rate.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // What a preparation does to the sound, without sizing anything: every
    // effect emptied and started afresh (Effect::reset), no ring-out, and the
    // next block takes the switches and the order as they are. Allocates
    // nothing; while no block runs (the host stopped processing).
    void startAfresh() noexcept;

    // Audio thread, once per block while the order is ready: gives each
    // sounding effect the settings handed over since the last block, then
    // runs the effects in their order.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Audio thread: the settings of one effect for the next processed block.
    void updateSaturation (const SaturationModule::Settings& settings) noexcept;
    void updateReverb (const ReverbModule::Settings& settings) noexcept;
    void updateChorus (const ChorusModule::Settings& settings) noexcept;
    void updateFlutter (const FlutterModule::Settings& settings) noexcept;
    void updateDelay (const DelayModule::Settings& settings, double beatsPerMinute) noexcept;
    void updateFilter (const EffectFilterModule::Settings& settings) noexcept;

    // The delay's switches belong to the delay, wherever it sits: DELAYSYNC is
    // on for any value other than 0, DELAYPINGPONG when its value truncates to 1.
    void setDelaySync (float value) noexcept;
    void setDelayPingPong (float value) noexcept;

    // REVERBFEEDBACK's value, from its listener and wherever the processor
    // reads its settings again: the decay behind the reverb's allpass gains,
    // which the reverb keeps through its preparations.
    void setReverbDecay (float value) noexcept;

    // The reverb starts from empty lines at the next block while the tail it
    // holds fades out (transport start); any thread.
    void requestReverbClear() noexcept;

    // A state was loaded: every effect that is silent starts from the settings
    // it now has, at the next block it runs; one that sounds glides on. Any
    // thread, once the new settings are in.
    void startEffectsFromSettings() noexcept { startRequested.store (true, std::memory_order_release); }

    // Audio thread, before a block's settings are handed over (update…): a
    // start asked for since the last block applies to the settings handed
    // over from here on, never to ones read before the state was loaded.
    void beginSettingsHandOver() noexcept;

    // The effect shown at the position ("BLANK" while none is): the slot the
    // chain runs it on.
    Effect& getSlot (int position) noexcept;

    // The slot the chain runs the effect on.
    Effect& getSlotOf (EffectType effect) noexcept;

    // Whether a ring-out still plays (a move's tails, the reverb's old
    // network); for the tests and the benchmarks.
    int ringOutsPlaying() const noexcept;

    // The effect's current position (−1 until assigned).
    int getPosition (EffectType effect) const noexcept;
    std::array<int, numSlots> getPositions() const noexcept;

    bool isOrderReady() const noexcept         { return orderReady.load (std::memory_order_acquire); }
    void setOrderReady (bool ready) noexcept   { orderReady.store (ready, std::memory_order_release); }

    // Called on whichever thread made the update, so it is set once, before
    // any audio runs (the processor's EffectOrderRelay), and never written again.
    std::function<void()> onOrderChanged;

private:
    // The placing and the six on switches, packed into one word, with
    // whether the six positions are distinct.
    struct Layout
    {
        Placing placing;
        std::array<bool, numEffectTypes> on {};
        bool distinct = true;
    };
    static std::uint64_t pack (const Layout& layout) noexcept;
    static Layout unpack (std::uint64_t word) noexcept;
    Layout currentLayout() const noexcept { return unpack (layoutWord.load (std::memory_order_acquire)); }

    // Publishes the layout that makeLayout makes from the published one, by
    // compare-and-swap: when another thread publishes first, makeLayout runs
    // again on that thread's layout. Then shows it on the slots.
    template <typename MakeLayout>
    Layout publish (MakeLayout&& makeLayout) noexcept;
    // The layout made from position and switch values (read again on every try).
    template <typename ReadPosition, typename ReadSwitch>
    void updateEffectOrderFrom (ReadPosition&& positionValue, ReadSwitch&& onSwitchValue);
    // The effects' on flags as the published word says.
    void showLayoutOnSlots() noexcept;

    // The settings handed over for the next block, and whether they are new.
    struct PendingSettings
    {
        SaturationModule::Settings saturation;
        ReverbModule::Settings reverb;
        ChorusModule::Settings chorus;
        FlutterModule::Settings flutter;
        DelayModule::Settings delay;
        double beatsPerMinute = 120.0;
        EffectFilterModule::Settings filter;
        std::array<bool, numEffectTypes> fresh {};
    };
    // Hands the new settings to the running effects' slots, ringing ones too.
    void applySettings() noexcept;
    void applySettingsTo (EffectType effect, Effect& slot) noexcept;
    // Runs one effect on the buffer, crossfading from or to its input while
    // its switch fades.
    void runEffect (EffectType effect, bool on, juce::AudioBuffer<float>& buffer) noexcept;

    // One block of the chain, at most as long as prepared.
    void processBlock (juce::AudioBuffer<float>& buffer) noexcept;
    // The switches this block runs by: an effect switched on from silence
    // waits until a slot of it holds nothing; one off and faded out forgets.
    void followSwitches (const Layout& layout) noexcept;
    // The reverb's fresh start asked for (requestReverbClear).
    void restartReverb() noexcept;

    // The effects in the order a placing runs them (blank where a slot runs none).
    using RunningOrder = EffectMove::Order;
    static_assert (numSlots == numEffectTypes);
    static RunningOrder runningOrderOf (const Placing& placing) noexcept;
    // Whether two orders run the sounding effects (on, or fading) alike.
    bool soundAlike (const RunningOrder& a, const RunningOrder& b) const noexcept;
    // Takes the published order once it is due and the move to it can start.
    void followOrder (const Layout& layout) noexcept;
    // Starts the move to the order, or fades out what stands in its way.
    void moveTo (const RunningOrder& wanted) noexcept;
    // Starts the move (taking the partner's slots back, when given) unless a
    // ring-out or a slot still being cleared stands in its way.
    bool startMove (const RunningOrder& wanted, const EffectMove& move, EffectRingOut* partner) noexcept;
    // Runs the effects in the running order on the buffer, each ring-out
    // joining and hearing the signal where it does.
    void runOrder (juce::AudioBuffer<float>& buffer) noexcept;
    void meetRingOuts (EffectType before, juce::AudioBuffer<float>& buffer) noexcept;
    // Runs a ring-out's stages, letting go of the slots it is done with.
    void runRingOut (EffectRingOut& ringOut) noexcept;
    // A free ring-out, and the ring-outs from the oldest.
    EffectRingOut& freeRingOut() noexcept;
    template <typename Visit>
    void forEachRingOutByAge (Visit&& visit) noexcept;
    // After the block: the ring-outs that are over let go of their slots;
    // the slots let go are cleared within the block's share.
    void endBlock (int numSamples) noexcept;

    std::array<std::atomic<int>, numSlots> positions;
    std::atomic<std::uint64_t> layoutWord { 0 };
    std::atomic<bool> orderReady { true };
    std::atomic<bool> startRequested { false };
    std::atomic<bool> reverbRestartAsked { false };
    std::atomic<bool> delaySync { false };
    std::atomic<bool> delayPingPong { false };
    PendingSettings pending;                     // audio thread
    // Audio thread: how far each effect's input and its output are faded in
    // (0 off, 1 on), and whether its output waits for its sound (see above)
    // with how many samples it has run since it was switched on.
    struct SwitchFade
    {
        float input = 0.0f, output = 0.0f;
        bool waiting = false;
        juce::int64 samplesRun = 0;
        bool isRunning() const noexcept { return input > 0.0f || output > 0.0f; }
    };
    std::array<SwitchFade, numEffectTypes> fades {};
    // The input an effect switched on under sound adds back while its own
    // sound builds (DryHold).
    std::array<DryHold, numEffectTypes> dryHolds {};
    // Audio thread: the switches this block runs by (an effect switched on
    // that waits for a slot holding nothing counts as off).
    std::array<bool, numEffectTypes> switchedOn {};
    // Whether the effect is on or still fading (or waiting) this block.
    bool isRunning (EffectType effect) const noexcept
    {
        return effect != EffectType::blank && (switchedOn[(size_t) effect] || fades[(size_t) effect].isRunning());
    }
    float fadeStep = 1.0f, inputFadeStep = 1.0f;
    int inputFadeLength = 1;
    bool takeSwitchesAtOnce = true;              // the first block after a preparation
    juce::AudioBuffer<float> dryInput;           // the input of an effect whose switch fades
    std::vector<float> fadeLevels;               // one block's levels of a fading switch: its output's
    std::vector<float> inputFadeLevels;          // and its input's
    // Audio thread: the order the effects run in, the published one and how
    // long (in samples) it has stood.
    RunningOrder running {}, lastWanted {};
    juce::int64 wantedFor = 0;
    int collidingOrderLength = 1, ringOutFadeLength = 1, startFadeLength = 1, recentMoveLength = 1;
    juce::int64 samplesPlayed = 0;
    std::array<EffectRingOut, numEffectTypes> ringOuts;
    std::uint64_t ringOutsStarted = 0;
    juce::AudioBuffer<float> stageDry;           // a ring-out stage's input while it fades
    std::thread::id stackWrittenFor;             // the audio thread whose stack is written ahead
    std::array<EffectPair, numEffectTypes> pairs;
    Effect blankSlot { "BLANK", 0 };
};
