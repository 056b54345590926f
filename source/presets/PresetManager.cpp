/*
 * Saves and loads the presets of one kind and keeps the matrix connections in three forms: live
 * rows, text records and an XML element. A save builds its XML under the matrix mutex, writes the
 * file with the mutex released, then locks again to record the new name and file. A load reads,
 * checks and converts the file first, and takes the mutex just to swap the prepared parts in, so a
 * refused file changes nothing. The name lives as a property in one of the two parameter states;
 * the playing file is forgotten whenever that state is replaced or the name is set by hand.
 */
#include "presets/PresetManager.h"
#include "parameters/ParameterStateGuards.h"
#include "presets/PresetFolder.h"
#include <optional>
#include <utility>

// What a parsed file will change, built before the matrix mutex is taken.
struct PresetManager::PreparedPreset
{
    // An empty optional means the file had no such child, and the load leaves that part of the
    // current settings as it is.
    std::optional<juce::ValueTree> mainTree;
    std::optional<std::vector<ConnectionInfo>> connections;
    std::optional<juce::ValueTree> voiceVarianceTree;
};

// The type decides which of the two states carries the preset name; listening and the name
// property both go through that one.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& mainStateToUse,
                              juce::AudioProcessorValueTreeState& voiceVarianceStateToUse,
                              PresetType type,
                              std::recursive_mutex& mutexToUse,
                              const juce::File& folder,
                              const juce::String& extension)
    : presetType (type),
      fileExtension (extension),
      mainState (mainStateToUse),
      voiceVarianceState (voiceVarianceStateToUse),
      nameState (type == PresetType::main ? mainStateToUse : voiceVarianceStateToUse),
      matrixMutex (mutexToUse),
      presetFolder (folder),
      modMatrixXml (std::make_unique<juce::XmlElement> (PresetFormat::matrixTag))
{
    nameState.state.addListener (this);
    // Bound to the tree's property rather than copied, so assigning to presetNameValue writes into
    // the state, and a later state save contains it.
    presetNameValue.referTo (nameState.state.getPropertyAsValue (PresetFormat::presetNameProperty, nullptr));
    // The status is dropped: savePreset calls ensureExists again and reports folderUnavailable
    // itself if the folder still cannot be made.
    PresetFolder::ensureExists (folder);
}

PresetManager::~PresetManager()
{
    nameState.state.removeListener (this);
}

// Returns at the first failure, and the name and playing file change only once the file is
// completely written.
PresetStatus PresetManager::savePreset (const juce::String& name, const juce::String& author,
                                        const juce::String& type, int rating, const juce::String& notes,
                                        const juce::File& chosenFolder)
{
    // The extension counts towards the length: with "qvv", a name of 251 bytes just fits in 255,
    // since the dot and extension take four.
    if (const auto nameStatus = PresetFolder::checkPresetName (name, fileExtension); nameStatus != PresetStatus::ok)
        return nameStatus;

    std::unique_ptr<juce::XmlElement> root;
    auto folder = chosenFolder;
    {
        const std::scoped_lock lock (matrixMutex);
        // Runs before the element is built, so whatever the hook updates in the states or the
        // connection mirror goes into this file. The mutex is recursive, so the hook may call the
        // locking methods here.
        if (beforeSaveHook)
            beforeSaveHook();
        // A default File means the caller chose no folder; the manager's own is read here because
        // setPresetFolder may change it from another thread.
        if (folder == juce::File())
            folder = presetFolder;
        root = createPresetElement (name, author, type, rating, notes);
    }

    if (PresetFolder::ensureExists (folder) != PresetStatus::ok)
        return PresetStatus::folderUnavailable;

    const auto target = PresetFolder::presetFile (folder, name, fileExtension);
    // Catches a name that would resolve outside the folder, and a directory that already has the
    // target's name.
    if (! target.isAChildOf (folder) || target.isDirectory())
        return PresetStatus::writeFailed;
    if (! folder.hasWriteAccess())
        return PresetStatus::readOnlyFolder;
    // Access is asked again after a failure, since it may have been lost since the check above;
    // this tells a read-only folder from other write errors.
    if (! PresetFormat::writeXmlFile (*root, target))
        return folder.hasWriteAccess() ? PresetStatus::writeFailed : PresetStatus::readOnlyFolder;

    // Copied under the mutex and called after its release, so a callback that waits for another
    // thread needing the mutex cannot deadlock.
    std::function<void (juce::String)> callback, savedHook;
    {
        const std::scoped_lock lock (matrixMutex);
        presetNameValue = name;
        playingFile = target;
        callback = presetNameCallback;
        savedHook = presetSavedHook;
    }
    if (callback)
        callback (name);
    if (savedHook)
        savedHook (name);
    return PresetStatus::ok;
}

