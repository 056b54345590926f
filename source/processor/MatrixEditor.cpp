/*
 * Changes modulation rows in two ways and keeps the stored copies in step with the live
 * connections. A single edit goes through addRow, which builds into the live array and then stores
 * it. A whole matrix is built aside, waits in a slot of its thread, and is swapped in under
 * matrixMutex if fitsNow accepts it; otherwise the rows are built under the lock. Both ways share
 * buildRow, which turns three names into connections, and both raise rowsVersion, by which a
 * preparation that keeps its ids is later found stale.
 */
#include "processor/MatrixEditor.h"

#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/RelaxedAtomic.h"
#include "processor/IncomingVoiceValues.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace
{
// "V1MOD".."V8MOD": voice n's own voice-mod value, found in that voice as
// "VOICEMOD". Returns n, or 0 for any other name.
int voiceModNumber (const juce::String& id)
{
    // With five characters, a leading 'V' and "MOD" at the end, index 1 is the one character left
    // open, so the digit test below reads inside the string. "V9MOD" passes here and gives 0
    // there.
    if (id.length() != 5 || id[0] != 'V' || ! id.endsWith ("MOD"))
        return 0;
    const auto digit = id[1];
    return digit >= '1' && digit <= '8' ? (int) (digit - '0') : 0;
}

// The name a voice holds a row's source under: its own voice-mod value is
// "VOICEMOD" in every voice.
juce::String nameInVoice (const juce::String& id)
{
    return voiceModNumber (id) != 0 ? juce::String ("VOICEMOD") : id;
}

// The destination goes in as it stands and only the two sources are renamed. buildPerVoiceChildren
// looks names up by the same rule, so the two must change together.
void addNamesInVoice (juce::StringArray& names, const juce::String& sourceId, const juce::String& destinationId,
                      const juce::String& secondSourceId)
{
    for (const auto& id : { nameInVoice (sourceId), destinationId, nameInVoice (secondSourceId) })
        names.addIfNotAlreadyThere (id);
}

// One list for all rows lets a load read the voices once. Two rows that share just their source
// give five names, not six.
juce::StringArray namesInVoice (const std::vector<ConnectionInfo>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        addNamesInVoice (names, row.sourceID, row.destinationID, row.secondarySourceID);
    return names;
}

// The rows a stored list holds (children are made again from their parent),
// cut to what the matrix takes. Says so in the log when rows are left out.
std::vector<ConnectionInfo> parentRowsWithinLimit (const std::vector<ConnectionInfo>& rows, int limit)
{
    std::vector<ConnectionInfo> parents;
    int refused = 0;
    for (const auto& row : rows)
    {
        if (row.isChild)
            continue;
        // Children were skipped before this test, so the limit counts rows and not connections:
        // 1030 parents against a limit of 1024 keep the first 1024 and count 6 as refused.
        if ((int) parents.size() < limit)
            parents.push_back (row);
        else
            ++refused;
    }

    if (refused > 0)
        juce::Logger::writeToLog ("Quorvane: the modulation matrix holds at most " + juce::String (limit) + " rows; "
                                  + juce::String (refused) + " more were not loaded.");
    return parents;
}

// Resets a value a removed connection left with a sum no pass will visit, and
// tells its owner (a macro hook, say, that plays the modulation elsewhere).
void forgetModulation (ConnectableValue& value)
{
    // Reset before the hook runs, so a hook that passes the value on does not pass on the old sum.
    value.resetModulation();
    if (value.onModulatedValueChanged)
        value.onModulatedValueChanged();
}

// For destinations whose whole matrix goes away. removeRow uses forgetModulation alone and so
// leaves the display value as it is.
void dropModulation (ConnectableValue& value)
{
    forgetModulation (value);
    value.setDisplayValue (0.0f);
}

// Every destination of these removed connections drops its modulation, once.
void dropModulationOfAll (const MatrixConnectionArray& removed)
{
    // A per-voice source on a global destination names that destination in the parent and in each
    // child, nine times with eight children; the set lets its hook run once. The shared pointers
    // collected beside it keep the values alive until the second loop, and destinations already
    // gone are skipped.
    std::set<ConnectableValue*> seen;
    std::vector<std::shared_ptr<ConnectableValue>> destinations;
    for (const auto& connection : removed)
        if (auto destination = connection.destination.lock())
            if (seen.insert (destination.get()).second)
                destinations.push_back (std::move (destination));

    for (const auto& destination : destinations)
        dropModulation (*destination);
}

std::vector<ConnectionInfo> sortedById (std::vector<ConnectionInfo> rows)
{
    // Stable, so rows that share an id keep their stored order and the numbers given afterwards do
    // not depend on the sort.
    std::stable_sort (rows.begin(), rows.end(),
                      [] (const ConnectionInfo& a, const ConnectionInfo& b) { return a.parentId < b.parentId; });
    return rows;
}
} // namespace

