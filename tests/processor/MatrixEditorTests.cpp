// Matrix editing on the real processor with eight prepared voices: the shapes
// rows take, their ids across edits and voice rebuilds, the resets when rows
// go, and the callbacks the editor uses.
#include "ManyRowsPreset.h"
#include "ProcessorTestSupport.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace processortest;

namespace
{
// A row is a group of connections that share a parentId: a parent, and for a per-voice row one
// child for each voice it covers. The helpers here look rows up by that id. Each test gets a new
// fixture and so a new processor whose ids start afresh.
class MatrixEditing : public ::testing::Test
{
protected:
    std::unique_ptr<QuorvaneAudioProcessor> processor = makePrepared();

    std::vector<MatrixConnection> rowOf (int id)
    {
        // The lock is held while the list is read, and the result is copies in list order, with
        // the parent first. The copies refer to their values weakly, so they do not keep a
        // replaced voice's values alive. An id without a row gives an empty vector.
        const std::scoped_lock lock (processor->matrixMutex);
        std::vector<MatrixConnection> row;
        for (const auto& connection : processor->connections)
            if (connection.parentId == id)
                row.push_back (connection);
        return row;
    }

    std::shared_ptr<ConnectableValue> voiceValue (int voiceIndex, const std::string& id)
    {
        // The index counts from 0, while names such as V3MOD and voiceNumber count from 1. An id
        // the voice does not know makes at() throw, and a value that no longer exists comes back
        // as null.
        return processor->synth.getSynthVoice (voiceIndex)->modulationTargets.at (id).value.lock();
    }

    // The counter holds the id handed out last, which makes it the id of a row just added with -1.
    // Replacing an existing row leaves it alone, so it does not name the row in that case.
    int lastRowId() { return processor->matrixEditor.rowCounter; }
};
} // namespace

TEST_F (MatrixEditing, PerVoiceRowIsADisabledParentAndOneChildPerVoice)
{
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    const int id = lastRowId();
    const auto row = rowOf (id);
    ASSERT_EQ (row.size(), 9u);

    EXPECT_FALSE (row[0].isChild);
    // The parent stands for the row and points at the processor's own values. Being disabled, it
    // leaves the modulation to the children.
    EXPECT_TRUE (row[0].disabled);
    EXPECT_EQ (row[0].source.lock(), processor->modulationRegistry.valueOf ("LFO1"));
    EXPECT_EQ (row[0].destination.lock(), processor->filterFreq);

    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE (k);
        // The parent takes index 0, so voice k's child is at k + 1. Each child joins a voice's own
        // LFO to the same voice's cutoff, while the unused secondary source is the one NONE value
        // of the registry.
        const auto& child = row[(size_t) k + 1];
        EXPECT_TRUE (child.isChild);
        EXPECT_FALSE (child.disabled);
        EXPECT_TRUE (child.destinationPerVoice);
        EXPECT_EQ (child.amount, 0.5f);
        EXPECT_EQ (child.source.lock(), voiceValue (k, "LFO1"));
        EXPECT_EQ (child.destination.lock(), voiceValue (k, "FILTERFREQ"));
        EXPECT_EQ (child.secondarySource.lock(), processor->modulationRegistry.noneSource);
    }

    // Replacing the row keeps its id and the counter.
    processor->addConnection ("LFO1", "FILTER2FREQ", "NONE", id, false, 0.5f);
    EXPECT_EQ (lastRowId(), id);
    const auto replaced = rowOf (id);
    ASSERT_EQ (replaced.size(), 9u);
    EXPECT_EQ (replaced[3].destination.lock(), voiceValue (2, "FILTER2FREQ"));
    // Nine in all, not eighteen, shows that the earlier parent and its eight children are gone and
    // not merely hidden behind the new ones.
    EXPECT_EQ (processor->connections.size(), 9);
}