// The name must match exactly, letter case included. If sub-folders hold several files of that
// name, the first one found is loaded.
PresetStatus PresetManager::loadPreset (const juce::String& name)
{
    if (name.isEmpty())
        return PresetStatus::emptyName;

    const auto file = findPresetFile (getPresetFolder(), name);
    if (file == juce::File())
        return PresetStatus::notFound;

    return loadPresetFile (file);
}

// Every check comes before the first change, so any status other than ok leaves states,
// connections and playing file untouched.
PresetStatus PresetManager::loadPresetFile (const juce::File& file)
{
    const auto name = PresetFolder::presetNameOf (file);
    if (name.isEmpty())
        return file == juce::File() ? PresetStatus::emptyName : PresetStatus::notFound;

    const auto read = PresetFormat::readXmlFile (file);
    if (read.status != PresetStatus::ok)
        return read.status;
    if (! PresetFormat::isPresetOfType (*read.root, presetType))
        return PresetStatus::wrongKind;
    if (! appliesOnlyFiniteNumbers (*read.root))
        return PresetStatus::notANumber;

    auto preset = preparePreset (*read.root, name);
    // Called for a main preset even without a parameters child, then with an invalid tree; the
    // connections hook below is skipped when there is no matrix child.
    if (presetType == PresetType::main && prepareVoicesHook)
        prepareVoicesHook (preset.mainTree ? *preset.mainTree : juce::ValueTree());
    if (preset.connections && prepareConnectionsHook)
        prepareConnectionsHook (*preset.connections);

    // The hook may run apply itself at a moment it chooses, or not at all; the flag makes the call
    // after it do nothing in the first case and the work in the second. The function refers to
    // locals of this call, so the hook must not keep it after returning.
    bool applied = false;
    const std::function<void()> apply = [&]
    {
        if (! std::exchange (applied, true))
            applyPreset (preset, file);
    };
    if (applyHook)
        applyHook (apply);
    apply();
    return PresetStatus::ok;
}

// All parts change under one hold of the mutex, so other threads that take it never see new
// parameters with old connections. Replacing the name state calls valueTreeRedirected on this
// thread, which locks again and relies on the mutex being recursive.
void PresetManager::applyPreset (PreparedPreset& preset, const juce::File& file)
{
    const std::scoped_lock lock (matrixMutex);
    if (beforeLoadHook)
        beforeLoadHook();
    if (preset.mainTree)
        replaceStateKeepingExactValues (mainState, *preset.mainTree);
    // Moved out, so a prepared preset can be applied once. Only the records change here; the
    // mirror and the XML element keep their contents.
    if (preset.connections)
        connectionInfos = std::move (*preset.connections);
    if (preset.voiceVarianceTree)
        replaceStateKeepingExactValues (voiceVarianceState, *preset.voiceVarianceTree);
    // After the replacements, which forget the file of the name state they
    // replace; a file without that state changed neither name nor file.
    if (presetType == PresetType::main ? preset.mainTree.has_value() : preset.voiceVarianceTree.has_value())
        playingFile = file;
    if (afterLoadHook)
        afterLoadHook();
}

bool PresetManager::appliesOnlyFiniteNumbers (const juce::XmlElement& root) const
{
    // The children a load applies: the voice-variance state alone for a
    // variation; the main state, the matrix and the voice-variance state for
    // a main preset. The patch information is text and is never applied.
    const auto applied = presetType == PresetType::main ? 3 : 1;
    // Missing children pass, as a shorter file is still a valid preset.
    for (int position = 0; position < applied; ++position)
        if (auto* child = root.getChildElement (position); child != nullptr && ! PresetFormat::storesOnlyFiniteNumbers (*child))
            return false;
    return true;
}

// Stops at the first missing child, so a main file with one child yields parameters alone and
// leaves the connections as they are. A matrix child without connections is different: it yields
// the single placeholder row, which replaces them.
PresetManager::PreparedPreset PresetManager::preparePreset (const juce::XmlElement& root, const juce::String& name) const
{
    PreparedPreset preset;
    auto* first = root.getChildElement (0);

    if (presetType == PresetType::voiceVariation)
    {
        if (first != nullptr)
            preset.voiceVarianceTree = createStateTree (*first, PresetFormat::voiceVarianceTag, name);
        return preset;
    }

    if (first == nullptr)
        return preset;
    preset.mainTree = createStateTree (*first, PresetFormat::parametersTag, name);

    auto* matrix = root.getChildElement (1);
    if (matrix == nullptr)
        return preset;
    preset.connections = PresetFormat::hasConnectionChildren (*matrix)
                             ? PresetFormat::readConnections (*matrix)
                             : std::vector<ConnectionInfo> { ConnectionInfo::placeholder() };

    // The empty name leaves the tree's stored name alone, because in a main preset the name
    // belongs to the parameters state.
    if (auto* voiceVariance = root.getChildElement (2))
        preset.voiceVarianceTree = createStateTree (*voiceVariance, PresetFormat::voiceVarianceTag, {});
    return preset;
}

