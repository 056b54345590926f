// One voice: construction, set-up, note lifecycle, pitch and glide, and the
// per-sample render (its rest is VoiceRest's). See the header for who calls
// what on which thread.
#include "synth/SynthVoice.h"

#include "parameters/FloatCompare.h"
#include "synth/ReferenceRate.h"
#include "synth/SmoothedTarget.h"
#include "synth/StretchScan.h"
#include "synth/VoiceRest.h"
#include "synth/VoiceTargets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace
{
using Slot = SynthVoice::ModulationTargetSlot;
using TargetSetUp = VoiceTargets::SetUp;

} // namespace

SynthVoice::SynthVoice()
{
    VoiceTargets::forEach (*this, [] (Slot& slot, const std::string& id, const TargetSetUp& setUp) {
        slot.value = std::make_shared<ConnectableValue> (juce::String (id), 1.0f);
        if (setUp.isDestination)
            slot.weakValue = slot.value;
    });

    writtenSourceBases.fill (std::numeric_limits<float>::quiet_NaN());
    heldKeys.reserve (maxHeldKeys);
}

SynthVoice::~SynthVoice() = default;

bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return sound != nullptr;
}

void SynthVoice::registerModulationTarget (const std::shared_ptr<ConnectableValue>& value, const std::string& id)
{
    value->isVoiceValue = true;
    value->voiceNumber = voiceNumber;
    modulationTargets[id] = DestinationBinding { value, true };

    numRegisteredValues = modulationTargets.size() <= registeredValues.size() ? 0 : -1;
    if (numRegisteredValues < 0)
        return;
    for (auto& [registeredId, binding] : modulationTargets)
        registeredValues[(size_t) numRegisteredValues++] = binding.value.lock();
}

//==============================================================================
// Set-up

void SynthVoice::prepareToPlay (double sampleRate, int samplesPerBlock, int outputChannels)
{
    isPrepared = false;
    setCurrentPlaybackSampleRate (sampleRate);

    for (auto& channel : channels)
        channel.oscillator.prepareToPlay (sampleRate);
    // Random starts (0 … 6.2 radians) for the oscillators whose flag is set, 0 for the others.
    for (auto& channel : channels)
        channel.oscillator.resetPhase();

    for (auto& envelope : envelopes)
        envelope.setSampleRate (sampleRate);
    for (auto& filter : filters)
        filter.bank.prepare (samplesPerBlock, sampleRate);

    for (size_t e = 0; e < envelopes.size(); ++e)
        envelopeSettings[e].prepare (envelopes[e], envelopeOffsets (e), envelopeCurves[e]);

    // Sent whether or not anything changed: the banks were just cleared.
    for (int f = 0; f < numFilters; ++f)
    {
        auto& filter = filters[(size_t) f];
        const auto settings = filter.readSettings (cutoffOffset, resonanceOffset);
        filter.takeSettings (settings);
        filter.applyEnvelopeTerm (filterEnvelopeValue, settings.envelopeAmount, true);
        noteFilterChange (f);
    }

    for (int k = 0; k < numLfos; ++k)
    {
        lfos[(size_t) k].prepareToPlay (sampleRate, samplesPerBlock, outputChannels);
        lfos[(size_t) k].setFrequency (lfoFreqs[(size_t) k]->readFinalValue());
    }

    modWheel->setBaseValue (0.0f);
    keyTrack->setBaseValue (0.0f);
    velocity->setBaseValue (0.0f);
    writtenSourceBases.fill (std::numeric_limits<float>::quiet_NaN());

    for (auto& channel : channels)
    {
        channel.gainSmoother.reset (smootherRampLength);
        channel.panSmoother.reset (smootherRampLength);
    }
    output.panSmoother.reset (smootherRampLength);
    for (auto& channel : channels)
        channel.appliedCents = 0.0f;

    numSlots = 0;
    VoiceTargets::forEach (*this, [this] (Slot& slot, const std::string& id, const TargetSetUp& setUp) {
        if (numSlots < (int) slotsInOrder.size())
            slotsInOrder[(size_t) numSlots++] = &slot;
        slot.weakValue = slot.value;
        registerModulationTarget (slot.value, id);
        if (! std::isnan (setUp.limits.start))
            slot->setRange ({ setUp.limits.start, setUp.limits.end });
        if (setUp.exponential)
            slot->setExponential (true);
        if (! std::isnan (setUp.base))
            slot->setBaseValue (setUp.base);
    });

    isPrepared = true;
}

