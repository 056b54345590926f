#pragma once

// The effects chain: six effect slots, each carrying every effect module,
// and the six effects placed on them. While the six positions are distinct,
// each effect runs on the slot at its position and the slots run in position
// order, so the module state stays with its slot. The processor owns the
// chain: it prepares it, runs updateEffectOrder from the position and
// on-switch listeners (with plain parameter values), hands over the effect
// settings once per block through the update functions and calls process on
// the audio thread. The editor's effects panel installs onOrderChanged to
// hear when a complete new order is in place.
//
// Positions collide while a reorder is written one position at a time (the
// editor, host automation). Then every effect still runs exactly once, in
// the order of (position, parameter order); the effect later in parameter
// order keeps the slot at a shared position and the others run on the slots
// no position names, lowest first. The placing is a function of the six
// positions alone, so a state saved in the middle of a reorder plays the same
// when it is restored.
//
// The placing and the on switches are published as one word, which the
// audio thread reads once per block: the settings handed over for that block
// go to the slot each effect runs on in it, so no slot runs an effect whose
// module did not get the block's settings, and an update never shows half
// made.

#include "effects/Effect.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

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

    // Six "BLANK" slots at positions 0..5; every effect position −1; order ready.
    EffectChain();

    // Gives the slot at the position the name and, for an effect name, records
    // the position as that effect's. Used once per effect at construction.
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

    // Prepares all six slots (see Effect::prepareToPlay); false for a refused rate.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // Audio thread, once per block while the order is ready: gives each
    // effect's settings handed over since the last block to the slot it runs
    // on now, then runs the six slots in their order.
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

    // REVERBFEEDBACK's listener: the new decay for the reverb's allpass gains.
    // The chain keeps it for the reverb's slot after a preparation and when
    // the reverb moves to another slot.
    void setReverbDecay (float value) noexcept;

    // Empties the reverb on the reverb's slot at its next sample (transport
    // start, voice rebuild); any thread.
    void requestReverbClear() noexcept;

    Effect& getSlot (int position) noexcept;

    // The slot the effect runs on.
    Effect& getSlotOf (EffectType effect) noexcept;

    // The effect's current position (−1 until assigned).
    int getPosition (EffectType effect) const noexcept;
    std::array<int, numSlots> getPositions() const noexcept;

    bool isOrderReady() const noexcept         { return orderReady.load (std::memory_order_acquire); }
    void setOrderReady (bool ready) noexcept   { orderReady.store (ready, std::memory_order_release); }

    // Installed by the effects panel, emptied by it before it goes away.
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
    // The slots' names and flags as the published word says.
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

    std::array<std::atomic<int>, numSlots> positions;
    std::atomic<std::uint64_t> layoutWord { 0 };
    std::atomic<bool> orderReady { true };
    std::atomic<bool> delaySync { false };
    std::atomic<bool> delayPingPong { false };
    std::atomic<float> reverbDecay;              // NaN until REVERBFEEDBACK has set one
    PendingSettings pending;                     // audio thread
    int reverbSlotLastBlock = Placing::noSlot;   // audio thread
    std::array<int, numEffectTypes> lastRunSlot;  // audio thread: where each effect last ran (noSlot: never)
    std::array<Effect, numSlots> slots;
};
