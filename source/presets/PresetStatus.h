#pragma once

#include <juce_core/juce_core.h>

// What a preset operation did, for the preset bar, the browser and the
// processor to act on or show. Every result except `ok` means nothing was
// written, applied or moved.
enum class PresetStatus
{
    ok,
    emptyName,          // an empty name: nothing is done at all
    invalidName,        // the name would leave the preset folder or holds control characters
    folderUnavailable,  // the preset folder is missing and cannot be created
    writeFailed,        // the file could not be written; any earlier file of that name is intact
    notFound,           // no preset of that name below the preset folder
    unreadable,         // the file could not be opened or read
    tooLarge,           // larger than any preset can be
    unsafeXml,          // carries document types, entities or processing instructions
    tooDeep,            // elements nested deeper than any preset or state is
    malformed,          // empty, not UTF-8 or not well-formed XML
    wrongKind,          // XML, but not a preset of this manager's kind
    notAFile,           // a folder, pipe, device or socket where a preset file was expected
    nameTooLong,        // longer than the file system allows a file name to be
    readOnlyFolder,     // the preset folder does not accept new files
    notANumber          // a stored setting that is not a finite number
};

// A sentence a user can read, naming the preset when a name is given.
inline juce::String describePresetStatus (PresetStatus status, const juce::String& name = {})
{
    const auto preset = name.isEmpty() ? juce::String ("The preset") : "\"" + name + "\"";

    switch (status)
    {
        case PresetStatus::ok:                return "Done.";
        case PresetStatus::emptyName:         return "A preset needs a name.";
        case PresetStatus::invalidName:       return preset + " cannot be used as a preset name: it may not contain "
                                                     "/ or \\, be . or .., or hold control characters.";
        case PresetStatus::folderUnavailable: return "The preset folder does not exist and cannot be created.";
        case PresetStatus::writeFailed:       return preset + " could not be written.";
        case PresetStatus::notFound:          return preset + " was not found in the preset folder.";
        case PresetStatus::unreadable:        return preset + " could not be read.";
        case PresetStatus::tooLarge:          return preset + " is too large to be a preset.";
        case PresetStatus::unsafeXml:         return preset + " holds XML declarations a preset never has.";
        case PresetStatus::tooDeep:           return preset + " is nested deeper than any preset can be.";
        case PresetStatus::malformed:         return preset + " is damaged: it is not well-formed XML.";
        case PresetStatus::wrongKind:         return preset + " is not a preset of this kind.";
        case PresetStatus::notAFile:          return preset + " is not a regular file.";
        case PresetStatus::nameTooLong:       return "That name is too long for a file name: please choose a shorter one.";
        case PresetStatus::readOnlyFolder:    return "The preset folder is read-only: nothing can be saved there.";
        case PresetStatus::notANumber:        return preset + " is damaged: a setting in it is not a number.";
    }
    return {};
}
