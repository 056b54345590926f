#include "synth/VoiceRest.h"

bool VoiceRest::hasRungOut (const SynthVoice& voice, const SynthVoice::RunSettings& settings) noexcept
{
    bool ended = ! voice.noteActive && voice.released && ! voice.glidingUp && ! voice.glidingDown && settings.envelopeOn[0]
              && voice.output.hasRungOut();
    for (size_t e = 0; e < voice.envelopes.size() && ended; ++e)
        ended = ! settings.envelopeOn[e] || voice.envelopes[e].isSilentForGood();
    return ended;
}

void VoiceRest::begin (SynthVoice& voice, const SynthVoice::RunSettings& settings, int firstStretch, int restOfRun) noexcept
{
    // What is left in the filters is below silenceLevel: the next note starts on empty ones.
    for (auto& filter : voice.filters)
        filter.bank.clearFilters();
    voice.output.lastLeft = voice.output.lastRight = 0.0f;
    voice.resting = true;
    voice.restingChannel = 0;
    for (int channel = 1; channel <= 16 && voice.restingChannel == 0; ++channel)
        if (voice.isPlayingChannel (channel))
            voice.restingChannel = channel;
    voice.clearCurrentNote();

    voice.runControlTick (settings);
    restFor (voice, settings, firstStretch);
    keepTime (voice, restOfRun);
}

void VoiceRest::end (SynthVoice& voice, int pitchWheel) noexcept
{
    if (! voice.resting)
        return;

    voice.resting = false;
    // The wheel of the new note's channel, which a voice resting after a note
    // on another channel did not follow: the oscillators' last stretch of the
    // rest, which the triangle and the noise render again, runs at its pitch.
    voice.pitchWheelMoved (pitchWheel);
    for (auto& channel : voice.channels)
        channel.oscillator.endRest();
}

void VoiceRest::keepTime (SynthVoice& voice, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto settings = voice.readRunSettings();
    const int firstTick = voice.controlTicks.skip (settings.controlDivisor, numSamples);

    if (firstTick >= numSamples)
    {
        restFor (voice, settings, numSamples);
        return;
    }
    restFor (voice, settings, firstTick);
    voice.runControlTick (settings);
    restFor (voice, settings, numSamples - firstTick);
}

void VoiceRest::restFor (SynthVoice& voice, const SynthVoice::RunSettings& settings, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Smoothers step as rendering steps them, and the pans stand where
    // rendering leaves them.
    voice.output.rest (settings.voicePan, numSamples);
    for (int n = 0; n < settings.numOscillatorsOn; ++n)
        voice.channels[settings.oscillatorsOn[(size_t) n]].rest (numSamples);

    // The LFOs run on as rendering runs them: a free one's value at the next
    // note, and its smoothing, depend on every sample of the rest.
    voice.advanceLfos (settings, numSamples);
}
