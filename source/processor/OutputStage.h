#pragma once

#include "synth/PendingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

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
// curve and reports silence; the loading thread waits for that report, makes
// the change and lets the dip go, and the output fades back in over the same
// curve from the next block that starts after. The audio thread only reads
// and stores atomics for it: it never waits for the loading thread.
//
// When no block comes to fade the output (a host that stopped calling, or a
// machine too busy to run the audio thread in time), the loading thread does
// not wait for ever: it asks for a cut and makes the change. The block that
// reads the cut (the one still rendering, or the next) is thrown away, since
// the change may be anywhere in it: in its place the last sample heard
// settles to zero over the fade's length, and the output comes back in from
// silence, as after any dip, once that is done.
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
    // In real time, when the last block sounded (see process) and blocks run
    // on another thread, the output fades out and this returns once it is
    // silent. The wait ends sooner when no block begins for two blocks' time
    // and 50 ms (a host that stopped calling, no audio device: nothing sounds
    // then, and the next change waits for nothing until a block sounds
    // again), and lasts a few blocks and a fraction of a second at most; a
    // wait that ends before the silence leaves a cut for the audio thread
    // (see above), so the change is never heard at once. Otherwise it returns
    // an empty Dip at once: in a bounce (whose samples must not depend on
    // when this thread ran), in silence, and on the rendering thread itself
    // (no block can come while it loads).
    Dip dipForChange (bool realtime);

    // What the loading thread's wait reads the time from. A test puts in a
    // clock of its own to hold time still or move it on; nullptr puts the
    // steady clock back.
    using WaitClock = std::chrono::steady_clock::time_point (*)();
    static void setWaitClock (WaitClock clock) noexcept;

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

    // Audio thread, once per rendered block: gain, soft limit, declick (and a
    // cut, when one was asked for).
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
    void settleLastSamples (juce::AudioBuffer<float>& buffer) noexcept;
    float declickGainAt (int position) const noexcept;
    bool waitForSilence (std::uint32_t ticket);

    juce::dsp::Gain<float> outputGainStage;
    juce::SmoothedValue<float> outputGainSmoother;
    PendingValue<float> pendingGainTarget;
    float lastOutputGain = 0.0f;

    // Audio thread: the declick's place on its curve (declickLength: open),
    // which way it moves, and the latest dip it moves down for.
    int declickLength = 1, declickPosition = 1;
    bool declickClosing = false;
    std::uint32_t ticketClosing = 0;

    // Audio thread (sized in prepare): the last sample of each channel the
    // host received, and after a cut the ones that settle to zero, with
    // their place on the fade's curve (declickLength: settled).
    std::vector<float> lastSamples, settlingSamples;
    int settlePosition = 1;

    // Between the loading threads and the audio thread: dips held now, the
    // tickets the dips took, the latest ticket whose dip reached silence,
    // blocks begun, by which thread, whether the last block sounded, and
    // whether a wait that ended before the silence left a cut.
    std::atomic<int> dipsHeld { 0 };
    std::atomic<std::uint32_t> dipTickets { 0 }, silentThrough { 0 }, blocksBegun { 0 };
    std::atomic<std::thread::id> renderingThread {};
    std::atomic<bool> sounding { false }, cutAsked { false };
    std::atomic<double> longestBlockSeconds { 0.01 };
};
