#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/MatrixLock.h"
#include "parameters/ModMatrixInterface.h"
#include "parameters/RelaxedAtomic.h"
#include "parameters/RowHandOver.h"
#include "presets/PresetManager.h"
#include "processor/ModMatrixXmlState.h"
#include "processor/ModulationRegistry.h"
#include "synth/TavrinSynthesizer.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IncomingVoiceValues;

// Turns matrix rows into the live connections the render loop applies. A row
// whose source, destination and second source are all global values becomes
// one connection; a row that touches a per-voice value becomes a disabled
// parent on the processor's values plus one child per voice on that voice's
// own values; a row with "NONE" as source or destination is a disabled
// placeholder. Every connection of a row carries the row's id.
//
// The processor owns one. Rows arrive from the editor (the matrix callbacks
// installed here, a source dropped on a knob), from a state restore, from a
// preset load and from every voice rebuild; every operation holds matrixMutex
// from start to end, and every change of the rows the passes run holds their
// gate too (RowHandOver::Change), so no matrix pass ever sees a half-built
// row, while the editor's and the state's reads of the rows never keep a
// pass waiting. Nothing
// here rebuilds voices: per-voice copies are made on the incoming voices (the
// voices built aside, while they wait for the block that takes them in; the
// playing ones otherwise), and new voices get every stored row again, with its
// id, one way (putRowsOnIncomingVoices). After each change the live
// connections are copied into the main preset manager (live to stored, never
// the reverse), and rows handed over to the playing voices (RowHandOver) stop:
// they are no longer the rows that play.
//
// A preset load or a state restore brings a whole matrix at once. Its rows are
// built aside first (prepareRows, on the loading thread before it takes
// matrixMutex: the render loop goes on meanwhile), and the load then swaps the
// finished connections and their stored forms in under the lock, where only
// the old destinations' sums are reset. Whatever changed in between (another
// row added, the voices rebuilt) makes the load build the rows itself, under
// the lock, as before.
class MatrixEditor
{
public:
    MatrixEditor (MatrixConnectionArray& connections, RowHandOver& handOver, std::recursive_mutex& matrixMutex,
                  const ModulationRegistry& registry, TavrinSynthesizer& synth, PresetManager& mainPresetManager,
                  ModMatrixInterface& modMatrixInterface, ModMatrixXmlState& matrixXmlState,
                  juce::AudioProcessorValueTreeState& parameters);

    // Adds a row, or replaces row rowId when connections with that id exist
    // (the row keeps its id; otherwise the row gets rowCounter + 1). clearFirst
    // removes every connection first. Unregistered names drop the row; an
    // unregistered second source counts as "NONE". Amounts are used as given.
    void addConnection (const juce::String& sourceId, const juce::String& destinationId,
                        const juce::String& secondSourceId, int rowId, bool clearFirst, float amount);

    // The same without the notice to the editor, for a caller on the message
    // thread that tells the editor itself (a source dropped on a knob).
    void addConnectionUntold (const juce::String& sourceId, const juce::String& destinationId,
                              const juce::String& secondSourceId, int rowId, bool clearFirst, float amount);

    // How a matrix built aside numbers its rows: on from rowCounter (a preset
    // load), from 1 in the order of their stored ids (a state restore), or
    // with the ids they have (the voices made anew under the same rows).
    enum class RowIds { fresh, restarted, kept };

    // Any thread, without matrixMutex: builds the live matrix for these rows
    // (as stored: children are skipped, rows past maximumRows are refused with a
    // line in the log) on the incoming voices, or on the set given (which goes
    // aside before the rows go in), and keeps it for the next
    // loadMatrixXmlAndAddConnections (fresh) or restoreRows (restarted) on this
    // same thread. Reads the voices once, under their own list lock, and builds
    // the rows outside it (IncomingVoiceValues).
    void prepareRows (const std::vector<ConnectionInfo>& rows, RowIds ids,
                      const TavrinSynthesizer::VoiceSet* voices = nullptr);

    // The same for the stored rows as they are now, each keeping its id, for
    // putRowsOnIncomingVoices on this same thread.
    void prepareRowsKeepingIds (const TavrinSynthesizer::VoiceSet* voices = nullptr);

