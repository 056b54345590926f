// The tables that name parameters by ID, walked against the layouts the
// processor builds its parameter states from: a misspelt or forgotten ID in
// any of them would otherwise bind nothing, listen to nothing or read 0.
#include "ProcessorTestSupport.h"
#include "parameters/DestinationTable.h"
#include "parameters/VocabularyTables.h"
#include "processor/SettingsRefresh.h"

#include <set>

using namespace processortest;

// Collects each table's IDs together with the test that an ID in it has to pass, then runs them
// all through one loop. A new table that names parameters needs only another entry here.
TEST (ParameterTables, EveryIdATableNamesIsAParameterOfTheLayoutOrAModulationSource)
{
    auto processor = makePrepared();
    auto& mainState = processor->parameters;
    auto& varianceState = processor->voiceVarParameters;

    // Makes a lookup for one of the two states. The result refers to the state and does not copy
    // it, so it is good for as long as the processor lives.
    const auto inState = [] (juce::AudioProcessorValueTreeState& state)
    {
        return [&state] (const juce::String& id) { return state.getParameter (id) != nullptr; };
    };
    // Stricter than being present: the parameter must also be of the class that carries a
    // modulatable value. An unknown ID gives null and fails in the same way.
    const auto modulatable = [&mainState] (const juce::String& id)
    {
        return dynamic_cast<AudioParameterConnectableValue*> (mainState.getParameter (id)) != nullptr;
    };
    // The matrix's own sources are no parameters; "SLOP" is both.
    const auto modulatableOrSource = [&modulatable] (const juce::String& id)
    {
        return modulatable (id) || modSourceIds.contains (id) || id == "VOICEMOD";
    };

    struct Table
    {
        const char* name;
        std::vector<juce::String> ids;
        // Differs between tables because the main state, the voice-variance state and the matrix
        // accept different IDs.
        std::function<bool (const juce::String&)> isKnown;
    };
    std::vector<Table> tables;

    Table destinations { "destination table", {}, modulatable };
    for (const auto& destination : allDestinations())
        destinations.ids.push_back (destination.id);
    // The table is copied into the list here, so its IDs must be filled in before this line; the
    // same goes for the ones below.
    tables.push_back (destinations);

    tables.push_back ({ "matrix panel's destination list", { modDestinationIds.begin(), modDestinationIds.end() }, modulatable });

    Table registry { "modulation registry", {}, modulatableOrSource };
    for (const auto& [id, binding] : processor->modulationRegistry.getEntries())
        registry.ids.push_back (id);
    tables.push_back (registry);

    // Reads the first voice only; the next test goes through the voices one by one.
    Table voiceTargets { "a voice's targets", {}, modulatableOrSource };
    for (const auto& [id, binding] : processor->synth.getSynthVoice (0)->modulationTargets)
        voiceTargets.ids.push_back (id);
    tables.push_back (voiceTargets);

    Table mainListeners { "listeners of the main state", {}, inState (mainState) };
    Table varianceListeners { "listeners of the voice-variance state", {}, inState (varianceState) };
    // Anything not registered on the main state goes to the variance list, so a main ID registered
    // on the wrong state fails the lookup there.
    for (const auto& registration : processor->parameterListeners.getRegistrations())
        (registration.state == &mainState ? mainListeners : varianceListeners).ids.push_back (registration.id);
    tables.push_back (mainListeners);
    tables.push_back (varianceListeners);

    // Each effect contributes two IDs, its position and its switch.
    Table effects { "effect positions and switches", {}, inState (mainState) };
    for (const auto& effect : EffectChain::parameterIds)
        effects.ids.insert (effects.ids.end(), { effect.positionId, effect.onSwitchId });
    tables.push_back (effects);

    // Two tables feed this entry, and both name parameters of the main state.
    Table settings { "settings refresh", {}, inState (mainState) };
    for (const auto& setting : SettingsRefresh::storedSettings)
        settings.ids.push_back (setting.id);
    for (const auto& setting : SettingsRefresh::wholeSettings)
        settings.ids.push_back (setting.id);
    tables.push_back (settings);

    Table offsets { "voice-variance offsets", {}, inState (varianceState) };
    // Voices count from 1 in the IDs, so the loop runs up to and including the number of records.
    for (int voice = 1; voice <= VoiceVarianceTable::numRecords; ++voice)
        for (const auto* field : VoiceVarianceTable::fieldNames)
            offsets.ids.push_back ("V" + juce::String (voice) + field);
    tables.push_back (offsets);

    for (const auto& table : tables)
    {
        SCOPED_TRACE (table.name);
        // An empty table would pass the loop below without a single check, so it counts as a
        // failure.
        EXPECT_FALSE (table.ids.empty());
        for (const auto& id : table.ids)
            EXPECT_TRUE (table.isKnown (id)) << id;
    }
}