void SynthVoice::takeValuesOf (SynthVoice& incoming) noexcept
{
    jassert (numSlots == incoming.numSlots);
    for (int n = 0; n < std::min (numSlots, incoming.numSlots); ++n)
    {
        auto& mine = *slotsInOrder[(size_t) n];
        auto& theirs = *incoming.slotsInOrder[(size_t) n];
        std::swap (mine, theirs);
        mine->setBaseValue (theirs->baseValue);
    }
    std::swap (modulationTargets, incoming.modulationTargets);
    std::swap (registeredValues, incoming.registeredValues);
    std::swap (numRegisteredValues, incoming.numRegisteredValues);

    // The sources it writes at every control tick are written anew into
    // their new values, and the matrix follows this voice where it did.
    writtenSourceBases.fill (std::numeric_limits<float>::quiet_NaN());
    markNewest (isNewestVoice);
}

//==============================================================================
// Note lifecycle

void SynthVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    VoiceRest::end (*this, currentPitchWheelPosition);
    markNewest (true);
    triggerNote (midiNoteNumber, noteVelocity, currentPitchWheelPosition);

    forgetOldestKeyIfFull();
    heldKeys.push_back (midiNoteNumber);
    heldKeyCount = (int) heldKeys.size();
    newestKey = midiNoteNumber;
    topHeldKey = midiNoteNumber;
}

void SynthVoice::markNewest (bool newest)
{
    if (numRegisteredValues >= 0)
    {
        for (int n = 0; n < numRegisteredValues; ++n)
            if (auto* value = registeredValues[(size_t) n].get())
                value->isLatestVoiceValue = newest;
    }
    else
    {
        for (auto& [id, binding] : modulationTargets)
            if (auto value = binding.value.lock())
                value->isLatestVoiceValue = newest;
    }
    isNewestVoice = newest;
}

void SynthVoice::forgetOldestKeyIfFull()
{
    if (heldKeys.size() >= maxHeldKeys)
        heldKeys.erase (heldKeys.begin());
}

void SynthVoice::stopNote (float, bool) {}

void SynthVoice::setEnvelopeFlags (bool legatoHold, bool keepCounters)
{
    for (auto& envelope : envelopes)
    {
        envelope.setLegatoHold (legatoHold);
        envelope.setKeepCounters (keepCounters);
    }
}

void SynthVoice::retriggerLfos()
{
    for (size_t k = 0; k < lfos.size(); ++k)
        if (lfoRetrigger[k])
            lfos[k].resetPhase();
}

void SynthVoice::restartOscillatorPhases()
{
    if (! randomPhase)
        for (auto& channel : channels)
            channel.oscillator.resetPhase();
}

void SynthVoice::startEnvelopes (bool freshStart)
{
    if (freshStart)
        for (auto& envelope : envelopes)
            envelope.setKeepCounters (false);

    for (auto& envelope : envelopes)
        envelope.noteOn();
    noteActive = true;
}

void SynthVoice::applyLfoRates()
{
    for (size_t k = 0; k < lfos.size(); ++k)
        lfos[k].setFrequency (lfoFreqs[k]->readFinalValue());
}