    // Under the lock, before a set built aside goes aside: what this thread
    // prepared is made again on it (its rows as they are now, ids kept)
    // unless it already is exactly that, so putRowsOnIncomingVoices then
    // only swaps it in.
    void makeRowsReadyFor (const MatrixLock&, const TavrinSynthesizer::VoiceSet& set);

    // The one way the rows go onto new voices: every stored row made again on
    // the incoming voices, with its id. What this thread prepared with
    // prepareRowsKeepingIds goes in (constant time) if no row changed since
    // and it was built on those voices; otherwise the rows are made now,
    // under the lock; either way they go in, whatever another thread
    // prepares meanwhile (each thread's preparation is its own). The
    // replaced rows are returned (the caller may hand them over) and leave
    // their destinations as they are: the same rows go on modulating the
    // shared values, and the per-voice copies they drop name values on their
    // way out. The caller holds a change of the rows in play (RowHandOver)
    // unless it hands the replaced ones over, and tells the editor
    // (notifyRowsChanged) once it has let go of the lock.
    MatrixConnectionArray putRowsOnIncomingVoices (const MatrixLock&);

    // Raises onRowsChanged.
    void notifyRowsChanged();

    // Rebuilds every row from the main preset manager's stored rows, each with a
    // fresh id counting on from rowCounter (after a preset load). The knobs'
    // display values are set to 0 first.
    void loadMatrixXmlAndAddConnections();

    // Every row made again on the incoming voices with the id it had (after
    // the host's preparation, or a state that brings voices but no rows), so
    // an edit that names a row still finds it: putRowsOnIncomingVoices, then
    // the editor is told.
    void rebuildRowsKeepingIds();

    // A restored plug-in state: the counter restarts at 0 and the rows (sorted by
    // their stored id) are added as new rows, numbered 1, 2, 3...
    void restoreRows (std::vector<ConnectionInfo> rows);

    // Removes every connection; each destination that loses its connections
    // drops its modulation at once.
    void clearAllConnections();

    // Installs the requests and notifications of the matrix interface that the
    // processor answers: add an empty row, edit a row, and store the matrix in
    // the main preset manager after every amount change and removal.
    void installInterfaceCallbacks();

    // Whether all seven callbacks of the matrix interface are set.
    bool allInterfaceCallbacksInstalled() const;

    // Called after rows were added, replaced or rebuilt (matrix mutex held); the
    // processor delivers it to the editor on the message thread.
    std::function<void()> onRowsChanged;

    // The most rows the matrix takes from a preset, a state or the editor. Far
    // above any sound made by hand; a file with more is cut here, with a line
    // in the log, rather than stalling whatever loads it.
    static constexpr int maximumRows = 1024;

    // The largest row id handed out; written under matrixMutex (read without
    // it by prepareRows, which checks again under the lock).
    RelaxedAtomic<int> rowCounter { 0 };
    bool addingConnection = false;

private:
    // A matrix built by prepareRows, waiting for the lock of the load that
    // asked for it; afterwards it holds what it replaced, to be freed later.
    struct PreparedMatrix
    {
        std::thread::id thread;
        RowIds ids = RowIds::fresh;
        std::uint64_t rowsVersion = 0;   // kept: of the rows it was built from
        std::vector<ConnectionInfo> rows;
        int firstId = 0, lastId = 0;
        // The voices the per-voice copies were made on, and whether they were
        // all prepared: copies made on unprepared voices name nothing.
        unsigned voiceSet = 0;
        bool voicesPrepared = false;
        MatrixConnectionArray connections, mirror;
        std::vector<ConnectionInfo> storedRows;
        std::unique_ptr<juce::XmlElement> storedElement;
        juce::Array<ConnectionInfo> stateRows;
    };

    struct Resolved
    {
        std::shared_ptr<ConnectableValue> value;
        bool perVoice = false;
        bool registered = false;
    };

