#pragma once

#include "parameters/MatrixLock.h"
#include "parameters/RelaxedAtomic.h"
#include "synth/SynthVoice.h"
#include "synth/VoiceWalks.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The synthesizer the processor owns: one SynthSound and 1..8 SynthVoices. It
// keeps the framework's voice list, voice-list lock, per-channel pitch-wheel
// memory, start stamps and MIDI dispatch, and replaces how notes find voices
// (oldest-first stealing, unison on every voice), how note-offs and the sustain
// pedal release them, and how the mod wheel and channel pressure reach them.
//
// The audio thread drives it in runs of samples: the MIDI events due at a
// sample go through handleMidiEvent, then renderSamples renders every voice from
// that sample up to the next sample where something happens between samples (a
// MIDI event, a matrix pass of the processor); renderBlock does both for a whole
// block. Nothing passes between voices inside a run, so each voice renders the
// whole run before the next one starts: its state stays in the cache, and every
// output sample still sums the voices in list order. The framework's block
// render is never used.
//
// Voice rebuilds in place (rebuildVoices) run in the host's prepare call, when
// no block can run, so no voice disappears under the MIDI handling or the
// render; a rebuild waits for the settings walks on other threads to end (and
// walks wait for it).
//
// Voices built aside: while the host plays, new voices (for a change of the
// count or of legato, a preset load, a state with another count) are made on
// another thread (buildVoiceSet, with every allocation of a rebuild; in a
// bounce the audio thread itself makes them) while the old ones play, put
// aside and armed once they fit; the audio thread only exchanges the two
// lists at the start of the next block (takeArmedVoices), where every
// sounding note goes on in the new set; the replaced voices
// are freed off the audio thread in real time (takeRetiredVoices).
// From the moment a set is put aside, matrix rows are made on the voices that
// are to come (forEachIncomingVoice), so they need no rebuild at the
// exchange. Putting a set aside, arming it, dropping it and taking it in are
// decided under the aside lock: those calls take its token (AsideLock).
//
// Threads and locks. While the voices play, only the audio thread changes
// which voices play (at an exchange), so its own walks, MIDI handling and
// render take no lock another thread holds for longer than a few
// instructions:
// - A settings walk (forEachVoice), on any thread, takes no lock: it counts
//   itself while it runs (VoiceWalks). The list changes only while no walk
//   runs: the host's preparation waits for the walks, and the exchange,
//   which must not wait, leaves itself to a later block while one runs.
// - The aside lock: the set waiting aside and the sets an exchange replaced,
//   taken by whoever puts a set aside, arms it or frees what it replaced,
//   and tried by the exchange. What the aside slot holds is also told by
//   atomics (hasVoicesAside, the incoming count, rate and set number), so
//   asking takes no lock.
// - renderLock and the voice-list lock: the audio thread's, and the host's
//   preparation's (when no block runs).
//
// Lock order: the processor's matrix mutex, the gate of the matrix rows,
// the aside lock, a change of the voice list, renderLock, the voice-list
// lock.
class TavrinSynthesizer : public juce::Synthesiser
{
public:
    static constexpr int maxVoices = 8;

    TavrinSynthesizer();
    ~TavrinSynthesizer() override;

    // The framework's MIDI dispatch, public: the processor hands it each event at
    // the sample where it is due. All sound off (controller 120) silences the
    // channel's voices at once; all notes off (123) releases them.
    void handleMidiEvent (const juce::MidiMessage&) override;

    // Hands handleMidiEvent the events due at sample s, in buffer order, and
    // drops any still before it; event is left at the first one after s.
    void handleMidiEventsAt (juce::MidiBufferIterator& event, juce::MidiBufferIterator end, int s)
    {
        for (; event != end && (*event).samplePosition <= s; ++event)
            if ((*event).samplePosition == s)
                handleMidiEvent ((*event).getMessage());
    }

    // The mod wheel and channel pressure that the block's events set at its
    // first sample, taken now, ahead of the block's other events (which set
    // them again in their turn), and put into every voice's sources: a fresh
    // start's first matrix pass then hears the controllers a host sends at a
    // start, before its notes. Audio thread, or while no block runs.
    void takeControllersOfFirstSample (const juce::MidiBuffer& midi);

    // Samples startSample .. startSample + numSamples - 1 of every voice, added
    // to channel 0 (left) and 1 (right) of the buffer; samples outside the
    // buffer are rendered but not written. No MIDI may arrive and nothing may
    // change a voice's values in between: callers split runs where it does.
    // Audio thread.
    void renderSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    // One sample of every voice: renderSamples (buffer, sampleIndex, 1).
    void renderNextSample (juce::AudioBuffer<float>& buffer, int sampleIndex) { renderSamples (buffer, sampleIndex, 1); }

