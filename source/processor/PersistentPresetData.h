#pragma once

#include "parameters/RelaxedAtomic.h"
#include "presets/PresetData.h"

#include <juce_core/juce_core.h>
#include <vector>

// The preset bookkeeping the plug-in state carries ("PersistentPresetData")
// and the preset browser shows: the names of the current main and
// voice-variation presets, whether each was changed since it was loaded, and
// the records of the last library scan. The processor owns one; the texts and
// the list are read and written under the processor's presetDataLock, the two
// flags (set by every parameter change) are relaxed atomics.
struct PersistentPresetData
{
    juce::String currentPresetName;
    juce::String currentVarPresetName;
    RelaxedAtomic<bool> presetChanged { false };
    RelaxedAtomic<bool> varPresetChanged { false };
    int presetFileCount = 0;
    std::vector<PresetData> presetList;
};