TEST_F (MatrixEditing, VoiceModNamesEnableOnlyTheirOwnVoice)
{
    // The children are counted without the parent, and enabledVoice counts from 1 like
    // voiceNumber.
    struct Case { const char* source; const char* secondary; size_t children; int enabledVoice; };
    // A source bound to voice 3 gives 8 - 3 + 1 = 6 children, and one bound to voice 8 gives a
    // single child. When only the secondary source names a voice no child is left out, and the
    // others are made but disabled.
    const Case cases[] = {
        { "V3MOD", "NONE", 6, 3 },     // voices 3..8; voices 1 and 2 get none
        { "LFO1", "V2MOD", 8, 2 },
        { "V8MOD", "NONE", 1, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source + juce::String (" ") + c.secondary);
        processor->addConnection (c.source, "FILTERFREQ", c.secondary, -1, false, 0.5f);
        const auto row = rowOf (lastRowId());
        ASSERT_EQ (row.size(), c.children + 1);
        EXPECT_TRUE (row[0].disabled);

        for (size_t i = 1; i < row.size(); ++i)
        {
            const auto destination = row[i].destination.lock();
            // The voice is read from the destination because the position in the row does not tell
            // it: in the V3MOD row the first child belongs to voice 3.
            const bool isEnabledVoice = destination->voiceNumber == c.enabledVoice;
            EXPECT_EQ (row[i].disabled, ! isEnabledVoice) << "voice " << destination->voiceNumber;
        }
    }

    // The voice-mod source of the enabled child is that voice's own value.
    processor->addConnection ("V3MOD", "FILTERFREQ", "NONE", -1, false, 0.5f);
    const auto row = rowOf (lastRowId());
    // Here row[1] is the child of voice 3 and row[2] the disabled child of voice 4. Both hold
    // voice 3's value, so the source follows the name V3MOD and not the child's own voice.
    EXPECT_EQ (row[1].source.lock(), voiceValue (2, "VOICEMOD"));
    EXPECT_EQ (row[2].source.lock(), voiceValue (2, "VOICEMOD"));
}

TEST_F (MatrixEditing, GlobalPlaceholderAndDropShapes)
{
    struct Case { const char* source; const char* destination; size_t connections; bool disabled; };
    const Case cases[] = {
        { "SLOP", "REVERBDRYWET", 1, false },   // global row: one live connection
        { "LFO1", "AMOUNT", 1, true },          // no voice holds AMOUNT: the parent alone
        { "NONE", "NONE", 1, true },            // placeholder
        { "LFO2", "NONE", 1, true },            // placeholder
        { "LFO1", "NOTAPARAMETER", 0, true },   // dropped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source + juce::String (" -> ") + c.destination);
        processor->addConnection (c.source, c.destination, "NONE", -1, false, 0.5f);
        const auto row = rowOf (lastRowId());
        // For the dropped row this also shows that an id was used up. Had the counter stayed where
        // it was, the lookup would have found the placeholder before it and given a size of 1.
        ASSERT_EQ (row.size(), c.connections);
        if (! row.empty())
        {
            EXPECT_EQ (row[0].disabled, c.disabled);
        }
    }

    processor->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.5f);
    // A global row reads the processor's own slop value, not one belonging to a voice.
    EXPECT_EQ (rowOf (lastRowId())[0].source.lock(), processor->slop);

    // "+" in the matrix panel: a NONE/NONE/NONE placeholder with amount 0.5.
    processor->modMatrixInterface.onAddRow ("anything", "ignored");
    const auto placeholder = rowOf (lastRowId());
    ASSERT_EQ (placeholder.size(), 1u);
    EXPECT_EQ (placeholder[0].amount, 0.5f);
    for (const auto& value : { placeholder[0].source, placeholder[0].destination, placeholder[0].secondarySource })
        EXPECT_EQ (value.lock()->id, "NONE");

    // An unregistered destination for an existing row removes the row, from
    // the stored rows too.
    const int existing = lastRowId();
    processor->addConnection ("LFO1", "NOTAPARAMETER", "NONE", existing, false, 0.5f);
    EXPECT_EQ (countRow (*processor, existing), 0);
    for (const auto& info : processor->mainPresetManager.getConnectionInfos())
        EXPECT_NE (info.parentId, existing);
}

