#include "processor/PluginState.h"

#include "parameters/ParameterStateGuards.h"
#include "presets/PresetFolder.h"
#include "presets/PresetFormat.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
const juce::String masterTag ("Master"), groupsTag ("ParameterGroups"), presetDataTag ("PersistentPresetData");
constexpr juce::uint32 magic = 0x21324356;   // "VC2!" read as a little-endian number
constexpr size_t headerSize = 8;

std::unique_ptr<juce::XmlElement> createGroup (const juce::String& name,
                                               std::initializer_list<std::pair<const char*, juce::String>> values)
{
    auto group = std::make_unique<juce::XmlElement> ("Group");
    group->setAttribute ("name", name);
    for (const auto& [id, value] : values)
    {
        auto* parameter = group->createNewChildElement ("Parameter");
        parameter->setAttribute ("id", id);
        parameter->setAttribute ("value", value);
    }
    return group;
}

const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;
    return nullptr;
}

// Whether every number restore would apply is a finite one: in the main
// parameters (when they are the first child, as restore takes them), the
// matrix and the voice-variance parameters.
bool appliesOnlyFiniteNumbers (const juce::XmlElement& master)
{
    const juce::XmlElement* applied[] { master.getFirstChildElement(), firstChildNamed (master, PresetFormat::matrixTag),
                                        firstChildNamed (master, PresetFormat::voiceVarianceTag) };
    if (applied[0] != nullptr && ! applied[0]->getTagName().equalsIgnoreCase (PresetFormat::parametersTag))
        applied[0] = nullptr;

    for (const auto* element : applied)
        if (element != nullptr && ! PresetFormat::storesOnlyFiniteNumbers (*element))
            return false;
    return true;
}

// Returns whether the stored state kept the bases its parameters played.
bool replaceState (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& element)
{
    auto stored = PresetFormat::stateTreeFrom (element, state.state.getType().toString());
    const bool playedValuesKept = keepsPlayedValues (stored);
    replaceStateKeepingExactValues (state, std::move (stored));
    return playedValuesKept;
}
} // namespace

namespace PluginState
{
void write (QuorvaneAudioProcessor& processor, juce::MemoryBlock& destination)
{
    // The states are copied outside the matrix mutex: the audio thread waits
    // for that mutex, never for the parameter states. They carry what every
    // parameter holds now, so a state taken at any moment plays as it was.
    auto parametersTree = copyStateWithCurrentValues (processor.parameters);
    auto voiceVarianceTree = copyStateWithCurrentValues (processor.voiceVarParameters);

    std::unique_ptr<juce::XmlElement> matrix;
    {
        const std::scoped_lock lock (processor.matrixMutex);

        // The live rows are what plays, so they are what is saved. The
        // manager's own matrix element already is the one saved (the stored
        // state's loaded callback makes it again from the same rows).
        processor.mainPresetManager.setMatrixConnections (processor.connections);
        matrix = processor.mainPresetManager.getMatrixXml();
        processor.matrixXmlState.loadFromXml (*matrix);
        processor.mainPresetManager.readConnectionsFromXml (*matrix);
    }

    auto presetData = processor.getPresetData();
    auto master = std::make_unique<juce::XmlElement> (masterTag);
    master->addChildElement (parametersTree.createXml().release());
    master->addChildElement (matrix.release());
    master->addChildElement (voiceVarianceTree.createXml().release());

    auto* groups = master->createNewChildElement (groupsTag);
    groups->addChildElement (createGroup ("Audio Settings", { { "oversampling", processor.oversampling ? "1" : "0" },
                                                              { "processing mode", juce::String (processor.processingMode) } })
                                 .release());
    groups->addChildElement (createGroup ("UI Settings", { { "lfo graphics", processor.lfoGraphics ? "1" : "0" },
                                                           { "oscilloscope mode", juce::String (processor.oscilloscopeMode) } })
                                 .release());

    auto* names = master->createNewChildElement (presetDataTag);
    names->setAttribute ("currentPresetName", presetData.currentPresetName);
    names->setAttribute ("currentVarPresetName", presetData.currentVarPresetName);
    names->setAttribute ("presetChanged", presetData.presetChanged ? "1" : "0");
    names->setAttribute ("varPresetChanged", presetData.varPresetChanged ? "1" : "0");

    {
        const juce::ScopedLock guard (processor.presetDataLock);
        processor.masterState = juce::ValueTree::fromXml (*master);
    }

    juce::AudioProcessor::copyXmlToBinary (*master, destination);
}

std::unique_ptr<juce::XmlElement> parse (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    juce::uint32 header[2];
    std::memcpy (header, bytes, sizeof (header));
    if (juce::ByteOrder::swapIfBigEndian (header[0]) != magic)
        return nullptr;

    const auto length = (size_t) juce::ByteOrder::swapIfBigEndian (header[1]);
    if (length == 0 || length > maximumSize || length > sizeInBytes - headerSize)
        return nullptr;

    auto root = PresetFormat::parseXmlText (juce::String::fromUTF8 (bytes + headerSize, (int) length)).root;
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (masterTag) || ! appliesOnlyFiniteNumbers (*root))
        return nullptr;
    return root;
}

