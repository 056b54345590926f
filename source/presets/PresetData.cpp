/*
 * Turns a preset file's metadata element into a PresetData record: readFromFile finds the element
 * by its position and fromPatchInfo copies its attributes.
 */
#include "presets/PresetData.h"
#include "presets/PresetFolder.h"
#include "presets/PresetFormat.h"

std::optional<PresetData> PresetData::readFromFile (const juce::File& presetFile, Texts texts)
{
    constexpr int patchInfoPosition = 3;

    const auto read = PresetFormat::readXmlFile (presetFile);
    // Positions count from 0, so a root with three children (0 to 2) is refused here, before
    // getChildElement could give a null pointer to dereference.
    if (read.root == nullptr || read.root->getNumChildElements() <= patchInfoPosition)
        return std::nullopt;

    return fromPatchInfo (PresetFolder::presetNameOf (presetFile), *read.root->getChildElement (patchInfoPosition), texts);
}

PresetData PresetData::fromPatchInfo (const juce::String& presetName, const juce::XmlElement& patchInfo, Texts texts)
{
    const auto text = [&patchInfo, texts] (const char* attribute, int maximumLength)
    {
        const auto& value = patchInfo.getStringAttribute (attribute);
        return texts == Texts::cut ? value.substring (0, maximumLength) : value;
    };

    // The values follow the order of the struct's fields. The name does not go through text, so it
    // is cut even with Texts::whole.
    return { presetName.substring (0, maximumFieldLength),
             text ("authorID", maximumFieldLength),
             text ("typeID", maximumFieldLength),
             patchInfo.getIntAttribute ("ratingID", 0),
             text ("notesID", maximumNotesLength),
             text ("dateID", maximumFieldLength),
             (float) patchInfo.getDoubleAttribute ("versionID", 0.0) };
}