// Follows each destination through every place that refers to it: the processor's member, the
// parameter, the registry, the panel's list and each voice. All of them must agree with the row,
// on the value object itself as well as on scope and mode.
TEST (ParameterTables, EveryDestinationRowBindsItsOwnParameterWithItsScopeAndVoiceCopy)
{
    auto processor = makePrepared();
    const auto& registry = processor->modulationRegistry;

    std::set<juce::String> seen;
    size_t perVoice = 0, listed = 0, voiceCopies = 0;
    for (const auto& destination : allDestinations())
    {
        const auto& row = *destination.row;
        SCOPED_TRACE (destination.id);
        // A repeated ID would also make the total at the end come out too low; this check names
        // the culprit.
        EXPECT_TRUE (seen.insert (destination.id).second) << "numbered twice";

        // The processor member the row names holds this parameter's own value.
        auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (processor->parameters.getParameter (destination.id));
        ASSERT_NE (parameter, nullptr);
        const auto& member = destination.valueIn (*processor);
        ASSERT_NE (member, nullptr);
        // Compares addresses, not numbers. Two separate values could hold the same default, and
        // modulating one would then leave the parameter untouched.
        EXPECT_EQ (member.get(), parameter->getConnectableValue().get());
        EXPECT_EQ (member.get(), registry.valueOf (destination.id).get());

        const bool isPerVoice = row.scope == DestinationRow::Scope::perVoice;
        // Asserted because the next line dereferences the entry.
        ASSERT_NE (registry.find (destination.id), nullptr);
        EXPECT_EQ (registry.find (destination.id)->perVoice, isPerVoice);
        EXPECT_EQ ((bool) member->isVoiceValue, isPerVoice);
        EXPECT_EQ ((bool) member->exponential, row.mode == DestinationRow::Mode::exponential);
        // Checked in both directions: a listed row must be in the panel's list and an unlisted one
        // must not.
        EXPECT_EQ (modDestinationIds.contains (destination.id), row.menu == DestinationRow::Menu::listed);

        // A voice copy is registered by every voice, in the copy's own mode.
        const bool hasCopy = row.voice.part != VoicePart::none;
        for (int v = 0; v < processor->synth.getNumVoices(); ++v)
        {
            const auto& targets = processor->synth.getSynthVoice (v)->modulationTargets;
            // The voices' map is searched with a standard string, hence the conversion.
            const auto entry = targets.find (destination.id.toStdString());
            // Stops on a mismatch, as the entry may be dereferenced only where it was found.
            ASSERT_EQ (entry != targets.end(), hasCopy);
            if (hasCopy)
            {
                // The voice's copy has a mode of its own in the row, which need not be the mode of
                // the processor's value. The entry holds its value weakly, so it is locked for
                // reading.
                EXPECT_EQ ((bool) entry->second.value.lock()->exponential, row.voice.mode == DestinationRow::Mode::exponential);
            }
        }

        perVoice += isPerVoice ? 1 : 0;
        listed += row.menu == DestinationRow::Menu::listed ? 1 : 0;
        voiceCopies += hasCopy ? 1 : 0;
    }

    // 115 destinations, 60 of them per voice; the menu leaves out the two
    // envelope slops and the two filter envelope amounts; the voices copy 58
    // per-voice destinations (not the envelope amounts) and the slop.
    EXPECT_EQ (seen.size(), 115u);
    EXPECT_EQ (perVoice, 60u);
    EXPECT_EQ (listed, 111u);
    EXPECT_EQ (voiceCopies, 59u);
}
