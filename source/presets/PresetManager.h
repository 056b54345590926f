#pragma once

#include "parameters/MatrixConnection.h"
#include "presets/PresetFormat.h"
#include "presets/PresetStatus.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One preset folder and one kind of preset file: saves the current sound as a
// file, loads a file back into the parameter states, lists and finds presets
// by name. The processor builds two after its parameter states, connection
// array and matrix mutex: a main manager (main state, voice-variance state,
// PresetType::main, "qv") and a voice-variation manager (the voice-variance
// state twice, PresetType::voiceVariation, "qvv").
//
// The main manager also mirrors the modulation matrix: a copy of the live
// connection array, the current "ModMatrix" element and its records, from
// which the processor writes and restores the matrix part of its state and
// rebuilds the matrix after a load. Only the owner's hooks ever copy the live
// array into the mirror; nothing here writes the live array.
//
// Threads and locks. Callers are the message thread (preset bars, browser,
// editor), the host's thread during a state save or restore, and the
// processor's constructor. In-memory state (mirror, element, records, folder,
// name, hooks) is reached only under `matrixMutex`, the processor's recursive
// matrix mutex, which the render loop takes once per sample. Disk access
// (folder walks, reading, parsing, writing) runs before or after that lock,
// never inside it, so rendering never waits for the disk: a load reads and
// parses the file first, then locks, replaces the states and runs
// afterLoadHook; a save locks to run beforeSaveHook and build the document,
// then writes it unlocked.
class PresetManager : public juce::ValueTree::Listener
{
public:
    // Creates the folder (with any missing parents) when it does not exist; a
    // failure is left for the first save to report.
    PresetManager (juce::AudioProcessorValueTreeState& mainState,
                   juce::AudioProcessorValueTreeState& voiceVarianceState,
                   PresetType presetType,
                   std::recursive_mutex& matrixMutex,
                   const juce::File& folder,
                   const juce::String& extension);

    ~PresetManager() override;

    // Writes folder/name.extension, replacing a file of that name without
    // asking (asking is the caller's business). The folder is presetFolder
    // unless the caller names another: the one a user chose in a save dialog,
    // a sub-folder of presetFolder or anywhere else. A main file holds both
    // states, the mirror's connections and a "PatchInfo" of the given metadata
    // with today's local date and presetVersion; a voice-variation file holds
    // the voice-variance state and an empty "PatchInfo". Runs beforeSaveHook
    // first (under the lock), and presetNameCallback and presetSavedHook last,
    // only after a complete write (without the lock). A refused name, a folder
    // that cannot be made or a failed write changes nothing on disk or in the
    // states.
    PresetStatus savePreset (const juce::String& name, const juce::String& author, const juce::String& type,
                             int rating, const juce::String& notes, const juce::File& folder = {});

    // Applies the preset file of that name found below presetFolder. The name
    // is only matched against the files the folder walk found, never turned
    // into a path. A file that cannot be read, is not safe, well-formed XML or
    // is not a preset of this kind changes nothing and runs no hook. Main
    // kind: the first child replaces the main state, the second refills the
    // records (a single placeholder record when it has no connection), the
    // third replaces the voice-variance state; a missing child skips its step
    // and the later ones. Voice-variation kind: the first child replaces the
    // voice-variance state. A file that stores a value or an amount there that
    // is not a finite number ("abc", "nan", "inf") is refused as a damaged one
    // is: notANumber, nothing changes. The applied name state carries the
    // loaded name. Then afterLoadHook runs, under the lock.
    PresetStatus loadPreset (const juce::String& name);

    // Applies that preset file as loadPreset applies the one it finds, wherever
    // the file lies (the one a user picked in an open dialog, which a file of
    // the same name elsewhere below presetFolder must not stand in for). The
    // preset's name is the file's name without its extension.
    PresetStatus loadPresetFile (const juce::File& file);

    // The preset of that name below the folder: one directly in it wins, then
    // the first found in its sub-folders, depth first in listing order. An
    // empty juce::File when there is none.
    juce::File findPresetFile (const juce::File& folder, const juce::String& name) const;

    // The names of every preset below presetFolder, in natural order (case
    // ignored, digit runs as numbers); a name found twice is listed twice.
    juce::StringArray getPresetNames() const;