void SynthVoice::triggerNote (int note, float noteVelocity, int pitchWheel)
{
    velocity->setBaseValue (noteVelocity);
    keyTrack->setBaseValue ((float) ((double) note / 127.0));

    currentNote = note;
    if (currentPitch == -1.0)
        currentPitch = note;

    const Mode mode = voiceMode;
    const bool glideAlways = alwaysGlide;
    const bool continuesLegato = mode == Mode::legato && ! released;

    if (startedUnderSustain)
    {
        // The pedal keeps the envelopes' flags as they are, but not the
        // phases: a note struck under it starts where the same note starts
        // without it. Left running, a voice never played before would start
        // at the phases drawn when it was prepared, and one played before at
        // wherever its last note stopped: with random phase off, a quieter,
        // hollow note that differs in every session and every bounce.
        if (! continuesLegato)
            restartOscillatorPhases();
        startEnvelopes (false);
        retriggerLfos();
    }
    else if (continuesLegato)
    {
        // Legato continuation: the envelopes go on, phases and LFOs are left alone.
        setEnvelopeFlags (true, true);
        startEnvelopes (false);
    }
    else
    {
        restartOscillatorPhases();
        startEnvelopes (true);
        retriggerLfos();
    }

    targetPitch = (float) note;

    if (mode == Mode::legato)
    {
        if (! released)
        {
            beginGlide();
            setEnvelopeFlags (true, true);
        }
        else
        {
            setEnvelopeFlags (true, false);
            tuneOscillators ((float) note, (float) pitchWheel);
        }
    }

    if (glideAlways)
    {
        beginGlide();
    }
    else if (mode == Mode::poly || mode == Mode::mono)
    {
        for (auto& envelope : envelopes)
            envelope.setLegatoHold (false);
        tuneOscillators ((float) note, (float) pitchWheel);
    }

    // After a release a later glide starts from this note, not from the old pitch.
    if (released && ! glideAlways)
        currentPitch = note;

    lastNotePitch = (float) note;
    released = false;

    applyLfoRates();

    if (! firstNoteSeen)
    {
        if (settingsRefreshCallback)
            settingsRefreshCallback();
        firstNoteSeen = true;
    }
}

std::optional<int> SynthVoice::keyToReturnTo (int key) const noexcept
{
    if (heldKeyCount < 2 || startedUnderSustain)
        return std::nullopt;

    // The key on top once every occurrence of this one has gone; with none
    // left, the one recorded on top.
    const auto other = std::find_if (heldKeys.rbegin(), heldKeys.rend(), [key] (int held) { return held != key; });
    const int top = other != heldKeys.rend() ? *other : topHeldKey;
    if (top == key)
        return std::nullopt;
    return top;
}

void SynthVoice::releaseKey (int key, float releaseVelocity)
{
    if (heldKeyCount >= 2 && ! startedUnderSustain)
    {
        const auto returnKey = keyToReturnTo (key);
        std::erase (heldKeys, key);
        if (returnKey.has_value())
        {
            topHeldKey = *returnKey;
            triggerNote (topHeldKey, releaseVelocity, (int) pitchWheelPosition);
            heldKeyCount = (int) heldKeys.size();
            return;
        }
        // The other keys it held were let go meanwhile: the key let go is
        // released as it sounds. Starting it again first reset the phases
        // (a step) a sample before its release.
    }
    else if (topHeldKey != key)
    {
        std::erase (heldKeys, key);
        heldKeyCount = (int) heldKeys.size();
        return;
    }

    releaseAllKeys();
}

void SynthVoice::releaseAllKeys()
{
    for (auto& envelope : envelopes)
        envelope.noteOff();
    released = true;
    noteActive = false;
    heldKeys.clear();
    heldKeyCount = 0;
    for (auto& envelope : envelopes)
        envelope.setKeepCounters (false);
}

void SynthVoice::startFromSilence() noexcept
{
    for (auto& envelope : envelopes)
        envelope.reset();
    for (auto& filter : filters)
        filter.bank.clearFilters();
    output.clear();
}