    // A whole block: for every sample, beforeEachSample (sampleIndex) (values
    // moved before every sample, as tests and benchmarks do), then the MIDI
    // events at that sample in buffer order, then renderNextSample. Events
    // outside the block are dropped.
    template <typename BeforeEachSample>
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, BeforeEachSample&& beforeEachSample)
    {
        // Held for the block, so the per-sample lock is only a recount.
        const std::scoped_lock guard (renderLock);
        auto event = midi.cbegin();
        const auto end = midi.cend();
        for (int s = 0; s < buffer.getNumSamples(); ++s)
        {
            beforeEachSample (s);
            handleMidiEventsAt (event, end, s);
            renderNextSample (buffer, s);
        }
    }

    // A whole block with nothing between samples but its MIDI: the same output
    // as above, rendered in runs from one MIDI event to the next.
    void renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    // ---- Voice set --------------------------------------------------------
    // How long a sounding note that an exchange finds no place for fades out.
    static constexpr double rebuildFadeSeconds = 0.01;
    // How long a sounding note whose voice a new note takes fades out beside it.
    static constexpr double stealFadeSeconds = 0.004;

    // The host's prepare call (or a test): rebuilds the voices with this many
    // (setNumVoices) and prepares every new voice at the rate, no old voice
    // fading out (no block runs). The caller then pushes its settings into
    // the voices. Allocates (the fade's buffers of an exchange too).
    void rebuildVoices (int numVoices, double newSampleRate, int blockSize, int numOutputChannels);

    // Every voice silent at once and no fade left, no key down and no earlier
    // note to glide from, as a new instance finds them; the controllers the
    // player holds (the sustain pedal, the mod wheel, channel pressure, the
    // pitch wheels) stay as they were, as through a state restore. Allocates
    // nothing; the host's preparation, or the audio thread at a block's start.
    void startAfresh();

    // Deletes every voice and creates numVoices (0..8) new ones, numbered from 1,
    // each with the voice mode, the always-glide flag and the saved oscillator
    // wave types (taken from the last old voice). Same threads as rebuildVoices.
    void setNumVoices (int numVoices);

    // The playing voices' set number (each set made, by setNumVoices or aside,
    // gets a new one): a walk of the voices that saw one number saw the same
    // voices as every other walk that saw it.
    unsigned getVoiceSetNumber() const noexcept { return voiceSetNumber.load (std::memory_order_acquire); }

    // Whether every voice has been prepared (and so holds its modulation targets).
    bool allVoicesPrepared();

    // The aside lock, held (see the top of this header).
    using AsideLock = HeldLock<struct VoicesAsideTag>;

    // Any thread but the audio thread in real time: waits for the aside lock.
    AsideLock holdVoicesAside() { return AsideLock (asideMutex); }
    // The audio thread's way: tried in real time, waited for in a bounce.
    AsideLock voicesAsideOnAudioThread (bool waitForIt) noexcept { return AsideLock::onAudioThread (asideMutex, waitForIt); }

    // ---- Voices built aside -----------------------------------------------
    // A set of voices built off the audio thread, owned by whoever built it
    // until it is put aside.
    struct VoiceSet
    {
        juce::OwnedArray<juce::SynthesiserVoice> voices;
        unsigned number = 0;
        double sampleRate = 0.0;

        int size() const noexcept { return voices.size(); }
        bool allPrepared() const;

        template <typename Fn>
        void forEachVoice (Fn&& fn) const
        {
            for (auto* voice : voices)
                fn (static_cast<SynthVoice&> (*voice));
        }
    };

    // Any thread but the audio thread in real time, holding none of the
    // synthesizer's locks: builds numVoices (0..8) voices as setNumVoices
    // would (numbered from 1, with the voice mode, the always-glide flag and
    // the playing voices' wave types), each prepared at the rate, under a new
    // set number. Nothing waits aside yet: the builder owns the set.
    std::unique_ptr<VoiceSet> buildVoiceSet (int numVoices, double sampleRate, int blockSize, int numOutputChannels);

    // The set waits aside from now on (not armed): the incoming voices, on
    // which matrix rows are built. Returns the set that waited there before,
    // for the caller to free once no row the passes run names its values.
    std::unique_ptr<VoiceSet> putVoicesAside (const AsideLock&, std::unique_ptr<VoiceSet> set);

    // The set waiting aside is taken in at the start of the next block, if it
    // holds numVoices voices prepared at the present rate (false otherwise,
    // leaving it aside); the notes that sound then go on in it.
    bool armVoicesAside (const AsideLock&, int numVoices);

    // The set waiting aside, armed or not, waits no longer (null when none
    // did), to be freed as putVoicesAside's result is.
    std::unique_ptr<VoiceSet> takeVoicesAside (const AsideLock&);

    bool hasArmedVoices() const noexcept { return armed.load (std::memory_order_acquire); }
    bool hasVoicesAside() const noexcept { return asideWaiting.load (std::memory_order_acquire); }

    // What an exchange did: whether it took the armed set in, and for each
    // place of the new set the place in the replaced one whose note it
    // carries on (-1: none).
    struct Exchange
    {
        bool happened = false;
        std::array<int, maxVoices> carriedFrom {};
    };

    // Audio thread at the start of a block: when a set is armed it takes the
    // playing voices' place, given the voice mode, the always-glide flag and
    // the wave types the playing voices have now. Every note that sounds goes
    // on in it: its voice joins the new set in place of a new one (at its own
    // index where the new set has one), taking that one's values, on which
    // the matrix rows were built. What finds no place left fades out over
    // rebuildFadeSeconds as in a rebuild during playback. Nothing is
    // allocated or freed: the replaced voices wait for takeRetiredVoices
    // (while retiredSetsKept sets wait there, the exchange waits too). In
    // real time (waitForWalks false) it does not happen while a settings walk
    // runs on another thread, and waits for a later block; in a bounce it
    // waits for the walks to end.
    Exchange takeArmedVoices (const AsideLock&, bool waitForWalks);

    // Any thread but the audio thread in real time: the voices the exchanges
    // replaced (null when none wait), for the caller to free once it lets go
    // of the lock. No live row names their values any more (rows are made on
    // a set before it comes in), but the exchange reads them under the lock
    // while it carries the notes' rows over.
    std::unique_ptr<VoiceSet> takeRetiredVoices (const AsideLock&);

    // The voices the next blocks will play: the set waiting aside while there
    // is one, the playing voices otherwise. fn (SynthVoice&) for each, under
    // the aside lock (and as a walk for the playing voices); matrix rows are
    // built on these. Not on the audio thread in real time.
    template <typename Fn>
    void forEachIncomingVoice (Fn&& fn)
    {
        const auto aside = holdVoicesAside();
        if (asideWaiting.load (std::memory_order_relaxed))
        {
            for (auto* voice : voicesAside)
                fn (static_cast<SynthVoice&> (*voice));
            return;
        }
        forEachVoice (fn);
    }

    // As getVoiceSetNumber, getNumVoices, getSampleRate and allVoicesPrepared,
    // for the incoming voices.
    unsigned getIncomingVoiceSetNumber() const;
    int getIncomingNumVoices() const;
    double getIncomingSampleRate() const;
    bool allIncomingVoicesPrepared();

    // SynthVoice::prepareToPlay on every voice.
    void prepareVoices (double newSampleRate, int blockSize, int numOutputChannels);

    // Calls fn (SynthVoice&) for every playing voice. For the processor's
    // settings walks, from any thread, without a lock: neither a rebuild nor
    // an exchange changes the list in the middle of a walk (VoiceWalks). fn
    // must not wait for a thread that changes the list.
    template <typename Fn>
    void forEachVoice (Fn&& fn)
    {
        const VoiceWalks::Walk walk (walks);
        for (auto* voice : voices)
            fn (static_cast<SynthVoice&> (*voice));
    }

    SynthVoice* getSynthVoice (int index) const { return static_cast<SynthVoice*> (getVoice (index)); }

    // ---- Framework overrides ----------------------------------------------
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;
    void handleAftertouch (int midiChannel, int midiNoteNumber, int aftertouchValue) override;
    void handleChannelPressure (int midiChannel, int channelPressureValue) override;
    void handleSustainPedal (int midiChannel, bool isDown) override;
    // The framework's, and also to the voices resting after a note on the channel.
    void handlePitchWheel (int midiChannel, int wheelValue) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;

    // ---- Settings and state -----------------------------------------------
    // Installed by the processor; the synthesizer never calls it.
    std::function<void (int, int)> controllerCallback;
    RelaxedAtomic<SynthVoice::Mode> voiceMode { SynthVoice::Mode::poly };   // copied into every rebuilt voice
    RelaxedAtomic<bool> voicesReady { false };   // false while setNumVoices runs
    std::atomic<unsigned> voiceSetNumber { 0 };
    std::recursive_mutex renderLock;
    RelaxedAtomic<float> unisonMode { 0.0f };    // anything but 0 (NaN too) means unison
    RelaxedAtomic<bool> alwaysGlide { false };   // copied into every rebuilt voice
    // Written by the MIDI handling; read where voices are set up too.
    RelaxedAtomic<float> modWheelValue { 0.0f };         // controller 1, 0..127
    RelaxedAtomic<float> channelPressureValue { 0.0f };  // 0..127
    int lastNoteOnNumber = -1;
    bool sustainHeld = false;                    // one flag for every channel
    std::array<RelaxedAtomic<int>, SynthVoice::numOscillators> savedWaveTypes { 1, 1, 1, 1, 1, 1, 1 };

