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
// effect has four slots for it (EffectPair): the one the chain runs, and
// spares that let the effect forget what it heard without a block that
// waits, and ring out without a cut. The chain owns the six sets and three
// parts that work on them:
// - EffectLayout: the positions and on switches as the parameters give
//   them, published as one word that the audio thread reads once per block;
// - EffectSwitches: the switches as the blocks play them, with their fades;
// - EffectRunningOrder: the order the effects run in, and the moves between
//   orders with their ring-outs (a transport start's fresh reverb among them).
// The chain itself hands the settings over, starts effects from their
// settings, clears the slots let go a slice at a time
// (clearSamplesPerSample) and plays a block longer than prepared as parts
// of the prepared length.
//
// An effect starts from its settings (Effect::startFromSettings) at its first
// block after a preparation, after a state load that finds it silent
// (startEffectsFromSettings) and whenever it is switched on from silence.

#include "effects/Effect.h"
#include "effects/EffectLayout.h"
#include "effects/EffectPair.h"
#include "effects/EffectRunningOrder.h"
#include "effects/EffectSwitches.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>

class EffectChain
{
public:
    static constexpr int numSlots = EffectLayout::numSlots;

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

    // Where each effect runs and in which order the slots run (EffectLayout).
    using Placing = EffectLayout::Placing;
    static Placing placeEffects (const std::array<int, numEffectTypes>& positions) noexcept
    {
        return EffectLayout::placeEffects (positions);
    }

    // The switches' fades (EffectSwitches) and the moves' timing
    // (EffectRunningOrder).
    static constexpr double switchFadeSeconds = EffectSwitches::switchFadeSeconds;
    static constexpr double inputFadeSeconds = EffectSwitches::inputFadeSeconds;
    static constexpr juce::int64 holdAtMostTimesHeard = EffectSwitches::holdAtMostTimesHeard;
    static constexpr double collidingOrderSeconds = EffectRunningOrder::collidingOrderSeconds;
    static constexpr double letGoSeconds = EffectRunningOrder::letGoSeconds;
    static constexpr double startFadeSeconds = EffectRunningOrder::startFadeSeconds;
    // How many samples of lines the chain clears per sample it processes:
    // every line of an effect in 10 to 40 ms at any rate, a few hundredths
    // of a 64-sample block's time.
    static constexpr int clearSamplesPerSample = 256;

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
    using ValueSources = EffectLayout::ValueSources;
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
    // spare slots and the buffers a move between orders runs through are
    // made writable ahead. Not for the audio thread.
    void prefaultForMove() const noexcept;

    // Prepares every slot of all six effects (see Effect::prepareToPlay);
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
    // holds fades out, unless it hears a sound held across (transport start,
    // see EffectRunningOrder); any thread.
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

    // For the tests: the signal between the stages (EffectRunningOrder::Watch;
    // nullptr: none), and how many blocks the slots silenced because their
    // module's output was not finite (Effect::getNonFiniteBlocks).
    void watchStages (EffectRunningOrder::Watch* watch) noexcept { order.setWatch (watch); }
    juce::int64 nonFiniteBlocks() const noexcept;

    // The effect's current position (−1 until assigned).
    int getPosition (EffectType effect) const noexcept       { return layout.getPosition (effect); }
    std::array<int, numSlots> getPositions() const noexcept  { return layout.getPositions(); }

    bool isOrderReady() const noexcept         { return orderReady.load (std::memory_order_acquire); }
    void setOrderReady (bool ready) noexcept   { orderReady.store (ready, std::memory_order_release); }

    // Called on whichever thread made the update, so it is set once, before
    // any audio runs (the processor's EffectOrderRelay), and never written again.
    std::function<void()> onOrderChanged;

private:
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

    // One block of the chain, at most as long as prepared.
    void processBlock (juce::AudioBuffer<float>& buffer) noexcept;

    std::array<EffectPair, numEffectTypes> pairs;
    EffectLayout layout { pairs };
    EffectSwitches switches { pairs };
    EffectRunningOrder order { pairs, switches };
    std::atomic<bool> orderReady { true };
    std::atomic<bool> startRequested { false };
    std::atomic<bool> reverbRestartAsked { false };
    std::atomic<bool> delaySync { false };
    std::atomic<bool> delayPingPong { false };
    PendingSettings pending;                     // audio thread
    std::thread::id stackWrittenFor;             // the audio thread whose stack is written ahead
    Effect blankSlot { "BLANK", 0 };
};
