#pragma once

#include "parameters/ConnectableValue.h"
#include "synth/TavrinSynthesizer.h"

#include <juce_core/juce_core.h>
#include <array>
#include <memory>
#include <string>
#include <vector>

// What the per-voice copies of matrix rows read of the incoming voices (the
// set waiting aside, the playing voices otherwise) or of a set about to go
// aside: each
// voice's number and its values of the names the rows use. They are read in
// one short walk under the voice-list lock, and the rows are then built
// outside it: the audio thread takes that lock at every block and MIDI event,
// and a load building a thousand rows held it once per row. The values are
// held (shared), so they outlive a rebuild that deletes their voices in the
// meantime; the matrix editor tells by the voice set's number that copies
// made on them name nothing that plays.
class IncomingVoiceValues
{
public:
    // Any thread not holding the voice-list lock (or holding it already):
    // reads every name in every incoming voice, or in every voice of the set
    // given (one its builder still owns). Allocates before the walk only.
    IncomingVoiceValues (TavrinSynthesizer& synth, const juce::StringArray& names,
                         const TavrinSynthesizer::VoiceSet* set = nullptr);

    int numVoices() const noexcept { return voices; }
    int voiceNumber (int voice) const noexcept { return numbers[(size_t) voice]; }

    // The index of a name among those read, -1 for one not read.
    int indexOf (const juce::String& name) const { return names.indexOf (name); }

    // The voice's value of the name at that index; null when the voice has
    // none (or the name was not read).
    std::shared_ptr<ConnectableValue> find (int voice, int nameIndex) const;

private:
    juce::StringArray names;
    std::array<int, TavrinSynthesizer::maxVoices> numbers {};
    std::vector<std::shared_ptr<ConnectableValue>> values;   // voice by voice, in name order
    int voices = 0;
};