TEST_F (MatrixEditing, RebuildFromStoredRowsGivesFreshIdsAndClearsTheKnobDisplays)
{
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    processor->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.25f);
    processor->addConnection ("ADSR2", "OSC1FINE", "LFO2", -1, false, -0.75f);
    // The ids expected after the rebuild follow on from this count, so the test stops here if the
    // three rows were numbered otherwise.
    ASSERT_EQ (lastRowId(), 3);
    // A value that is plainly not zero is planted, so that the reset during the rebuild can be
    // seen.
    processor->filterFreq->setDisplayValue (123.0f);

    processor->loadMatrixXmlAndAddConnections();

    EXPECT_EQ (processor->filterFreq->displayValue.load(), 0.0f);
    struct Case { int id; const char* destination; float amount; size_t size; };
    // The rows keep their order and amounts but are numbered on from 3, as 4, 5 and 6. The sizes
    // 9, 1 and 9 make the total of 19 checked below, which leaves no room for any old connection.
    const Case cases[] = { { 4, "FILTERFREQ", 0.5f, 9 }, { 5, "REVERBDRYWET", 0.25f, 1 }, { 6, "OSC1FINE", -0.75f, 9 } };
    for (const auto& c : cases)
    {
        const auto row = rowOf (c.id);
        ASSERT_EQ (row.size(), c.size) << c.id;
        EXPECT_EQ (row[0].destination.lock()->id, c.destination);
        EXPECT_EQ (row[0].amount, c.amount);
    }
    EXPECT_EQ (processor->connections.size(), 19);
}

TEST_F (MatrixEditing, RowIdsSurviveAVoiceRebuildSoEditsNeverDuplicateARow)
{
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    processor->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.25f);
    const auto before = liveRows (*processor);

    // New voices asked for: the edit is recorded, and every row is made again
    // on the new voices, which the next block takes in.
    setParameter (processor->parameters, "NUMVOICES", 4.0f);
    processor->refreshSettingsFromParameters();
    // This row is added between the request for four voices and their arrival. It has to come out
    // of the rebuild as row 3, beside the two that were there before.
    processor->addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.1f);
    EXPECT_EQ (processor->synth.getNumVoices(), 8);
    buildAskedVoices (*processor);
    ASSERT_TRUE (processor->voicesNeedPreparing());

    render (*processor, 1);
    EXPECT_FALSE (processor->voicesNeedPreparing());
    EXPECT_EQ (processor->synth.getNumVoices(), 4);
    // With four voices a per-voice row is one parent and four children, hence 5, while the global
    // row stays at 1. Ids 1 to 3 are unchanged, unlike after a reload of the stored rows.
    EXPECT_EQ (countRow (*processor, 1), 5);
    EXPECT_EQ (countRow (*processor, 2), 1);
    EXPECT_EQ (countRow (*processor, 3), 5);
    // Index 4 is the last voice's child. Comparing it with that voice's present value shows that
    // the row was tied to the new voices.
    EXPECT_EQ (rowOf (1)[4].destination.lock(), voiceValue (3, "FILTERFREQ"));

    // Editing row 1 from its menu replaces it in place.
    processor->modMatrixInterface.onRowEdited (1, "LFO3", "FILTERRES", "NONE");
    EXPECT_EQ (countRow (*processor, 1), 5);
    EXPECT_EQ (rowOf (1)[0].destination.lock(), processor->filterRes);
    // The total is 5 + 1 + 5. Had the edit added a row instead of replacing one, this would be 16
    // and the counter 4.
    EXPECT_EQ (processor->connections.size(), 11);
    EXPECT_EQ (lastRowId(), 3);
    EXPECT_EQ (before.size(), 10u);
}

