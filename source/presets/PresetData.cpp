#include "presets/PresetData.h"
#include "presets/PresetFolder.h"
#include "presets/PresetFormat.h"

std::optional<PresetData> PresetData::readFromFile (const juce::File& presetFile)
{
    constexpr int patchInfoPosition = 3;

    const auto read = PresetFormat::readXmlFile (presetFile);
    if (read.root == nullptr || read.root->getNumChildElements() <= patchInfoPosition)
        return std::nullopt;

    return fromPatchInfo (PresetFolder::presetNameOf (presetFile), *read.root->getChildElement (patchInfoPosition));
}

PresetData PresetData::fromPatchInfo (const juce::String& presetName, const juce::XmlElement& patchInfo)
{
    return { presetName,
             patchInfo.getStringAttribute ("authorID"),
             patchInfo.getStringAttribute ("typeID"),
             patchInfo.getIntAttribute ("ratingID", 0),
             patchInfo.getStringAttribute ("notesID"),
             patchInfo.getStringAttribute ("dateID"),
             (float) patchInfo.getDoubleAttribute ("versionID", 0.0) };
}
