// One voice: construction, set-up, note lifecycle, pitch and glide, and the
// per-sample render. See the header for who calls what on which thread.
#include "synth/SynthVoice.h"

#include "parameters/DestinationTable.h"
#include "parameters/FloatCompare.h"
#include "parameters/ParameterRow.h"
#include "synth/ReferenceRate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Slot = SynthVoice::ModulationTargetSlot;
using SlotOf = Slot& (*) (SynthVoice&, int);
using Limits = DestinationRow::Limits;

template <Slot SynthVoice::*member>
Slot& single (SynthVoice& voice, int) { return voice.*member; }

template <std::array<Slot, 3> SynthVoice::*member>
Slot& tripleSlot (SynthVoice& voice, int index) { return (voice.*member)[(size_t) index]; }

constexpr float none = DestinationRow::keep;

// The voice's own sources, in registration order; '$' in an ID stands for
// 1..count, the slot index being that number - 1. Where the limits' start is
// NaN the value keeps its range; where the base is NaN it keeps its base.
struct SourceGroup
{
    const char* id;
    int count;
    SlotOf slot;
    Limits limits;
    float base;
};

constexpr SourceGroup sourceGroups[] = {
    { "MODWHEEL",   1, single<&SynthVoice::modWheel>,            { 0.0f, 127.0f }, none },
    { "AFTERTOUCH", 1, single<&SynthVoice::aftertouch>,          {},               none },
    { "KEYTRACK",   1, single<&SynthVoice::keyTrack>,            {},               none },
    { "VELOCITY",   1, single<&SynthVoice::velocity>,            {},               none },
    { "VOICEMOD",   1, single<&SynthVoice::voiceMod>,            { 0.0f, 1.0f },   1.0f },
    { "LFO$",       3, tripleSlot<&SynthVoice::lfoOutputs>,      {},               none },
    { "ADSR$",      3, tripleSlot<&SynthVoice::envelopeOutputs>, {},               none },
};

// Where the voice keeps its own value of a destination (the destination
// table's voice copies).
Slot& slotOf (SynthVoice& voice, VoicePart part, size_t unit)
{
    switch (part)
    {
        case VoicePart::slop:             return voice.slop;
        case VoicePart::oscillatorCoarse: return voice.oscCoarses[unit];
        case VoicePart::oscillatorFine:   return voice.oscFines[unit];
        case VoicePart::oscillatorGain:   return voice.oscGains[unit];
        case VoicePart::oscillatorPan:    return voice.oscPans[unit];
        case VoicePart::oscillatorShape:  return voice.oscShapes[unit];
        case VoicePart::filterCutoff:     return voice.filters[unit].freq;
        case VoicePart::filterResonance:  return voice.filters[unit].res;
        case VoicePart::filterDrive:      return voice.filters[unit].overdrive;
        case VoicePart::filterMix:        return voice.filters[unit].mix;
        case VoicePart::lfoRate:          return voice.lfoFreqs[unit];
        case VoicePart::envelopeAttack:   return voice.envelopeSettings[unit].attack;
        case VoicePart::envelopeDecay:    return voice.envelopeSettings[unit].decay;
        case VoicePart::envelopeSustain:  return voice.envelopeSettings[unit].sustain;
        case VoicePart::envelopeRelease:  return voice.envelopeSettings[unit].release;
        case VoicePart::none:             break;
    }
    jassertfalse;
    return voice.slop;
}

// What set-up gives one value: its limits, then its mode, then its base.
// Destination values are linked to their weak reference when built, sources
// only when registered.
struct TargetSetUp
{
    Limits limits;
    float base;
    bool exponential;
    bool isDestination;
};

