/*
 * Locates and creates the preset folders, checks preset names and gathers the preset files of a
 * folder tree. findPresetFiles starts the recursive walk with one set of visited folders and one
 * result array, which every level shares. The folder and name checks report through PresetStatus,
 * while the walk simply leaves out what it cannot resolve.
 */
#include "presets/PresetFolder.h"
#include <filesystem>
#include <set>

namespace
{
using VisitedFolders = std::set<std::filesystem::path>;

// A folder's identity with every link resolved, so a link back up the tree is
// recognised as a folder already visited.
bool markVisited (const juce::File& folder, VisitedFolders& visited)
{
    // With the error code, a folder that cannot be resolved counts as not newly visited and is
    // skipped, where the other overload would throw.
    std::error_code error;
    auto identity = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return ! error && visited.insert (std::move (identity)).second;
}

void collectPresetFiles (const juce::File& folder, const juce::String& wildcard, int depth,
                         VisitedFolders& visited, juce::Array<juce::File>& found)
{
    // The starting folder has depth 0. The depth is tested first, so a folder refused for being
    // too deep is not marked and can still be collected if a link reaches it at a lesser depth.
    if (depth > PresetFolder::maximumDepth || ! markVisited (folder, visited))
        return;

    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    juce::Array<juce::File> subFolders;

    // The iterator itself does not recurse: each subfolder has to pass through markVisited, or a
    // link to a parent would be followed again and again.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (entry.isDirectory())
            subFolders.add (entry.getFile());
        else if (entry.getFile().getFileName().matchesWildcard (wildcard, ignoreCase)
                 && PresetFolder::isRegularFile (entry.getFile()))
            found.add (entry.getFile());
    }

    // Done after the loop, when the iterator has gone, so no directory stays open while its
    // subfolders are walked. A folder's own files therefore come before those beneath it.
    for (const auto& subFolder : subFolders)
        collectPresetFiles (subFolder, wildcard, depth + 1, visited, found);
}
} // namespace

namespace PresetFolder
{
juce::File defaultRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("TavrinAudio")
        .getChildFile ("Quorvane");
}

juce::File mainFolder (const juce::File& root)
{
    return root.getChildFile ("Presets").getChildFile ("Main");
}

juce::File voiceVariationFolder (const juce::File& root)
{
    return root.getChildFile ("Presets").getChildFile ("Voice Variations");
}

PresetStatus ensureExists (const juce::File& folder)
{
    if (! folder.isDirectory())
        folder.createDirectory();
    // Asks the disk again instead of using createDirectory's result, so a folder that something
    // else made in the meantime counts as ok, and a plain file of that name does not.
    return folder.isDirectory() ? PresetStatus::ok : PresetStatus::folderUnavailable;
}

PresetStatus createPresetFolders (const juce::File& root)
{
    for (const auto& folder : { mainFolder (root), voiceVariationFolder (root) })
        if (ensureExists (folder) != PresetStatus::ok)
            return PresetStatus::folderUnavailable;
    return PresetStatus::ok;
}

PresetStatus checkPresetName (const juce::String& name, const juce::String& extension)
{
    if (name.isEmpty())
        return PresetStatus::emptyName;

    // Both separators are refused on every platform, so a name valid on one system is not a path
    // on another.
    if (name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return PresetStatus::invalidName;

    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return PresetStatus::invalidName;

    // The limit is in UTF-8 bytes and covers the dot and the extension: 200 letters "é" take 400
    // bytes before either is added.
    const auto fileName = name + "." + extension;
    if ((int) fileName.getNumBytesAsUTF8() > maximumFileNameBytes)
        return PresetStatus::nameTooLong;

    return PresetStatus::ok;
}

juce::File presetFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    // The name is joined on as text because getChildFile would read some names as paths of their
    // own: on macOS and Linux it takes one that starts with "~" as absolute.
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + "." + extension);
}

bool isRegularFile (const juce::File& file)
{
    std::error_code error;
    // Links are followed, so a link to a regular file passes, while a pipe or a device, which
    // could block a reader, does not.
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error) && ! error;
}

juce::Array<juce::File> findPresetFiles (const juce::File& folder, const juce::String& extension)
{
    juce::Array<juce::File> found;
    VisitedFolders visited;
    // A missing folder gives an empty array. The files come in the order the walk meets them, not
    // sorted.
    if (folder.isDirectory())
        collectPresetFiles (folder, "*." + extension, 0, visited, found);
    return found;
}

juce::String presetNameOf (const juce::File& presetFile)
{
    return presetFile.getFileNameWithoutExtension();
}
} // namespace PresetFolder