// Every argument is held by reference, so the objects passed in have to outlive the editor.
MatrixEditor::MatrixEditor (MatrixConnectionArray& connectionsToUse, RowHandOver& handOverToUse,
                            std::recursive_mutex& mutexToUse, const ModulationRegistry& registryToUse,
                            TavrinSynthesizer& synthToUse, PresetManager& mainManager,
                            ModMatrixInterface& interfaceToUse, ModMatrixXmlState& xmlStateToUse,
                            juce::AudioProcessorValueTreeState& parametersToUse)
    : connections (connectionsToUse),
      handOver (handOverToUse),
      matrixMutex (mutexToUse),
      registry (registryToUse),
      synth (synthToUse),
      mainPresetManager (mainManager),
      modMatrixInterface (interfaceToUse),
      matrixXmlState (xmlStateToUse),
      parameters (parametersToUse)
{
}

MatrixEditor::Resolved MatrixEditor::resolve (const juce::String& id) const
{
    // The registry's hold on a value is weak: a registered name can come back with a null value,
    // which is why registered is reported apart from the pointer.
    if (const auto* binding = registry.find (id))
        return { binding->value.lock(), binding->perVoice, true };
    return {};
}

void MatrixEditor::addConnection (const juce::String& sourceId, const juce::String& destinationId,
                                  const juce::String& secondSourceId, int rowId, bool clearFirst, float amount)
{
    const MatrixLock lock (matrixMutex);
    // Covers the notice as well as the edit. addRow sets the flag again for its own span, and each
    // setter puts back the value it found.
    const juce::ScopedValueSetter<bool> adding (addingConnection, true);

    // The change of the rows opened in addRow has ended by the time the notice goes out;
    // matrixMutex is still held.
    if (addRow (lock, sourceId, destinationId, secondSourceId, rowId, clearFirst, amount))
        notifyRowsChanged();
}

void MatrixEditor::addConnectionUntold (const juce::String& sourceId, const juce::String& destinationId,
                                        const juce::String& secondSourceId, int rowId, bool clearFirst, float amount)
{
    const MatrixLock lock (matrixMutex);
    addRow (lock, sourceId, destinationId, secondSourceId, rowId, clearFirst, amount);
}

bool MatrixEditor::addRow (const MatrixLock& lock, const juce::String& sourceId, const juce::String& destinationId,
                           const juce::String& secondSourceId, int rowId, bool clearFirst, float amount)
{
    const juce::ScopedValueSetter<bool> adding (addingConnection, true);
    const RowHandOver::Change change (handOver, lock);

    // After this no row has rowId any more, so the new row is numbered from the counter: with
    // rowCounter 5 and rowId 3 it becomes row 6.
    if (clearFirst)
        clearAllConnections();

    int id = rowId;
    // A replacement frees the place it takes, so the limit is not asked. With rows 1, 2 and 5 and
    // rowCounter 5, rowId 2 keeps 2 while rowId -1 gives 6. The old row goes before the new names
    // are resolved, so an edit to an unregistered name ends with the row gone.
    if (hasRow (rowId))
        removeRow (rowId);
    else if (countRows() >= maximumRows)
    {
        juce::Logger::writeToLog ("Quorvane: the modulation matrix holds at most " + juce::String (maximumRows)
                                  + " rows; no row was added.");
        // Nothing needs storing here: a matrix just cleared has no rows and cannot be refused, so
        // a refusal leaves the connections as they were.
        return false;
    }
    else
        id = rowCounter = rowCounter + 1;

    juce::StringArray names;
    addNamesInVoice (names, sourceId, destinationId, secondSourceId);
    const IncomingVoiceValues voices (synth, names);
    const bool notify = buildRow (connections, voices, sourceId, destinationId, secondSourceId, id, amount);
    // Still inside the change, so the stored copies are made before the passes go on with the new
    // row.
    storeMatrix();
    return notify;
}

