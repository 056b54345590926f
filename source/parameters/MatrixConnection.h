#pragma once

#include "parameters/ConnectableValue.h"
#include "parameters/ConnectionRamp.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

// One applied link of the modulation matrix: it adds source × second source ×
// amount to one destination value. A matrix row is one such connection when all
// its values are global, otherwise a disabled parent plus one child per voice,
// all sharing the row's id in `parentId`.
//
// The processor owns the live list (MatrixConnectionArray) under its matrix
// mutex; matrix editing builds connections, the matrix interface and the editor
// read and change them (a change holding the gate of the rows in play too,
// RowHandOver), and runMatrixPasses (MatrixPasses.h) applies them on the
// audio thread once per due pass. A connection owns nothing: the three values are
// held weakly and an expired one makes the connection inert until its row is
// rebuilt. Copies are memberwise, each with its own ramp state.
class MatrixConnection
{
public:
    // Per-voice contributions glide to a new target over this many pass runs.
    static constexpr int rampSteps = 4;

    // Builds with the matrix mutex held. Marks the destination as modulated
    // (telling its knob false, then true), marks a "SLOP" source as belonging to
    // the latest voice for good, so global destinations follow slop, and reads
    // the second source once.
    MatrixConnection (std::weak_ptr<ConnectableValue> source,
                      std::weak_ptr<ConnectableValue> destination,
                      bool destinationPerVoice,
                      bool isChild,
                      float amount,
                      bool disabled,
                      int parentId,
                      std::weak_ptr<ConnectableValue> secondarySource);

    // An inert connection bound to nothing: what the array's by-value element
    // access gives for a position out of range.
    MatrixConnection() : MatrixConnection ({}, {}, false, false, 0.0f, true, -1, {}) {}

    // Adds this connection's contribution to the destination's fast or slow sum.
    // Nothing happens while disabled or when any of the three values is gone.
    void apply (bool fastPass) noexcept;

    // The same for the passes, which already hold strong references to all
    // three values: each visit then costs three weak-to-strong conversions.
    // atOnce: a per-voice contribution is taken without a glide (the first
    // pass of a sound that starts afresh, where nothing sounds to glide on).
    void applyTo (ConnectableValue& sourceValue, ConnectableValue& destinationValue,
                  ConnectableValue& secondaryValue, bool fastPass, bool atOnce = false) noexcept;

    // Linear, 4 steps; advanced once per run of the pass that owns the connection.
    ConnectionRamp ramp;
    std::weak_ptr<ConnectableValue> source;
    std::weak_ptr<ConnectableValue> destination;
    float amount = 0.0f;                            // never clamped: only the destination's range bounds the result
    std::weak_ptr<ConnectableValue> secondarySource; // the "NONE" value when the row has none
    int parentId = 0;                               // the matrix row this connection belongs to
    bool fast = false;                              // the source is velocity, key tracking or a voice-mod value
    bool isChild = false;                           // one voice's copy of a per-voice row
    bool sourceIsSlop = false;
    bool secondaryIsNone = true;                    // the second source scales by exactly 1
    bool destinationPerVoice = false;               // contributions glide through `ramp`
    bool disabled = false;                          // parents of per-voice rows and placeholder rows
    // The place, in the voice set it was built on, of the voice a per-voice
    // copy belongs to (-1 for the rest): a note carried onto a new set takes
    // the state of its old place's copies to its new place's.
    int voiceInSet = -1;
};

// The processor's live list, the preset manager's copy and the interface's view.
using MatrixConnectionArray = juce::Array<MatrixConnection, juce::DummyCriticalSection, 0>;