TEST_F (MatrixEditing, RowEditRequestsFollowTheRegistryAndTheRowsThatExist)
{
    // Nothing happens while the matrix is empty.
    processor->modMatrixInterface.onRowEdited (7, "LFO1", "FILTERFREQ", "NONE");
    // The names are valid and only id 7 is unknown, so it is the missing row that stops the
    // request, and an edit does not turn into an add.
    EXPECT_TRUE (processor->connections.isEmpty());

    processor->modMatrixInterface.onAddRow ({}, {});
    const int placeholder = lastRowId();

    // "NONE"/"NONE" on an existing row makes it a placeholder again; on a row
    // that does not exist nothing is added.
    processor->modMatrixInterface.onRowEdited (placeholder, "LFO1", "FILTERFREQ", "NONE");
    EXPECT_EQ (countRow (*processor, placeholder), 9);
    processor->modMatrixInterface.onRowEdited (placeholder, "NONE", "NONE", "NONE");
    EXPECT_EQ (countRow (*processor, placeholder), 1);
    processor->modMatrixInterface.onRowEdited (99, "NONE", "NONE", "NONE");
    EXPECT_EQ (countRow (*processor, 99), 0);

    // Every amount change stores the matrix in the main preset manager.
    processor->modMatrixInterface.onRowEdited (placeholder, "SLOP", "REVERBDRYWET", "NONE");
    processor->modMatrixInterface.setConnectionAmount (placeholder, 1.7f);
    const auto stored = processor->mainPresetManager.getConnectionInfos();
    ASSERT_EQ (stored.size(), 1u);
    // The amount is above 1 and has to be stored as given, not limited.
    EXPECT_EQ (stored[0].amplitude, 1.7f);
}

TEST_F (MatrixEditing, AnLfoRowSweepsEveryVoicesCutoffAndRemovingItRestoresTheBaseExactly)
{
    auto& p = processor->parameters;
    setParameter (p, "FILTERFREQ", 1000.0f);
    setParameter (p, "LFO1FREQ", 4.0f);
    processor->refreshSettingsFromParameters();

    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    const int row = lastRowId();

    // Each voice's cutoff moves over a range while its note plays.
    Events events;
    // The notes 48, 53 and so on up to 83 are all different and start together, one for each of
    // the eight voices. Only the first block carries them, and they are held from then on.
    for (int k = 0; k < 8; ++k)
        events.push_back ({ 0, synthtest::noteOn (48 + 5 * k) });

    std::array<float, 8> lowest, highest;
    // The starting values lie beyond any cutoff expected here, so the first reading replaces both.
    lowest.fill (1.0e9f);
    highest.fill (0.0f);
    for (int b = 0; b < 60; ++b)
    {
        render (*processor, 1, b == 0 ? events : Events {});
        for (int k = 0; k < 8; ++k)
        {
            // The value is read once after each block, so these are samples of the sweep and not
            // its true peaks. The limits of 600 and 1600 around the base of 1000 leave room for
            // that and still demand movement both ways.
            const float cutoff = voiceValue (k, "FILTERFREQ")->peekFinalValue();
            lowest[(size_t) k] = std::min (lowest[(size_t) k], cutoff);
            highest[(size_t) k] = std::max (highest[(size_t) k], cutoff);
        }
    }
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_LT (lowest[(size_t) k], 600.0f);
        EXPECT_GT (highest[(size_t) k], 1600.0f);
    }

    // The sweep is audible: the output's brightness moves with it.
    const auto swept = render (*processor, 40);
    std::vector<double> levels;
    // One level for each block follows the sweep, since a lower cutoff takes harmonics out of the
    // held notes and lowers their level.
    for (int b = 0; b < 40; ++b)
        levels.push_back (synthtest::rms (swept, 0, b * blockSize, blockSize));
    const auto [quietest, loudest] = std::minmax_element (levels.begin(), levels.end());
    EXPECT_GT (*loudest, *quietest * 1.5);

    processor->modMatrixInterface.removeConnection (row);
    // No block has run since the removal, so the removal itself has to put the base back, and
    // exactly. The same check after twenty more blocks shows that no later pass brings an offset
    // back.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (voiceValue (k, "FILTERFREQ")->peekFinalValue(), 1000.0f) << k;

    const auto steady = render (*processor, 20);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (voiceValue (k, "FILTERFREQ")->peekFinalValue(), 1000.0f) << k;
    EXPECT_TRUE (allFinite (steady));
}

TEST_F (MatrixEditing, ClearingEveryRowLeavesNoDestinationOffset)
{
    processor->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.3f);
    render (*processor, 2);
    // Without an offset at this point, the equal values expected after clearing would prove
    // nothing.
    ASSERT_NE (processor->reverbDryWet->finalValue.load(), processor->reverbDryWet->baseValue.load());

    processor->matrixEditor.clearAllConnections();
    EXPECT_TRUE (processor->connections.isEmpty());
    EXPECT_EQ (processor->reverbDryWet->finalValue.load(), processor->reverbDryWet->baseValue.load());
    render (*processor, 2);
    EXPECT_EQ (processor->reverbDryWet->finalValue.load(), processor->reverbDryWet->baseValue.load());
}

