#pragma once

// A matrix page on a real processor inside a test editor frame, and what the
// matrix tests read of the processor's live connections.

#include "gui/GuiTestSupport.h"
#include "gui/panels/matrix/ModMatrixPanel.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "parameters/ModMatrixInterface.h"
#include "parameters/VocabularyTables.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <memory>

namespace matrixtest
{
struct RowOfMatrix
{
    int id;
    juce::String source, destination, secondSource;
    float amount;
    int connections;   // the row's connection and its per-voice copies
};

inline juce::String idOf (const std::weak_ptr<ConnectableValue>& value)
{
    const auto strong = value.lock();
    return strong != nullptr ? strong->id : juce::String ("gone");
}

// The matrix's rows in array order, each with its number of connections.
inline std::vector<RowOfMatrix> rowsOf (QuorvaneAudioProcessor& processor)
{
    const std::scoped_lock lock (processor.matrixMutex);
    std::vector<RowOfMatrix> rows;
    for (const auto& c : processor.connections)
        if (! c.isChild)
            rows.push_back ({ c.parentId, idOf (c.source), idOf (c.destination), idOf (c.secondarySource), c.amount, 0 });
    for (auto& row : rows)
        for (const auto& c : processor.connections)
            row.connections += c.parentId == row.id ? 1 : 0;
    return rows;
}

// The amounts of every connection of a row, per-voice copies included.
inline std::vector<float> amountsOfRow (QuorvaneAudioProcessor& processor, int id)
{
    const std::scoped_lock lock (processor.matrixMutex);
    std::vector<float> amounts;
    for (const auto& c : processor.connections)
        if (c.parentId == id)
            amounts.push_back (c.amount);
    return amounts;
}

class MatrixPanelFixture : public ::testing::Test
{
protected:
    explicit MatrixPanelFixture (int editorWidth = 1000) : frame (editorWidth) {}

    void SetUp() override
    {
        // Prepared as a host prepares it: the voices exist, so connections to
        // per-voice destinations get their per-voice copies.
        processor.prepareToPlay (48000.0, 512);
        panel = std::make_unique<ModMatrixPanel> (processor.parameters, DragAndDropManager (processor), communication,
                                                  processor.modMatrixInterface);
        panel->setBounds (0, 0, 420, 300);
        frame.hold (*panel);
    }

    void TearDown() override
    {
        panel.reset();
        runMessages (5);
    }

    // Asks for a rebuild and waits until it ran and the page shows rows rows.
    // (A rebuilt row may take the address of the row it replaced, so the
    // rebuild is told by the panel's count, not by the rows.)
    bool rebuildShowing (size_t rows)
    {
        const auto before = panel->rebuildCount;
        panel->refreshUI();
        return runMessagesUntil ([&]
        {
            return panel->rebuildCount > before && (size_t) panel->rows.size() == rows;
        });
    }

    int addRow (const juce::String& source, const juce::String& destination, float amount, int id = -1,
                const juce::String& secondSource = "NONE")
    {
        processor.addConnection (source, destination, secondSource, id, false, amount);
        return rowsOf (processor).back().id;
    }

    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    knobtest::RecordingCommunication communication;
    guitest::TestEditorFrame frame;
    std::unique_ptr<ModMatrixPanel> panel;
};
} // namespace matrixtest
