#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// The metadata of one main preset file, as the preset browser lists it and the
// preset bar keeps it when it saves over a file. The processor's library scan
// (message thread, no lock) fills one per main file through readFromFile.
struct PresetData
{
    juce::String name;      // the file name without the extension
    juce::String author;    // "authorID"
    juce::String type;      // "typeID"
    int rating = 0;         // "ratingID", its leading decimal integer
    juce::String notes;     // "notesID"
    juce::String date;      // "dateID", "%Y-%m-%d" as saved
    float version = 0.0f;   // "versionID"

    // What a new preset is rated when nobody chose otherwise, from the bar or
    // from the browser.
    static constexpr int newPresetRating = 5;

    // The longest texts a record keeps of a file: what their fields can hold
    // (a note this long is shown by its beginning). A file may say more; the
    // rest is never handed to the text layout.
    static constexpr int maximumNotesLength = 64 * 1024;
    static constexpr int maximumFieldLength = 256;

    // Whether a record's texts are cut to the lengths above (for showing and
    // listing) or kept as the file has them (for a save over that file, which
    // must not lose what the fields could not show).
    enum class Texts
    {
        cut,
        whole
    };

    // The record of a main preset file: read through the safe reader, and only
    // when the root has at least four children, from the fourth one's
    // attributes whatever its tag (missing ones give empty texts and zeros).
    // Nothing for a file that is unreadable, too large, entity-laden,
    // malformed or has fewer children.
    static std::optional<PresetData> readFromFile (const juce::File& presetFile, Texts texts = Texts::cut);

    // The record named `presetName` from a "PatchInfo" element.
    static PresetData fromPatchInfo (const juce::String& presetName, const juce::XmlElement& patchInfo,
                                     Texts texts = Texts::cut);
};
