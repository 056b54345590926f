/*
 * Fills a map from names to weakly held values, step by step, and answers lookups in it. The
 * constructor creates the source values in the order of the source table, and addSources pairs
 * values and rows by index. Destination values come from the parameters instead, so
 * registerDestinations has to run before the methods that set starting values and modes: these
 * resolve each name through valueOf and pass over one not bound yet.
 */
#include "processor/ModulationRegistry.h"

#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/DestinationTable.h"

#include <cmath>

namespace
{
struct SourceRow
{
    const char* id;
    bool perVoice;
};

// "SLOP" is a source too, but as the slop parameter's own value: its
// destination entry serves both.
constexpr SourceRow sourceRows[] = {
    { "LFO1", true }, { "LFO2", true }, { "LFO3", true }, { "ADSR1", true }, { "ADSR2", true }, { "ADSR3", true },
    { "VELOCITY", true }, { "KEYTRACK", true }, { "AFTERTOUCH", true }, { "MODWHEEL", true },
    { "VOICEMOD", false }, { "V1MOD", false }, { "V2MOD", false }, { "V3MOD", false }, { "V4MOD", false },
    { "V5MOD", false }, { "V6MOD", false }, { "V7MOD", false }, { "V8MOD", false },
};
} // namespace

ModulationRegistry::ModulationRegistry()
    : noneSource (std::make_shared<ConnectableValue> ("NONE", 1.0f))
{
    // Keeping the row order puts the voice entries last: 19 rows less 8 gives index 11 for "V1MOD"
    // and 18 for "V8MOD".
    for (const auto& row : sourceRows)
        sourceValues.push_back (std::make_shared<ConnectableValue> (row.id, 1.0f));

    // "V1MOD".."V8MOD" close the table.
    for (size_t n = 0; n < voiceModSources.size(); ++n)
        voiceModSources[n] = sourceValues[std::size (sourceRows) - voiceModSources.size() + n];
}

void ModulationRegistry::addSources()
{
    for (size_t i = 0; i < std::size (sourceRows); ++i)
        bindings[sourceRows[i].id] = DestinationBinding { sourceValues[i], sourceRows[i].perVoice };
}

void ModulationRegistry::registerDestinations (DestinationValues& values, juce::AudioProcessorValueTreeState& parameters)
{
    for (const auto& destination : allDestinations())
        bindDestination (destination.valueIn (values), destination.id,
                         destination.row->scope == DestinationRow::Scope::perVoice, parameters);
}

// The member is taken by reference, so the caller's own pointer is redirected to the parameter's
// value and lets go of what it held.
void ModulationRegistry::bindDestination (std::shared_ptr<ConnectableValue>& member, const juce::String& id,
                                          bool perVoice, juce::AudioProcessorValueTreeState& parameters)
{
    auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (parameters.getParameter (id));
    jassert (parameter != nullptr);   // every destination is a modulatable parameter of the main state
    // Where the assertion is compiled out, the member stays as it was and the ID gets no entry.
    if (parameter == nullptr)
        return;

    member = parameter->getConnectableValue();
    member->isVoiceValue = perVoice;
    bindings[id] = DestinationBinding { member, perVoice };
}

void ModulationRegistry::initialiseDestinationValues()
{
    for (const auto& destination : allDestinations())
    {
        const auto& start = destination.row->start;
        const auto value = valueOf (destination.id);
        if (value == nullptr)
            continue;

        // NaN means the table gives no base; 0 is a real one, so it can't serve as the mark.
        if (! std::isnan (start.base))
            value->setBaseValue (start.base);
        // The lower limit alone decides whether the pair is applied.
        if (! std::isnan (start.limits.start))
            value->setRange ({ start.limits.start, start.limits.end });
    }
}

void ModulationRegistry::setExponentialModes()
{
    for (const auto& destination : allDestinations())
        if (destination.row->mode == DestinationRow::Mode::exponential)
            if (const auto value = valueOf (destination.id))
                value->setExponential (true);
}

// The pointer stays valid when further entries are added, since a std::map doesn't move its
// elements.
const DestinationBinding* ModulationRegistry::find (const juce::String& id) const
{
    const auto entry = bindings.find (id);
    return entry != bindings.end() ? &entry->second : nullptr;
}

std::shared_ptr<ConnectableValue> ModulationRegistry::valueOf (const juce::String& id) const
{
    // Null has two causes: an unknown name, or a value whose last owner is gone, which makes
    // lock() come back empty.
    if (const auto* binding = find (id))
        return binding->value.lock();
    return nullptr;
}