// Calls fn (slot, id, setUp) for each of the 70 values: the sources, then
// every destination the destination table gives the voices a copy of.
template <typename Fn>
void forEachTarget (SynthVoice& voice, Fn&& fn)
{
    for (const auto& group : sourceGroups)
        for (int n = 1; n <= group.count; ++n)
            fn (group.slot (voice, n - 1), numberedId (group.id, 0, n).toStdString(),
                TargetSetUp { group.limits, group.base, false, false });

    for (const auto& destination : allDestinations())
    {
        const auto& copy = destination.row->voice;
        if (copy.part != VoicePart::none)
            fn (slotOf (voice, copy.part, destination.voiceUnit()), destination.id.toStdString(),
                TargetSetUp { copy.limits, copy.base, copy.mode == DestinationRow::Mode::exponential, true });
    }
}

// 2^(cents / 1200) as the control-rate pitch update computes it: the [4/4] Padé
// form of exp, which has no real pole, so every input gives a positive ratio.
double padeExp (double x) noexcept
{
    const double numerator = (((x + 20.0) * x + 180.0) * x + 840.0) * x + 1680.0;
    const double denominator = (((x - 20.0) * x + 180.0) * x - 840.0) * x + 1680.0;
    return numerator / denominator;
}

float limitFrequency (float hz) noexcept
{
    // NaN and negative frequencies give 0.
    return hz > 0.0f ? std::min (hz, SynthVoice::frequencyCeiling) : 0.0f;
}

void setTargetWhenMoved (juce::SmoothedValue<float>& smoother, float target) noexcept
{
    if (std::abs (target - smoother.getTargetValue()) > 0.001f)
        setSmoothedTarget (smoother, target);
}
} // namespace

