#include "presets/PresetFormat.h"

#include <cmath>
#include <limits>

namespace
{
juce::String idOf (const std::weak_ptr<ConnectableValue>& value)
{
    if (auto alive = value.lock())
        return alive->id;
    return {};
}

void setIfPresent (juce::XmlElement& element, const juce::Identifier& name, const juce::String& id)
{
    if (id.isNotEmpty())
        element.setAttribute (name, id);
}

std::unique_ptr<juce::XmlElement> createConnectionElement (const ConnectionInfo& info, PresetFormat::AttributeOrder order)
{
    auto element = std::make_unique<juce::XmlElement> (PresetFormat::connectionTag);
    setIfPresent (*element, "sourceID", info.sourceID);
    setIfPresent (*element, "destinationID", info.destinationID);
    element->setAttribute ("amplitude", (double) info.amplitude);
    element->setAttribute ("isChild", info.isChild ? 1 : 0);

    if (order == PresetFormat::AttributeOrder::presetFile)
    {
        setIfPresent (*element, "secondarySourceID", info.secondarySourceID);
        element->setAttribute ("parentId", info.parentId);
    }
    else
    {
        element->setAttribute ("parentId", info.parentId);
        setIfPresent (*element, "secondarySourceID", info.secondarySourceID);
    }
    return element;
}

bool isConnectionElement (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase (PresetFormat::connectionTag);
}

// The tag each child position must carry for the loader of a kind to apply it.
juce::StringArray appliedChildTags (PresetType type)
{
    if (type == PresetType::main)
        return { PresetFormat::parametersTag, PresetFormat::matrixTag, PresetFormat::voiceVarianceTag };
    return { PresetFormat::voiceVarianceTag };
}
} // namespace

ConnectionInfo ConnectionInfo::fromConnection (const MatrixConnection& connection)
{
    return { idOf (connection.source), idOf (connection.destination), idOf (connection.secondarySource),
             connection.amount, connection.isChild, connection.parentId };
}

ConnectionInfo ConnectionInfo::placeholder()
{
    return { "NONE", "NONE", "NONE", 1.0f, false, -1 };
}

namespace PresetFormat
{
std::unique_ptr<juce::XmlElement> createMatrixElement (const MatrixConnectionArray& connections,
                                                       AttributeOrder order,
                                                       std::vector<ConnectionInfo>& infos)
{
    auto matrix = std::make_unique<juce::XmlElement> (matrixTag);
    for (const auto& connection : connections)
    {
        infos.push_back (ConnectionInfo::fromConnection (connection));
        matrix->addChildElement (createConnectionElement (infos.back(), order).release());
    }
    return matrix;
}

std::vector<ConnectionInfo> readConnections (const juce::XmlElement& matrixElement)
{
    std::vector<ConnectionInfo> infos;
    for (auto* child : matrixElement.getChildIterator())
    {
        if (! isConnectionElement (*child))
            continue;

        const auto amplitude = (float) child->getDoubleAttribute ("amplitude", 1.0);
        if (! std::isfinite (amplitude))
            continue;

        infos.push_back ({ child->getStringAttribute ("sourceID"),
                           child->getStringAttribute ("destinationID"),
                           child->getStringAttribute ("secondarySourceID", "NONE"),
                           amplitude,
                           child->getBoolAttribute ("isChild", false),
                           child->getIntAttribute ("parentId", 0) });
    }
    return infos;
}

bool hasConnectionChildren (const juce::XmlElement& matrixElement)
{
    for (auto* child : matrixElement.getChildIterator())
        if (isConnectionElement (*child))
            return true;
    return false;
}

juce::ValueTree stateTreeFrom (const juce::XmlElement& element, const juce::String& type)
{
    juce::ValueTree tree { juce::Identifier (type) };
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (element), nullptr);
    return tree;
}

PresetStatus checkXmlText (const juce::String& text)
{
    // First, before anything walks the text character by character.
    if (! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), std::numeric_limits<int>::max()))
        return PresetStatus::malformed;

    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return PresetStatus::unsafeXml;

    auto rest = text.trimStart();
    if (rest.startsWithIgnoreCase ("<?xml"))
    {
        const int end = rest.indexOf ("?>");
        if (end < 0)
            return PresetStatus::unsafeXml;
        rest = rest.substring (end + 2);
    }
    return rest.contains ("<?") ? PresetStatus::unsafeXml : PresetStatus::ok;
}

ReadResult readXmlFile (const juce::File& file)
{
    juce::FileInputStream input (file);
    if (! input.openedOk())
        return { nullptr, PresetStatus::unreadable };

    // Read at most one byte past the limit: enough to know, whatever the file
    // claims its size to be or becomes while it is read.
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, (ssize_t) maximumFileSize + 1);
    if ((juce::int64) bytes.getSize() > maximumFileSize)
        return { nullptr, PresetStatus::tooLarge };

    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    if (const auto status = checkXmlText (text); status != PresetStatus::ok)
        return { nullptr, status };

    auto root = juce::XmlDocument (text).getDocumentElement();
    if (root == nullptr)
        return { nullptr, PresetStatus::malformed };
    return { std::move (root), PresetStatus::ok };
}

bool isPresetOfType (const juce::XmlElement& root, PresetType type)
{
    if (! root.getTagName().equalsIgnoreCase (presetTag))
        return false;

    const auto tags = appliedChildTags (type);
    for (int position = 0; position < tags.size(); ++position)
        if (auto* child = root.getChildElement (position); child != nullptr && ! child->getTagName().equalsIgnoreCase (tags[position]))
            return false;
    return true;
}

bool writeXmlFile (const juce::XmlElement& root, const juce::File& target)
{
    return root.writeTo (target, {});
}
} // namespace PresetFormat
