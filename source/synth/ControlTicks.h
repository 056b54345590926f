#pragma once

// A voice's control-rate clock: a control tick falls on every sample where
// the count of samples comes back to a multiple of the divisor (the quality
// setting), however the samples are split into runs and stretches. The
// voice (SynthVoice) moves it on the audio thread as it renders or rests.
class ControlTicks
{
public:
    // Counts the samples of the next stretch (at most maxLength, at least 1)
    // and tells whether its first sample is a control tick.
    int nextStretch (int divisor, int maxLength, bool& controlTick) noexcept;

    // Moves on by numSamples at once; gives how many of them come before the
    // first tick among them (numSamples or more when none falls there).
    int skip (int divisor, int numSamples) noexcept;

private:
    int counter = 0;
};
