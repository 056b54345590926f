#pragma once

#include "parameters/RelaxedAtomic.h"
#include <span>

class QuorvaneAudioProcessor;

// Reads every setting a parameter listener stores from the processor's two
// parameter states (the plain fields, the oscillator wave types and switches
// and their count, the LFO and envelope settings, the effect values, order and
// switches, the voice count and the output gain) and pushes them into the
// voices and the effects, as the listeners would have.
//
// The listeners carry every change as it happens; this is the second look
// after a bulk change (prepareToPlay, a state restore, a preset load), for what
// no listener saw: a value that equalled the parameter's last delivered one,
// a field a listener leaves to the next block. Everything it writes is the
// value the listener of that parameter would write, so running it after the
// listeners changes nothing they did (no sound is applied twice); it raises
// no editor notice and no console record, runs no macro and leaves the
// quality rates, which the voices get from their rebuild. Not on the audio
// thread: it looks parameters up by ID.
class SettingsRefresh
{
public:
    explicit SettingsRefresh (QuorvaneAudioProcessor& processorToRead) : processor (processorToRead) {}

    void readAllSettings();

    // The processor fields read as the parameter's value, and as its whole part.
    struct StoredSetting
    {
        const char* id;
        RelaxedAtomic<float> QuorvaneAudioProcessor::* member;
    };

    struct WholeSetting
    {
        const char* id;
        RelaxedAtomic<int> QuorvaneAudioProcessor::* member;
    };

    static const std::span<const StoredSetting> storedSettings;
    static const std::span<const WholeSetting> wholeSettings;

private:
    QuorvaneAudioProcessor& processor;
};
