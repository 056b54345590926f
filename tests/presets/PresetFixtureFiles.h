#pragma once

#include <juce_core/juce_core.h>

// Preset files kept with the tests (tests/presets/fixtures/), read in place
// and copied into a test's own preset folder, never written.
namespace presettest
{
// Main presets the loader refuses, and one it loads whose notes are longer
// than any field shows: "Blocks Swapped" (the voice-variance block where the
// parameters belong), "Bad Values" (a value without its "="), "Not A Number"
// (OUTGAIN and FILTERFREQ "abc"), "Wrong Root" (a root other than "Preset"),
// "Nul Bytes" (4,096 of them) and "Long Notes" (70,000 characters of notes
// ending in "END OF THE NOTES"); each ".qv".
inline juce::File unloadablePresetFixture (const juce::String& name)
{
    return juce::File (QUORVANE_SOURCE_DIR).getSiblingFile ("tests").getChildFile ("presets/fixtures/unloadable")
        .getChildFile (name + ".qv");
}
} // namespace presettest
