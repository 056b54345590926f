#pragma once

// A run of effects that rings out what they heard while the chain goes on
// without them: at a move between orders (EffectMove), the old order's moved
// range on the slots that held it, and at a transport start the reverb's old
// network. EffectRunningOrder keeps a few; each runs on slots the chain lent
// it (EffectPair), so the chain's own slots start from empty lines
// meanwhile.
//
// Superposition: the effects' lines hold the sound of what they heard; fed
// silence from the move on, the old range plays exactly that sound out, in
// the old order, while the new range plays only what comes after. Their sum
// is the old order's past and the new order's future. Where the two orders
// commute (the delay and the reverb unmodulated, the filter and the delay)
// the sum is what either order plays unmoved. So that no line records a step
// where its input changes hands (an echo would replay it), the moved range's
// input is handed over as a crossfade over handOverSeconds: the ring-out
// hears the signal before the range faded out, the new range the same
// signal faded in, the two shares adding up to the signal.
//
// Each effect of it fades out of it (passing what it hears) when the effect
// is switched off, as the chain's own would; its slot is then let go. The
// ring-out ends once nothing it holds sounds (Effect::isSilent, the block's
// output below Effect::silenceLevel), or when it is faded out (fadeOut: a
// move that needs its slots, the reverb's fresh start). What it plays may
// also settle just above silence and never reach it (the saturation's offset
// wandering through the modulated lines after it): once its output above
// lowCutHz has stayed under inaudibleLevel (RMS over about inaudibleSeconds)
// and its peak under inaudiblePeak for inaudibleSeconds, and for as long as its effects
// take to answer what they hold, it fades out over handOverSeconds. The
// chain then lets go of its slots, to be cleared. Audio thread; nothing
// allocates but prepare.

#include "effects/Effect.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

class EffectRingOut
{
public:
    static constexpr double handOverSeconds = 0.005;
    // What a ring-out may play and still end (-90 dBFS above lowCutHz, and
    // a peak of -60 dBFS), and for how long.
    static constexpr float inaudibleLevel = 3.1623e-5f, inaudiblePeak = 1.0e-3f;
    static constexpr double lowCutHz = 50.0, inaudibleSeconds = 0.1;
    // How fast lossIfLetGo follows the sound.
    static constexpr double levelSeconds = 0.2;

    struct Stage
    {
        EffectType effect = EffectType::blank;
        Effect* slot = nullptr;       // none: the stage passes what it hears
        float presence = 1.0f;        // of its sound, 0..1 (as a switch's fade)
        float letGoStep = 0.0f;       // above 0: it fades out by this a sample, as if switched off
        // Switched on under sound and still waiting for its own sound: for
        // this many samples more it passes what it hears, then it fades in
        // as its switch does (EffectSwitches::waitGoingOn).
        juce::int64 waitFor = 0;
    };

    // Sizes the buffers. Not for the audio thread.
    void prepare (double sampleRate, int numChannels, int maximumBlockSize);

    // Makes the buffers writable ahead of the audio thread (WritablePages).
    void prefaultForWriting() const noexcept;

    // Starts ringing out the stages, in their order, from the next block on:
    // hearing the signal tapped before the effect tapBefore, faded out over
    // handOverSeconds (none: it hears nothing), its output added before the
    // effect joinsBefore (blank: at the chain's end). serial orders the
    // ring-outs by age.
    void start (const Stage* stages, int count, EffectType tapBefore, EffectType joinsBefore, std::uint64_t serial) noexcept;

    // Ends it at once, letting go of nothing (the chain's fresh start).
    void stop() noexcept { active = false; }

    bool isActive() const noexcept { return active; }
    std::uint64_t getSerial() const noexcept { return serial; }
    int getCount() const noexcept { return count; }
    const Stage& stage (int index) const noexcept { return stages[(size_t) index]; }
    // The slot the effect rings on in it (none once let go, or not in it).
    Effect* slotOf (EffectType effect) const noexcept;

    // Whether it still hears the signal at its tap this block.
    bool hearsInput() const noexcept { return heard < handOverLength; }
    EffectType getTap() const noexcept { return tap; }
    EffectType getJoin() const noexcept { return join; }
    void joinBefore (EffectType effect) noexcept { join = effect; }

    // Whether an effect of it still rings on its slot.
    bool holds (EffectType effect) const noexcept;

    // Whether it plays the stages of a move's new range, in that order, all
    // of them in full, joining there, hearing nothing and not fading out:
    // the ring-out a move back takes its slots from.
    bool ringsOutOrder (const EffectType* effects, int numEffects, EffectType joinsBefore) const noexcept;

    // The effect's stage fades out of it over the given samples, passing
    // what it hears as when its effect is switched off, and its slot is let
    // go, while the other stages ring on (a fade under way that ends sooner
    // goes on).
    void letGoOf (EffectType effect, int lengthInSamples) noexcept;
    bool isLettingGoOf (EffectType effect) const noexcept;

    // Fades its output out over the given samples (a fade under way that
    // ends sooner goes on).
    void fadeOut (int lengthInSamples) noexcept;
    bool isFadingOut() const noexcept { return outputStep > 0.0f; }

    // The share of the signal's power where it joins that letting go of it
    // would take away, lately (over about levelSeconds): below 0 where it
    // cancels more of the rest than it adds. Its tails add to the other
    // sounds there as waves do, not as powers, so its own level alone does
    // not tell.
    float lossIfLetGo() const noexcept;

    // This block's sound, on numChannels and numSamples: hearInput takes the
    // ring-out's share of the signal at its tap (the signal keeps the rest),
    // hearSilence hears nothing; then run plays the stages, each fading out
    // of the sound while its effect is off (switchedOn) by fadeStep a sample,
    // and returns the slots it let go (by effect; none where it let go of
    // none); stageDry holds a stage's input meanwhile.
    void hearInput (juce::AudioBuffer<float>& signal) noexcept;
    void hearSilence (int numChannels, int numSamples) noexcept;
    using Slots = std::array<Effect*, numEffectTypes>;
    Slots run (const std::array<bool, numEffectTypes>& switchedOn, float fadeStep, juce::AudioBuffer<float>& stageDry) noexcept;

    // Whether it ran this block (its sound is ready to join).
    bool hasRun() const noexcept { return ran; }

    // Adds the block's sound to the signal (as far as it is not faded out).
    void addInto (juce::AudioBuffer<float>& signal) noexcept;

    // After the block: whether it is over (nothing it holds sounds, or it
    // faded out). Its slots are then the chain's to let go.
    bool isOver() const noexcept;

    // Before the next block.
    void endBlock() noexcept { ran = false; }

private:
    // Fades out once what it played has been inaudible for long enough.
    void followQuietness (const juce::AudioBuffer<float>& block) noexcept;

    std::array<Stage, numEffectTypes> stages {};
    int count = 0;
    EffectType tap = EffectType::blank, join = EffectType::blank;
    bool active = false, ran = false;
    std::uint64_t serial = 0;
    int handOverLength = 1, heard = 0;
    float outputLevel = 1.0f, outputStep = 0.0f;
    float blockPeak = 0.0f;
    double withPower = 0.0, withoutPower = 0.0;
    juce::int64 quietFor = 0;
    int inaudibleLength = 1, levelLength = 1;
    std::vector<std::pair<float, float>> lowCut;   // each channel's last sample in and out
    float lowCutKeep = 1.0f;
    double lowCutMeanSquare = 0.0;
    int blockChannels = 0, blockSamples = 0;
    juce::AudioBuffer<float> sound;
    std::vector<float> levels;
};
