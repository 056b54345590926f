#pragma once

#include "parameters/RelaxedAtomic.h"
#include "presets/PresetManager.h"
#include "processor/PersistentPresetData.h"

#include <juce_data_structures/juce_data_structures.h>

// Where the preset library lives and what the browser lists from it. The
// library root holds "Presets"/"Main" and "Presets"/"Voice Variations"; its
// default is Documents/"TavrinAudio"/"Quorvane", and a root the user picked is
// remembered under "presetsLocation" in a small user settings file
// (~/.config/TavrinAudio/Quorvane.settings on Linux). The processor owns one:
// the state restore and the preset browser move the root (setLocation), the
// browser's refresh rescans the main presets (scan). Both run on the message
// thread or the host's thread, never the audio thread, and touch the disk
// without holding the matrix mutex.
class PresetLibrary
{
public:
    PresetLibrary();

    // The user settings file's options: "Quorvane" + ".settings" in the folder
    // ".config/TavrinAudio" below the home folder (the macOS sub-folder option
    // is ignored on Linux), XML, saved 3 s after a change.
    static juce::PropertiesFile::Options settingsOptions();

    // The stored "presetsLocation": empty when there is none or it is not an
    // absolute path (a relative one would follow the host's working folder).
    juce::String readStoredLocation();

    // Makes root the library root when both of its preset folders exist or can
    // be made: points varManager at root/"Presets"/"Voice Variations" and
    // stores the root's path. Otherwise nothing changes and folderUnavailable
    // is returned.
    PresetStatus setLocation (const juce::File& root, PresetManager& varManager);

    // Refills the list with the record of every main preset below the main
    // manager's folder (files that do not parse or have fewer than four
    // children are counted but not listed), unless the folder and the number
    // of files are the ones found last time and no rescan was asked for: the
    // folder walk alone reads no file.
    void scan (PresetManager& mainManager, PersistentPresetData& data, juce::CriticalSection& dataLock,
               RelaxedAtomic<bool>& rescanNeeded);

    juce::File getPresetsRoot() const;
    juce::String getPresetsLocation() const;

    juce::ApplicationProperties userSettings;

private:
    mutable juce::CriticalSection lock;
    juce::File presetsRoot;
    juce::String presetsLocation;
    juce::File scannedFolder;   // guarded by the scan's data lock
};
