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
    const auto text = [&patchInfo] (const char* attribute, int maximumLength)
    {
        return patchInfo.getStringAttribute (attribute).substring (0, maximumLength);
    };

    return { presetName.substring (0, maximumFieldLength),
             text ("authorID", maximumFieldLength),
             text ("typeID", maximumFieldLength),
             patchInfo.getIntAttribute ("ratingID", 0),
             text ("notesID", maximumNotesLength),
             text ("dateID", maximumFieldLength),
             (float) patchInfo.getDoubleAttribute ("versionID", 0.0) };
}