    // The files behind getPresetNames, in walk order: what the processor's
    // library scan reads with PresetData::readFromFile.
    juce::Array<juce::File> findPresetFiles() const;

    juce::File getPresetFolder() const;

    // Points the manager at another folder (a relocated presets root), creating
    // it with any missing parents; when that fails the manager keeps its
    // folder and folderUnavailable is returned. The processor calls
    // listChangedHook afterwards.
    PresetStatus setPresetFolder (const juce::File& folder);

    // The mirror becomes a copy of the live array; the element (attributes in
    // mirror order) and the records follow it.
    void setMatrixConnections (const MatrixConnectionArray& connections);

    // The current "ModMatrix" element becomes a deep copy of the given one.
    void setMatrixXml (const juce::XmlElement& matrixElement);

    // A deep copy of the current "ModMatrix" element, for the state save.
    std::unique_ptr<juce::XmlElement> getMatrixXml() const;

    // The records follow the element's "Connection" children; none leaves the
    // list empty (a state restore, unlike a preset load, has no placeholder).
    void readConnectionsFromXml (const juce::XmlElement& matrixElement);

    std::vector<ConnectionInfo> getConnectionInfos() const;
    MatrixConnectionArray getConnectionMirror() const;

    // Empties the mirror alone (element and records stay): the processor does
    // this before it rebuilds the matrix from the records.
    void clearConnectionMirror();

    // Exchanges the mirror, the records and the element for these, made
    // elsewhere from one live matrix (as setMatrixConnections would make
    // them): constant time, so a load can do it under the lock the render
    // loop takes. The old ones come back in the arguments.
    void swapMatrix (MatrixConnectionArray& mirror, std::vector<ConnectionInfo>& infos,
                     std::unique_ptr<juce::XmlElement>& element);

    // The name state was replaced (a load or a state restore, both under
    // matrixMutex): the name follows the new tree.
    void valueTreeRedirected (juce::ValueTree& redirectedTree) override;

    // Any thread: the "presetName" property of this kind's own state (the main
    // state for main presets, the voice-variance state for voice variations):
    // the name of the current preset as the bars and the plug-in state see it.
    // Written by a successful save and by a load. Under matrixMutex, because a
    // host may restore its state (which replaces the tree the name lives in)
    // while a preset bar reads the name.
    juce::String getPresetName() const;
    void setPresetName (const juce::String& name);

    // Any thread, touching the disk (not under matrixMutex): the file the
    // sound playing came from, the one a re-save of the preset shown may
    // replace. That is the file the last load applied or the last save wrote,
    // while it is still there (gone: none). When neither happened since the
    // name state was last replaced (a state restore; for the voice-variation
    // manager a main load too), the file of the current name below
    // presetFolder, if a load would apply it: a damaged file is never taken
    // for one whose sound plays. An empty juce::File otherwise.
    juce::File getPlayingPresetFile() const;

    // The file a SAVE of the preset shown under a name may write over: the
    // playing file when that name is its name, else none (the SAVE asks where).
    juce::File getPlayingPresetFileNamed (const juce::String& name) const;

    const PresetType presetType;
    const juce::String fileExtension;  // without the dot

    // Written into "versionID" by main saves.
    float presetVersion = 1.1f;

    // The folders this kind's save dialogs and open dialogs last ended in
    // with a file chosen, empty before. The editors' preset views keep them
    // here, on the message thread only, so that while the plug-in is open a
    // dialog of either kind opens where the last one of its kind ended, in
    // whichever editor.
    juce::File lastSaveDialogFolder, lastOpenDialogFolder;

    // The hooks: single slots, empty until installed and tested before each
    // call. Install them at construction or, once audio may run, under
    // matrixMutex.
    // Called first by every save with an acceptable name, on the saving
    // thread, with matrixMutex held. The processor installs on the main
    // manager: copy its live connection array into the mirror with
    // setMatrixConnections.
    std::function<void()> beforeSaveHook;

    // Called by a load just before the file's states replace the parameter
    // states, on the loading thread, with matrixMutex held; afterLoadHook
    // always follows. The processor installs on the main manager: mark the
    // thread as loading a whole sound, so the oscillator macros leave the
    // loaded oscillator values alone.
    std::function<void()> beforeLoadHook;