//==============================================================================
// Big matrices and the audio thread

namespace
{
// Keeps the lines written to the log while it lives.
struct LogCapture : juce::Logger
{
    // The current logger is global and the destructor sets it to null, not to the one before. Two
    // captures must therefore not overlap, because the end of one would also cut off the other.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

// Made as soon as the file is written, this deletes it at the end of the scope, also when a failed
// ASSERT leaves the test early.
struct PresetFileRemover
{
    juce::File file;
    ~PresetFileRemover() { file.deleteFile(); }
};
} // namespace

TEST_F (MatrixEditing, AManyRowPresetLoadsEveryRowItCanHoldAndSaysWhatItLeftOut)
{
    struct Case
    {
        int rowsInFile;
        int rowsLoaded;
        bool logged;
    };
    // The cases are a plain large file, one exactly at the limit, which must load whole and
    // silently, and one that is 100 rows over it, which must stop at the limit and log a single
    // line.
    const Case cases[] = { { 1000, 1000, false },
                           { MatrixEditor::maximumRows, MatrixEditor::maximumRows, false },
                           { MatrixEditor::maximumRows + 100, MatrixEditor::maximumRows, true } };

    auto& manager = processor->mainPresetManager;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rowsInFile);
        const juce::String name ("Many Rows " + juce::String (c.rowsInFile));
        ASSERT_TRUE (manyrows::writeManyRowsPreset (*processor, name, c.rowsInFile));
        const PresetFileRemover remover { PresetFolder::presetFile (manager.getPresetFolder(), name, "qv") };

        LogCapture log;
        ASSERT_EQ (manager.loadPreset (name), PresetStatus::ok);
        render (*processor, 1);   // the voice rebuild the load asked for makes every row again

        const auto rows = rowsOnly (liveRows (*processor));
        ASSERT_EQ ((int) rows.size(), c.rowsLoaded);
        for (int row = 0; row < c.rowsLoaded; row += 97)
            EXPECT_EQ (rows[(size_t) row].amplitude, manyrows::amountOf (row)) << "rows keep the file's order";
        // Row index 1 is odd and so a per-voice row in the written file.
        EXPECT_EQ (countRow (*processor, rows[1].parentId), 9) << "a per-voice row and its eight copies";
        EXPECT_EQ (log.lines.size(), c.logged ? 1 : 0);
        if (c.logged)
            EXPECT_TRUE (log.lines[0].contains ("100 more were not loaded")) << log.lines[0];
    }

    // A full matrix takes no further row from the editor.
    LogCapture log;
    // The matrix is still full from the last case. The loop's own capture ended with that case, so
    // this new one sees only the line logged for the refused row.
    processor->addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.1f);
    // The limit is compared with the rows alone, without their per-voice copies, which would make
    // the count far larger.
    EXPECT_EQ ((int) rowsOnly (liveRows (*processor)).size(), MatrixEditor::maximumRows);
    EXPECT_EQ (log.lines.size(), 1);
}

namespace
{
// The live matrix and its stored forms, with row ids counted from the first
// loaded row, so that two loads of one file compare equal.
struct MatrixPicture
{
    std::vector<ConnectionInfo> live, stored, state;
    int rowsAfterFirstId = 0;
    bool everyChildAlive = true;

    // The comparison covers every member, so a field added later takes part in it by itself.
    bool operator== (const MatrixPicture&) const = default;
};

MatrixPicture pictureOf (QuorvaneAudioProcessor& processor)
{
    // The lock is held for the whole picture, so the lists and the counter belong to the same
    // moment.
    const std::scoped_lock lock (processor.matrixMutex);
    MatrixPicture picture;
    picture.live = liveRows (processor);
    picture.stored = processor.mainPresetManager.getConnectionInfos();
    picture.state = { processor.matrixXmlState.connectionInfos.begin(), processor.matrixXmlState.connectionInfos.end() };
    // This is one less than the first live id. If the rows run from 41 to 80 it is 40, which turns
    // them into 1 to 40 and a counter of 80 into 40. An empty matrix is left unshifted.
    const int firstId = picture.live.empty() ? 0 : picture.live.front().parentId - 1;
    // All three lists are shifted by the live list's offset, so stored rows whose ids disagree
    // with the live ones still show up as a difference.
    for (auto* rows : { &picture.live, &picture.stored, &picture.state })
        for (auto& row : *rows)
            row.parentId -= firstId;
    picture.rowsAfterFirstId = processor.matrixEditor.rowCounter - firstId;
    for (const auto& connection : processor.connections)
        picture.everyChildAlive = picture.everyChildAlive && ! (connection.isChild && connection.destination.expired());
    return picture;
}
} // namespace