void SynthVoice::silence()
{
    releaseAllKeys();
    startFromSilence();
    glidingUp = glidingDown = false;
    // No note: the render skips the voice, and it is the first one a note
    // takes. It stands still until then, as a voice never started does.
    clearCurrentNote();
    resting = false;
}

//==============================================================================
// Pitch, glide and controllers

void SynthVoice::tuneOscillators (float pitch, float wheel)
{
    const double bend = ((double) wheel - (double) wheelCentre) / (double) wheelCentre;

    for (size_t k = 0; k < channels.size(); ++k)
    {
        auto& oscillator = channels[k].oscillator;
        const float m = pitch + (float) (bend * (double) oscillator.pitchBendRange.load (std::memory_order_relaxed));
        oscillator.baseFrequency = 440.0 * std::exp2 (((double) m - 69.0) / 12.0);

        const float octaves = oscPitchCents[k] / 1200.0f;
        const auto f = (float) (std::exp2 ((double) octaves) * (double) (float) oscillator.baseFrequency);
        oscillator.setFrequency (std::min (std::abs (f), frequencyCeiling));
    }
}

void SynthVoice::updatePitch()
{
    tuneOscillators ((float) currentPitch, pitchWheelPosition);
}

void SynthVoice::beginGlide()
{
    if (targetPitch > currentPitch)
    {
        glidingUp = true;
        glidingDown = false;
    }
    else if (targetPitch < currentPitch)
    {
        glidingUp = false;
        glidingDown = true;
    }

    // The parameter never goes below 0.01; anything else (0, NaN) would make the
    // step infinite or undefined.
    double amount = glideAmount;
    if (! (amount >= 0.01))
        amount = 0.01;

    const double step = scaledGlide ? 0.2 / amount
                                    : std::abs ((double) ((int) targetPitch - (int) currentPitch) * 0.01 / amount);
    // The step is voiced per sample at the reference rate; scaled to the voice's
    // rate, a glide takes the same time at every rate.
    glideStep = (float) ((double) (float) step * 0.002 * referencerate::samplesPerSample (getSampleRate()));
    updatePitch();
}

void SynthVoice::advanceGlide() noexcept
{
    if (glidingUp)
    {
        if (currentPitch < targetPitch)
            currentPitch += glideStep;
        else
        {
            glidingUp = false;
            currentPitch = targetPitch;
        }
        updatePitch();
    }

    if (glidingDown)
    {
        if (targetPitch < currentPitch)
            currentPitch -= glideStep;
        else
        {
            glidingDown = false;
            currentPitch = targetPitch;
        }
        updatePitch();
    }
}

void SynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    if ((float) newPitchWheelValue == pitchWheelPosition)
        return;

    pitchWheelPosition = (float) newPitchWheelValue;
    tuneOscillators (lastNotePitch, pitchWheelPosition);
}

void SynthVoice::controllerMoved (int, int) {}

void SynthVoice::aftertouchChanged (int newAftertouchValue)
{
    aftertouch->setBaseValue ((float) newAftertouchValue);
    writtenSourceBases[aftertouchSource] = std::numeric_limits<float>::quiet_NaN();
}

//==============================================================================
// Render

float SynthVoice::writeSource (size_t source, ModulationTargetSlot& slot, float base) noexcept
{
    // The matrix passes recompute the final value themselves whenever their sums
    // move, so an unchanged base needs no new one; the comparison with the copy
    // kept here spares a visit to the value itself, which only the render writes.
    if (base != writtenSourceBases[source])
    {
        slot->setOwnBaseValue (base);
        writtenSourceBases[source] = slot->baseValue;
    }
    return writtenSourceBases[source];
}

void SynthVoice::setControllerSources (float modWheelValue, float pressureValue) noexcept
{
    writeSource (modWheelSource, modWheel, modWheelValue);
    writeSource (aftertouchSource, aftertouch, pressureValue);
}

