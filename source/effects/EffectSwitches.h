#pragma once

// The six effects' on switches as the chain plays them: which effects run
// this block, how far each one's switch has faded, and an effect run through
// its switch. EffectChain owns one and feeds it the published switches once
// per block; EffectRunningOrder asks it what sounds and runs each effect
// through it. Audio thread, but for preparation; allocates nothing there.
//
// Switching an effect on or off while it plays crossfades between its input
// and its output over switchFadeSeconds, so neither way steps. The
// crossfade is short and S-shaped: where the two are alike but out of phase
// (a delayed copy, a reverb's answer) their sum dips for a third of it, 1 ms,
// too short to be heard as a hole. An effect switched on while its input
// sounds is heard only once its own sound is there: it starts at once,
// hearing its input faded in over inputFadeSeconds, and its output replaces
// its input once its lines deliver what it heard (Effect::samplesUntilHeard)
// and the fade-in is through. So the held sound never drops while the
// delayed half of a chorus, the flutter's line, the delay's first echo or
// the answers of the reverb's lines are still on their way. Switched on in
// silence it takes over at once, so a note played just after sounds as one
// played later. An effect switched off forgets what it heard once its fade
// has ended: its lines are cleared a slice at a time over the next blocks
// (EffectPair::clearLive), so switched on again, seconds or a preset load
// later, it plays only what it hears from then on; switched on before the
// clearing is through, it runs on a spare slot that holds nothing, and
// otherwise stays off until one does.
//
// An effect that passes only a share of its input straight through and
// builds the rest of its sound slowly (the reverb), switched on under sound,
// adds the rest of its input back from the takeover on and lets it go only
// as its own sound comes up (DryHold), so the held sound never falls to
// that share while the effect's lines fill.
//
// The first block after a preparation takes the switches as they are.

#include "effects/DryHold.h"
#include "effects/Effect.h"
#include "effects/EffectPair.h"

#include <array>
#include <vector>

class EffectSwitches
{
public:
    static constexpr double switchFadeSeconds = 0.003;
    static constexpr double inputFadeSeconds = 0.01;
    // An effect switched on under sound holds its input up for at most this
    // many times the time until its own sound of it is in.
    static constexpr juce::int64 holdAtMostTimesHeard = 8;

    explicit EffectSwitches (std::array<EffectPair, numEffectTypes>& pairsToRun);

    EffectSwitches (const EffectSwitches&) = delete;
    EffectSwitches& operator= (const EffectSwitches&) = delete;

    // Sizes the buffers a fading switch runs through and takes the switches
    // at once at the next block. Not for the audio thread.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    // The next block takes the switches as they are (a fresh start).
    void takeAtOnce() noexcept { takeSwitchesAtOnce = true; }
    bool takesAtOnce() const noexcept { return takeSwitchesAtOnce; }

    // Before the block: the switches it runs by. An effect switched on from
    // silence waits until a slot of it holds nothing; one off and faded out
    // forgets.
    void follow (const std::array<bool, numEffectTypes>& on) noexcept;

    // After the block.
    void endBlock() noexcept { takeSwitchesAtOnce = false; }

    // Runs the effect on the buffer, crossfading from or to its input while
    // its switch fades.
    void run (EffectType effect, juce::AudioBuffer<float>& buffer) noexcept;

    // Whether the effect is on or still fading (or waiting) this block.
    bool isRunning (EffectType effect) const noexcept
    {
        return effect != EffectType::blank && (switchedOn[(size_t) effect] || fades[(size_t) effect].isRunning());
    }
    // isRunning for every effect: what a move counts as sounding.
    std::array<bool, numEffectTypes> sounding() const noexcept;

    // The switches this block runs by (an effect switched on that waits for
    // a slot holding nothing counts as off).
    const std::array<bool, numEffectTypes>& getSwitchedOn() const noexcept { return switchedOn; }

    // How much of the effect's own sound is in its output (0 while it waits).
    float presenceOf (EffectType effect) const noexcept;

    // For a move that lends the effect's slot to a ring-out: how many samples
    // the effect's output still waits for its own sound (see above) when the
    // wait goes on across the move, 0 when it does not. The slot lent away
    // holds what the effect heard since it was switched on; ringing out, it
    // comes in with the live slot at the moment the switch-on set, so the
    // two together sound as the effect unmoved, and a move does not put the
    // effect's sound off by its whole time to answer again. (An effect that
    // holds its input up while its own sound builds, DryHold, waits afresh:
    // its hold follows the live slot's sound alone.)
    juce::int64 waitGoingOn (EffectType effect) const noexcept;

    // The effect goes on from empty lines (a move lent its slot away) and
    // waits afresh: while its switch fades it in, it hears its input faded
    // in from nothing again, so its lines begin without a step. (Not for an
    // effect whose wait goes on across the move.)
    void restartInputFade (EffectType effect) noexcept;

    // A switch's fade, by sample.
    float getFadeStep() const noexcept { return fadeStep; }

    // The longest block, and most channels, a switch can fade in.
    int getPreparedBlockSize() const noexcept { return dryInput.getNumSamples(); }
    int getPreparedChannels() const noexcept { return dryInput.getNumChannels(); }

    // Makes the buffers a switch fades through writable ahead (WritablePages).
    void prefaultForWriting() const noexcept;

private:
    // How far each effect's input and its output are faded in (0 off, 1 on),
    // and whether its output waits for its sound (see above) with how many
    // samples it has run since it was switched on.
    struct SwitchFade
    {
        float input = 0.0f, output = 0.0f;
        bool waiting = false;
        juce::int64 samplesRun = 0;
        bool isRunning() const noexcept { return input > 0.0f || output > 0.0f; }
    };

    // Samples from the switch-on until the effect's own sound is heard: its
    // lines answer what its input, fading in, began to give them. A slot
    // ringing out after a move waits for the same moment as the live one.
    juce::int64 samplesUntilOwnSound (const Effect& unit, EffectType effect) const noexcept
    {
        return (juce::int64) unit.samplesUntilHeard (effect) + inputFadeLength;
    }

    std::array<EffectPair, numEffectTypes>& pairs;
    std::array<SwitchFade, numEffectTypes> fades {};
    // The input an effect switched on under sound adds back while its own
    // sound builds (DryHold).
    std::array<DryHold, numEffectTypes> dryHolds {};
    std::array<bool, numEffectTypes> switchedOn {};
    float fadeStep = 1.0f, inputFadeStep = 1.0f;
    int inputFadeLength = 1;
    bool takeSwitchesAtOnce = true;              // the first block after a preparation
    juce::AudioBuffer<float> dryInput;           // the input of an effect whose switch fades
    std::vector<float> fadeLevels;               // one block's levels of a fading switch: its output's
    std::vector<float> inputFadeLevels;          // and its input's
};