TEST_F (MatrixEditing, ALoadBuildsItsRowsWithoutTheLockTheRenderLoopTakes)
{
    auto& manager = processor->mainPresetManager;
    ASSERT_TRUE (manyrows::writeManyRowsPreset (*processor, "Aside", 1000));
    const PresetFileRemover remover { PresetFolder::presetFile (manager.getPresetFolder(), "Aside", "qv") };

    // The render loop's lock is held by this thread from just before the rows
    // are built until they are.
    const auto prepareAside = manager.prepareConnectionsHook;
    // The three promises fix the order: the load reaches its rows, this thread takes the lock, the
    // rows are built. A promise can be fulfilled only once, so the hook built on them serves a
    // single load and is taken out before the second.
    std::promise<void> reachedRows, lockHeld, builtAside;
    manager.prepareConnectionsHook = [&] (const std::vector<ConnectionInfo>& rows)
    {
        reachedRows.set_value();
        lockHeld.get_future().wait();
        prepareAside (rows);
        builtAside.set_value();
    };

    // The load needs a thread of its own, as it waits in the hook for this one. Without
    // launch::async it might not start until get() is called, and the wait for reachedRows would
    // fail.
    auto load = std::async (std::launch::async, [&] { return manager.loadPreset ("Aside"); });
    ASSERT_EQ (reachedRows.get_future().wait_for (std::chrono::seconds (60)), std::future_status::ready);
    {
        // The lock is kept only for this block. It has to be free again before load.get(), so that
        // the rest of the load can take it.
        const std::unique_lock held (processor->matrixMutex);
        lockHeld.set_value();
        // The time limit turns a build that waits for the lock into a failure, where an open wait
        // would hang the test.
        ASSERT_EQ (builtAside.get_future().wait_for (std::chrono::seconds (60)), std::future_status::ready)
            << "the rows waited for the lock";
    }
    ASSERT_EQ (load.get(), PresetStatus::ok);
    const auto swappedIn = pictureOf (*processor);

    // The same file built under the lock, as a load without the hook does.
    manager.prepareConnectionsHook = nullptr;
    ASSERT_EQ (manager.loadPreset ("Aside"), PresetStatus::ok);
    const auto builtHere = pictureOf (*processor);

    EXPECT_EQ ((int) rowsOnly (swappedIn.live).size(), 1000);
    EXPECT_EQ (swappedIn.rowsAfterFirstId, 1000);
    EXPECT_TRUE (swappedIn.everyChildAlive);
    EXPECT_TRUE (swappedIn == builtHere) << "a matrix built aside is the one the lock would have built";
}

