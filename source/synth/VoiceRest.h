#pragma once

#include "synth/SynthVoice.h"

// A voice's rest (SynthVoice::isResting says what moves on while it lasts):
// when it begins, how the voice keeps time through it without rendering, and
// how a note ends it. The voice's render (SynthVoice::renderSamples,
// VoicePairRender) and its note start call in here, on the audio thread; the
// rest's state stays the voice's own, so any thread may ask whether it rests.
class VoiceRest
{
public:
    // At a control tick: whether the voice has rung out (see SynthVoice::isResting).
    static bool hasRungOut (const SynthVoice& voice, const SynthVoice::RunSettings& settings) noexcept;
    // At the control tick that opens a stretch of firstStretch samples: the
    // voice begins resting there and keeps time for the restOfRun samples of
    // the run after that stretch.
    static void begin (SynthVoice& voice, const SynthVoice::RunSettings& settings, int firstStretch, int restOfRun) noexcept;
    // At a note start: the oscillators catch up with the rest, and the voice
    // takes the channel's wheel, which it did not hear while it rested.
    static void end (SynthVoice& voice, int pitchWheel) noexcept;
    // Moves the resting voice on by numSamples without rendering. Nothing
    // changes the voice's values within a run, so of the control ticks the
    // run holds only the first can change anything.
    static void keepTime (SynthVoice& voice, int numSamples) noexcept;

private:
    // numSamples of rest with no control tick among them.
    static void restFor (SynthVoice& voice, const SynthVoice::RunSettings& settings, int numSamples) noexcept;
};
