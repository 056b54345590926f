#pragma once

// A main preset file with as many matrix rows as asked, for the tests and the
// benchmark of loading big matrices: the processor's own sound saved, its
// "ModMatrix" refilled with rows that take turns between a global row and a
// per-voice one (each written with its per-voice copies, as a save writes
// them), amounts telling the rows apart.

#include "presets/PresetFolder.h"
#include "presets/PresetFormat.h"
#include "processor/QuorvaneAudioProcessor.h"

namespace manyrows
{
inline float amountOf (int row) { return (float) (row % 97) / 128.0f; }

inline bool isPerVoice (int row) { return row % 2 == 1; }

// Writes name.qv into the processor's main preset folder; false when that failed.
inline bool writeManyRowsPreset (QuorvaneAudioProcessor& processor, const juce::String& name, int rows)
{
    auto& manager = processor.mainPresetManager;
    if (manager.savePreset (name, "Bench", "Matrix", 3, {}) != PresetStatus::ok)
        return false;

    const auto file = PresetFolder::presetFile (manager.getPresetFolder(), name, manager.fileExtension);
    auto root = PresetFormat::readXmlFile (file).root;
    auto* matrix = root != nullptr ? root->getChildElement (1) : nullptr;
    if (matrix == nullptr)
        return false;

    matrix->deleteAllChildElements();
    const auto addConnection = [matrix] (const char* source, const char* destination, float amount, bool isChild, int id)
    {
        // From the front, as the file's own writer does for long lists.
        auto* connection = new juce::XmlElement (PresetFormat::connectionTag);
        connection->setAttribute ("sourceID", source);
        connection->setAttribute ("destinationID", destination);
        connection->setAttribute ("amplitude", (double) amount);
        connection->setAttribute ("isChild", isChild ? 1 : 0);
        connection->setAttribute ("secondarySourceID", "NONE");
        connection->setAttribute ("parentId", id);
        matrix->prependChildElement (connection);
    };

    for (int row = rows; --row >= 0;)
    {
        const int id = row + 1;
        if (isPerVoice (row))
        {
            for (int voice = 0; voice < 8; ++voice)
                addConnection ("LFO1", "FILTERFREQ", amountOf (row), true, id);
            addConnection ("LFO1", "FILTERFREQ", amountOf (row), false, id);
        }
        else
            addConnection ("SLOP", "REVERBDRYWET", amountOf (row), false, id);
    }
    return PresetFormat::writeXmlFile (*root, file);
}
} // namespace manyrows
