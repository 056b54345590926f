/*
 * Takes a snapshot of the named modulation values of a group of voices into one flat table, one
 * stretch of slots per voice, which find() then reads without touching the voices.
 */
#include "processor/IncomingVoiceValues.h"

IncomingVoiceValues::IncomingVoiceValues (TavrinSynthesizer& synth, const juce::StringArray& namesToRead,
                                          const TavrinSynthesizer::VoiceSet* set)
    : names (namesToRead)
{
    const auto numNames = (size_t) names.size();
    std::vector<std::string> keys;
    keys.reserve (numNames);
    for (const auto& name : names)
        keys.push_back (name.toStdString());
    values.resize (numbers.size() * numNames);

    const auto read = [&] (const SynthVoice& voice)
    {
        if (voices >= (int) numbers.size())
            return;

        numbers[(size_t) voices] = voice.voiceNumber;
        auto* slot = values.data() + (size_t) voices * numNames;
        // A name the voice lacks, or one whose value is already gone, leaves its slot null.
        for (size_t k = 0; k < numNames; ++k)
            if (const auto entry = voice.modulationTargets.find (keys[k]); entry != voice.modulationTargets.end())
                slot[k] = entry->second.value.lock();
        ++voices;
    };
    if (set != nullptr)
        set->forEachVoice (read);
    else
        synth.forEachIncomingVoice (read);
}

std::shared_ptr<ConnectableValue> IncomingVoiceValues::find (int voice, int nameIndex) const
{
    if (nameIndex < 0 || voice < 0 || voice >= voices)
        return nullptr;
    // With three names, voice 2 and name 1 give slot 2 * 3 + 1 = 7. nameIndex must be below the
    // number of names.
    return values[(size_t) voice * (size_t) names.size() + (size_t) nameIndex];
}
