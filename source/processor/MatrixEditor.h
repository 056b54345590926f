#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/ModMatrixInterface.h"
#include "presets/PresetManager.h"
#include "processor/ModMatrixXmlState.h"
#include "processor/ModulationRegistry.h"
#include "synth/TavrinSynthesizer.h"

#include <functional>
#include <mutex>
#include <vector>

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
// from start to end, so no matrix pass ever sees a half-built row. Nothing
// here rebuilds voices: a row made while a rebuild is pending is built on the
// current voices and recorded in the stored rows, from which the rebuild makes
// every row again, with its id. After each change the live connections are
// copied into the main preset manager (live to stored, never the reverse).
class MatrixEditor
{
public:
    MatrixEditor (MatrixConnectionArray& connections, std::recursive_mutex& matrixMutex,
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

    // Rebuilds every row from the main preset manager's stored rows, each with a
    // fresh id counting on from rowCounter (after a preset load). The knobs'
    // display values are set to 0 first.
    void loadMatrixXmlAndAddConnections();

    // Rebuilds every row from the stored rows with the id it had (after a voice
    // rebuild), so an edit that names a row still finds it.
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

    // The largest row id handed out; guarded by matrixMutex.
    int rowCounter = 0;
    bool addingConnection = false;

private:
    struct Resolved
    {
        std::shared_ptr<ConnectableValue> value;
        bool perVoice = false;
        bool registered = false;
    };

    Resolved resolve (const juce::String& id) const;
    // addConnection's work; returns whether the editor should hear about the row.
    bool addRow (const juce::String& sourceId, const juce::String& destinationId,
                 const juce::String& secondSourceId, int rowId, bool clearFirst, float amount);
    // Builds the connections of one row with this id; returns whether the
    // editor should hear about it (every shape but a global row). The caller
    // stores the matrix afterwards.
    bool buildRow (const juce::String& sourceId, const juce::String& destinationId,
                   const juce::String& secondSourceId, int id, float amount);
    void buildPerVoiceChildren (const juce::String& sourceId, const juce::String& destinationId,
                                const juce::String& secondSourceId,
                                const Resolved& source, const Resolved& destination, const Resolved& secondary,
                                int id, float amount);
    // Builds every row (children skipped) with fresh ids counting on from
    // rowCounter, then stores the matrix once: a load costs one pass over the
    // rows, not one pass over the matrix per row.
    void buildRowsWithFreshIds (const std::vector<ConnectionInfo>& rows);
    void removeRow (int id);
    bool hasRow (int id) const;
    int countRows() const;
    void storeMatrix();
    void notifyRowsChanged();

    MatrixConnectionArray& connections;
    std::recursive_mutex& matrixMutex;
    const ModulationRegistry& registry;
    TavrinSynthesizer& synth;
    PresetManager& mainPresetManager;
    ModMatrixInterface& modMatrixInterface;
    ModMatrixXmlState& matrixXmlState;
    juce::AudioProcessorValueTreeState& parameters;
};