juce::ValueTree PresetManager::createStateTree (const juce::XmlElement& element, const juce::String& tag,
                                                const juce::String& name) const
{
    auto tree = PresetFormat::stateTreeFrom (element, tag);
    if (name.isNotEmpty())
        tree.setProperty (PresetFormat::presetNameProperty, name, nullptr);
    return tree;
}

// The caller must hold the matrix mutex. For a main preset this also rebuilds the records and the
// kept XML element from the mirror, so a save changes them too.
std::unique_ptr<juce::XmlElement> PresetManager::createPresetElement (const juce::String& name, const juce::String& author,
                                                                      const juce::String& type, int rating,
                                                                      const juce::String& notes)
{
    auto root = std::make_unique<juce::XmlElement> (PresetFormat::presetTag);

    if (presetType == PresetType::voiceVariation)
    {
        root->addChildElement (createStateElement (voiceVarianceState, name).release());
        root->createNewChildElement (PresetFormat::patchInfoTag);
        return root;
    }

    root->addChildElement (createStateElement (mainState, name).release());

    // createMatrixElement appends, so without this the records of earlier calls would stay in
    // front of the new ones.
    connectionInfos.clear();
    modMatrixXml = PresetFormat::createMatrixElement (connectionMirror, PresetFormat::AttributeOrder::presetFile,
                                                      connectionInfos);
    // The root takes ownership of its children, so it gets a copy and modMatrixXml stays valid
    // after the root is destroyed.
    root->addChildElement (new juce::XmlElement (*modMatrixXml));

    root->addChildElement (createStateElement (voiceVarianceState, name).release());

    auto* patchInfo = root->createNewChildElement (PresetFormat::patchInfoTag);
    patchInfo->setAttribute ("authorID", author);
    patchInfo->setAttribute ("typeID", type);
    patchInfo->setAttribute ("ratingID", rating);
    patchInfo->setAttribute ("notesID", notes);
    patchInfo->setAttribute ("dateID", juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
    patchInfo->setAttribute ("versionID", (double) presetVersion);
    return root;
}

std::unique_ptr<juce::XmlElement> PresetManager::createStateElement (juce::AudioProcessorValueTreeState& state,
                                                                     const juce::String& name) const
{
    // Only this kind's own state carries the name being saved; the other keeps
    // whatever name its tree holds.
    auto element = copyStateWithCurrentValues (state).createXml();
    // Compared by address: nameState is a reference to one of the two states, not a copy.
    if (&state == &nameState)
        element->setAttribute (PresetFormat::presetNameProperty, name);
    return element;
}

// A file directly in the folder wins over one of the same name in a sub-folder, as the search
// lists the upper level first.
juce::File PresetManager::findPresetFile (const juce::File& folder, const juce::String& name) const
{
    for (const auto& file : PresetFolder::findPresetFiles (folder, fileExtension))
        if (PresetFolder::presetNameOf (file) == name)
            return file;
    return {};
}

// Names found in several sub-folders appear once per file. Natural order puts "Pad 2" before "Pad
// 10".
juce::StringArray PresetManager::getPresetNames() const
{
    juce::StringArray names;
    for (const auto& file : findPresetFiles())
        names.add (PresetFolder::presetNameOf (file));
    names.sortNatural();
    return names;
}

juce::Array<juce::File> PresetManager::findPresetFiles() const
{
    return PresetFolder::findPresetFiles (getPresetFolder(), fileExtension);
}

juce::File PresetManager::getPresetFolder() const
{
    const std::scoped_lock lock (matrixMutex);
    return presetFolder;
}

// The disk is touched before locking, and on failure the previous folder stays in use. Files are
// not moved.
PresetStatus PresetManager::setPresetFolder (const juce::File& folder)
{
    if (const auto status = PresetFolder::ensureExists (folder); status != PresetStatus::ok)
        return status;

    const std::scoped_lock lock (matrixMutex);
    presetFolder = folder;
    return PresetStatus::ok;
}

// There is one slot: a new hook replaces the former one, whoever set it.
void PresetManager::setListChangedHook (const void* owner, std::function<void()> hook)
{
    const juce::ScopedLock lock (listChangedHookLock);
    listChangedHook = std::move (hook);
    listChangedHookOwner = owner;
}

void PresetManager::removeListChangedHook (const void* owner)
{
    const juce::ScopedLock lock (listChangedHookLock);
    // An owner that was already replaced must not remove its successor's hook.
    if (listChangedHookOwner != owner)
        return;

    listChangedHook = nullptr;
    listChangedHookOwner = nullptr;
}

// The lock is held during the call, so removeListChangedHook on another thread waits for a running
// hook to end; after it returns, the owner can be destroyed.
void PresetManager::callListChangedHook()
{
    const juce::ScopedLock lock (listChangedHookLock);
    if (listChangedHook)
        listChangedHook();
}

// Brings all three forms in line with the given rows, unlike the setters below, which replace one
// form each.
void PresetManager::setMatrixConnections (const MatrixConnectionArray& connections)
{
    const std::scoped_lock lock (matrixMutex);
    connectionMirror = connections;
    connectionInfos.clear();
    modMatrixXml = PresetFormat::createMatrixElement (connectionMirror, PresetFormat::AttributeOrder::mirror,
                                                      connectionInfos);
}

void PresetManager::setMatrixXml (const juce::XmlElement& matrixElement)
{
    // Copied before locking, which keeps the time under the mutex short.
    auto copy = std::make_unique<juce::XmlElement> (matrixElement);
    const std::scoped_lock lock (matrixMutex);
    modMatrixXml = std::move (copy);
}

std::unique_ptr<juce::XmlElement> PresetManager::getMatrixXml() const
{
    const std::scoped_lock lock (matrixMutex);
    return std::make_unique<juce::XmlElement> (*modMatrixXml);
}

void PresetManager::readConnectionsFromXml (const juce::XmlElement& matrixElement)
{
    auto infos = PresetFormat::readConnections (matrixElement);
    const std::scoped_lock lock (matrixMutex);
    connectionInfos = std::move (infos);
}

std::vector<ConnectionInfo> PresetManager::getConnectionInfos() const
{
    const std::scoped_lock lock (matrixMutex);
    return connectionInfos;
}

MatrixConnectionArray PresetManager::getConnectionMirror() const
{
    const std::scoped_lock lock (matrixMutex);
    return connectionMirror;
}

// Exchanges the three forms in one step without copying rows; the caller gets the former contents
// and can free them after the mutex is released. The element passed in must not be null, because
// getMatrixXml dereferences it.
void PresetManager::swapMatrix (MatrixConnectionArray& mirror, std::vector<ConnectionInfo>& infos,
                                std::unique_ptr<juce::XmlElement>& element)
{
    const std::scoped_lock lock (matrixMutex);
    connectionMirror.swapWith (mirror);
    connectionInfos.swap (infos);
    modMatrixXml.swap (element);
}

// Drops the live rows alone; records and XML element remain, but a save builds its matrix from the
// mirror.
void PresetManager::clearConnectionMirror()
{
    const std::scoped_lock lock (matrixMutex);
    connectionMirror.clear();
}

// The name value still points into the replaced tree, so it is bound to the new one; otherwise
// names would be read from and written to a tree no longer in use. The file is forgotten because
// the new state may come from elsewhere; applyPreset sets it again afterwards.
void PresetManager::valueTreeRedirected (juce::ValueTree& redirectedTree)
{
    const std::scoped_lock lock (matrixMutex);
    presetNameValue.referTo (redirectedTree.getPropertyAsValue (PresetFormat::presetNameProperty, nullptr));
    playingFile.reset();
}

// A recorded file is returned if it still exists as a regular file, with no search for a
// substitute. When none is recorded, as after a state replacement, the first file with the current
// name is taken, provided it would pass the checks of a load. The mutex is released before the
// disk is touched.
juce::File PresetManager::getPlayingPresetFile() const
{
    std::optional<juce::File> known;
    juce::String name;
    {
        const std::scoped_lock lock (matrixMutex);
        known = playingFile;
        name = presetNameValue.toString();
    }

    if (known)
        return PresetFolder::isRegularFile (*known) ? *known : juce::File();
    if (name.isEmpty())
        return {};

    const auto file = findPresetFile (getPresetFolder(), name);
    if (file == juce::File())
        return {};
    const auto read = PresetFormat::readXmlFile (file);
    return read.root != nullptr && PresetFormat::isPresetOfType (*read.root, presetType) && appliesOnlyFiniteNumbers (*read.root)
               ? file : juce::File();
}

juce::File PresetManager::getPlayingPresetFileNamed (const juce::String& name) const
{
    const auto file = getPlayingPresetFile();
    // Without a playing file the name compared is empty, hence the test that the wanted name is
    // not.
    return name.isNotEmpty() && PresetFolder::presetNameOf (file) == name ? file : juce::File();
}

juce::String PresetManager::getPresetName() const
{
    const std::scoped_lock lock (matrixMutex);
    return presetNameValue.toString();
}

void PresetManager::setPresetName (const juce::String& name)
{
    const std::scoped_lock lock (matrixMutex);
    presetNameValue = name;
    // The recorded file may not match the new name, so the next query searches by name instead.
    playingFile.reset();
}