SynthVoice::SynthVoice()
{
    forEachTarget (*this, [] (Slot& slot, const std::string& id, const TargetSetUp& setUp) {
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
    for (auto& bank : filterBanks)
        bank.prepare (samplesPerBlock, sampleRate);

    // Every envelope starts on the "Linear" curve; the render moves it to the
    // voice's chosen curve at its first control tick.
    for (size_t e = 0; e < envelopes.size(); ++e)
    {
        envelopes[e].rebuildCurveTable (1);
        appliedCurveTypes[e] = 1;
    }

    // Sent whether or not the cache changed; afterwards the cache holds what was sent.
    for (int e = 0; e < numEnvelopes; ++e)
    {
        refreshEnvelopeCache (e);
        const auto& cache = envelopeCaches[(size_t) e];
        envelopes[(size_t) e].setParameters (cache.attack, cache.decay, cache.sustain, cache.release, (int) cache.curve);
    }

    // Sent whether or not anything changed: the banks were just cleared.
    for (int f = 0; f < numFilters; ++f)
    {
        const auto settings = readFilterSettings (f);
        takeFilterSettings (f, settings);
        applyEnvelopeTerm (f, filterEnvelopeValue, settings.envelopeAmount, true);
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
    voicePanSmoother.reset (smootherRampLength);
    oscPitchCache.fill (0.0f);

    forEachTarget (*this, [this] (Slot& slot, const std::string& id, const TargetSetUp& setUp) {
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

//==============================================================================
// Note lifecycle

void SynthVoice::startNote (int midiNoteNumber, float noteVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    endRest (currentPitchWheelPosition);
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
    for (auto& [id, binding] : modulationTargets)
        if (auto value = binding.value.lock())
            value->isLatestVoiceValue = newest;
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

void SynthVoice::startEnvelopes (bool freshStart)
{
    if (freshStart)
    {
        if (! randomPhase)
            for (auto& channel : channels)
                channel.oscillator.resetPhase();
        for (auto& envelope : envelopes)
            envelope.setKeepCounters (false);
    }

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

    if (startedUnderSustain)
    {
        startEnvelopes (false);
        retriggerLfos();
    }
    else if (mode == Mode::legato && ! released)
    {
        // Legato continuation: the envelopes go on, phases and LFOs are left alone.
        setEnvelopeFlags (true, true);
        startEnvelopes (false);
    }
    else
    {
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

void SynthVoice::releaseKey (int key, float releaseVelocity)
{
    const auto removeKey = [this, key] { std::erase (heldKeys, key); };

    if (heldKeyCount >= 2 && ! startedUnderSustain)
    {
        // Return to the key now on top of the held ones.
        removeKey();
        if (! heldKeys.empty())
        {
            heldKeyCount = (int) heldKeys.size();
            topHeldKey = heldKeys.back();
        }

        triggerNote (topHeldKey, releaseVelocity, (int) pitchWheelPosition);

        if (topHeldKey != key)
        {
            heldKeyCount = (int) heldKeys.size();
            return;
        }
    }
    else if (topHeldKey != key)
    {
        removeKey();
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
    for (auto& bank : filterBanks)
        bank.clearFilters();
    lastLeft = lastRight = 0.0f;
    quietSamples = 0;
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
        slot->setBaseValue (base);
        writtenSourceBases[source] = slot->baseValue;
    }
    return writtenSourceBases[source];
}

void SynthVoice::setControllerSources (float modWheelValue, float pressureValue) noexcept
{
    writeSource (modWheelSource, modWheel, modWheelValue);
    writeSource (aftertouchSource, aftertouch, pressureValue);
}

void SynthVoice::refreshEnvelopeCache (int e)
{
    auto& settings = envelopeSettings[(size_t) e];
    float values[4] = { settings.attack->readFinalValue(), settings.decay->readFinalValue(),
                        settings.sustain->readFinalValue(), settings.release->readFinalValue() };

    // Envelope 3 has no variance offsets.
    if (e < 2)
        for (size_t i = 0; i < 4; ++i)
            values[i] += e == 0 ? ampEnvelopeOffsets[i].load() : filterEnvelopeOffsets[i].load();

    auto& cache = envelopeCaches[(size_t) e];
    const auto curve = (float) envelopeCurves[(size_t) e].load();
    if (values[0] != cache.attack || values[1] != cache.decay || values[2] != cache.sustain
        || values[3] != cache.release || curve != cache.curve)
    {
        cache = { values[0], values[1], values[2], values[3], curve, true };
    }
}

void SynthVoice::updateEnvelopeParameters (int e)
{
    auto& settings = envelopeSettings[(size_t) e];
    auto& cache = envelopeCaches[(size_t) e];
    const int curveType = envelopeCurves[(size_t) e];

    if (settings.attack->changed || settings.decay->changed || settings.sustain->changed || settings.release->changed)
        refreshEnvelopeCache (e);

    if (cache.changed)
    {
        for (auto* slot : { &settings.attack, &settings.decay, &settings.sustain, &settings.release })
            (*slot)->changed = false;
        envelopes[(size_t) e].setParameters (cache.attack, cache.decay, cache.sustain, cache.release, (int) cache.curve);
        cache.changed = false;
    }

    // The curve follows the voice's curve type even when it was chosen before the
    // voice was built (a rebuild starts every envelope on "Linear").
    if (curveType != appliedCurveTypes[(size_t) e])
    {
        envelopes[(size_t) e].rebuildCurveTable (curveType);
        appliedCurveTypes[(size_t) e] = curveType;
    }
}

void SynthVoice::updateOscillatorControls (int k)
{
    const auto index = (size_t) k;
    auto& channel = channels[index];
    auto& oscillator = channel.oscillator;

    const float cents = oscCoarses[index]->readFinalValue() * 100.0f + oscFines[index]->readFinalValue()
                      + oscDetuneCents[index].load();
    oscPitchCents[index] = cents;
    if (cents != oscPitchCache[index])
    {
        const double x = (double) (cents / 1200.0f) * 0.69314718056;
        const auto f = (float) ((double) (float) oscillator.baseFrequency * padeExp (x));
        oscillator.setFrequency (limitFrequency (f));
        oscPitchCache[index] = cents;
    }

    auto& gainSmoother = channel.gainSmoother;
    auto& panSmoother = channel.panSmoother;
    auto& gain = *oscGains[index].value;
    auto& pan = *oscPans[index].value;
    auto& shape = *oscShapes[index].value;

    if (k == 0)
    {
        // Oscillator 1 compares with what it last applied instead of testing the flags.
        setTargetWhenMoved (gainSmoother, gain.readFinalValue() * 2.0f);
        setTargetWhenMoved (panSmoother, pan.readFinalValue());
        const double s = shape.readFinalValue();
        if (std::abs (s - osc1LastShape) > 0.001)
        {
            oscillator.setShapeAmount (s);
            osc1LastShape = s;
        }
        return;
    }

    if (gain.changed)
        setSmoothedTarget (gainSmoother, gain.readFinalValue() * 2.0f);
    if (pan.changed)
        setSmoothedTarget (panSmoother, pan.readFinalValue());
    if (shape.changed)
        oscillator.setShapeAmount (shape.readFinalValue());
}

SynthVoice::FilterSettings SynthVoice::readFilterSettings (int f) const noexcept
{
    // Only looked at here: the change marks are consumed when the bank really
    // gets new settings.
    const auto& filter = filters[(size_t) f];
    FilterSettings settings;
    settings.cutoff = (float) cutoffOffset.load() + filter.freq->peekFinalValue();
    settings.envelopeAmount = filter.envelopeAmount;
    settings.resonance = filter.res->peekFinalValue() + resonanceOffset.load();
    settings.mix = filter.mix->peekFinalValue();
    settings.drive = filter.overdrive->peekFinalValue();
    settings.type = filter.type;
    return settings;
}

bool SynthVoice::takeFilterSettings (int f, const FilterSettings& settings) noexcept
{
    auto& cached = filters[(size_t) f].cache.settings;
    if (settings == cached)
        return false;

    cached = settings;
    return true;
}

forcedinline bool SynthVoice::takeEnvelopeTerm (int f, float envelopeValue, float envelopeAmount, bool always) noexcept
{
    auto& cache = filters[(size_t) f].cache;
    const float modulation = envelopeValue * envelopeAmount * 0.01f;
    if (! always && modulation == cache.envelopeModulation)
        return false;

    cache.envelopeModulation = modulation;
    return true;
}

forcedinline bool SynthVoice::bankHasCachedSettings (int f) const noexcept
{
    const auto& cache = filters[(size_t) f].cache;
    const auto& settings = cache.settings;
    return filterBanks[(size_t) f].repeatsLastCall (settings.type, cache.envelopeModulation, settings.cutoff,
                                                    settings.resonance, settings.mix, settings.drive);
}

forcedinline void SynthVoice::sendCachedSettings (int f) noexcept
{
    const auto& cache = filters[(size_t) f].cache;
    const auto& settings = cache.settings;
    filterBanks[(size_t) f].setParameters (settings.type, cache.envelopeModulation, settings.cutoff, settings.resonance,
                                           settings.mix, settings.drive);
}

forcedinline bool SynthVoice::applyEnvelopeTerm (int f, float envelopeValue, float envelopeAmount, bool always) noexcept
{
    if (! takeEnvelopeTerm (f, envelopeValue, envelopeAmount, always))
        return false;

    sendCachedSettings (f);
    return true;
}

void SynthVoice::noteFilterChange (int f) noexcept
{
    auto& filter = filters[(size_t) f];
    for (auto* slot : { &filter.freq, &filter.res, &filter.mix, &filter.overdrive })
        (*slot)->changed = false;
    filterDisplayCutoff[(size_t) f] = filterBanks[(size_t) f].getWorkingCutoff();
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

int SynthVoice::nextStretch (int divisor, int maxLength, bool& controlTick) noexcept
{
    // The counter moves on once per sample as the stretch is measured, and
    // stays below the divisor except just after the divisor was lowered, so
    // the remainder is rarely needed.
    const auto isTick = [this, divisor] { return controlCounter < divisor ? controlCounter == 0 : controlCounter % divisor == 0; };
    const auto count = [this, divisor]
    {
        if (++controlCounter >= divisor && controlCounter % divisor == 0)
            controlCounter = 0;
    };

    // A glide moves the pitch of every oscillator on every sample.
    const int limit = glidingUp || glidingDown ? 1 : maxLength;

    // The counter below the divisor, as it nearly always is: the stretch runs
    // to the next tick, where the counter comes back to 0.
    if (controlCounter < divisor)
    {
        controlTick = controlCounter == 0;
        const int length = std::min (limit, divisor - controlCounter);
        controlCounter += length;
        if (controlCounter == divisor)
            controlCounter = 0;
        return length;
    }

    controlTick = isTick();
    count();

    int length = 1;
    for (; length < limit && ! isTick(); ++length)
        count();
    return length;
}

forcedinline void SynthVoice::voicePanGains (float target, int numSamples, StretchBuffer& gainsLeft, StretchBuffer& gainsRight) noexcept
{
    setTargetWhenMoved (voicePanSmoother, target);
    const int panSamples = voicePanSmoother.isSmoothing() ? numSamples : 1;
    for (int i = 0; i < panSamples; ++i)
    {
        voicePanner.pan = std::clamp (voicePanSmoother.getNextValue(), -1.0f, 1.0f);
        voicePanner.update();
        gainsLeft[(size_t) i] = voicePanner.leftGain;
        gainsRight[(size_t) i] = voicePanner.rightGain;
    }
    // A smoother at rest gives its target every sample: one look serves the stretch.
    std::fill (gainsLeft.begin() + panSamples, gainsLeft.begin() + numSamples, gainsLeft[0]);
    std::fill (gainsRight.begin() + panSamples, gainsRight.begin() + numSamples, gainsRight[0]);
}

forcedinline void SynthVoice::mixChannel (OscillatorChannel& channel, const StretchBuffer& wave, int numSamples,
                                          StretchBuffer& left, StretchBuffer& right) noexcept
{
    auto& gainSmoother = channel.gainSmoother;
    auto& panSmoother = channel.panSmoother;
    auto& panner = channel.panner;
    float lastPan = channel.lastPan;
    const auto nextGainAndPan = [&]() __attribute__ ((always_inline))
    {
        const float gain = gainSmoother.getNextValue();
        const float pan = panSmoother.getNextValue();
        if (pan != lastPan)
        {
            panner.pan = std::clamp (pan, -1.0f, 1.0f);
            panner.update();
        }
        lastPan = pan;
        return gain;
    };

    if (! gainSmoother.isSmoothing() && ! panSmoother.isSmoothing())
    {
        // Neither gain nor pan moves in this stretch (a smoother at rest
        // gives its target every sample): the same products, looked up once.
        const float gain = nextGainAndPan();
        const float leftGain = panner.leftGain, rightGain = panner.rightGain;
        for (int i = 0; i < numSamples; ++i)
        {
            left[(size_t) i] += wave[(size_t) i] * leftGain * gain;
            right[(size_t) i] += wave[(size_t) i] * rightGain * gain;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = nextGainAndPan();
            left[(size_t) i] += wave[(size_t) i] * panner.leftGain * gain;
            right[(size_t) i] += wave[(size_t) i] * panner.rightGain * gain;
        }
    }
    channel.lastPan = lastPan;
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

    std::fill_n (left.begin(), numSamples, 0.0f);
    std::fill_n (right.begin(), numSamples, 0.0f);
    for (int n = 0; n < count; ++n)
        mixChannel (channels[settings.oscillatorsOn[(size_t) n]], waves[(size_t) n], numSamples, left, right);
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

    bool allFinite = true;
    for (int i = 0; i < numSamples; ++i)
        allFinite &= std::isfinite (levels[(size_t) i]);
    if (! allFinite)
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

        const auto filterSettings = readFilterSettings (f);
        bool pending = takeFilterSettings (f, filterSettings);
        bool changed = pending;
        auto& bank = filterBanks[(size_t) f];

        if (settings.envelopeOn[1])
        {
            // The samples between two settings the bank really takes (a
            // moving envelope often changes nothing it hears: a working
            // cutoff held at its ceiling, say) run as one stretch.
            int start = 0;
            for (int i = 0; i < numSamples; ++i)
            {
                if (! takeEnvelopeTerm (f, filterEnvelope[(size_t) i], filterSettings.envelopeAmount, pending))
                    continue;
                changed = true, pending = false;
                if (bankHasCachedSettings (f))
                    continue;
                bank.processStereoRun (left.data() + start, right.data() + start, i - start);
                start = i;
                sendCachedSettings (f);
            }
            bank.processStereoRun (left.data() + start, right.data() + start, numSamples - start);
        }
        else
        {
            if (applyEnvelopeTerm (f, filterEnvelope[0], filterSettings.envelopeAmount, pending))
                changed = true;
            bank.processStereoRun (left.data(), right.data(), numSamples);
        }

        if (changed)
            noteFilterChange (f);
    }
    filterEnvelopeValue = filterEnvelope[(size_t) numSamples - 1];
}

forcedinline void SynthVoice::writeOutput (int numSamples, const StretchBuffer& left, const StretchBuffer& right,
                                           const StretchBuffer& panLeft, const StretchBuffer& panRight,
                                           float* outLeft, float* outRight) noexcept
{
    // Plain loops over the stretch, so that each runs several samples a step.
    StretchBuffer pannedLeft, pannedRight;
    for (int i = 0; i < numSamples; ++i)
    {
        pannedLeft[(size_t) i] = left[(size_t) i] * panLeft[(size_t) i];
        pannedRight[(size_t) i] = right[(size_t) i] * panRight[(size_t) i];
    }
    if (outLeft != nullptr)
        for (int i = 0; i < numSamples; ++i)
            outLeft[i] += pannedLeft[(size_t) i];
    if (outRight != nullptr)
        for (int i = 0; i < numSamples; ++i)
            outRight[i] += pannedRight[(size_t) i];
    lastLeft = pannedLeft[(size_t) numSamples - 1];
    lastRight = pannedRight[(size_t) numSamples - 1];

    // A sounding voice stops this search at its last sample.
    int lastLoud = numSamples - 1;
    for (; lastLoud >= 0; --lastLoud)
        if (! (std::abs (pannedLeft[(size_t) lastLoud]) < silenceLevel && std::abs (pannedRight[(size_t) lastLoud]) < silenceLevel))
            break;

    // Samples in a row below silenceLevel up to the end of the stretch.
    quietSamples = lastLoud < 0 ? std::min (quietSamples + numSamples, quietSamplesToRest) : numSamples - 1 - lastLoud;
}

void SynthVoice::renderStretch (const RunSettings& settings, bool controlTick, int numSamples,
                                float* outLeft, float* outRight) noexcept
{
    advanceGlide();

    if (controlTick)
        runControlTick (settings);

    StretchBuffer panLeft, panRight, left, right;
    EnvelopeBuffers envelopeValues;
    voicePanGains (settings.voicePan, numSamples, panLeft, panRight);
    renderOscillators (settings, numSamples, left, right);
    renderEnvelopes (settings, numSamples, envelopeValues);
    applyAmplitudeEnvelope (settings, numSamples, envelopeValues[0], left, right);
    runModulators (settings, numSamples, envelopeValues);
    runFilters (settings, numSamples, envelopeValues[1], left, right);
    writeOutput (numSamples, left, right, panLeft, panRight, outLeft, outRight);
}

void SynthVoice::renderSamples (float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (resting)
    {
        keepTimeWhileResting (numSamples);
        return;
    }

    const auto settings = readRunSettings();
    for (int done = 0; done < numSamples;)
    {
        bool controlTick = false;
        const int length = nextStretch (settings.controlDivisor, std::min (maxStretch, numSamples - done), controlTick);

        // A voice starts resting only at a control tick, which falls on the
        // same sample however the samples are split into runs.
        if (controlTick && hasRungOut (settings))
        {
            beginRest();
            runControlTick (settings);
            restFor (settings, length);
            keepTimeWhileResting (numSamples - done - length);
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
            updateEnvelopeParameters (e);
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
            writeSource (firstLfoSource + j, lfoOutputs[j], lfos[j].advance (numSamples));
    }
}

bool SynthVoice::hasRungOut (const RunSettings& settings) const noexcept
{
    bool ended = ! noteActive && released && ! glidingUp && ! glidingDown && settings.envelopeOn[0]
              && quietSamples >= quietSamplesToRest;
    for (size_t e = 0; e < envelopes.size() && ended; ++e)
        ended = ! settings.envelopeOn[e] || envelopes[e].isSilentForGood();
    return ended;
}

void SynthVoice::beginRest() noexcept
{
    // What is left in the filters is below silenceLevel: the next note starts on empty ones.
    for (auto& bank : filterBanks)
        bank.clearFilters();
    lastLeft = lastRight = 0.0f;
    resting = true;
    restingChannel = 0;
    for (int channel = 1; channel <= 16 && restingChannel == 0; ++channel)
        if (isPlayingChannel (channel))
            restingChannel = channel;
    clearCurrentNote();
}

void SynthVoice::endRest (int pitchWheel) noexcept
{
    if (! resting)
        return;

    resting = false;
    // The wheel of the new note's channel, which a voice resting after a note
    // on another channel did not follow: the oscillators' last stretch of the
    // rest, which the triangle and the noise render again, runs at its pitch.
    pitchWheelMoved (pitchWheel);
    for (auto& channel : channels)
        channel.oscillator.endRest();
}

void SynthVoice::keepTimeWhileResting (int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // The counter as nextStretch moves it: a tick wherever it comes back to
    // a multiple of the divisor.
    const auto settings = readRunSettings();
    const int divisor = settings.controlDivisor;
    const int sinceTick = controlCounter % divisor;
    const int firstTick = sinceTick == 0 ? 0 : divisor - sinceTick;
    controlCounter = (int) (((juce::int64) sinceTick + numSamples) % divisor);

    if (firstTick >= numSamples)
    {
        restFor (settings, numSamples);
        return;
    }
    restFor (settings, firstTick);
    runControlTick (settings);
    restFor (settings, numSamples - firstTick);
}

void SynthVoice::restFor (const RunSettings& settings, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Smoothers step as rendering steps them, and the pans stand where
    // rendering leaves them.
    setTargetWhenMoved (voicePanSmoother, settings.voicePan);
    voicePanSmoother.skip (numSamples);
    for (int n = 0; n < settings.numOscillatorsOn; ++n)
    {
        auto& channel = channels[settings.oscillatorsOn[(size_t) n]];
        channel.gainSmoother.skip (numSamples);
        const float pan = channel.panSmoother.skip (numSamples);
        if (pan != channel.lastPan)
        {
            channel.panner.pan = std::clamp (pan, -1.0f, 1.0f);
            channel.panner.update();
            channel.lastPan = pan;
        }
        channel.oscillator.rest (numSamples);
    }

    // The LFOs run on as rendering runs them: a free one's value at the next
    // note, and its smoothing, depend on every sample of the rest.
    advanceLfos (settings, numSamples);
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
        outputBuffer.addSample (0, s, lastLeft);
        if (outputBuffer.getNumChannels() > 1)
            outputBuffer.addSample (1, s, lastRight);
    }
}
