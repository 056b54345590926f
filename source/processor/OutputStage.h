#pragma once

#include "synth/PendingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

// The last stage of every rendered block, after the effects: the output gain,
// a soft limit above 0.99 and the declick. The processor owns one; its render
// loop calls beginBlock at the start of each block and process at its end, on
// the audio thread, and then feeds the display queues. (Voice rebuilds need
// nothing here: the synthesizer fades the old voices out itself.)
//
// The gain target comes from other threads (the output gain listener): it is
// handed over through a one-slot mailbox and lands at the next block.
//
// The declick hides a change of the whole sound (a preset, a state) under
// notes that sound: such a change reaches the playing voices at once, and a
// wave switched mid-cycle or a filter switched in steps like a click. The
// thread that makes the change asks for a dip first (dipForChange): the
// audio thread fades the output out over declickSeconds on an S-shaped
// curve and reports silence; the loading thread waits for that report (for a
// few blocks at most: when no block comes it goes on), makes the change and
// lets the dip go, and the output fades back in over the same curve from the
// next block that starts after. The audio thread only reads and stores
// atomics for it: it never waits for the loading thread.
class OutputStage
{
public:
    // Each way of the declick's fade, in seconds.
    static constexpr double declickSeconds = 0.003;

    // Below this peak, with no note playing, a block is taken for silence: a
    // change there needs no dip.
    static constexpr float silentBelow = 1.0e-4f;

    // The output dipped for a change, held until this goes (then it fades back
    // in); an empty one held nothing. Move-only.
    class Dip
    {
    public:
        Dip() = default;
        Dip (Dip&& other) noexcept : stage (std::exchange (other.stage, nullptr)) {}
        Dip& operator= (Dip&&) = delete;
        ~Dip();

        // Whether the output was asked to dip (it may have gone on sounding
        // when no block came to fade it).
        bool isHeld() const noexcept { return stage != nullptr; }

    private:
        friend class OutputStage;
        explicit Dip (OutputStage& s) noexcept : stage (&s) {}
        OutputStage* stage = nullptr;
    };

    // Any thread but the one rendering, before it changes the whole sound.
    // In real time, when the last block sounded (see process) and blocks run on another
    // thread, the output fades out and this returns once it is silent; the
    // wait ends sooner when no block comes for two blocks' time and more (a
    // host that stopped calling, no audio device: nothing sounds then, and the
    // next change waits for nothing until a block sounds again), and lasts a
    // few blocks and a fraction of a second at most. Otherwise it returns an
    // empty Dip at once: in a bounce (whose samples must not depend on when
    // this thread ran), in silence, and on the rendering thread itself (no
    // block can come while it loads).
    Dip dipForChange (bool realtime);

    static constexpr float limitThreshold = 0.99f;
    static constexpr float limitRange = 0.00999999f;

    // The gain of an output gain parameter value v (0..1): 1 − (1 − v)^0.2.
    static float gainForParameter (float v) noexcept;

    // x above 0.99 in magnitude bends smoothly towards 1.0 (which it never
    // exceeds); smaller values pass unchanged. A value that is not a finite
    // number becomes 0, so the host never receives one.
    static float softLimit (float x) noexcept;

    // The gain stage at the rate with a 1 ms ramp and the once-per-block smoother
    // with floor (0.0001 × rate) steps, settled on its target. Not while a block runs.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    // The gain stage back at 0, as in a new instance: the next block ramps it
    // to the gain over 1 ms. Allocates nothing; not while a block runs on
    // another thread.
    void startFromSilence() noexcept;

    // Any thread: the gain the output moves to (a jump when the smoother has no
    // steps, else a short ramp).
    void setGainTarget (float gain) noexcept { pendingGainTarget.post (gain); }

    // Audio thread, at the start of every block, before voices are taken in
    // or any sample is rendered: a dip let go before now fades back in from
    // this block on, so no sample rendered before the change was made is heard
    // at full level. Returns whether the output comes back in this block: what
    // the voices and the matrix take in at their own ticks is due now, while
    // the fade in is still near silence.
    bool beginBlock() noexcept;

    // Audio thread, once per rendered block: gain, soft limit, declick.
    // notesPlay: a voice played a note in it. A block sounds when one did or
    // its output reaches silentBelow: a note held silent (a sustain at 0, an
    // oscillator off) may sound once a change is made.
    void process (juce::AudioBuffer<float>& buffer, bool notesPlay) noexcept;

    float getCurrentGain() const noexcept { return lastOutputGain; }

    // The host stopped processing: nothing sounds until a block says otherwise.
    void forgetSound() noexcept { sounding.store (false, std::memory_order_relaxed); }

private:
    void applyGain (juce::AudioBuffer<float>& buffer) noexcept;
    void applyDeclick (juce::AudioBuffer<float>& buffer) noexcept;
    float declickGainAt (int position) const noexcept;
    void waitForSilence (std::uint32_t ticket);

    juce::dsp::Gain<float> outputGainStage;
    juce::SmoothedValue<float> outputGainSmoother;
    PendingValue<float> pendingGainTarget;
    float lastOutputGain = 0.0f;

    // Audio thread: the declick's place on its curve (declickLength: open),
    // which way it moves, and the latest dip it moves down for.
    int declickLength = 1, declickPosition = 1;
    bool declickClosing = false;
    std::uint32_t ticketClosing = 0;

    // Between the loading threads and the audio thread: dips held now, the
    // tickets the dips took, the latest ticket whose dip reached silence,
    // blocks begun, by which thread, and whether the last block sounded.
    std::atomic<int> dipsHeld { 0 };
    std::atomic<std::uint32_t> dipTickets { 0 }, silentThrough { 0 }, blocksBegun { 0 };
    std::atomic<std::thread::id> renderingThread {};
    std::atomic<bool> sounding { false };
    std::atomic<double> longestBlockSeconds { 0.01 };
};
