#pragma once

#include "parameters/DestinationValues.h"

#include <juce_core/juce_core.h>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

// What each modulation destination is, one row per parameter: its ID, the
// processor member that holds its value, whether every voice has its own
// value under the ID (the matrix then makes one connection per voice),
// whether the matrix panel offers it, whether its value is exponential, the
// base and limits it starts with, and the voices' own copy of it. Everything
// that lists destinations derives from this table: the modulation registry
// (its bindings, starting values and exponential modes), the matrix panel's
// destination list (modDestinationIds) and the values every voice registers.
//
// Where the engine treats two members of a family differently on purpose, the
// rows say so side by side: "FILTERFREQ" is exponential in the voices and
// "FILTER2FREQ" is not, though both are exponential on the processor; "SLOP"
// is one global destination, yet every voice keeps its own slop value.
//
// Constant data, ready before any plug-in object exists; read on any thread.

// The part of a voice that keeps the voice's own value of a destination.
enum class VoicePart
{
    none,   // the voices keep none
    slop,
    oscillatorCoarse, oscillatorFine, oscillatorGain, oscillatorPan, oscillatorShape,
    filterCutoff, filterResonance, filterDrive, filterMix,
    lfoRate,
    envelopeAttack, envelopeDecay, envelopeSustain, envelopeRelease
};

struct DestinationRow
{
    using Value = std::shared_ptr<ConnectableValue>;
    // The processor member of the destination; index: which member of a family.
    using Holder = Value& (*) (DestinationValues&, size_t index);

    enum class Scope { global, perVoice };
    enum class Menu { listed, unlisted };
    enum class Mode { linear, exponential };

    // A NaN start or base leaves the value's own.
    static constexpr float keep = std::numeric_limits<float>::quiet_NaN();

    struct Limits
    {
        float start = keep, end = keep;
    };

    // Set on the processor's value once it is bound: the base, then the limits.
    struct Start
    {
        constexpr Start() = default;
        constexpr Start (float startBase, Limits startLimits = { keep, keep }) : base (startBase), limits (startLimits) {}

        float base = keep;
        Limits limits;
    };

    // The voices' own value: where it lives (the unit is the filter or
    // envelope; a family adds its member index) and what its set-up gives it:
    // the limits, the mode, then the base.
    struct VoiceCopy
    {
        constexpr VoiceCopy() = default;
        constexpr VoiceCopy (VoicePart voicePart, size_t voiceUnit, Limits voiceLimits, float voiceBase = keep,
                             Mode voiceMode = Mode::linear)
            : part (voicePart), unit (voiceUnit), limits (voiceLimits), base (voiceBase), mode (voiceMode) {}

        VoicePart part = VoicePart::none;
        size_t unit = 0;
        Limits limits;
        float base = keep;
        Mode mode = Mode::linear;
    };

    // '$' numbers the members of a family 1..count in place; rows whose IDs
    // hold '#' form a run listed once per group number 1..count (every row's
    // member 1, then every row's member 2, ...), as the oscillators are.
    const char* id;
    int count;
    Holder holder;
    Scope scope;
    Menu menu;
    Mode mode;
    Start start;
    VoiceCopy voice;
};

// The holder of a destination kept in one member, or in one of several
// members by index.
template <auto... members>
DestinationRow::Value& memberOf (DestinationValues& values, size_t index)
{
    constexpr std::array<DestinationRow::Value DestinationValues::*, sizeof...(members)> list { members... };
    return values.*list[index];
}

// The holder of a family kept in an array member.
template <auto member>
DestinationRow::Value& elementOf (DestinationValues& values, size_t index)
{
    return (values.*member)[index];
}

// One destination of the table with its ID numbered.
struct Destination
{
    juce::String id;
    const DestinationRow* row;
    size_t index;   // member or group number − 1

    DestinationRow::Value& valueIn (DestinationValues& values) const { return row->holder (values, index); }
    size_t voiceUnit() const noexcept { return row->voice.unit + index; }
};

// Every destination, in the order of the matrix panel's list; built on first use.
const std::vector<Destination>& allDestinations();