// Writes to the array it is given and to no member, so it serves the live connections under the
// lock as well as a matrix built aside without it.
bool MatrixEditor::buildRow (MatrixConnectionArray& target, const IncomingVoiceValues& voices,
                             const juce::String& sourceId, const juce::String& destinationId,
                             const juce::String& secondSourceId, int id, float amount) const
{
    const auto& none = registry.noneSource;
    const auto valueOrNone = [&none, this] (const juce::String& name)
    {
        return name == "NONE" ? Resolved { none, false, false } : resolve (name);
    };

    // A "NONE" source or destination makes a disabled placeholder, whatever the rest.
    const auto first = valueOrNone (sourceId);
    const auto destinationOrNone = valueOrNone (destinationId);
    // Compared by pointer with the registry's own none value. An unregistered name resolves to
    // null instead, so beside a "NONE" it still ends up in a placeholder.
    if (first.value == none || destinationOrNone.value == none)
    {
        // The flag before the amount marks a child, the one after it a disabled connection. A
        // placeholder or per-voice parent has false and true, a global row false and false.
        target.add ({ first.value, destinationOrNone.value, destinationOrNone.perVoice, false, amount, true, id,
                      valueOrNone (secondSourceId).value });
        return true;
    }

    auto source = resolve (sourceId);
    auto destination = resolve (destinationId);
    auto secondary = resolve (secondSourceId);
    // Nothing is added, yet the result is true, so the editor is told and can show that the row is
    // not there.
    if (! source.registered || ! destination.registered)
        return true;

    // The registry's flag is overruled for voice-mod names: each belongs to one voice, so even a
    // row from "V3MOD" to a global destination needs children.
    if (voiceModNumber (sourceId) != 0)
        source.perVoice = true;
    if (voiceModNumber (secondSourceId) != 0)
        secondary.perVoice = true;
    // Comes after the voice-mod test on purpose: it also clears perVoice, so an unregistered
    // second source cannot turn a global row into a per-voice one.
    if (! secondary.registered)
        secondary = { none, false, true };

    if (! source.perVoice && ! destination.perVoice && ! secondary.perVoice)
    {
        target.add ({ source.value, destination.value, false, false, amount, false, id, secondary.value });
        return false;
    }

    // Disabled because the children do the modulating. The parent stands for the row when stored
    // rows are read back, since children are skipped then.
    target.add ({ source.value, destination.value, destination.perVoice, false, amount, true, id, secondary.value });
    buildPerVoiceChildren (target, voices, sourceId, destinationId, secondSourceId, source, destination, secondary, id, amount);
    return true;
}

