#pragma once

// The delay effect of an effect slot: a stereo feedback delay, two gliding
// lines of two seconds each, with free or tempo-synchronised times, a
// ping-pong cross-feed, a freeze that stops writing and a filter range that
// shapes every repeat (EchoFilter). Effect owns one; the processor pushes the
// settings once per block (through EffectChain::updateDelay, which also
// carries the sync and ping-pong switches to wherever the delay sits) and
// Effect::process runs it on the audio thread.

#include "effects/EchoFilter.h"
#include "effects/QuietWrites.h"
#include "effects/SlicedClear.h"
#include "effects/SpeedDelay.h"

#include <algorithm>
#include <array>
#include <juce_audio_basics/juce_audio_basics.h>

class DelayModule
{
public:
    // Plain parameter values: DELAYRATEL, DELAYRATER, DELAYSYNCRATEL,
    // DELAYSYNCRATER (division indices), DELAYDRYWET, DELAYLPF, DELAYHPF,
    // DELAYFEEDBACK and DELAYFREEZE.
    struct Settings
    {
        float rateLeft = 0.5f;
        float rateRight = 0.5f;
        float syncRateLeft = 0.0f;
        float syncRateRight = 0.0f;
        float dryWet = 0.5f;
        float lowPass = 21000.0f;
        float highPass = 20.0f;
        float feedback = 0.0f;
        float freeze = 0.0f;
    };

    // Beat fractions of the seven sync divisions, "1/64" to "1" (a whole note).
    static constexpr std::array<float, 7> syncDivisions { 0.015625f, 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f };

    // A host tempo the delay can follow: finite and above 0 beats per minute.
    static bool isUsableTempo (double beatsPerMinute) noexcept;

    // Sizes both lines to two seconds at the rate and sets the filters'
    // rate. Not for the audio thread.
    void prepare (double sampleRate);

    // Once per block. With sync on, each side's time follows its division at the
    // tempo (value × 120 / bpm, at most the whole line); an unusable tempo or a
    // division index outside 0..6 keeps that side's time. Without sync a time is
    // its rate × 0.5 (rate 1 = one second). Non-finite values are ignored.
    void setParameters (const Settings& settings, double beatsPerMinute) noexcept;

    // Processes channels 0 and 1 in place; a block with fewer channels passes
    // untouched. What the lines give back passes the filter range before it
    // is heard or fed back, so each repeat passes it once more; a frozen loop
    // passes it once on its way out and is not written again, so it holds its
    // tone while the range still shapes what is heard.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Empties both lines and the filters (the delay times and cutoffs stay).
    void reset() noexcept;

    // The same emptying a slice at a time, for a delay that must not be
    // processed meanwhile: beginClearing empties the filters and starts the
    // lines' writes over; each clearSome zeroes up to maxSamples more of the
    // lines' samples and returns how many it zeroed; isClear once none is left.
    void beginClearing() noexcept;
    int clearSome (int maxSamples) noexcept;
    bool isClear() const noexcept { return clearedSamples >= leftLine.getLength() + rightLine.getLength(); }

    // Takes the other delay's settings, switches and glides (times and
    // cutoffs as they stand), not what its lines and filters hold: from an
    // emptied delay, one that goes on as the other would from silence.
    void takeVoiceOf (const DelayModule& other) noexcept;

    // Makes both lines writable ahead of the audio thread (WritablePages),
    // and maps what the filters' first blocks run.
    void prefaultForWriting() const noexcept;

    // After a processed block: follows what it wrote into the lines (see
    // QuietWrites), and whether everything they and the filters hold is
    // below the level.
    void followWrites (bool quietInput, float level) noexcept;
    bool holdsOnlySilence (float level) const noexcept;

    // Before the first block processed after numSamples that were not: the
    // delays and the cutoffs glide on as processing would have moved them.
    void glideOver (long long numSamples) noexcept;

    // Both delays stand at their current times, and the filters at their
    // cutoffs, at once, as after a few seconds of running: a delay that
    // starts (prepared, given a state, switched on) echoes at its time and
    // in its range from the first note. A time or cutoff changed while it
    // runs still glides.
    void takeSettingsAtOnce() noexcept;

    // Written by the chain from the DELAYSYNC and DELAYPINGPONG switches.
    bool sync = false;
    bool pingPong = false;

    // Current values, as share of the line (0..1) for the times.
    float timeLeft = 0.0f;
    float timeRight = 0.0f;
    float mix = 0.5f;
    float lowPassCutoff = EchoFilter::highestCutoff;    // Hz
    float highPassCutoff = EchoFilter::lowestCutoff;
    float feedback = 0.0f;
    bool freeze = false;

    HDL::SpeedDelay<float> leftLine, rightLine;

private:
    std::array<slicedclear::Span, 2> lineSpans() noexcept;

    EchoFilter echoFilter;
    QuietWrites quietLeft, quietRight;
    int writtenLastBlock = 0;
    int clearedSamples = 0;    // of both lines, the left's first (see beginClearing)
};
