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
// An effect's state belongs to the effect, not to its position: a move
// changes the order only, so a moved reverb or delay rings on where it now
// runs, and no position ever holds what another effect left there.
//
// Positions collide while a reorder is written one position at a time (the
// editor, host automation). Then every effect still runs exactly once, in
// the order of (position, parameter order); the effect later in parameter
// order is the one shown at a shared position and the others are shown at
// the positions no effect names, lowest first. The placing is a function of
// the six positions alone, so a state saved in the middle of a reorder plays
// the same when it is restored.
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
// played later. A new order changes what every moved effect hears and what
// follows it, which no crossfade of one effect can smooth (each effect's
// state runs only once): the chain moves to it as EffectMove plans, the
// effects that stay in place running on while the others fade out at their
// old places and into their new ones over reorderFadeSeconds each, their
// inputs drawn from what they heard to what they now hear. No effect is fed
// a step, the tails ring on through it, and the output never falls further
// than to the staying effects' own sound, around the turn. A move, once
// begun, runs to its end; an order asked for meanwhile follows with the
// next one. An order that differs only in effects that are off is taken at
// once. The first block after a preparation takes the switches and the
// order as they are.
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

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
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
    // Each half of a move between two orders (EffectMove).
    static constexpr double reorderFadeSeconds = 0.003;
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
    // buffers a move between orders runs through are made writable ahead.
    // Not for the audio thread.
    void prefaultForMove() const noexcept;

    // Prepares all six effects (see Effect::prepareToPlay); false for a refused rate.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // What a preparation does to the sound, without sizing anything: every
    // effect emptied and started afresh (Effect::reset), and the next block
    // takes the switches and the order as they are. Allocates nothing; while
    // no block runs (the host stopped processing).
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

    // Empties the reverb at its next sample (transport start, preparation);
    // any thread.
    void requestReverbClear() noexcept;

    // A state was loaded: every effect that is silent starts from the settings
    // it now has, at the next block it runs; one that sounds glides on. Any
    // thread, once the new settings are in.
    void startEffectsFromSettings() noexcept { startRequested.store (true, std::memory_order_release); }

    // Audio thread, before a block's settings are handed over (update…): a
    // start asked for since the last block applies to the settings handed
    // over from here on, never to ones read before the state was loaded.
    void beginSettingsHandOver() noexcept;

    // The effect shown at the position ("BLANK" while none is).
    Effect& getSlot (int position) noexcept;

    // The effect itself.
    Effect& getSlotOf (EffectType effect) noexcept;

    // The effect's current position (−1 until assigned).
    int getPosition (EffectType effect) const noexcept;
    std::array<int, numSlots> getPositions() const noexcept;

    bool isOrderReady() const noexcept         { return orderReady.load (std::memory_order_acquire); }
    void setOrderReady (bool ready) noexcept   { orderReady.store (ready, std::memory_order_release); }

    // Called on whichever thread made the update, so it is set once, before
    // any audio runs (the processor's EffectOrderRelay), and never written again.
    std::function<void()> onOrderChanged;

private:
    // The placing and the six on switches, packed into one word.
    struct Layout
    {
        Placing placing;
        std::array<bool, numEffectTypes> on {};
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
    void applySettings (const Layout& layout) noexcept;
    // Runs one effect on the buffer, crossfading from or to its input while
    // its switch fades.
    void runEffect (EffectType effect, bool on, juce::AudioBuffer<float>& buffer) noexcept;
    void settleSilentReverb (const Layout& layout) noexcept;

    // The effects in the order a placing runs them (blank where a slot runs none).
    using RunningOrder = EffectMove::Order;
    static_assert (numSlots == numEffectTypes);
    static RunningOrder runningOrderOf (const Placing& placing) noexcept;
    // Whether two orders run the sounding effects (on, or fading) alike.
    bool soundAlike (const RunningOrder& a, const RunningOrder& b, const Layout& layout) const noexcept;
    // Runs the effects in the running order on the buffer.
    void runOrder (juce::AudioBuffer<float>& buffer, const Layout& layout) noexcept;
    // Runs one half of the move on the buffer, the moved effects at the
    // given presence per sample (1: fully in the sound).
    void runMoveHalf (juce::AudioBuffer<float>& buffer, const Layout& layout, int half, const float* presence) noexcept;
    // A moved effect's stage of the move (see EffectMove) on the buffer.
    void runMovedEffect (const EffectMove::Stage& stage, bool on, juce::AudioBuffer<float>& buffer,
                         const float* presence) noexcept;

    std::array<std::atomic<int>, numSlots> positions;
    std::atomic<std::uint64_t> layoutWord { 0 };
    std::atomic<bool> orderReady { true };
    std::atomic<bool> startRequested { false };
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
    // Whether the effect is on or still fading (or waiting) in the layout.
    bool isRunning (const Layout& layout, EffectType effect) const noexcept
    {
        return effect != EffectType::blank && (layout.on[(size_t) effect] || fades[(size_t) effect].isRunning());
    }
    float fadeStep = 1.0f, inputFadeStep = 1.0f;
    int inputFadeLength = 1;
    bool takeSwitchesAtOnce = true;              // the first block after a preparation
    bool reverbHasRun = false;                   // its first block, silent by design, is spent
    juce::AudioBuffer<float> dryInput;           // the input of an effect whose switch fades
    // Audio thread: the order the effects run in, and the move under way to
    // another (moveStep runs from 0 to twice moveLength).
    RunningOrder running {};
    EffectMove move;
    RunningOrder moveTarget {};
    bool moving = false;
    int moveStep = 0;
    int moveLength = 1;
    std::vector<float> movePresence;             // one block's presence of the moved effects
    // The taps of a move's half, then a moved effect's place's signal, each
    // as many channels as prepared (moveSignal).
    juce::AudioBuffer<float> moveSignals;
    static constexpr int moveDry = EffectMove::numTaps;
    float* moveSignal (int which, int channel) noexcept
    {
        return moveSignals.getWritePointer (which * dryInput.getNumChannels() + channel);
    }
    std::vector<float> fadeLevels;               // one block's levels of a fading switch: its output's
    std::vector<float> inputFadeLevels;          // and its input's
    std::array<Effect, numEffectTypes> effects;
    Effect blankSlot { "BLANK", 0 };
};