// Adds one child per voice, starting at the first voice by which both a source and a destination
// have been found. Take "V3MOD" to a global destination with voices numbered 1 to 8 in order:
// voices 1 and 2 get no child, voice 3 an enabled one on its own value, and voices 4 to 8 disabled
// ones that repeat voice 3's source.
void MatrixEditor::buildPerVoiceChildren (MatrixConnectionArray& target, const IncomingVoiceValues& voices,
                                          const juce::String& sourceId, const juce::String& destinationId,
                                          const juce::String& secondSourceId,
                                          const Resolved& source, const Resolved& destination,
                                          const Resolved& secondary, int id, float amount) const
{
    const auto& none = registry.noneSource;
    const int sourceVoice = voiceModNumber (sourceId);
    const int secondaryVoice = voiceModNumber (secondSourceId);
    // Positions are looked up once here, so the loop finds values by index and compares no strings
    // per voice.
    const int sourceName = voices.indexOf (nameInVoice (sourceId));
    const int destinationName = voices.indexOf (destinationId);
    const int secondaryName = voices.indexOf (nameInVoice (secondSourceId));

    bool sourceFound = false, destinationFound = false;
    std::shared_ptr<ConnectableValue> previousSource;
    auto previousSecondary = secondary.value;

    // Found in this voice, or in the processor's table for a global name.
    const auto pick = [&voices, &none] (int voice, const Resolved& resolved, int nameIndex, bool& found)
    {
        auto value = resolved.perVoice ? voices.find (voice, nameIndex) : resolved.value;
        // Stays true once set: a later voice that lacks the name still gets its child, with the
        // none value in that place.
        found = found || value != nullptr;
        return value != nullptr ? value : none;
    };

    // On the voices the next blocks play (those a load built aside, while
    // they wait), as read before.
    for (int voice = 0; voice < voices.numVoices(); ++voice)
    {
        const int number = voices.voiceNumber (voice);
        // Zero means an ordinary name, which no voice is excluded from; only a voice-mod name
        // singles out one voice.
        const bool otherSourceVoice = sourceVoice != 0 && number != sourceVoice;
        const bool otherSecondaryVoice = secondaryVoice != 0 && number != secondaryVoice;

        // A voice that is not the named one takes over the source of the voice before it, which is
        // null until the named voice has been reached.
        const auto voiceSource = source.perVoice && otherSourceVoice ? previousSource
                                                                     : pick (voice, source, sourceName, sourceFound);
        const auto voiceDestination = pick (voice, destination, destinationName, destinationFound);
        std::shared_ptr<ConnectableValue> voiceSecondary;
        if (secondary.perVoice && otherSecondaryVoice)
            voiceSecondary = previousSecondary;
        else
        {
            // A second source missing from a voice does not hold the child back; the none value
            // stands in, so the result of the search is not needed.
            bool unused = false;
            voiceSecondary = secondary.perVoice ? pick (voice, secondary, secondaryName, unused)
                                                : (secondary.value != nullptr ? secondary.value : none);
        }

        if (sourceFound && destinationFound)
        {
            target.add ({ voiceSource, voiceDestination, destination.perVoice, true, amount,
                          otherSourceVoice || otherSecondaryVoice, id, voiceSecondary });
            // The position in the voice set, counted from 0, which is not the voice number
            // compared above.
            target.getReference (target.size() - 1).voiceInSet = voice;
        }

        previousSource = voiceSource;
        previousSecondary = voiceSecondary;
    }
}

bool MatrixEditor::hasRow (int id) const
{
    return std::any_of (connections.begin(), connections.end(),
                        [id] (const MatrixConnection& connection) { return connection.parentId == id; });
}

int MatrixEditor::countRows() const
{
    // Connections of a row share its id, so a global row and a per-voice row with eight children
    // are ten connections but two rows.
    std::set<int> ids;
    for (const auto& connection : connections)
        ids.insert (connection.parentId);
    return (int) ids.size();
}

void MatrixEditor::buildRowsWithFreshIds (const std::vector<ConnectionInfo>& rows)
{
    const juce::ScopedValueSetter<bool> adding (addingConnection, true);
    // Room for a parent and a child per voice: three rows on eight voices reserve 27 places. Both
    // callers empty the array first.
    connections.ensureStorageAllocated ((int) rows.size() * (synth.getNumVoices() + 1));
    const IncomingVoiceValues voices (synth, namesInVoice (rows));
    int id = rowCounter;
    // The number moves on even when a row's names are unregistered and nothing is built, so ids
    // can have gaps: from rowCounter 10, three rows take 11, 12 and 13 whether or not the second
    // one exists.
    for (const auto& row : rows)
        buildRow (connections, voices, row.sourceID, row.destinationID, row.secondarySourceID, ++id, row.amplitude);
    rowCounter = id;
    storeMatrix();
}

void MatrixEditor::prepareRows (const std::vector<ConnectionInfo>& rows, RowIds ids, const TavrinSynthesizer::VoiceSet* voices)
{
    // The version is 0 because fresh and restarted preparations are matched by their rows and
    // never by version.
    prepare (rows, ids, 0, voices);
}

