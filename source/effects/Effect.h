#pragma once

// One stage of the effects chain: it carries all six effect modules and runs
// the one its effect type selects. EffectChain owns one per effect, which
// runs that effect wherever the effect stands, so its lines and state go
// with it when it moves; the processor prepares them on the host's prepare
// thread and the render loop runs them on the audio thread. Only the module
// of the slot's effect type is prepared (sized, its lines allocated): the
// other five stay empty, so six effects hold one set of lines, not six. A
// slot whose type changes after its preparation runs nothing until it is
// prepared again. Between its two headroom gains a
// slot works at a tenth of the signal level, and a block that comes out
// non-finite is silenced and the slot's lines and filters are emptied, so a
// fault never reaches the host or lingers in a delay line.
//
// An effect starts from its settings: the first block it runs after a
// preparation, a state load that finds it silent or a switch-on from silence
// takes its current settings at once (its glides and smoothers stand where
// they would after a few seconds of running them), so it sounds from its
// first second as it does later. While it sounds, a change of setting glides
// as before.
//
// A slot whose effect is off does nothing at all. An effect with lines (the
// chorus, flutter, delay and reverb) that is on settles once it is fed
// silence: when a block's input and output are below silenceLevel and
// nothing it holds is louder than a hundredth of that (known from what its
// lines were written since the input went quiet, see QuietWrites), the slot
// stops processing it and lets the silent blocks through untouched, moving
// on only what processing the silence would have moved (glides, the chorus
// and flutter modulation). The first block whose input is louder is
// processed again as a whole.

#include "effects/ChorusModule.h"
#include "effects/DelayModule.h"
#include "effects/EffectFilterModule.h"
#include "effects/FlutterModule.h"
#include "effects/ReverbModule.h"
#include "effects/SaturationModule.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <juce_dsp/juce_dsp.h>

// The six effects in the order of their position and on-switch parameters,
// then the empty slot.
enum class EffectType : std::uint8_t
{
    saturation,
    filter,
    chorus,
    flutter,
    delay,
    reverb,
    blank
};

inline constexpr int numEffectTypes = 6;

// The effect's name as slots and the editor show it ("BLANK" for blank).
const char* effectName (EffectType type) noexcept;

// The effect a name selects (exact, case-sensitive); any other name is blank.
EffectType effectTypeForName (const juce::String& name) noexcept;

class Effect
{
public:
    Effect (const juce::String& name, int slotIndex);

    Effect (const Effect&) = delete;
    Effect& operator= (const Effect&) = delete;

