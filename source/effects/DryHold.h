#pragma once

// Keeps a held sound at its level while an effect switched on under it
// builds its own sound. The reverb passes only its dry share of what it
// hears (1 − REVERBDRYWET) straight through; the rest of its sound comes
// from its lines, which answer a held chord only bit by bit, over tenths of
// a second with its default lines and over seconds with its longest. So
// when its output took over, the held chord fell to that share, 7 dB under
// at the default mix, and stayed low while the lines filled.
//
// EffectSwitches keeps one per effect. Switched on under sound, the effect's
// output gets the share of its input it leaves out added back, in phase
// with the input, so it cancels nothing. That share comes down only as far
// as the output, measured over the last few milliseconds, stays 3 dB above
// the input on every channel: it follows the effect's own build-up. (At the
// input's level alone the building sound, partly out of phase with the
// chord's partials, widened the chord's own envelope troughs, 7 to 9 dB
// deep for up to 3 ms, to 4 ms; the reverb's own steady sound of a chord
// lies 4 to 12 dB above the chord.) It comes down no faster than over
// fallSeconds, and once it has held as long as the chain allows (several
// times the effect's time to answer) it comes down whatever the level, so
// the effect always ends in its own sound. Audio thread; no allocation.

#include <array>
#include <juce_audio_basics/juce_audio_basics.h>

class DryHold
{
public:
    // The effects' sound is stereo: channels past these pass untouched.
    static constexpr int maxChannels = 2;

    static constexpr double fallSeconds = 0.05;
    // The memory of the level measures.
    static constexpr double measureSeconds = 0.01;
    // How far (in power) the output must stay over the input alone for the
    // held share to come down: 3 dB.
    static constexpr double outputOverInput = 2.0;

    void prepare (double sampleRate) noexcept;

    // The input is held in full from the next sample on.
    void start() noexcept;
    void stop() noexcept { held = 0.0f; }
    bool isHolding() const noexcept { return held > 0.0f; }

    // The part of the missing share still held: 1 at the start, 0 once done.
    float getHeld() const noexcept { return held; }

    // Adds the held part of the input to the effect's output, sample by
    // sample: missingShare is the share of its input the effect leaves out
    // of its output (the reverb's wet share). Once it has held for
    // holdAtMost samples it comes down whatever the level.
    void apply (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int numSamples,
                float missingShare, juce::int64 holdAtMost) noexcept;

private:
    // Mean squares of the input and the output, and their mean product.
    struct Measure
    {
        double input = 0.0, output = 0.0, product = 0.0;
    };

    float held = 0.0f;
    juce::int64 samplesHeld = 0;
    double measureShare = 1.0;
    float fallStep = 1.0f;
    std::array<Measure, maxChannels> measures {};
};
