#include "presets/PresetFormat.h"
#include "presets/PresetFolder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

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

// The number the framework's reader would make of text, where that reader
// would overflow on the exponent (see parseXmlText); nothing when it
// reads the text safely. Steps as that reader does: spaces, a sign, digits
// with at most one point, then "e" or "E", a sign and the exponent's digits.
std::optional<juce::String> unreadableNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';

    bool nonZero = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            nonZero = nonZero || *p != '0';
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }
    if (*p != 'e' && *p != 'E')
        return std::nullopt;

    bool negativeExponent = false;
    if (*++p == '-' || *p == '+')
        negativeExponent = *p++ == '-';
    int significantDigits = 0;
    for (; p.isDigit(); ++p)
        if (significantDigits > 0 || *p != '0')
            ++significantDigits;
    if (significantDigits < 10)
        return std::nullopt;

    if (nonZero && ! negativeExponent)
        return juce::String (negative ? "-inf" : "inf");
    return juce::String (negative ? "-0" : "0");
}

// Rewrites every attribute value below root, root's own included, that the
// framework's number reader cannot read safely (see parseXmlText).
void makeNumbersReadable (juce::XmlElement& root)
{
    // (checkXmlText bounds the nesting, and with it this recursion)
    for (int i = 0; i < root.getNumAttributes(); ++i)
        if (const auto readable = unreadableNumber (root.getAttributeValue (i)))
            root.setAttribute (root.getAttributeName (i), *readable);
    for (auto* child : root.getChildIterator())
        makeNumbersReadable (*child);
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
    const auto first = infos.size();
    for (const auto& connection : connections)
        infos.push_back (ConnectionInfo::fromConnection (connection));

    // The element's children are a singly linked list that an append walks
    // to its end: built from the back, each child goes in at the front, so a
    // matrix of many rows costs one pass rather than one walk per row.
    auto matrix = std::make_unique<juce::XmlElement> (matrixTag);
    for (auto index = infos.size(); index-- > first;)
        matrix->prependChildElement (createConnectionElement (infos[index], order).release());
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
    if (rest.contains ("<?"))
        return PresetStatus::unsafeXml;

    return nestingDepth (text, maximumNestingDepth) > maximumNestingDepth ? PresetStatus::tooDeep : PresetStatus::ok;
}

int nestingDepth (const juce::String& text, int limit)
{
    const char* p = text.toRawUTF8();
    const char* const end = p + std::strlen (p);

    // Moves p just past the first occurrence of the marker, or to the end.
    const auto skipPast = [&p, end] (const char* marker)
    {
        const auto length = std::strlen (marker);
        while (p < end && std::strncmp (p, marker, length) != 0)
            ++p;
        p = std::min (end, p + length);
    };

    int depth = 0, deepest = 0;
    while (p < end && deepest <= limit)
    {
        if (*p++ != '<')
            continue;

        if (std::strncmp (p, "!--", 3) == 0)
            skipPast ("-->");
        else if (std::strncmp (p, "![CDATA[", 8) == 0)
            skipPast ("]]>");
        else if (*p == '/')
        {
            skipPast (">");
            depth = std::max (0, depth - 1);
        }
        else if (*p == '?' || *p == '!')
            skipPast (">");
        else
        {
            // An opening tag: its attribute values may hold '>' and '/'.
            char quote = 0, previous = 0;
            for (; p < end; ++p)
            {
                if (quote != 0)
                {
                    if (*p == quote)
                        quote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                else if (*p == '>')
                    break;
                previous = *p;
            }
            if (p < end)
                ++p;

            // An empty element sits one level down without opening it.
            deepest = std::max (deepest, depth + 1);
            if (previous != '/')
                ++depth;
        }
    }
    return deepest;
}

ReadResult readXmlFile (const juce::File& file)
{
    if (! PresetFolder::isRegularFile (file))
        return { nullptr, file.exists() ? PresetStatus::notAFile : PresetStatus::unreadable };

    juce::FileInputStream input (file);
    if (! input.openedOk())
        return { nullptr, PresetStatus::unreadable };

    // Read at most one byte past the limit: enough to know, whatever the file
    // claims its size to be or becomes while it is read.
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, (ssize_t) maximumFileSize + 1);
    if ((juce::int64) bytes.getSize() > maximumFileSize)
        return { nullptr, PresetStatus::tooLarge };

    return parseXmlText (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

ReadResult parseXmlText (const juce::String& text)
{
    if (const auto status = checkXmlText (text); status != PresetStatus::ok)
        return { nullptr, status };

    auto root = juce::XmlDocument (text).getDocumentElement();
    if (root == nullptr)
        return { nullptr, PresetStatus::malformed };
    makeNumbersReadable (*root);
    return { std::move (root), PresetStatus::ok };
}

bool isFiniteNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    if (*p == '-' || *p == '+')
        ++p;

    int digits = 0;
    for (; p.isDigit(); ++p)
        ++digits;
    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;
    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (! p.isDigit())
            return false;
        while (p.isDigit())
            ++p;
    }

    if (! p.findEndOfWhitespace().isEmpty())
        return false;

    // Written as a number, it may still lie beyond a double's range ("1e400"),
    // or beyond a float's ("1e39"), which is what parameters and amounts hold:
    // there it would become an infinity. What rounds to the largest float is
    // still one.
    const auto value = text.getDoubleValue();
    const auto largestFloat = (double) std::numeric_limits<float>::max();
    return std::isfinite (value) && std::abs (value) < largestFloat + std::ldexp (1.0, 103);
}

bool storesOnlyFiniteNumbers (const juce::XmlElement& element)
{
    static const juce::Identifier stateValues[] { "value", "playedValue" };
    static const juce::Identifier amplitude ("amplitude");

    const auto finiteWhereStored = [] (const juce::XmlElement& entry, const juce::Identifier& name)
    {
        return ! entry.hasAttribute (name.toString()) || isFiniteNumber (entry.getStringAttribute (name));
    };

    for (auto* entry : element.getChildIterator())
    {
        if (isConnectionElement (*entry))
        {
            if (! finiteWhereStored (*entry, amplitude))
                return false;
            continue;
        }
        for (const auto& name : stateValues)
            if (! finiteWhereStored (*entry, name))
                return false;
    }
    return true;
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
    const auto folder = target.getParentDirectory().getFullPathName();
    const juce::File temporary (folder + "/.qv-save-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            root.writeTo (out, {});
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    std::error_code error;
    if (written)
        std::filesystem::rename (temporary.getFullPathName().toStdString(), target.getFullPathName().toStdString(), error);
    if (! written || error)
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}
} // namespace PresetFormat
