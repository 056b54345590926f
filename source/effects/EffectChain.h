#pragma once

// The effects chain: six effect slots fixed at positions 0..5, run in that
// order. An order is realised by giving each slot the effect type of the
// effect whose position parameter names it; the module state stays with its
// slot. The processor owns the chain: it prepares it, runs updateEffectOrder
// from the position and on-switch listeners (with plain parameter values),
// pushes the effect settings once per block through the update functions and
// calls process on the audio thread. The editor's effects panel installs
// onOrderChanged to hear when a complete new order is in place.

#include "effects/Effect.h"

#include <array>
#include <atomic>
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

    // Six "BLANK" slots at positions 0..5; every effect position −1; order ready.
    EffectChain();

    // Gives the slot at the position the name and, for an effect name, records
    // the position as that effect's. Used once per effect at construction.
    void assignEffect (int position, const juce::String& name);

    // Rebuilds the order from the six position parameters' plain values and the
    // six on switches' values, both in parameter order (saturation, filter,
    // chorus, flutter, delay, reverb). A position is truncated and limited to
    // 0..5 (a non-finite one keeps the effect's position); a switch value other
    // than 0 (NaN included) turns the effect on. Where two effects share a
    // position the later one in parameter order takes the slot and the
    // callback waits until the positions are distinct again; then
    // onOrderChanged is called once. Not for the audio thread (it calls out).
    void updateEffectOrder (const std::array<float, numSlots>& positionValues,
                            const std::array<float, numSlots>& onSwitchValues);

    // Sets the active flag of the slot at the effect's position from its on
    // switch's value (≠ 0 is on). The reverb's switch does only this; the
    // other five follow it with updateEffectOrder.
    void setEffectOn (EffectType effect, float onSwitchValue) noexcept;

    // Prepares all six slots (see Effect::prepareToPlay); false for a refused rate.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // Runs the six slots in position order while the order is ready.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Per-block settings, each written into the slot at its effect's position.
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
    void setReverbDecay (float value) noexcept;

    // Empties the reverb at the reverb's position at its next sample (transport
    // start, voice rebuild); any thread.
    void requestReverbClear() noexcept;

    Effect& getSlot (int position) noexcept;
    Effect& getSlotOf (EffectType effect) noexcept;

    // The effect's current position (−1 until assigned).
    int getPosition (EffectType effect) const noexcept;
    std::array<int, numSlots> getPositions() const noexcept;

    bool isOrderReady() const noexcept         { return orderReady.load (std::memory_order_acquire); }
    void setOrderReady (bool ready) noexcept   { orderReady.store (ready, std::memory_order_release); }

    // Installed by the effects panel, emptied by it before it goes away.
    std::function<void()> onOrderChanged;

private:
    std::array<std::atomic<int>, numSlots> positions;
    std::atomic<bool> orderReady { true };
    std::atomic<bool> delaySync { false };
    std::atomic<bool> delayPingPong { false };
    std::array<Effect, numSlots> slots;
};