protected:
    juce::SynthesiserVoice* findFreeVoice (juce::SynthesiserSound*, int midiChannel, int midiNoteNumber,
                                           bool stealIfNoneAvailable) const override;
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound*, int midiChannel, int midiNoteNumber) const override;

private:
    using KeySet = std::bitset<128>;

    // Who walks the playing voices, and when their list changes.
    VoiceWalks walks;
    std::recursive_mutex asideMutex;

    static SynthVoice& asSynthVoice (juce::SynthesiserVoice* voice) noexcept { return static_cast<SynthVoice&> (*voice); }

    // The keys down on the voice's channel (none for a voice without one).
    const KeySet& keysOf (const SynthVoice& voice) const noexcept;
    // A voice counts as key-down while the key it sounds is down.
    void updateKeyDown (SynthVoice& voice) noexcept;
    void releaseSustainedKey (SynthVoice& voice, int key);
    // All notes off, or all sound off, on a channel (every channel outside 1..16).
    void stopVoices (int midiChannel, bool silenceAtOnce);

    // The keys down on each MIDI channel, by note-ons and note-offs.
    std::array<KeySet, 16> keysDown {};
    // The voices' LFO advances, for the voices in step to share.
    std::array<LfoManager::SineAdvances, SynthVoice::numLfos> lfoAdvances {};
    const KeySet noKeys {};

    // Renders the voice's next length samples into the tail, fading from full
    // level to silence, on top of what is left of an earlier tail.
    void captureVoiceTail (int length, SynthVoice& voice);
    // A sounding voice a new note takes, or one whose released key sends it
    // back to the key it held underneath: what it would play goes on in the
    // tail for a short fade, and the voice starts the next note from
    // silence, as a free voice would, keeping the keys it holds. Without it
    // the old note stopped at full level and the next one started from that
    // level with its phases reset.
    void fadeOutStolenVoice (SynthVoice& voice);
    // Whether a voice changing notes fades the old one out: in poly and mono
    // (which plays as poly), with unison or without. A legato voice carries
    // its note on.
    static bool fadesNoteChanges (const SynthVoice& voice) noexcept
    {
        return voice.voiceMode.load() != SynthVoice::Mode::legato;
    }
    // Adds the next numSamples of the tail at startSample (inside the buffer only).
    void addVoiceTail (float* left, float* right, int bufferLength, int startSample, int numSamples) noexcept;

    using WaveTypes = std::array<int, SynthVoice::numOscillators>;
    // The wave types of the last playing voice (the saved ones without any),
    // kept as savedWaveTypes. Inside a walk or a change of the list.
    WaveTypes takeWaveTypesOfPlayingVoices();
    // What a new voice takes from the synthesizer: its number, the voice mode,
    // the always-glide flag, the shared LFO advances and the wave types.
    void setUpNewVoice (SynthVoice& voice, int number, const WaveTypes& waveTypes);
    // A controller's 0..127 as the voices' source value.
    static constexpr float controllerScale = 1.0f / 128.0f;
    // The mod wheel and channel pressure held now, into the voice's sources.
    void takeHeldControllers (SynthVoice& voice) noexcept;
    // The samples a rebuild's fade lasts at this rate.
    static int rebuildFadeLength (double rate) noexcept;

    juce::AudioBuffer<float> voiceTail, tailScratch;
    int tailPosition = 0;
    int tailRemaining = 0;
    int stealFadeLength = 1;

    // The voices built aside and those the last exchange replaced, the first
    // with its set number, count and rate; under the aside lock, and the
    // number, count and rate readable without it. Set numbers count every
    // set made, by setNumVoices or aside.
    juce::OwnedArray<juce::SynthesiserVoice> voicesAside;
    // A few sets can wait to be freed, so that changes in quick succession
    // are taken in while the message thread is busy elsewhere.
    static constexpr int retiredSetsKept = 4;
    std::array<juce::OwnedArray<juce::SynthesiserVoice>, retiredSetsKept> retiredVoices;
    std::atomic<bool> asideWaiting { false };
    std::atomic<unsigned> asideSetNumber { 0 };
    std::atomic<int> asideCount { 0 }, playingCount { 0 };
    std::atomic<unsigned> setNumbersGiven { 0 };
    std::atomic<double> asideSampleRate { 0.0 };
    std::atomic<bool> armed { false };

    // At an exchange: which of the old voices (now retired) go on in the new
    // set, in place of which new voice (noted in carriedFrom); the others fade out.
    void moveSoundingVoices (juce::OwnedArray<juce::SynthesiserVoice>& retired, std::array<int, maxVoices>& carriedFrom);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinSynthesizer)
};