void MatrixEditor::prepareRowsKeepingIds (const TavrinSynthesizer::VoiceSet* voices)
{
    std::vector<ConnectionInfo> rows;
    std::uint64_t version = 0;
    {
        // Version and rows are read under one lock so that they belong together; a change between
        // the two reads could make old rows pass for current ones. The lock is let go before the
        // slow part.
        const std::scoped_lock lock (matrixMutex);
        version = rowsVersion;
        rows = mainPresetManager.getConnectionInfos();
    }
    prepare (rows, RowIds::kept, version, voices);
}

void MatrixEditor::prepare (const std::vector<ConnectionInfo>& rows, RowIds ids, std::uint64_t version,
                            const TavrinSynthesizer::VoiceSet* set)
{
    keepForThisThread (build (rows, ids, version, set));
}

std::unique_ptr<MatrixEditor::PreparedMatrix> MatrixEditor::build (const std::vector<ConnectionInfo>& rows, RowIds ids,
                                                                   std::uint64_t version,
                                                                   const TavrinSynthesizer::VoiceSet* set) const
{
    const bool restart = ids == RowIds::restarted;
    auto fresh = std::make_unique<PreparedMatrix>();
    fresh->thread = std::this_thread::get_id();
    fresh->ids = ids;
    fresh->rowsVersion = version;
    // Kept as given, children and surplus rows included, because the load later compares it with
    // the list it was handed.
    fresh->rows = rows;
    // Read without matrixMutex when the caller holds none. fitsNow compares it with the counter
    // again before anything goes in.
    fresh->firstId = restart ? 0 : rowCounter.load();
    // The number first: a rebuild after it changes the number, so the
    // install sees that these copies may name voices that are gone or bare.
    fresh->voiceSet = set != nullptr ? set->number : synth.getIncomingVoiceSetNumber();
    fresh->voicesPrepared = set != nullptr ? set->allPrepared() : synth.allIncomingVoicesPrepared();

    // Sorted before the cut, so a restored state that is too long keeps the rows with the lowest
    // ids.
    const auto parents = parentRowsWithinLimit (restart ? sortedById (rows) : rows, maximumRows);
    fresh->connections.ensureStorageAllocated ((int) parents.size() * (TavrinSynthesizer::maxVoices + 1));
    const IncomingVoiceValues voices (synth, namesInVoice (parents), set);
    int id = fresh->firstId;
    // keptIds moves id on to the largest number in use, which becomes lastId. In the other two
    // modes the list is empty and rows count up: from 10, two rows become 11 and 12.
    const auto kept = ids == RowIds::kept ? keptIds (parents, id) : std::vector<int> {};
    for (size_t n = 0; n < parents.size(); ++n)
    {
        const auto& row = parents[n];
        buildRow (fresh->connections, voices, row.sourceID, row.destinationID, row.secondarySourceID,
                  kept.empty() ? ++id : kept[n], row.amplitude);
    }
    fresh->lastId = id;

    // The stored forms storeMatrix would make from them.
    fresh->mirror = fresh->connections;
    fresh->storedElement = PresetFormat::createMatrixElement (fresh->mirror, PresetFormat::AttributeOrder::mirror,
                                                              fresh->storedRows);
    fresh->stateRows.ensureStorageAllocated (fresh->connections.size());
    for (const auto& connection : fresh->connections)
        fresh->stateRows.add (ConnectionInfo::fromConnection (connection));
    return fresh;
}

void MatrixEditor::keepForThisThread (std::unique_ptr<PreparedMatrix> fresh)
{
    // What an earlier install replaced, and this thread's earlier preparation
    // that nobody took, go here (outside the matrix lock, but for a
    // preparation made under it).
    std::unique_ptr<PreparedMatrix> unused, replaced;
    // Taken after the two pointers were declared, so it is released before they free what they
    // hold.
    const std::scoped_lock lock (preparedLock);
    replaced = std::move (retired);
    const auto own = std::find_if (prepared.begin(), prepared.end(),
                                   [] (const auto& p) { return p->thread == std::this_thread::get_id(); });
    if (own != prepared.end())
    {
        // A thread has one slot whatever the numbering, so a new preparation displaces an unused
        // one even if that was meant for another kind of load.
        unused = std::exchange (*own, std::move (fresh));
        return;
    }

    // Threads come and go (a host may restore states from any of its own):
    // the oldest preparation left behind by one gives way; its install, if
    // it ever comes, then makes its rows under the lock.
    if (prepared.size() >= maximumPreparingThreads)
    {
        unused = std::move (prepared.front());
        prepared.erase (prepared.begin());
    }
    prepared.push_back (std::move (fresh));
}

