#pragma once

#include "presets/PresetStatus.h"
#include <juce_core/juce_core.h>

// Where presets live and how their files are found. All presets sit below one
// presets root: R/"Presets"/"Main" holds main presets, R/"Presets"/"Voice
// Variations" voice-variation presets, each in sub-folders of any depth. A
// preset's name is its file name without the extension, wherever it lies.
//
// The preset managers, the processor's library scan and its relocation use
// these; they touch the disk and hold no lock, so callers run them outside the
// matrix mutex (message thread, or the host's thread during a state restore).
namespace PresetFolder
{
// Deeper sub-folders are not searched: a bound for folders nested by accident
// or by links that no cycle check can see.
inline constexpr int maximumDepth = 16;

// Documents/"TavrinAudio"/"Quorvane": the root unless the user chose another.
juce::File defaultRoot();
juce::File mainFolder (const juce::File& root);
juce::File voiceVariationFolder (const juce::File& root);

// Creates the folder with any missing parents. folderUnavailable when it
// cannot be created or a file stands in its place.
PresetStatus ensureExists (const juce::File& folder);

// Both preset folders of a root, for a relocation to a root that may be new:
// refuses the root (folderUnavailable) unless both exist afterwards.
PresetStatus createPresetFolders (const juce::File& root);

// The longest file name, in UTF-8 bytes, the file systems we write to hold.
inline constexpr int maximumFileNameBytes = 255;

// Whether a name can become a file directly in the preset folder: not empty,
// no path separator, not "." or "..", no control characters (invalidName);
// with the extension no longer than maximumFileNameBytes (nameTooLong).
// A name may start with "~": presetFile never reads it as the home folder.
PresetStatus checkPresetName (const juce::String& name, const juce::String& extension = "qv");

// The file of that name directly in the folder, the name taken literally
// (the framework's child-file lookup reads a leading "~" as a home folder).
juce::File presetFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

// Whether the path names a regular file (through any links) and nothing else:
// opening a named pipe blocks until a writer comes, and a device or socket is
// never a preset.
bool isRegularFile (const juce::File& file);

// Every regular file below the folder whose name ends in "." + extension
// (case as the file system treats it), hidden ones included: the files directly in a folder
// in listing order, then each sub-folder's the same way, depth first. Links to
// folders are followed, but never into a folder already visited, and no deeper
// than maximumDepth below the folder.
juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::String& extension);

// The preset name a found file stands for.
juce::String presetNameOf (const juce::File& presetFile);
} // namespace PresetFolder
