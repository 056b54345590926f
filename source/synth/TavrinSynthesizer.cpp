// The synthesizer's MIDI handling, voice allocation, voice rebuild and
// per-sample render; see the header for threads and locks.
#include "synth/TavrinSynthesizer.h"

#include "synth/CodePages.h"
#include "synth/VoicePairRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
bool appliesTo (juce::SynthesiserSound& sound, int midiChannel, int midiNoteNumber)
{
    return sound.appliesToNote (midiNoteNumber) && sound.appliesToChannel (midiChannel);
}
} // namespace

TavrinSynthesizer::TavrinSynthesizer()
{
    // Built off the audio thread, before any block: no render path pays for
    // its first run by mapping its code then.
    CodePages::mapPluginCode();
}

TavrinSynthesizer::~TavrinSynthesizer() = default;

//==============================================================================
// Voice set

void TavrinSynthesizer::rebuildVoices (int numVoices, double newSampleRate, int blockSize, int numOutputChannels)
{
    {
        // Sized here, at the host's prepare call, so an exchange at the same
        // rate does not allocate for the fade of the notes it has no place for.
        const std::scoped_lock renderGuard (renderLock);
        const auto fadeLength = rebuildFadeLength (newSampleRate);
        stealFadeLength = std::min (fadeLength, (int) std::max (1.0, std::round (stealFadeSeconds * newSampleRate)));
        voiceTail.setSize (2, fadeLength, false, false, true);
        tailScratch.setSize (2, fadeLength, false, false, true);
        tailRemaining = 0;
    }

    setCurrentPlaybackSampleRate (newSampleRate);
    setNumVoices (numVoices);
    prepareVoices (newSampleRate, blockSize, numOutputChannels);
}

void TavrinSynthesizer::startAfresh()
{
    const std::scoped_lock renderGuard (renderLock);

    // The player's foot and hands stay where they are: a host stopping its
    // processing has not let the pedal up nor the wheels back, and gives no
    // event that would. stopVoices lets the pedal go as a panic does.
    const bool pedalHeld = sustainHeld;
    stopVoices (0, true);

    const juce::ScopedLock voiceGuard (lock);
    sustainHeld = pedalHeld;
    tailRemaining = 0;
    lastNoteOnNumber = -1;
}

void TavrinSynthesizer::setNumVoices (int numVoices)
{
    const VoiceWalks::Change change (walks, true);
    const std::scoped_lock renderGuard (renderLock);
    const juce::ScopedLock voiceGuard (lock);

    voicesReady = false;
    voiceSetNumber.store (++setNumbersGiven, std::memory_order_release);
    numVoices = std::clamp (numVoices, 0, maxVoices);

    const auto waveTypes = numVoices > 0 ? takeWaveTypesOfPlayingVoices() : WaveTypes {};

    for (auto* voice : voices)
        if (voice->isVoiceActive() && ! voice->isKeyDown())
            asSynthVoice (voice).releaseKey (voice->getCurrentlyPlayingNote(), 1.0f);

    voices.clear();   // deletes the last voice first and frees the list

    for (int i = 0; i < numVoices; ++i)
        addVoice (new SynthVoice());

    for (int i = 0; i < voices.size(); ++i)
        setUpNewVoice (asSynthVoice (voices[i]), i + 1, waveTypes);

    playingCount.store (voices.size(), std::memory_order_release);
    voicesReady = true;
}

TavrinSynthesizer::WaveTypes TavrinSynthesizer::takeWaveTypesOfPlayingVoices()
{
    if (! voices.isEmpty())
    {
        const auto& last = asSynthVoice (voices.getLast());
        for (size_t k = 0; k < savedWaveTypes.size(); ++k)
            savedWaveTypes[k] = last.channels[k].oscillator.getWaveType();
    }

    WaveTypes waveTypes {};
    for (size_t k = 0; k < waveTypes.size(); ++k)
        waveTypes[k] = savedWaveTypes[k];
    return waveTypes;
}

void TavrinSynthesizer::setUpNewVoice (SynthVoice& voice, int number, const WaveTypes& waveTypes)
{
    voice.voiceMode = voiceMode.load();
    voice.voiceNumber = number;
    voice.sharedLfoAdvances = &lfoAdvances;
    for (size_t k = 0; k < waveTypes.size(); ++k)
        voice.channels[k].oscillator.setWaveType (waveTypes[k]);
    voice.alwaysGlide = alwaysGlide.load();
    takeHeldControllers (voice);
}

