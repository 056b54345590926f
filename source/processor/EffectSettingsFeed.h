#pragma once

class QuorvaneAudioProcessor;

// Hands the six effects their settings once a block, on the audio thread,
// after the voices have rendered: the modulated values as the matrix left them
// and the plain fields the effect listeners store. Reads atomics only.
class EffectSettingsFeed
{
public:
    explicit EffectSettingsFeed (QuorvaneAudioProcessor& processorToRead) : processor (processorToRead) {}

    void pushIntoEffects();

private:
    QuorvaneAudioProcessor& processor;
};
