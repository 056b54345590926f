#pragma once

#include "parameters/ConnectableValue.h"
#include "parameters/DestinationBinding.h"
#include "parameters/DestinationValues.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <map>
#include <memory>
#include <vector>

// The processor's one table from a modulation source or destination ID to its
// value (held weakly) and a per-voice flag: matrix editing resolves every name
// through it. It also owns the modulation source values and the "NONE" value
// that stands for a missing second source (a factor of exactly 1).
//
// Built once by the processor's constructor, in this order: addSources (19
// sources: LFO1..3, ADSR1..3, VELOCITY, KEYTRACK, AFTERTOUCH, MODWHEEL per
// voice; VOICEMOD and V1MOD..V8MOD global), registerDestinations (the 115
// destinations of the destination table bound to the parameters' own values,
// "SLOP" among them, which is also the source "SLOP"),
// initialiseDestinationValues and, later, setExponentialModes. 134 entries, no
// "NONE". Read-only afterwards, so readers on any thread need no lock for it.
class ModulationRegistry
{
public:
    ModulationRegistry();

    void addSources();

    // Binds every destination member of the processor to the value of the
    // main-state parameter of the same ID and enters it with its flag.
    void registerDestinations (DestinationValues& values, juce::AudioProcessorValueTreeState& parameters);

    // The starting bases and limits the destination table gives the bound
    // values (the envelope limits, the slop ranges 0..2, base 1 of the two
    // envelope slops, base 0 of the two filter envelope amounts, the macro
    // ranges...).
    void initialiseDestinationValues();

    // Switches the values the destination table marks exponential (the cutoffs
    // and the LFO rates) to exponential modulation.
    void setExponentialModes();

    // The entry of an ID; nullptr when the name is not registered.
    const DestinationBinding* find (const juce::String& id) const;
    bool contains (const juce::String& id) const { return find (id) != nullptr; }
    std::shared_ptr<ConnectableValue> valueOf (const juce::String& id) const;
    size_t size() const noexcept { return bindings.size(); }
    const std::map<juce::String, DestinationBinding>& getEntries() const noexcept { return bindings; }

    // The value of "NONE"; never entered in the table.
    const std::shared_ptr<ConnectableValue> noneSource;

    // "V1MOD".."V8MOD": the render loop keeps the latest-voice flag on the one of
    // the voice that started the most recent note.
    std::array<std::shared_ptr<ConnectableValue>, 8> voiceModSources;

private:
    void bindDestination (std::shared_ptr<ConnectableValue>& member, const juce::String& id, bool perVoice,
                          juce::AudioProcessorValueTreeState& parameters);

    std::map<juce::String, DestinationBinding> bindings;
    std::vector<std::shared_ptr<ConnectableValue>> sourceValues;   // the owners of the sources
};