std::unique_ptr<MatrixEditor::PreparedMatrix> MatrixEditor::takeForThisThread (RowIds ids)
{
    const std::scoped_lock lock (preparedLock);
    const auto own = std::find_if (prepared.begin(), prepared.end(),
                                   [] (const auto& p) { return p->thread == std::this_thread::get_id(); });
    // A preparation with another numbering stays in its slot for the call it was made for.
    if (own == prepared.end() || (*own)->ids != ids)
        return nullptr;
    auto taken = std::move (*own);
    prepared.erase (own);
    return taken;
}

bool MatrixEditor::fitsNow (const PreparedMatrix& ready, const std::vector<ConnectionInfo>& rows, RowIds ids) const
{
    // A voice rebuild since then deleted the values the per-voice copies name,
    // or the copies were made on new voices not yet prepared, which hold none.
    const bool voicesKept = ready.voicesPrepared && ready.voiceSet == synth.getIncomingVoiceSetNumber()
                            && std::none_of (ready.connections.begin(), ready.connections.end(),
                                             [] (const MatrixConnection& c) { return c.isChild && c.destination.expired(); });
    // Kept rows fit when no row changed since they were read: a counter,
    // where the others compare the rows given.
    const bool sameRows = ids == RowIds::kept ? ready.rowsVersion == rowsVersion : ready.rows == rows;
    // Fresh and kept ids count on from rowCounter, so a row added meanwhile could share a number
    // with a prepared one: built from 10, the first new row is 11, and so is the row just added.
    // Restarted ids begin at 1 whatever the counter says.
    return voicesKept && sameRows && (ids == RowIds::restarted || ready.firstId == rowCounter);
}

bool MatrixEditor::installPrepared (const std::vector<ConnectionInfo>& rows, RowIds ids)
{
    auto ready = takeForThisThread (ids);
    if (ready == nullptr)
        return false;
    if (! fitsNow (*ready, rows, ids))
    {
        // Put aside and not freed here, where matrixMutex is held.
        retire (std::move (ready));
        return false;
    }
    install (std::move (ready), nullptr);
    return true;
}

void MatrixEditor::install (std::unique_ptr<PreparedMatrix> ready, MatrixConnectionArray* replacedRows)
{
    ++rowsVersion;
    // From here on ready holds the rows just replaced, which is what the branches below work on.
    connections.swapWith (ready->connections);
    // Can go down as well as up: a restored state with three rows sets a counter of 40 to 3.
    rowCounter = ready->lastId;
    mainPresetManager.swapMatrix (ready->mirror, ready->storedRows, ready->storedElement);
    matrixXmlState.connectionInfos.swapWith (ready->stateRows);

    // The replaced rows' destinations keep no sum of theirs (rows kept
    // go on modulating theirs), and another matrix hands nothing over.
    if (ready->ids != RowIds::kept)
    {
        endHandOver();
        dropModulationOfAll (ready->connections);
    }
    else if (replacedRows != nullptr)
    {
        // The caller's array comes back in exchange and retires with the rest.
        replacedRows->swapWith (ready->connections);
    }
    retire (std::move (ready));
}

void MatrixEditor::retire (std::unique_ptr<PreparedMatrix> done)
{
    // Freed by the next preparation (outside the matrix lock), or the next
    // retirement.
    std::unique_ptr<PreparedMatrix> older;
    const std::scoped_lock lock (preparedLock);
    // done may be null, as when putRowsOnIncomingVoices found no preparation; the slot is then
    // emptied. The older matrix is freed after preparedLock is released.
    older = std::exchange (retired, std::move (done));
}