const VoiceEnvelopeSettings::Offsets* SynthVoice::envelopeOffsets (size_t e) const noexcept
{
    // The third envelope has no variance offsets.
    return e == 0 ? &ampEnvelopeOffsets : e == 1 ? &filterEnvelopeOffsets : nullptr;
}

void SynthVoice::updateOscillatorControls (int k)
{
    const auto index = (size_t) k;
    const float cents = oscCoarses[index]->readFinalValue() * 100.0f + oscFines[index]->readFinalValue()
                      + oscDetuneCents[index].load();
    oscPitchCents[index] = cents;
    // Oscillator 1 compares with what it last applied instead of testing the flags.
    channels[index].updateControls (cents, *oscGains[index].value, *oscPans[index].value, *oscShapes[index].value, k == 0);
}

void SynthVoice::noteFilterChange (int f) noexcept
{
    filterDisplayCutoff[(size_t) f] = filters[(size_t) f].noteChange();
}

SynthVoice::RunSettings SynthVoice::readRunSettings() const noexcept
{
    RunSettings settings;
    for (size_t k = 0; k < oscillatorOn.size(); ++k)
        if (oscillatorOn[k] != 0.0f)
            settings.oscillatorsOn[(size_t) settings.numOscillatorsOn++] = k;
    for (size_t e = 0; e < envelopeOn.size(); ++e)
        settings.envelopeOn[e] = envelopeOn[e] != 0.0f;
    for (size_t j = 0; j < lfoOn.size(); ++j)
    {
        settings.lfoOn[j] = lfoOn[j] != 0.0f;
        // A shared LFO runs on one voice only; the processor copies its value into the others.
        settings.lfoDrives[j] = ! lfoGlobal[j] || (lfoRetrigger[j] ? isNewestVoice.load() : voiceNumber == 1);
    }
    for (size_t f = 0; f < filterOn.size(); ++f)
        settings.filterOn[f] = filterOn[f] != 0.0f;
    settings.voicePan = voicePan;
    settings.controlDivisor = std::max (1, controlRateDivisor.load());
    return settings;
}

// Not inlined into the stretch: with the mix's loops it is large enough that
// the stretch render around it would lose the inlining of its own per-sample
// calls.
[[gnu::noinline]] void SynthVoice::renderOscillators (const RunSettings& settings, int numSamples,
                                                     StretchBuffer& left, StretchBuffer& right) noexcept
{
    // Every oscillator over the stretch (OscManager::renderAll runs them side
    // by side), then each added into the mix in oscillator order, so every
    // sample sums exactly as a sample-by-sample render does.
    static_assert (numOscillators <= OscManager::maxOscillators);
    std::array<StretchBuffer, numOscillators> waves;
    std::array<OscManager*, numOscillators> oscillators {};
    std::array<float*, numOscillators> outs {};
    const int count = settings.numOscillatorsOn;
    for (int n = 0; n < count; ++n)
    {
        oscillators[(size_t) n] = &channels[settings.oscillatorsOn[(size_t) n]].oscillator;
        outs[(size_t) n] = waves[(size_t) n].data();
    }
    OscManager::renderAll (oscillators.data(), outs.data(), count, numSamples);

    std::array<OscillatorChannel*, numOscillators> mixed {};
    bool steady = true;
    for (int n = 0; n < count; ++n)
    {
        mixed[(size_t) n] = &channels[settings.oscillatorsOn[(size_t) n]];
        steady = steady && mixed[(size_t) n]->isSteady();
    }
    if (steady)
    {
        OscillatorChannel::mixSteady (mixed.data(), outs.data(), count, numSamples, left.data(), right.data());
        return;
    }

    std::fill_n (left.begin(), numSamples, 0.0f);
    std::fill_n (right.begin(), numSamples, 0.0f);
    for (int n = 0; n < count; ++n)
        mixed[(size_t) n]->mixInto (waves[(size_t) n].data(), numSamples, left.data(), right.data());
}