    Resolved resolve (const juce::String& id) const;
    // addConnection's work; returns whether the editor should hear about the row.
    bool addRow (const MatrixLock&, const juce::String& sourceId, const juce::String& destinationId,
                 const juce::String& secondSourceId, int rowId, bool clearFirst, float amount);
    // Builds the connections of one row with this id; returns whether the
    // editor should hear about it (every shape but a global row). The caller
    // stores the matrix afterwards.
    bool buildRow (MatrixConnectionArray& target, const IncomingVoiceValues& voices,
                   const juce::String& sourceId, const juce::String& destinationId,
                   const juce::String& secondSourceId, int id, float amount) const;
    void buildPerVoiceChildren (MatrixConnectionArray& target, const IncomingVoiceValues& voices,
                                const juce::String& sourceId, const juce::String& destinationId,
                                const juce::String& secondSourceId,
                                const Resolved& source, const Resolved& destination, const Resolved& secondary,
                                int id, float amount) const;
    // Under matrixMutex, in a change of the rows in play: swaps in what this
    // thread prepared for exactly these rows, if it still fits the matrix and
    // the voices; false leaves the matrix as it was, for the caller to build.
    bool installPrepared (const std::vector<ConnectionInfo>& rows, RowIds ids);
    // Whether a preparation still fits the matrix and the incoming voices.
    bool fitsNow (const PreparedMatrix& ready, const std::vector<ConnectionInfo>& rows, RowIds ids) const;
    // Under matrixMutex: swaps the prepared rows in. Rows kept hand what
    // they replaced to replacedRows, if given.
    void install (std::unique_ptr<PreparedMatrix> ready, MatrixConnectionArray* replacedRows);
    // This thread's preparation (null when it has none of these ids), taken
    // out of its slot; and its slot filled.
    std::unique_ptr<PreparedMatrix> takeForThisThread (RowIds ids);
    void keepForThisThread (std::unique_ptr<PreparedMatrix> fresh);
    // What an install replaced, or a preparation that no longer fits: freed
    // by the next preparation or retirement.
    void retire (std::unique_ptr<PreparedMatrix> done);
    // Under matrixMutex: the rows handed over stop (another matrix plays).
    void endHandOver();
    // The id each stored row keeps (a damaged list that names one id twice,
    // or none, gives the row a fresh one), counting on from the counter given,
    // which ends at the largest id.
    static std::vector<int> keptIds (const std::vector<ConnectionInfo>& rows, int& counter);
    // Builds every row (children skipped) with fresh ids counting on from
    // rowCounter, then stores the matrix once: a load costs one pass over the
    // rows, not one pass over the matrix per row.
    void buildRowsWithFreshIds (const std::vector<ConnectionInfo>& rows);
    void removeRow (int id);
    bool hasRow (int id) const;
    int countRows() const;
    void storeMatrix();
    void prepare (const std::vector<ConnectionInfo>& rows, RowIds ids, std::uint64_t version,
                  const TavrinSynthesizer::VoiceSet* voices);
    std::unique_ptr<PreparedMatrix> build (const std::vector<ConnectionInfo>& rows, RowIds ids, std::uint64_t version,
                                           const TavrinSynthesizer::VoiceSet* voices) const;

    // The slots prepareRows fills and installPrepared empties, one for each
    // thread that prepared rows (a load's, the message thread's, a bounce's
    // audio thread), so a preparation never takes another thread's place;
    // and what the last install replaced (freed by the next prepareRows,
    // outside matrixMutex). Lock order: matrixMutex, then preparedLock.
    std::mutex preparedLock;
    static constexpr size_t maximumPreparingThreads = 8;
    std::vector<std::unique_ptr<PreparedMatrix>> prepared;
    std::unique_ptr<PreparedMatrix> retired;

    // Counts every change of the live rows (under matrixMutex).
    std::uint64_t rowsVersion = 0;

    MatrixConnectionArray& connections;
    RowHandOver& handOver;
    std::recursive_mutex& matrixMutex;
    const ModulationRegistry& registry;
    TavrinSynthesizer& synth;
    PresetManager& mainPresetManager;
    ModMatrixInterface& modMatrixInterface;
    ModMatrixXmlState& matrixXmlState;
    juce::AudioProcessorValueTreeState& parameters;
};
