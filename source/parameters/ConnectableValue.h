#pragma once

#include "parameters/RelaxedAtomic.h"
#include <juce_core/juce_core.h>
#include <atomic>
#include <cstdint>
#include <functional>

// Every quantity the modulation matrix can drive or read: a host parameter's
// value, a voice's own copy of a per-voice quantity, and every modulation
// source's output. Owners (the parameter, the processor, a voice) share it by
// std::shared_ptr; connections, registries and the parameter pool hold weak
// references.
//
// The base is set by the host, the editor or the engine; the two matrix passes
// fill the slow and fast sums once per pass; the final value, clamped to the
// range, is what the engine reads. setBaseValue runs on the message thread, the
// host's automation thread and the audio thread, the passes and the voices read
// and write on the audio thread and the editor reads the display value, all
// without a lock of the value's own: every number and flag is therefore its own
// relaxed atomic. The per-sample operations allocate nothing and call no maths
// library function. The editor is never called from here: what its knobs show
// (base, display value, the state a connection gave the value) is stored with
// a change count the knob polls from its editor's clock, so a writer on the
// audio thread neither waits for nor runs editor code.
class ConnectableValue
{
public:
    // The second argument is accepted for the callers' sake and has no effect.
    explicit ConnectableValue (juce::String valueId = {}, float unused = 1.0f);

    // The limits that clamp the modulated value (start and end) and that give
    // linear modulation its scale; the rest of the range is kept for readers.
    struct Limits
    {
        RelaxedAtomic<float> start { 0.0f }, end { 1.0f }, interval { 0.0f }, skew { 1.0f };
        RelaxedAtomic<bool> symmetricSkew { false };
    };

    // The only way the base changes. A value that is not finite (a "nan" or
    // "inf" read from a file or sent by a host) is ignored: the value keeps
    // what it had and no callback runs, so it can never reach the sound engine.
    void setBaseValue (float newBase) noexcept;

    // setBaseValue for a value that only one thread ever writes (a voice's
    // own sources, which only its render writes): the same effects, with the
    // write counted without the locked add that writers on several threads
    // need, which would otherwise be a good part of the cost of a write.
    void setOwnBaseValue (float newBase) noexcept;

    // Derives the final value from base and sums as the matrix passes need it.
    void recomputeFinalValue() noexcept;

    // Clears `changed` and returns the final value: how the engine consumes it.
    float readFinalValue() noexcept;

    // The final value without touching `changed`, for readers that only show it
    // (the modulation display) and must not hide a change from the engine.
    float peekFinalValue() const noexcept { return finalValue; }

    // Stores the range and sets the linear scale; does not recompute the final value.
    void setRange (const juce::NormalisableRange<float>& newRange) noexcept;
    juce::NormalisableRange<float> getRange() const;

    void setExponential (bool shouldBeExponential) noexcept { exponential = shouldBeExponential; }

    // Stores the shown value and counts the write for the editor's knob.
    void setDisplayValue (float newDisplayValue) noexcept;

    // A connection took the value (or let it go): stored with a count, so a
    // knob that already showed modulation still sees a new connection.
    void noteModulationState (bool modulated) noexcept;

    // Counts of writes the editor's knob polls for: each grows by one per
    // setBaseValue, setDisplayValue and noteModulationState respectively.
    std::uint32_t baseWriteCount() const noexcept { return baseWrites.load (std::memory_order_acquire); }
    std::uint32_t displayWriteCount() const noexcept { return displayWrites.load (std::memory_order_acquire); }
    std::uint32_t modulationStateCount() const noexcept { return modulationStateWrites.load (std::memory_order_acquire); }
    bool lastNotedModulationState() const noexcept { return notedModulationState.load (std::memory_order_relaxed); }

    // Once a knob shows the value, every one of those writes also moves one
    // count shared by all values, so an editor can look at that one count per
    // tick instead of at each of its knobs' values.
    void markShownByEditor() noexcept { shownByEditor.store (true, std::memory_order_relaxed); }
    static std::uint32_t shownWriteCount() noexcept { return shownWrites.load (std::memory_order_acquire); }

    // One pass's sum: zeroed the first time the pass reaches the value, then
    // every contribution is added.
    void clearSum (bool fastPass) noexcept;
    void addToSum (bool fastPass, float contribution) noexcept;

    // Forgets all modulation: used when the last connection to the value goes.
    void resetModulation() noexcept;

    // Takes the other value's modulation as its latest passes left it (both
    // sums and the final value they gave): a voice's value taking over from
    // the one a carried note had, under the same rows.
    void takeModulationOf (const ConnectableValue& other) noexcept;

    // The exponential mode's factor for a sum S: about 0.971 × 2^(8.46 S), built
    // from bits rather than by exp or pow. A sum whose intermediate leaves the
    // 32-bit range (or is NaN) takes the most negative integer, giving -0.
    static float exponentialFactor (float sum) noexcept;

    RelaxedAtomic<bool> isModulated { false };
    RelaxedAtomic<bool> isVoiceValue { false };
    RelaxedAtomic<bool> isLatestVoiceValue { false };
    RelaxedAtomic<bool> isFastSource { false };
    RelaxedAtomic<bool> slowUntouched { true };
    RelaxedAtomic<bool> fastUntouched { true };

    // Set when the value is made, and by a parameter that takes the value over;
    // never while audio runs.
    juce::String id;

    RelaxedAtomic<float> displayValue { 0.0f };
    RelaxedAtomic<bool> slowClearedThisPass { false };
    RelaxedAtomic<bool> fastClearedThisPass { false };

    // Installed by the owners named in their comments; an empty one is skipped.
    std::function<void()> onHostNotify;                    // parameter: reports the final value to its listeners
    std::function<void()> onModulatedValueChanged;         // processor: final value recomputed with modulation

    RelaxedAtomic<bool> exponential { false };
    RelaxedAtomic<std::int32_t> voiceNumber { -1 };         // 1..8 for a voice's value, otherwise -1
    RelaxedAtomic<float> baseValue { 0.0f };
    RelaxedAtomic<float> slowSum { 0.0f };
    RelaxedAtomic<float> finalValue { 0.0f };
    RelaxedAtomic<float> fastSum { 0.0f };
    RelaxedAtomic<float> lastSum { 0.0f };                  // slowSum + fastSum at the last computation
    RelaxedAtomic<bool> changed { true };
    RelaxedAtomic<float> scale { 0.0f };                    // range end - start, once setRange ran
    Limits range;

private:
    // Release on the count after the value it announces, so a reader that
    // sees the new count also sees the new value.
    std::atomic<std::uint32_t> baseWrites { 0 }, displayWrites { 0 }, modulationStateWrites { 0 };
    std::atomic<bool> notedModulationState { false };
    std::atomic<bool> shownByEditor { false };
    static std::atomic<std::uint32_t> shownWrites;

    void countShownWrite() noexcept
    {
        if (shownByEditor.load (std::memory_order_relaxed))
            shownWrites.fetch_add (1, std::memory_order_release);
    }

    bool bothSumsUntouched() const noexcept { return slowUntouched && fastUntouched; }

    template <bool soleWriter>
    void takeBase (float newBase) noexcept;

    // Final value from this base and the current sums, noting the sum it used;
    // tells the processor when modulation shaped it. True when modulated.
    bool deriveFinalValue (float base) noexcept;
    float clampedModulatedValue (float base, float sum) const noexcept;
};