    // Called by every load of a main preset, with the parameter tree the load
    // will apply (an invalid tree when the file holds none), on the loading
    // thread before matrixMutex is taken (so before prepareConnectionsHook);
    // install at construction. The processor installs: build the voices the
    // loaded sound will play aside while the render loop goes on, when it
    // plays another number of them.
    std::function<void (const juce::ValueTree&)> prepareVoicesHook;

    // Called by a load of a file with a matrix, with its rows, on the loading
    // thread before matrixMutex is taken (so before beforeLoadHook); install at
    // construction. The processor installs on the main manager: build the new
    // matrix aside while the render loop goes on.
    std::function<void (const std::vector<ConnectionInfo>&)> prepareConnectionsHook;

    // Called by every load once its file is read and the voices and rows it
    // needs are built, on the loading thread without matrixMutex, with the
    // step that applies the file (takes the lock, replaces the states, runs
    // beforeLoadHook and afterLoadHook). The hook runs that step while it
    // holds whatever must surround it; a step it does not run runs after it.
    // The processor installs on both managers: the output dips around the
    // change while notes sound.
    std::function<void (const std::function<void()>& apply)> applyHook;

    // Called by a load after the file was applied, on the loading thread,
    // with matrixMutex still held. The processor installs on the main manager:
    // hand the voices built aside to the next block (the held notes go on in
    // them there), clear the modulation sums and rebuild the matrix from
    // getConnectionInfos.
    std::function<void()> afterLoadHook;

    // Called with the name after a complete save, on the saving thread, without
    // the lock held here (the processor's state restore calls it too). The
    // processor installs its preset-name handler for each manager.
    std::function<void (juce::String)> presetNameCallback;

    // Called with the name right after presetNameCallback, by saves alone (a
    // load or a state restore never calls it), on the saving thread without
    // the lock. The preset browser puts its notice here, so it follows saves
    // made elsewhere while the processor's handler keeps its own slot.
    std::function<void (juce::String)> presetSavedHook;

    // Never called by the manager: whoever changes presetFolder calls it, through
    // callListChangedHook, so the preset bar built for this manager refreshes
    // its list. A state restore does that on the host's thread while bars come
    // and go on the message thread, so the hook has a lock of its own: it is
    // installed, emptied and called only through the three functions below,
    // and a call holds the lock to its end (an installer never replaces a hook
    // that is running). Not matrixMutex: a call on the message thread walks the
    // folder, which never happens under that.
    std::function<void()> listChangedHook;

    // Any thread: installs the hook for this owner (the last installer's wins).
    void setListChangedHook (const void* owner, std::function<void()> hook);

    // Any thread: empties the hook if this owner installed it; a later
    // installer's stays.
    void removeListChangedHook (const void* owner);

    // Any thread: calls the hook, if one is installed.
    void callListChangedHook();

private:
    struct PreparedPreset;

    PreparedPreset preparePreset (const juce::XmlElement& root, const juce::String& name) const;
    void applyPreset (PreparedPreset& preset, const juce::File& file);
    bool appliesOnlyFiniteNumbers (const juce::XmlElement& root) const;
    std::unique_ptr<juce::XmlElement> createPresetElement (const juce::String& name, const juce::String& author,
                                                           const juce::String& type, int rating,
                                                           const juce::String& notes);
    std::unique_ptr<juce::XmlElement> createStateElement (juce::AudioProcessorValueTreeState& state,
                                                          const juce::String& name) const;
    juce::ValueTree createStateTree (const juce::XmlElement& element, const juce::String& tag,
                                     const juce::String& name) const;

    juce::AudioProcessorValueTreeState& mainState;
    juce::AudioProcessorValueTreeState& voiceVarianceState;
    juce::AudioProcessorValueTreeState& nameState;
    std::recursive_mutex& matrixMutex;
    juce::Value presetNameValue;  // under matrixMutex
    // Under matrixMutex: the file behind the sound (see getPlayingPresetFile);
    // nothing while only the name is known.
    std::optional<juce::File> playingFile;
    juce::File presetFolder;
    juce::CriticalSection listChangedHookLock;
    const void* listChangedHookOwner = nullptr;
    MatrixConnectionArray connectionMirror;
    std::unique_ptr<juce::XmlElement> modMatrixXml;
    std::vector<ConnectionInfo> connectionInfos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
