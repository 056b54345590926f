/*
 * Builds the list of modulation destinations from the destination table, and keeps the map from
 * IDs to display names, where each call holds the mutex for its own length only.
 */
#include "parameters/VocabularyTables.h"
#include "parameters/DestinationTable.h"

juce::StringArray buildModDestinationIds()
{
    juce::StringArray ids { "NONE" };
    for (const auto& destination : allDestinations())
        if (destination.row->menu == DestinationRow::Menu::listed)
            ids.add (destination.id);
    return ids;
}

void DestinationNameTable::set (const std::string& id, const std::string& name)
{
    const std::scoped_lock guard (lock);
    names[id] = name;
}

std::string DestinationNameTable::get (const std::string& id) const
{
    const std::scoped_lock guard (lock);
    // find leaves the map as it is for an unknown ID, where operator[] would add an empty entry.
    const auto found = names.find (id);
    return found != names.end() ? found->second : std::string();
}

std::map<std::string, std::string> DestinationNameTable::getAll() const
{
    const std::scoped_lock guard (lock);
    return names;
}