void MatrixEditor::removeRow (int id)
{
    // Backwards, so that removing a connection does not shift the ones still to be visited.
    for (int index = connections.size(); --index >= 0;)
    {
        const auto& connection = connections.getReference (index);
        if (connection.parentId != id)
            continue;

        const auto source = connection.source.lock();
        const auto destination = connection.destination.lock();
        const auto secondary = connection.secondarySource.lock();
        // The sums are reset only while all three values are alive, but the connection is removed
        // either way. It is a reference into the array and must not be used after that.
        if (source != nullptr && destination != nullptr && secondary != nullptr)
        {
            source->resetModulation();
            forgetModulation (*destination);
            secondary->resetModulation();
        }
        connections.remove (index);
    }
}

void MatrixEditor::clearAllConnections()
{
    const MatrixLock lock (matrixMutex);
    MatrixConnectionArray removed;
    // Declared after removed, so it ends first and the old connections are freed without keeping
    // the passes out.
    const RowHandOver::Change change (handOver, lock);
    ++rowsVersion;
    handOver.end (change.gate());

    // The live array is empty before the sums are reset. The stored forms are not touched here;
    // they follow with the next storeMatrix.
    removed.swapWith (connections);
    dropModulationOfAll (removed);
}

void MatrixEditor::loadMatrixXmlAndAddConnections()
{
    const MatrixLock lock (matrixMutex);
    // Optional so that it can be ended by hand before the notice, while the mutex stays held.
    std::optional<RowHandOver::Change> change;
    change.emplace (handOver, lock);

    // Parents suffice, as they name the processor's own values, which are the ones a parameter can
    // be found for.
    for (const auto& connection : connections)
        if (const auto destination = connection.destination.lock(); destination != nullptr && ! connection.isChild)
            if (auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (parameters.getParameter (destination->id)))
                parameter->getConnectableValue()->setDisplayValue (0.0f);

    // Emptied even when no row follows: the live list mirrors the stored rows.
    const bool alreadyAdding = addingConnection;
    // stored is a separate copy, so the fallback can clear the mirror and the live array and still
    // have the rows to build from.
    if (const auto stored = mainPresetManager.getConnectionInfos(); ! installPrepared (stored, RowIds::fresh))
    {
        mainPresetManager.clearConnectionMirror();
        clearAllConnections();
        buildRowsWithFreshIds (parentRowsWithinLimit (stored, maximumRows));
    }

    change.reset();
    // A load that runs while addingConnection is already set raises no notice of its own.
    if (! alreadyAdding)
        notifyRowsChanged();
}

void MatrixEditor::rebuildRowsKeepingIds()
{
    const MatrixLock lock (matrixMutex);
    {
        // The inner block ends this change before the editor is told. The replaced rows are not
        // handed over here, so they are dropped with it.
        const RowHandOver::Change change (handOver, lock);
        handOver.end (change.gate());
        const auto replaced = putRowsOnIncomingVoices (lock);
    }
    notifyRowsChanged();
}

void MatrixEditor::makeRowsReadyFor (const MatrixLock& lock, const TavrinSynthesizer::VoiceSet& set)
{
    lock.check (matrixMutex);
    {
        // Held for the look at the slot and no longer: prepare takes the same mutex when it stores
        // its result, and this one cannot be locked twice by one thread.
        const std::scoped_lock guard (preparedLock);
        const auto own = std::find_if (prepared.begin(), prepared.end(),
                                       [] (const auto& p) { return p->thread == std::this_thread::get_id(); });
        if (own != prepared.end() && (*own)->ids == RowIds::kept && (*own)->rowsVersion == rowsVersion
            && (*own)->voiceSet == set.number && (*own)->voicesPrepared)
            return;
    }
    // matrixMutex is held, so the rows and rowsVersion read here belong together.
    prepare (mainPresetManager.getConnectionInfos(), RowIds::kept, rowsVersion, &set);
}

MatrixConnectionArray MatrixEditor::putRowsOnIncomingVoices (const MatrixLock& lock)
{
    lock.check (matrixMutex);
    MatrixConnectionArray replaced;
    auto ready = takeForThisThread (RowIds::kept);
    // The empty list is never looked at: kept rows are matched by rowsVersion.
    if (ready == nullptr || ! fitsNow (*ready, {}, RowIds::kept))
    {
        // Made now, under the lock, for the rows and voices of now: whatever
        // another thread prepares meanwhile, in its own slot, these go in.
        retire (std::move (ready));
        ready = build (mainPresetManager.getConnectionInfos(), RowIds::kept, rowsVersion, nullptr);
    }
    install (std::move (ready), &replaced);
    return replaced;
}