forcedinline void SynthVoice::renderEnvelopes (const RunSettings& settings, int numSamples, EnvelopeBuffers& values) noexcept
{
    std::array<AdsrEnvelope*, numEnvelopes> running {};
    std::array<float*, numEnvelopes> outs {};
    size_t count = 0;
    for (size_t e = 0; e < envelopes.size(); ++e)
    {
        if (settings.envelopeOn[e])
        {
            running[count] = &envelopes[e];
            outs[count++] = values[e].data();
        }
    }

    static_assert (numEnvelopes == 3);
    if (count == 3)
        AdsrEnvelope::renderTogether<3> (running, outs, numSamples);
    else if (count == 2)
        AdsrEnvelope::renderTogether<2> ({ running[0], running[1] }, { outs[0], outs[1] }, numSamples);
    else if (count == 1)
        running[0]->renderSamples (outs[0], numSamples);
}

forcedinline void SynthVoice::applyAmplitudeEnvelope (const RunSettings& settings, int numSamples, StretchBuffer& levels,
                                                      StretchBuffer& left, StretchBuffer& right) noexcept
{
    if (! settings.envelopeOn[0])
        return;

    // Each sample is scaled by the level as the source would hold it (a
    // non-finite envelope value leaves the source's value as it was); only
    // the stretch's last level is written to the source, which nothing reads
    // within the stretch.

    if (! stretchscan::allFinite (levels.data(), numSamples))
    {
        float held = envelopeOutputs[0]->baseValue;
        for (int i = 0; i < numSamples; ++i)
            levels[(size_t) i] = held = std::isfinite (levels[(size_t) i]) ? levels[(size_t) i] : held;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        left[(size_t) i] *= levels[(size_t) i];
        right[(size_t) i] *= levels[(size_t) i];
    }
    const float level = levels[(size_t) numSamples - 1];
    writeSource (firstEnvelopeSource, envelopeOutputs[0], level);
}

forcedinline void SynthVoice::runModulators (const RunSettings& settings, int numSamples, EnvelopeBuffers& values) noexcept
{
    auto& filterEnvelope = values[1];
    // Sources other than the amplitude envelope are read by nothing but the
    // matrix passes, which come between runs: only a stretch's last value of
    // each needs writing.

    // The filter envelope moves the filters on every sample; switched off it
    // holds its last value.
    if (settings.envelopeOn[1])
    {
        writeSource (firstEnvelopeSource + 1, envelopeOutputs[1], filterEnvelope[(size_t) numSamples - 1]);
    }
    else
    {
        std::fill_n (filterEnvelope.begin(), numSamples, filterEnvelopeValue);
    }

    if (settings.envelopeOn[2])
        writeSource (firstEnvelopeSource + 2, envelopeOutputs[2], values[2][(size_t) numSamples - 1]);

    advanceLfos (settings, numSamples);
}

forcedinline void SynthVoice::runFilters (const RunSettings& settings, int numSamples, const StretchBuffer& filterEnvelope,
                                          StretchBuffer& left, StretchBuffer& right) noexcept
{
    // The filters are in series, each with only its own memory: each runs
    // over the whole stretch in turn, as the sample-by-sample chain would
    // feed it. Nothing but the filter envelope moves a filter's settings
    // within the stretch (the matrix passes and the processor's copies come
    // between runs), so they are compared once; the envelope term only when
    // the envelope runs.
    for (int f = 0; f < numFilters; ++f)
    {
        if (! settings.filterOn[(size_t) f])
            continue;

        auto& filter = filters[(size_t) f];
        if (filter.run (filter.readSettings (cutoffOffset, resonanceOffset), settings.envelopeOn[1] ? filterEnvelope.data() : nullptr,
                        filterEnvelope[0], numSamples, left.data(), right.data()))
            noteFilterChange (f);
    }
}