void TavrinSynthesizer::takeHeldControllers (SynthVoice& voice) noexcept
{
    // Before the first matrix pass on a new or newly prepared voice: its rows
    // start from the wheel and pressure the player holds, not from 0.
    voice.setControllerSources (modWheelValue.load() * controllerScale, channelPressureValue.load() * controllerScale);
}

int TavrinSynthesizer::rebuildFadeLength (double rate) noexcept
{
    return (int) std::clamp (std::round (rebuildFadeSeconds * rate), 1.0, 65536.0);
}

//==============================================================================
// Voices built aside

bool TavrinSynthesizer::VoiceSet::allPrepared() const
{
    bool prepared = true;
    forEachVoice ([&prepared] (const SynthVoice& voice) { prepared = prepared && voice.isPrepared; });
    return prepared;
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> TavrinSynthesizer::buildVoiceSet (int numVoices, double newSampleRate,
                                                                                int blockSize, int numOutputChannels)
{
    WaveTypes waveTypes;
    {
        const VoiceWalks::Walk walk (walks);
        waveTypes = takeWaveTypesOfPlayingVoices();
    }

    auto set = std::make_unique<VoiceSet>();
    set->number = ++setNumbersGiven;
    set->sampleRate = newSampleRate;
    for (int i = 0; i < std::clamp (numVoices, 0, maxVoices); ++i)
    {
        auto& voice = *static_cast<SynthVoice*> (set->voices.add (new SynthVoice()));
        setUpNewVoice (voice, i + 1, waveTypes);
        voice.setCurrentPlaybackSampleRate (newSampleRate);
        voice.prepareToPlay (newSampleRate, blockSize, numOutputChannels);
        takeHeldControllers (voice);
    }
    return set;
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> TavrinSynthesizer::putVoicesAside (const AsideLock& asideLock,
                                                                                std::unique_ptr<VoiceSet> set)
{
    asideLock.check (asideMutex);
    auto replaced = std::make_unique<VoiceSet>();
    armed.store (false, std::memory_order_release);
    replaced->number = asideSetNumber;
    replaced->sampleRate = asideSampleRate;
    replaced->voices.swapWith (voicesAside);
    const bool anyReplaced = asideWaiting.load();

    voicesAside.swapWith (set->voices);
    asideSetNumber = set->number;
    asideSampleRate = set->sampleRate;
    asideCount = voicesAside.size();
    asideWaiting.store (true, std::memory_order_release);
    return anyReplaced ? std::move (replaced) : nullptr;
}

bool TavrinSynthesizer::armVoicesAside (const AsideLock& asideLock, int numVoices)
{
    asideLock.check (asideMutex);
    if (! asideWaiting || voicesAside.size() != numVoices || asideSampleRate != getSampleRate())
        return false;

    armed.store (true, std::memory_order_release);
    return true;
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> TavrinSynthesizer::takeVoicesAside (const AsideLock& asideLock)
{
    asideLock.check (asideMutex);
    auto taken = std::make_unique<VoiceSet>();
    armed.store (false, std::memory_order_release);
    if (! asideWaiting.exchange (false))
        return nullptr;
    taken->number = asideSetNumber;
    taken->sampleRate = asideSampleRate;
    taken->voices.swapWith (voicesAside);
    return taken;
}

TavrinSynthesizer::Exchange TavrinSynthesizer::takeArmedVoices (const AsideLock& asideLock, bool waitForWalks)
{
    asideLock.check (asideMutex);
    Exchange exchange;
    exchange.carriedFrom.fill (-1);
    if (! armed.load (std::memory_order_acquire))
        return exchange;

    // No place left for what it replaces (nothing may be freed here): the
    // exchange waits for a later block.
    const auto retired = std::find_if (retiredVoices.begin(), retiredVoices.end(),
                                       [] (const auto& set) { return set.isEmpty(); });
    if (retired == retiredVoices.end())
        return exchange;

    const VoiceWalks::Change change (walks, waitForWalks);
    if (! change.happens())
        return exchange;

    const std::scoped_lock renderGuard (renderLock);
    const juce::ScopedLock voiceGuard (lock);
    const auto waveTypes = takeWaveTypesOfPlayingVoices();
    retired->swapWith (voices);
    voices.swapWith (voicesAside);
    moveSoundingVoices (*retired, exchange.carriedFrom);
    for (int i = 0; i < voices.size(); ++i)
        setUpNewVoice (asSynthVoice (voices[i]), i + 1, waveTypes);

    // The incoming voices stay the same voices: the set number and count
    // are the playing voices' before the aside slot empties.
    voiceSetNumber.store (asideSetNumber, std::memory_order_release);
    playingCount.store (voices.size(), std::memory_order_release);
    asideWaiting.store (false, std::memory_order_release);
    armed.store (false, std::memory_order_release);
    voicesReady = true;
    exchange.happened = true;
    return exchange;
}

void TavrinSynthesizer::moveSoundingVoices (juce::OwnedArray<juce::SynthesiserVoice>& retired,
                                            std::array<int, maxVoices>& carriedFrom)
{
    auto** incoming = voices.getRawDataPointer();
    auto** outgoing = retired.getRawDataPointer();
    std::array<bool, maxVoices> placeTaken {};

    const auto canMove = [] (juce::SynthesiserVoice* voice)
    {
        return voice->isVoiceActive() && asSynthVoice (voice).isPrepared;
    };
    const auto moveInto = [&] (int from, int to)
    {
        asSynthVoice (outgoing[from]).takeValuesOf (asSynthVoice (incoming[to]));
        std::swap (outgoing[from], incoming[to]);
        placeTaken[(size_t) to] = true;
        carriedFrom[(size_t) to] = from;
    };

    // A note keeps its voice's index where the new set has it, so its
    // voice-variance row stays the same; the rest take the free places,
    // held keys before notes already let go.
    const int places = voices.size();
    for (int i = 0; i < std::min (places, retired.size()); ++i)
        if (canMove (outgoing[i]) && asSynthVoice (incoming[i]).isPrepared)
            moveInto (i, i);

    for (const bool keyDownFirst : { true, false })
    {
        for (int i = 0; i < retired.size() && places > 0; ++i)
        {
            auto* voice = outgoing[i];
            if (! canMove (voice) || (keyDownFirst && ! voice->isKeyDown()))
                continue;

            int free = 0;
            while (free < places && (placeTaken[(size_t) free] || ! asSynthVoice (incoming[free]).isPrepared))
                ++free;
            if (free == places)
                break;
            moveInto (i, free);
        }
    }

    // What found no place fades out under the new voices, within the fade's
    // buffers made at the host's prepare call.
    const int fadeLength = std::min (rebuildFadeLength (getSampleRate()), voiceTail.getNumSamples());
    for (auto* voice : retired)
        if (fadeLength > 0 && voice->isVoiceActive() && asSynthVoice (voice).isPrepared && ! asSynthVoice (voice).isResting())
            captureVoiceTail (fadeLength, asSynthVoice (voice));
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> TavrinSynthesizer::takeRetiredVoices (const AsideLock& asideLock)
{
    asideLock.check (asideMutex);
    auto taken = std::make_unique<VoiceSet>();
    taken->voices.ensureStorageAllocated (maxVoices * retiredSetsKept);
    for (auto& set : retiredVoices)
        while (! set.isEmpty())
            taken->voices.add (set.removeAndReturn (set.size() - 1));
    return taken->voices.isEmpty() ? nullptr : std::move (taken);
}

unsigned TavrinSynthesizer::getIncomingVoiceSetNumber() const
{
    return asideWaiting.load (std::memory_order_acquire) ? asideSetNumber.load()
                                                         : voiceSetNumber.load (std::memory_order_acquire);
}

int TavrinSynthesizer::getIncomingNumVoices() const
{
    return asideWaiting.load (std::memory_order_acquire) ? asideCount.load() : playingCount.load (std::memory_order_acquire);
}

double TavrinSynthesizer::getIncomingSampleRate() const
{
    return asideWaiting.load (std::memory_order_acquire) ? asideSampleRate.load() : getSampleRate();
}

bool TavrinSynthesizer::allIncomingVoicesPrepared()
{
    bool prepared = true;
    forEachIncomingVoice ([&prepared] (const SynthVoice& voice) { prepared = prepared && voice.isPrepared; });
    return prepared;
}

void TavrinSynthesizer::captureVoiceTail (int length, SynthVoice& voice)
{
    // What is left of an earlier fade moves to the front; the render below must
    // not take it.
    const int carried = tailRemaining;
    const int total = std::max (length, carried);
    tailRemaining = 0;
    voiceTail.setSize (2, std::max (total, voiceTail.getNumSamples()), true, true, true);
    for (int c = 0; c < 2; ++c)
    {
        auto* samples = voiceTail.getWritePointer (c);
        std::memmove (samples, samples + tailPosition, (size_t) carried * sizeof (float));
        std::fill (samples + carried, samples + total, 0.0f);
    }

    tailScratch.setSize (2, std::max (length, tailScratch.getNumSamples()), false, false, true);
    tailScratch.clear();
    voice.renderSamples (tailScratch.getWritePointer (0), tailScratch.getWritePointer (1), length);

    for (int c = 0; c < 2; ++c)
    {
        auto* samples = voiceTail.getWritePointer (c);
        const auto* rendered = tailScratch.getReadPointer (c);
        for (int i = 0; i < length; ++i)
            samples[i] += rendered[i] * ((float) (length - i) / (float) length);
    }

    tailPosition = 0;
    tailRemaining = total;
}

void TavrinSynthesizer::fadeOutStolenVoice (SynthVoice& voice)
{
    // A voice that has fallen silent is taken as it is, so nothing changes
    // where no sounding note is cut.
    if (! voice.isVoiceActive() || ! voice.isPrepared || voiceTail.getNumSamples() == 0
        || std::max (std::abs (voice.output.lastLeft), std::abs (voice.output.lastRight)) < SynthVoice::silenceLevel)
        return;

    captureVoiceTail (std::min (stealFadeLength, voiceTail.getNumSamples()), voice);
    voice.startFromSilence();
}

void TavrinSynthesizer::addVoiceTail (float* left, float* right, int bufferLength, int startSample, int numSamples) noexcept
{
    const int count = std::min (tailRemaining, std::max (0, numSamples));
    const auto* tailLeft = voiceTail.getReadPointer (0, tailPosition);
    const auto* tailRight = voiceTail.getReadPointer (1, tailPosition);
    for (int i = 0; i < count; ++i)
    {
        const int s = startSample + i;
        if (s < 0 || s >= bufferLength)
            continue;
        left[s] += tailLeft[i];
        if (right != nullptr)
            right[s] += tailRight[i];
    }
    tailPosition += count;
    tailRemaining -= count;
}

void TavrinSynthesizer::prepareVoices (double newSampleRate, int blockSize, int numOutputChannels)
{
    const VoiceWalks::Change change (walks, true);
    const std::scoped_lock renderGuard (renderLock);
    const juce::ScopedLock voiceGuard (lock);

    for (auto* voice : voices)
    {
        asSynthVoice (voice).prepareToPlay (newSampleRate, blockSize, numOutputChannels);
        takeHeldControllers (asSynthVoice (voice));
    }
}

bool TavrinSynthesizer::allVoicesPrepared()
{
    bool prepared = true;
    forEachVoice ([&prepared] (const SynthVoice& voice) { prepared = prepared && voice.isPrepared; });
    return prepared;
}

//==============================================================================
// MIDI

void TavrinSynthesizer::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    // The framework indexes its per-channel tables with the channel.
    if (midiChannel < 1 || midiChannel > 16)
        return;

    lastNoteOnNumber = midiNoteNumber;
    keysDown[(size_t) midiChannel - 1].set ((size_t) (midiNoteNumber & 127));

    if (unisonMode != 0.0f)
    {
        for (auto* sound : sounds)
        {
            if (! appliesTo (*sound, midiChannel, midiNoteNumber))
                continue;

            for (auto* voice : voices)
                startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
            return;
        }
    }

    for (auto* sound : sounds)
    {
        if (! appliesTo (*sound, midiChannel, midiNoteNumber))
            continue;

        for (auto* voice : voices)
        {
            auto& synthVoice = asSynthVoice (voice);
            synthVoice.setSustainPedalDown (sustainHeld);
            synthVoice.startedUnderSustain = sustainHeld;
            synthVoice.markNewest (false);
        }

        auto* voice = findFreeVoice (sound, midiChannel, midiNoteNumber, true);
        if (voice != nullptr && fadesNoteChanges (asSynthVoice (voice)))
            fadeOutStolenVoice (asSynthVoice (voice));
        startVoice (voice, sound, midiChannel, midiNoteNumber, velocity);
    }
}

void TavrinSynthesizer::noteOff (int midiChannel, int midiNoteNumber, float velocity, bool)
{
    const juce::ScopedLock guard (lock);

    if (midiChannel >= 1 && midiChannel <= 16)
        keysDown[(size_t) midiChannel - 1].reset ((size_t) (midiNoteNumber & 127));

    for (auto* voice : voices)
    {
        auto& synthVoice = asSynthVoice (voice);

        if (synthVoice.newestKey != midiNoteNumber && ! sustainHeld)
            std::erase (synthVoice.heldKeys, midiNoteNumber);

        if (! synthVoice.isPlayingChannel (midiChannel))
            continue;

        // Only the voices sounding this key count as key-up from now on; a
        // voice that goes back to an earlier key takes that key's state.
        bool keyChanged = synthVoice.currentNote == midiNoteNumber;

        const auto sound = synthVoice.getCurrentlyPlayingSound();
        if (sound != nullptr && appliesTo (*sound, midiChannel, midiNoteNumber)
            && ! synthVoice.isSustainPedalDown() && ! synthVoice.isSostenutoPedalDown() && ! sustainHeld
            && synthVoice.targetPitch == (float) midiNoteNumber)
        {
            // A taken voice whose new key goes back to the one still held
            // underneath changes notes as the taking did.
            if (fadesNoteChanges (synthVoice) && synthVoice.keyToReturnTo (midiNoteNumber).has_value())
                fadeOutStolenVoice (synthVoice);
            synthVoice.releaseKey (midiNoteNumber, velocity);
            keyChanged = true;
        }

        if (keyChanged)
            updateKeyDown (synthVoice);
    }
}

void TavrinSynthesizer::handleSustainPedal (int, bool isDown)
{
    const juce::ScopedLock guard (lock);

    if (isDown)
    {
        // Voices started from now on are marked by noteOn.
        sustainHeld = true;
        return;
    }

    sustainHeld = false;

    // Keys let go while the pedal was down are held no more, before anything
    // is released: a voice goes back only to a key still down, and one whose
    // keys all went up releases the note it sounds.
    for (auto* voice : voices)
    {
        auto& synthVoice = asSynthVoice (voice);
        const auto& channelKeys = keysOf (synthVoice);
        std::erase_if (synthVoice.heldKeys, [&channelKeys] (int key) { return ! channelKeys.test ((size_t) (key & 127)); });
    }

    // One pedal for every channel, so its release reaches the voices of every
    // channel; it releases only voices whose keys are up.
    for (auto* voice : voices)
    {
        auto& synthVoice = asSynthVoice (voice);
        synthVoice.setSustainPedalDown (false);

        if (! synthVoice.isKeyDown() && ! synthVoice.isSostenutoPedalDown()
            && synthVoice.targetPitch == (float) lastNoteOnNumber)
        {
            releaseSustainedKey (synthVoice, lastNoteOnNumber);
        }

        for (auto* other : voices)
            if (other->isVoiceActive() && ! other->isKeyDown())
                releaseSustainedKey (asSynthVoice (other), asSynthVoice (other).currentNote);
    }
}

void TavrinSynthesizer::releaseSustainedKey (SynthVoice& voice, int key)
{
    // Back to a key still held: as at a key's own release.
    if (fadesNoteChanges (voice) && voice.keyToReturnTo (key).has_value())
        fadeOutStolenVoice (voice);
    voice.releaseKey (key, 1.0f);
    updateKeyDown (voice);
}

const TavrinSynthesizer::KeySet& TavrinSynthesizer::keysOf (const SynthVoice& voice) const noexcept
{
    for (int channel = 1; channel <= 16; ++channel)
        if (voice.isPlayingChannel (channel))
            return keysDown[(size_t) channel - 1];
    return noKeys;
}

void TavrinSynthesizer::updateKeyDown (SynthVoice& voice) noexcept
{
    voice.setKeyDown (voice.isVoiceActive() && ! voice.released && keysOf (voice).test ((size_t) (voice.currentNote & 127)));
}

void TavrinSynthesizer::handleMidiEvent (const juce::MidiMessage& message)
{
    // The framework treats both as all notes off.
    if (message.isAllSoundOff())
        stopVoices (message.getChannel(), true);
    else
        juce::Synthesiser::handleMidiEvent (message);
}

void TavrinSynthesizer::allNotesOff (int midiChannel, bool)
{
    stopVoices (midiChannel, false);
}

void TavrinSynthesizer::stopVoices (int midiChannel, bool silenceAtOnce)
{
    const juce::ScopedLock guard (lock);

    const bool everyChannel = midiChannel < 1 || midiChannel > 16;
    for (size_t channel = 0; channel < keysDown.size(); ++channel)
        if (everyChannel || channel == (size_t) midiChannel - 1)
            keysDown[channel].reset();

    // A panic also lets the pedals go, so the next notes stop when their keys do.
    sustainHeld = false;

    for (auto* voice : voices)
    {
        if (! everyChannel && ! voice->isPlayingChannel (midiChannel))
            continue;

        auto& synthVoice = asSynthVoice (voice);
        synthVoice.setKeyDown (false);
        synthVoice.setSustainPedalDown (false);
        synthVoice.setSostenutoPedalDown (false);

        if (silenceAtOnce)
            synthVoice.silence();
        else if (synthVoice.noteActive)
            synthVoice.releaseAllKeys();
    }
}

void TavrinSynthesizer::handleController (int midiChannel, int controllerNumber, int controllerValue)
{
    // Sustain (64), sostenuto (66) and soft pedal (67) go through the framework's
    // handlers; the voices' own controller handler does nothing.
    juce::Synthesiser::handleController (midiChannel, controllerNumber, controllerValue);

    if (controllerNumber == 1)
        modWheelValue = (float) controllerValue;
}

void TavrinSynthesizer::takeControllersOfFirstSample (const juce::MidiBuffer& midi)
{
    const std::scoped_lock guard (renderLock);
    bool taken = false;
    for (const auto event : midi)
    {
        // (events before the block are dropped, as handleMidiEventsAt does)
        if (event.samplePosition > 0)
            break;
        const auto message = event.getMessage();
        if (event.samplePosition < 0 || ! (message.isControllerOfType (1) || message.isChannelPressure()))
            continue;
        if (message.isChannelPressure())
            handleChannelPressure (message.getChannel(), message.getChannelPressureValue());
        else
            handleController (message.getChannel(), 1, message.getControllerValue());
        taken = true;
    }

    if (taken)
        for (auto* voice : voices)
            takeHeldControllers (asSynthVoice (voice));
}

void TavrinSynthesizer::handlePitchWheel (int midiChannel, int wheelValue)
{
    const juce::ScopedLock guard (lock);
    juce::Synthesiser::handlePitchWheel (midiChannel, wheelValue);

    // A resting voice has no channel any more, but its oscillators keep
    // running at the pitch the wheel gives them (SynthVoice::isResting).
    for (auto* voice : voices)
    {
        auto& synthVoice = asSynthVoice (voice);
        if (synthVoice.isResting() && (midiChannel <= 0 || synthVoice.getRestingChannel() == midiChannel))
            synthVoice.pitchWheelMoved (wheelValue);
    }
}

void TavrinSynthesizer::handleAftertouch (int, int, int)
{
    // Polyphonic aftertouch reaches no voice; "AFTERTOUCH" follows channel pressure.
}

void TavrinSynthesizer::handleChannelPressure (int, int newChannelPressureValue)
{
    channelPressureValue = (float) newChannelPressureValue;
}

//==============================================================================
// Voice allocation

juce::SynthesiserVoice* TavrinSynthesizer::findFreeVoice (juce::SynthesiserSound* sound, int midiChannel,
                                                          int midiNoteNumber, bool stealIfNoneAvailable) const
{
    const juce::ScopedLock guard (lock);

    if (voices.isEmpty() || ! stealIfNoneAvailable)
        return nullptr;

    return findVoiceToSteal (sound, midiChannel, midiNoteNumber);
}

juce::SynthesiserVoice* TavrinSynthesizer::findVoiceToSteal (juce::SynthesiserSound* sound, int, int) const
{
    // Oldest first; voices never started share a stamp and keep their list order
    // (an insertion sort is stable and needs no memory).
    std::array<juce::SynthesiserVoice*, maxVoices> candidates {};
    size_t count = 0;
    for (auto* voice : voices)
    {
        if (count == candidates.size() || ! voice->canPlaySound (sound))
            continue;

        size_t position = count++;
        for (; position > 0 && voice->wasStartedBefore (*candidates[position - 1]); --position)
            candidates[position] = candidates[position - 1];
        candidates[position] = voice;
    }

    const auto first = candidates.begin();
    const auto last = first + (std::ptrdiff_t) count;
    const auto firstWhere = [first, last] (auto&& predicate) { return std::find_if (first, last, predicate); };

    if (auto it = firstWhere ([] (auto* v) { return ! v->isVoiceActive(); }); it != last)
        return *it;
    if (auto it = firstWhere ([] (auto* v) { return ! asSynthVoice (v).noteActive; }); it != last)
        return *it;
    if (auto it = firstWhere ([] (auto* v) { return ! v->isKeyDown(); }); it != last)
        return *it;
    return count > 0 ? *first : nullptr;
}

//==============================================================================
// Render

void TavrinSynthesizer::renderSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const std::scoped_lock guard (renderLock);

    const float wheel = modWheelValue.load() * controllerScale;
    const float pressure = channelPressureValue.load() * controllerScale;

    // Only samples inside the buffer are written; the run as a whole is rendered.
    const int bufferLength = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;
    float* left = bufferLength > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = bufferLength > 0 && buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const int first = startSample, end = startSample + std::max (0, numSamples);

    // A run wholly inside the buffer renders its sounding voices two by two,
    // their filters side by side (VoicePairRender); the voices still
    // add to the mix in order (the others only keep time or render outside
    // the buffer), so a voice may wait for its partner.
    const bool inside = first >= 0 && end <= bufferLength && end > first;
    SynthVoice* waiting = nullptr;
    auto renderWaiting = [&]
    {
        if (waiting != nullptr)
            waiting->renderSamples (left + first, right != nullptr ? right + first : nullptr, end - first);
        waiting = nullptr;
    };

    for (auto* voice : voices)
    {
        // The controllers only move with MIDI, which never arrives inside a run:
        // one look per run gives every sample the same sources.
        auto& synthVoice = asSynthVoice (voice);
        synthVoice.setControllerSources (wheel, pressure);

        // A resting voice renders nothing but keeps time (SynthVoice::renderSamples).
        if (! (synthVoice.isVoiceActive() || synthVoice.isResting()) || ! synthVoice.isPrepared)
            continue;

        if (inside && synthVoice.canRenderInPair())
        {
            if (waiting == nullptr)
            {
                waiting = &synthVoice;
                continue;
            }
            VoicePairRender::render (*waiting, synthVoice, left + first, right != nullptr ? right + first : nullptr, end - first);
            waiting = nullptr;
            continue;
        }

        // Before, inside and after the buffer.
        const int insideStart = std::clamp (first, 0, bufferLength);
        const int insideEnd = std::clamp (end, insideStart, bufferLength);
        synthVoice.renderSamples (nullptr, nullptr, std::max (0, std::min (end, insideStart) - first));
        if (insideEnd > insideStart)
            synthVoice.renderSamples (left + insideStart, right != nullptr ? right + insideStart : nullptr, insideEnd - insideStart);
        synthVoice.renderSamples (nullptr, nullptr, end - std::max (first, insideEnd));
    }
    renderWaiting();

    if (tailRemaining > 0)
        addVoiceTail (left, right, bufferLength, first, end - first);
}

void TavrinSynthesizer::renderBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const std::scoped_lock guard (renderLock);
    const int numSamples = buffer.getNumSamples();
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();

    for (int s = 0; s < numSamples;)
    {
        handleMidiEventsAt (event, lastEvent, s);

        const int runEnd = event != lastEvent ? std::min (numSamples, (*event).samplePosition) : numSamples;
        renderSamples (buffer, s, runEnd - s);
        s = runEnd;
    }
}
