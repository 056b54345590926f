/*
 * Keeps the library root and its remembered path, and turns preset files into the browser's list.
 * readStoredLocation only fetches the path; the folders move when a caller passes it to
 * setLocation. The member lock covers root and path, while the caller's dataLock covers the list,
 * the file count and scannedFolder. Folder walks and file reads happen outside both.
 */
#include "processor/PresetLibrary.h"

#include "presets/PresetFolder.h"

#include <filesystem>

namespace
{
const juce::String locationKey ("presetsLocation");
}

PresetLibrary::PresetLibrary()
    : presetsRoot (PresetFolder::defaultRoot())
{
    userSettings.setStorageParameters (settingsOptions());
}

juce::PropertiesFile::Options PresetLibrary::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Quorvane";
    options.filenameSuffix = "settings";
    options.folderName = ".config/TavrinAudio";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::String PresetLibrary::readStoredLocation()
{
    juce::String stored;
    if (auto* settings = userSettings.getUserSettings())
        stored = settings->getValue (locationKey);
    // An empty path is not absolute either, so a missing setting also ends up empty here.
    if (! std::filesystem::path (stored.toStdString()).is_absolute())
        stored = {};

    const juce::ScopedLock guard (lock);
    presetsLocation = stored;
    return stored;
}

PresetStatus PresetLibrary::setLocation (const juce::File& root, PresetManager& varManager)
{
    // Both steps that can fail come before the fields and the setting are written, so an error
    // leaves the old root and path recorded.
    if (const auto status = PresetFolder::createPresetFolders (root); status != PresetStatus::ok)
        return status;
    if (const auto status = varManager.setPresetFolder (PresetFolder::voiceVariationFolder (root)); status != PresetStatus::ok)
        return status;

    {
        const juce::ScopedLock guard (lock);
        presetsRoot = root;
        presetsLocation = root.getFullPathName();
    }

    if (auto* settings = userSettings.getUserSettings())
        settings->setValue (locationKey, root.getFullPathName());
    return PresetStatus::ok;
}

void PresetLibrary::scan (PresetManager& mainManager, PersistentPresetData& data, juce::CriticalSection& dataLock,
                          RelaxedAtomic<bool>& rescanNeeded)
{
    const auto folder = mainManager.getPresetFolder();
    const auto files = PresetFolder::findPresetFiles (folder, mainManager.fileExtension);

    {
        // The count alone misses a swap: with 12 files, deleting one and adding another still
        // gives 12, so that needs rescanNeeded.
        const juce::ScopedLock guard (dataLock);
        if (files.size() == data.presetFileCount && folder == scannedFolder && ! rescanNeeded)
            return;
    }

    std::vector<PresetData> records;
    for (const auto& file : files)
        if (file.existsAsFile())
            if (auto record = PresetData::readFromFile (file))
                records.push_back (std::move (*record));

    const juce::ScopedLock guard (dataLock);
    data.presetList = std::move (records);
    // Counts files found, not records made. With 10 files and 8 readable, storing 8 would differ
    // from the next walk's 10 and force a reread every time.
    data.presetFileCount = files.size();
    scannedFolder = folder;
    rescanNeeded = false;
}

juce::File PresetLibrary::getPresetsRoot() const
{
    const juce::ScopedLock guard (lock);
    return presetsRoot;
}

juce::String PresetLibrary::getPresetsLocation() const
{
    const juce::ScopedLock guard (lock);
    return presetsLocation;
}