TEST_F (MatrixEditing, AMatrixBuiltAsideIsNotSwappedInWhenTheMatrixOrTheVoicesChangedMeanwhile)
{
    auto& manager = processor->mainPresetManager;
    ASSERT_TRUE (manyrows::writeManyRowsPreset (*processor, "Meanwhile", 40));
    const PresetFileRemover remover { PresetFolder::presetFile (manager.getPresetFolder(), "Meanwhile", "qv") };

    const auto prepareAside = manager.prepareConnectionsHook;
    manager.prepareConnectionsHook = nullptr;
    // The reference comes from a load without the hook, on voices that nobody disturbs.
    ASSERT_EQ (manager.loadPreset ("Meanwhile"), PresetStatus::ok);
    const auto expected = pictureOf (*processor);

    struct Case
    {
        const char* name;
        // The first function runs before the rows are built aside, the second after that but still
        // ahead of the swap, which is the gap in which the matrix or the voices can change.
        std::function<void()> before, meanwhile;
    };
    // All three steps are needed: the request, the build, and a block that takes the new voices
    // in. Only then are the voices the rows were built for replaced.
    const auto rebuildVoices = [this]
    {
        processor->voiceRebuilds.request (true);
        buildAskedVoices (*processor);
        render (*processor, 1);
    };
    const Case cases[] = {
        { "nothing", [] {}, [] {} },
        { "a row added", [] {}, [this] { processor->addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.1f); } },
        { "the voices rebuilt", [] {}, rebuildVoices },
        // Built on new voices not yet prepared: they hold no modulation targets,
        // so the per-voice copies are missing rather than pointing at dead ones.
        { "built amid a rebuild", [this] { processor->synth.setNumVoices (processor->synth.getNumVoices()); },
          rebuildVoices },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int counterBefore = 0;
        manager.prepareConnectionsHook = [&] (const std::vector<ConnectionInfo>& rows)
        {
            c.before();
            prepareAside (rows);
            c.meanwhile();
            // The counter is read after the interruption, so the id of a row added there is
            // included and the loaded rows have to start just after it.
            counterBefore = processor->matrixEditor.rowCounter;
        };
        ASSERT_EQ (manager.loadPreset ("Meanwhile"), PresetStatus::ok);

        const auto loaded = pictureOf (*processor);
        // The pictures count ids from their first row, so they match although each load hands out
        // higher ids than the last.
        EXPECT_TRUE (loaded == expected) << "every row, stored as built, on the voices that play";
        EXPECT_EQ (liveRows (*processor).front().parentId, counterBefore + 1) << "ids go on after every row handed out";
    }
}

TEST_F (MatrixEditing, AStateRestoreSwapsInRowsBuiltAsideNumberedFromOne)
{
    // Fifteen global and fifteen per-voice rows take turns. Thirty is below the 97 after which
    // amounts repeat, so each row has an amount of its own and a swapped pair would be noticed.
    for (int row = 0; row < 30; ++row)
        processor->addConnection (row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ", "NONE",
                                  -1, false, manyrows::amountOf (row));
    const auto saved = pictureOf (*processor);
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // This row is not in the saved state. It makes the live matrix differ from it, so the
    // comparison below also shows that the restore removes what was added since.
    processor->addConnection ("LFO2", "OSC1PAN", "NONE", -1, false, 0.1f);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    const auto restored = pictureOf (*processor);
    // Unlike a preset load, which numbers on, a restore starts again at 1, and the counter then
    // equals the number of rows, 30.
    EXPECT_EQ (liveRows (*processor).front().parentId, 1);
    EXPECT_EQ ((int) processor->matrixEditor.rowCounter, (int) rowsOnly (saved.live).size());
    EXPECT_TRUE (restored.live == saved.live) << "every row and per-voice copy as it was saved";
    EXPECT_TRUE (restored.everyChildAlive);
}

TEST_F (MatrixEditing, LoadingAThousandRowsWhileTheAudioThreadPlaysEndsWithEveryRowAndNoStall)
{
    auto& manager = processor->mainPresetManager;
    ASSERT_TRUE (manyrows::writeManyRowsPreset (*processor, "Thousand", 1000));
    const PresetFileRemover remover { PresetFolder::presetFile (manager.getPresetFolder(), "Thousand", "qv") };

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    // This thread stands in for the audio thread and starts a note in every block, so voices are
    // playing whenever a load swaps rows in.
    auto audio = std::async (std::launch::async, [&]
    {
        while (! done)
        {
            render (*processor, 1, { { 0, synthtest::noteOn (60) } });
            ++blocks;
        }
    });

    for (int load = 0; load < 3; ++load)
        ASSERT_EQ (manager.loadPreset ("Thousand"), PresetStatus::ok);

    // Blocks go on after the loads, and one of them rebuilds the voices with every row.
    const auto blocksAfterLoads = blocks.load();
    while (blocks.load() < blocksAfterLoads + 3 || processor->voicesNeedPreparing())
        std::this_thread::yield();
    done = true;
    ASSERT_EQ (audio.wait_for (std::chrono::seconds (60)), std::future_status::ready);

    EXPECT_EQ (rowsOnly (liveRows (*processor)).size(), 1000u);
}