void restore (QuorvaneAudioProcessor& processor, const juce::XmlElement& master)
{
    // A remembered library root takes effect now; one that cannot be made
    // leaves the folders where they are.
    if (const auto location = processor.presetLibrary.readStoredLocation(); location.isNotEmpty())
    {
        const juce::File root (location);
        if (processor.setPresetsLocation (root) == PresetStatus::ok
            && processor.mainPresetManager.setPresetFolder (PresetFolder::mainFolder (root)) == PresetStatus::ok)
            processor.mainPresetManager.callListChangedHook();
    }

    // A state with another voice count builds its voices, and then its rows
    // on them, before the lock, while the render loop goes on; under the lock
    // the voices go aside, restoreRows swaps the rows in on them and the
    // voices are armed for the next block. A state with the same count leaves
    // the playing voices as they are.
    const auto* first = master.getFirstChildElement();
    const auto parametersType = processor.parameters.state.getType().toString();
    if (first != nullptr && ! first->getTagName().equalsIgnoreCase (parametersType))
        first = nullptr;
    const bool voicesBuilt = first != nullptr
                             && processor.voiceRebuilds.buildForLoad (PresetFormat::stateTreeFrom (*first, parametersType));

    const auto* matrix = firstChildNamed (master, PresetFormat::matrixTag);
    if (matrix != nullptr)
        processor.matrixEditor.prepareRows (PresetFormat::readConnections (*matrix), MatrixEditor::RowIds::restarted,
                                            processor.voiceRebuilds.voicesForLoad());

    // A host that restores a sound while notes sound (its own preset list, a
    // compare) changes them as a preset does: the output dips around it.
    const auto dip = processor.dipOutputForChange();

    processor.beginSoundLoad();
    {
        // The states are replaced under the matrix lock, as a preset load
        // replaces them: the preset bars read the name in those trees from
        // the message thread while the host restores from its own.
        const MatrixLock lock (processor.matrixMutex);
        processor.voiceRebuilds.putLoadedVoicesAside (lock);

        if (const auto* voiceVariance = firstChildNamed (master, "VoiceVarParams"))
            replaceState (processor.voiceVarParameters, *voiceVariance);

        if (matrix != nullptr)
        {
            processor.matrixXmlState.loadFromXml (*matrix);
            processor.mainPresetManager.setMatrixXml (*matrix);
            processor.mainPresetManager.readConnectionsFromXml (*matrix);
            processor.matrixEditor.restoreRows (processor.mainPresetManager.getConnectionInfos());
        }
        else if (voicesBuilt)
        {
            // The rows stay, and go onto the voices the state brings.
            processor.matrixEditor.rebuildRowsKeepingIds();
        }

        // A state saved before the played coarse tunings were kept beside the
        // known ones plays the pitch macro from its own saved value.
        if (first != nullptr && ! replaceState (processor.parameters, *first))
            processor.macros.applyPitchMacroOfOlderState();

        if (voicesBuilt)
            processor.voiceRebuilds.armAfterLoad (lock);
    }
    processor.endSoundLoad();

    // The names and changed flags come last: the parameters just replaced ran
    // their listeners, which mark the preset changed, and a restored sound is
    // the preset it names, unchanged.
    if (const auto* names = firstChildNamed (master, presetDataTag))
    {
        // A name is a file name: anything longer never came from a save.
        const auto mainName = names->getStringAttribute ("currentPresetName").substring (0, PresetFolder::maximumFileNameBytes);
        const auto varName = names->getStringAttribute ("currentVarPresetName").substring (0, PresetFolder::maximumFileNameBytes);
        processor.presetData.presetChanged = names->getBoolAttribute ("presetChanged");
        processor.presetData.varPresetChanged = names->getBoolAttribute ("varPresetChanged");
        const std::pair<PresetManager*, juce::String> handlers[] { { &processor.mainPresetManager, mainName },
                                                                   { &processor.varPresetManager, varName } };
        for (const auto& [manager, name] : handlers)
            if (manager->presetNameCallback)
                manager->presetNameCallback (name);
    }

    processor.refreshSettingsFromParameters();

    // The effects start from the loaded sound, as when it is first played.
    processor.effectChain.startEffectsFromSettings();
}
} // namespace PluginState