void MatrixEditor::endHandOver()
{
    const MatrixLock lock (matrixMutex);
    // Opens a change itself because the amount and removal callbacks get here through storeMatrix
    // with just the mutex held.
    const RowHandOver::Change change (handOver, lock);
    handOver.end (change.gate());
}

// Ids 4, 4 and 0 with the counter at 10 become 4, 11 and 12, and the counter ends at 12.
std::vector<int> MatrixEditor::keptIds (const std::vector<ConnectionInfo>& rows, int& counter)
{
    std::vector<int> ids;
    ids.reserve (rows.size());
    std::set<int> used;
    for (const auto& row : rows)
    {
        // A damaged list could name one id twice (or none at all): such a row
        // gets a fresh id rather than merging with another.
        int id = row.parentId;
        if (id <= 0 || ! used.insert (id).second)
            id = counter + 1;
        // A fresh id is marked as used too: if the list later names 11 itself after 11 was given
        // out, that row moves on to the next free number.
        used.insert (id);
        counter = std::max (counter, id);
        ids.push_back (id);
    }
    return ids;
}

void MatrixEditor::restoreRows (std::vector<ConnectionInfo> rows)
{
    const MatrixLock lock (matrixMutex);
    {
        const RowHandOver::Change change (handOver, lock);
        if (! installPrepared (rows, RowIds::restarted))
        {
            // Sorted and numbered as build does it, so both ways give the same ids: stored rows 7,
            // 2 and 5 become 3, 1 and 2.
            rowCounter = 0;
            clearAllConnections();
            buildRowsWithFreshIds (parentRowsWithinLimit (sortedById (std::move (rows)), maximumRows));
        }
    }

    notifyRowsChanged();
}

void MatrixEditor::storeMatrix()
{
    // Counts amount changes too, since a preparation that keeps its ids carries the amounts it was
    // built with and must not go in afterwards.
    ++rowsVersion;
    endHandOver();
    mainPresetManager.setMatrixConnections (connections);
    matrixXmlState.setFromConnections (connections);
}

void MatrixEditor::notifyRowsChanged()
{
    if (onRowsChanged)
        onRowsChanged();
}

// The callbacks capture this, so the interface must not raise them once the editor is gone.
void MatrixEditor::installInterfaceCallbacks()
{
    modMatrixInterface.installCallback (modMatrixInterface.onAddRow, [this] (juce::String, juce::String)
    {
        // Row ids start at 1, so -1 matches no row and a new one is made.
        addConnection ("NONE", "NONE", "NONE", -1, false, 0.5f);
    });

    modMatrixInterface.installCallback (modMatrixInterface.onRowEdited,
                                        [this] (int rowId, juce::String source, juce::String destination, juce::String secondary)
    {
        // The mutex is recursive: addConnection takes it again, and the checks and the edit stay
        // one step.
        const std::scoped_lock lock (matrixMutex);
        // Without this, a late edit to an emptied matrix would have its unknown id taken for a
        // request to add a row.
        if (connections.isEmpty())
            return;

        // The amount is a placeholder: the row restores its own right afterwards.
        if (registry.contains (source) || registry.contains (destination) || hasRow (rowId))
            addConnection (source, destination, secondary, rowId, false, 0.5f);
    });

    const auto store = [this]
    {
        const std::scoped_lock lock (matrixMutex);
        storeMatrix();
    };
    modMatrixInterface.installCallback (modMatrixInterface.onAmountChanged, store);
    modMatrixInterface.installCallback (modMatrixInterface.onConnectionRemoved, store);
}

bool MatrixEditor::allInterfaceCallbacksInstalled() const
{
    const std::scoped_lock lock (matrixMutex);
    const auto& i = modMatrixInterface;
    // Four of these are set by installInterfaceCallbacks; onMatrixChanged, onConnectionDropped and
    // onEditFinished have to be set elsewhere before this is true.
    return i.onAddRow && i.onMatrixChanged && i.onConnectionDropped && i.onAmountChanged && i.onRowEdited
        && i.onEditFinished && i.onConnectionRemoved;
}