    // Prepares the module of the slot's effect type (none for blank) and
    // empties it (reset), so the next render sounds as a new instance's first
    // does. A rate that is not above 0 (or not finite) is refused (returns
    // false, nothing changes); the same settings and type as the last
    // preparation size nothing again; a new rate, block size, channel count or
    // type prepares again. Not for the audio thread.
    bool prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels);

    // Processes one block in place: untouched before preparation; otherwise the
    // selected module runs when the slot is active, between ×0.1 and ×10.
    void process (juce::AudioBuffer<float>& buffer) noexcept { process (buffer, getEffectType(), isActive()); }

    // The same with the effect and on switch given for this block (the chain
    // reads them once per block for all six slots).
    void process (juce::AudioBuffer<float>& buffer, EffectType effect, bool on) noexcept;

    // The effect filter's block processing (run by process for "Filter").
    void processFilter (juce::AudioBuffer<float>& buffer) noexcept;

    // Empties every module's lines and filter states and puts its modulation
    // and write positions back at their start, keeping its settings, which
    // its next block takes at once. Allocates nothing.
    void reset() noexcept;

    // Forgets what the effect heard, for a slot that is not processed until
    // holdsNothing: its filters at once, its lines a slice at a time through
    // clearSome, which zeroes up to maxSamples more of their samples and
    // returns how many it zeroed (0 once none is left). The reverb's rings
    // read as empty at once (ReverbModule::beginClearing); their slots are
    // zeroed on the way. The settings, glides and modulation run on.
    // Audio thread; allocates nothing.
    void beginClearing() noexcept;
    int clearSome (int maxSamples) noexcept;

    // Whether the slot plays as one that never heard anything: cleared (or
    // prepared, or reset) and not processed since.
    bool holdsNothing() const noexcept;

    // Takes the other slot's settings, glides and modulation as they stand
    // (Effect::startFromSettings too), not what its lines and filters hold:
    // a slot that holdsNothing then goes on as the other would from silence.
    // Both run the same prepared effect. Audio thread; allocates nothing.
    void takeVoiceOf (const Effect& other) noexcept;

    // Makes the slot and the prepared module's lines and buffers writable
    // ahead of the audio thread (WritablePages), so that the first blocks it
    // runs pay no page faults. Not for the audio thread; nothing before
    // preparation.
    void prefaultForWriting() const noexcept;

    // The next block the effect runs starts from its settings (see above).
    // Audio thread, or while nothing processes.
    void startFromSettings() noexcept { startsFromSettings = true; }

    static constexpr float silenceLevel = 1.0e-6f;   // -120 dBFS

    // How many blocks came out of its module not finite, and were silenced
    // (see above): none but for a fault.
    juce::int64 getNonFiniteBlocks() const noexcept { return nonFiniteBlocks; }

    // The loudest sample of the block (NaN when it holds one).
    static float peakOf (const juce::AudioBuffer<float>& buffer) noexcept;

    // How long after a sample goes in the effect's own sound of it is all
    // out, in samples: the longest delay its lines read at now (the chorus,
    // the flutter, the delay), the time until each of the reverb's lines has
    // answered it, 0 for the saturation and the filter.
    int samplesUntilHeard (EffectType effect) const noexcept;

    // The share of its input an effect leaves out of its output until its
    // own sound of it has built: the reverb's wet share (only its dry share
    // passes straight through); 0 for the others, whose sound is whole once
    // their lines deliver.
    float missingDryShare (EffectType effect) const noexcept
    {
        return effect == EffectType::reverb ? 1.0f - reverb.getDryShare() : 0.0f;
    }

    // Whether the effect has settled on silence and is skipped (see above).
    bool isSettled (EffectType effect) const noexcept
    {
        return effect != EffectType::blank && quietness[(size_t) effect].settled;
    }

    // Whether nothing of the effect sounds: an effect with lines that has
    // settled, any other whose last block in was silence.
    bool isSilent (EffectType effect) const noexcept
    {
        if (effect == EffectType::blank)
            return true;
        const auto& quiet = quietness[(size_t) effect];
        const bool hasLines = effect != EffectType::saturation && effect != EffectType::filter;
        return hasLines ? quiet.settled : quiet.lastInputQuiet;
    }

    // How many samples ago the effect last heard sound (its input above
    // silenceLevel) on this slot, counted to the end of its last block;
    // neverHeard when it heard none since the slot was emptied.
    static constexpr juce::int64 neverHeard = std::numeric_limits<juce::int64>::max() / 2;
    juce::int64 samplesSinceInputSounded (EffectType effect) const noexcept
    {
        return effect == EffectType::blank ? neverHeard : quietness[(size_t) effect].sinceInputSounded;
    }

    void setName (const juce::String& name) noexcept     { setEffectType (effectTypeForName (name)); }
    juce::String getName() const                         { return effectName (getEffectType()); }
    void setEffectType (EffectType newType) noexcept     { type.store (newType, std::memory_order_release); }
    EffectType getEffectType() const noexcept            { return type.load (std::memory_order_acquire); }

    void setActive (bool shouldBeActive) noexcept        { active.store (shouldBeActive, std::memory_order_relaxed); }
    bool isActive() const noexcept                       { return active.load (std::memory_order_relaxed); }

    bool isPrepared() const noexcept                     { return prepared.load (std::memory_order_acquire); }
    int getSlotIndex() const noexcept                    { return slotIndex; }
    const juce::dsp::ProcessSpec& getProcessSpec() const noexcept { return spec; }

    // The modules; the processor writes their settings once per block through
    // EffectChain, on the slot each effect runs on.
    SaturationModule saturation;
    ReverbModule reverb;
    ChorusModule chorus;
    DelayModule delay;
    EffectFilterModule filter;
    FlutterModule flutter;

private:
    // Whether an effect settled, and for how long it has been skipped.
    struct Quietness
    {
        bool settled = false;
        bool lastInputQuiet = true;
        juce::int64 skippedSamples = 0;
        juce::int64 sinceInputSounded = neverHeard;
    };

    // The samples of the block after its last that sounds (above
    // silenceLevel; NaN counts); all of them when none does.
    static juce::int64 samplesAfterLastSound (const juce::AudioBuffer<float>& buffer) noexcept;

    // A block of silence that a settled effect is not processed for.
    void skip (EffectType effect, const juce::AudioBuffer<float>& buffer) noexcept;
    // Before the first block processed again after a settled stretch of skippedSamples.
    void wake (EffectType effect, juce::int64 skippedSamples) noexcept;
    // After a processed block: settles the effect once it has rung out.
    void followQuietness (EffectType effect, bool quietInput, const juce::AudioBuffer<float>& buffer) noexcept;

    // The module takes its current settings at once (startFromSettings).
    void takeSettingsAtOnce (EffectType effect) noexcept;

    std::array<Quietness, numEffectTypes> quietness {};
    bool startsFromSettings = true;
    bool heardSinceCleared = false;
    juce::int64 nonFiniteBlocks = 0;
    std::atomic<bool> active { false };
    juce::dsp::ProcessSpec spec {};
    int slotIndex = 0;
    std::atomic<EffectType> type { EffectType::blank };
    std::atomic<bool> prepared { false };
    EffectType preparedType = EffectType::blank;   // the module the last preparation sized
};
