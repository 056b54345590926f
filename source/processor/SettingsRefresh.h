#pragma once

class QuorvaneAudioProcessor;

// Reads every setting a parameter listener stores from the processor's two
// parameter states (the plain fields, the oscillator wave types and switches,
// the LFO and envelope settings, the effect values, order and switches, the
// voice count and the output gain) and pushes them into the voices and the
// effects, as the listeners would have. The processor runs it in prepareToPlay,
// after a state restore and after a preset load, so the engine follows the
// parameters whichever listeners fired. Not on the audio thread: it looks
// parameters up by ID.
class SettingsRefresh
{
public:
    explicit SettingsRefresh (QuorvaneAudioProcessor& processorToRead) : processor (processorToRead) {}

    void readAllSettings();

private:
    QuorvaneAudioProcessor& processor;
};