void SynthVoice::prepareStretch (const RunSettings& settings, bool controlTick, int numSamples, StretchFrame& frame) noexcept
{
    advanceGlide();

    if (controlTick)
        runControlTick (settings);

    output.panGains (settings.voicePan, numSamples, frame.panLeft.data(), frame.panRight.data());
    renderOscillators (settings, numSamples, frame.left, frame.right);
    renderEnvelopes (settings, numSamples, frame.envelopeValues);
    applyAmplitudeEnvelope (settings, numSamples, frame.envelopeValues[0], frame.left, frame.right);
    runModulators (settings, numSamples, frame.envelopeValues);
    filterEnvelopeValue = frame.envelopeValues[1][(size_t) numSamples - 1];
}

void SynthVoice::renderStretch (const RunSettings& settings, bool controlTick, int numSamples,
                                float* outLeft, float* outRight) noexcept
{
    StretchFrame frame;
    prepareStretch (settings, controlTick, numSamples, frame);
    runFilters (settings, numSamples, frame.envelopeValues[1], frame.left, frame.right);
    output.write (numSamples, frame.left.data(), frame.right.data(), frame.panLeft.data(), frame.panRight.data(), outLeft,
                  outRight);
}

void SynthVoice::renderSamples (float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (resting)
    {
        VoiceRest::keepTime (*this, numSamples);
        return;
    }

    const auto settings = readRunSettings();
    for (int done = 0; done < numSamples;)
    {
        bool controlTick = false;
        // A glide moves the pitch of every oscillator on every sample.
        const int longest = glidingUp || glidingDown ? 1 : std::min (maxStretch, numSamples - done);
        const int length = controlTicks.nextStretch (settings.controlDivisor, longest, controlTick);

        // A voice starts resting only at a control tick, which falls on the
        // same sample however the samples are split into runs.
        if (controlTick && VoiceRest::hasRungOut (*this, settings))
        {
            VoiceRest::begin (*this, settings, length, numSamples - done - length);
            return;
        }

        renderStretch (settings, controlTick, length, outLeft != nullptr ? outLeft + done : nullptr,
                       outRight != nullptr ? outRight + done : nullptr);
        done += length;
    }
}

void SynthVoice::runControlTick (const RunSettings& settings) noexcept
{
    for (int e = 0; e < numEnvelopes; ++e)
        if (settings.envelopeOn[(size_t) e])
            envelopeSettings[(size_t) e].update (envelopes[(size_t) e], envelopeOffsets ((size_t) e), envelopeCurves[(size_t) e]);
    for (int n = 0; n < settings.numOscillatorsOn; ++n)
        updateOscillatorControls ((int) settings.oscillatorsOn[(size_t) n]);
}

void SynthVoice::advanceLfos (const RunSettings& settings, int numSamples) noexcept
{
    // Only the matrix passes read the LFO sources, between runs: a stretch's
    // last value is all that is written.
    for (size_t j = 0; j < lfos.size(); ++j)
    {
        if (! settings.lfoOn[j])
            continue;

        auto& rate = *lfoFreqs[j].value;
        if (rate.changed)
            lfos[j].setFrequency (rate.readFinalValue());

        if (settings.lfoDrives[j])
            writeSource (firstLfoSource + j, lfoOutputs[j],
                         lfos[j].advance (numSamples, sharedLfoAdvances != nullptr ? &(*sharedLfoAdvances)[j] : nullptr));
    }
}

void SynthVoice::renderSample() noexcept
{
    renderSamples (nullptr, nullptr, 1);
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    const int end = std::min (outputBuffer.getNumSamples(), startSample + numSamples);
    for (int s = std::max (0, startSample); s < end; ++s)
    {
        if (! isVoiceActive() || ! isPrepared)
            return;

        renderSample();
        outputBuffer.addSample (0, s, output.lastLeft);
        if (outputBuffer.getNumChannels() > 1)
            outputBuffer.addSample (1, s, output.lastRight);
    }
}
