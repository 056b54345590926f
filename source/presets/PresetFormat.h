#pragma once

#include "parameters/MatrixConnection.h"
#include "presets/PresetStatus.h"
#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <memory>
#include <vector>

// The two kinds of preset file and the "ModMatrix" element they share with the
// plug-in state, as text: a main file (`qv`) is a "Preset" root holding
// "Parameters", "ModMatrix", "VoiceVarParams" and "PatchInfo" in that order; a
// voice-variation file (`qvv`) holds "VoiceVarParams" and an empty "PatchInfo".
// Readers address the children by position, so writers keep that order.
//
// The preset managers write and read the files, the processor's state save
// and restore use the matrix element, the library scan and the preset bar the
// safe reader. Nothing here locks or keeps state; the file functions touch the
// disk and belong outside the matrix mutex.

enum class PresetType
{
    main = 0,
    voiceVariation = 1
};

// One connection as text and numbers: the in-memory form of a "Connection"
// element, from which the processor rebuilds the matrix (rows whose isChild
// is false; each row makes its per-voice copies again).
struct ConnectionInfo
{
    juce::String sourceID;
    juce::String destinationID;
    juce::String secondarySourceID;
    float amplitude = 1.0f;
    bool isChild = false;
    int parentId = 0;

    // A live connection, with an empty text for a value that no longer exists.
    static ConnectionInfo fromConnection (const MatrixConnection& connection);

    // The single placeholder row a main preset without connections loads as.
    static ConnectionInfo placeholder();

    bool operator== (const ConnectionInfo&) const = default;
};

namespace PresetFormat
{
inline const juce::String presetTag ("Preset"), parametersTag ("Parameters"), matrixTag ("ModMatrix"),
    voiceVarianceTag ("VoiceVarParams"), patchInfoTag ("PatchInfo"), connectionTag ("Connection");
inline const juce::Identifier presetNameProperty ("presetName");

// A preset with a thousand per-voice matrix rows stays well below this;
// anything larger is refused unread.
inline constexpr juce::int64 maximumFileSize = 4 * 1024 * 1024;

// Our own files nest five elements deep at most. The framework's parser
// recurses once per level, so a document built to be deep would overflow the
// stack of whatever thread reads it; anything deeper than this is refused
// before it reaches the parser.
inline constexpr int maximumNestingDepth = 64;

// The two writers of a "Connection" element order its attributes differently:
// a preset save as the file always had them, the matrix mirror (and through
// it the plug-in state) with "parentId" before "secondarySourceID".
enum class AttributeOrder
{
    presetFile,
    mirror
};

// One "Connection" per entry, in the array's order; an attribute whose value
// no longer exists is left out. The matching records are appended to `infos`.
std::unique_ptr<juce::XmlElement> createMatrixElement (const MatrixConnectionArray& connections,
                                                       AttributeOrder order,
                                                       std::vector<ConnectionInfo>& infos);

// The records of a "ModMatrix" element's "Connection" children (tag in any
// case, document order), with the readers' defaults for missing attributes:
// amplitude 1, not a child, second source "NONE", parent id 0. A connection
// whose amplitude is not a finite 32-bit number is dropped; finite amplitudes
// are kept exactly, however large.
std::vector<ConnectionInfo> readConnections (const juce::XmlElement& matrixElement);

// Whether an element has at least one "Connection" child (tag in any case).
bool hasConnectionChildren (const juce::XmlElement& matrixElement);

// A stored state element as a state tree of the given type: the type is the
// state's own whatever letter case the stored tag had, so the next save still
// writes the tag the readers look for.
juce::ValueTree stateTreeFrom (const juce::XmlElement& element, const juce::String& type);

struct ReadResult
{
    std::unique_ptr<juce::XmlElement> root;
    PresetStatus status = PresetStatus::unreadable;
};

// Whether text may go to the framework's XML parser, which trusts its input:
// malformed when the text is not valid UTF-8 (the parser steps over a broken
// sequence and on past the end of the text); unsafeXml when it carries
// "<!DOCTYPE" or "<!ENTITY" (whose expansion can be made to grow without bound
// or to read other files) or a processing instruction ("<?") other than a
// leading XML declaration (the parser loops forever on one followed by text
// inside an element); tooDeep when elements nest deeper than
// maximumNestingDepth; else ok. Our own writers put none of these in. The
// plug-in state's reader uses it too.
PresetStatus checkXmlText (const juce::String& text);

// The deepest element nesting of a text, counted without parsing it: tags
// inside comments, CDATA sections and quoted attribute values do not count.
// Stops counting once the depth passes `limit`.
int nestingDepth (const juce::String& text, int limit);

// Parses outside XML text (a preset file's, a host's saved state's) unless it
// fails checkXmlText (that status) or is not well-formed (malformed). Every
// attribute value the framework's number reader cannot read safely is then
// rewritten: that reader adds up an exponent's digits in an int, which ten
// significant digits or more overflow. Such a number lies far outside a
// double's range whatever its mantissa, so it becomes what it stands for:
// "inf" or "-inf" (a mantissa other than 0 with a positive exponent), else
// "0" or "-0".
ReadResult parseXmlText (const juce::String& text);

// Parses a file as XML unless it is not a regular file, larger than
// maximumFileSize or empty; else as parseXmlText.
ReadResult readXmlFile (const juce::File& file);

// Whether a stored number is written as one: spaces, a sign, digits with at
// most one point (at least one digit), an exponent, spaces, and nothing else,
// and it stands for a number finite as a float, as the settings hold it
// ("1e39" does not). The framework's reader takes any text, "abc" as 0,
// "nan" and "inf" as what they say, "2x" as 2.
bool isFiniteNumber (const juce::String& text);

// Whether every number an applied element stores is a finite number: the
// "value" and "playedValue" of a state element's entries, the "amplitude" of
// a "ModMatrix" element's connections. Attributes that are absent are fine:
// the readers have their defaults for them. The loaders apply the elements of
// a preset or a plug-in state only when all of them pass, as the value
// missing its "=" of a malformed file makes them apply nothing.
bool storesOnlyFiniteNumbers (const juce::XmlElement& element);

// Whether a parsed file is a preset this kind of manager may apply: the root
// is "Preset" and each child present at a position the loader applies carries
// that position's tag, ignoring case. Fewer children are fine.
bool isPresetOfType (const juce::XmlElement& root, PresetType type);

// Writes the root as UTF-8 XML with the framework's default text form
// (declaration, lines wrapped at 60, "\r\n"), through a hidden temporary file
// beside the target that then replaces it in one rename: the old file stays
// intact unless the new one is complete, and no name the target may carry
// (one starting with "~", one close to the longest the file system allows)
// ends up in the temporary file's name. False when anything failed.
bool writeXmlFile (const juce::XmlElement& root, const juce::File& target);
} // namespace PresetFormat
