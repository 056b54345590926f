/*
 * Turns the processor's current settings into per-voice values, one group of settings per update
 * method. Most methods first read what is the same for every voice (oscillator values with any
 * macro spread, slop amounts, LFO rates), then walk the synthesizer's voices and write those
 * numbers in, so one walk hands every voice the same snapshot. Where voices must differ, the walk
 * also counts them, and that count picks the variance record or the pan slot. Rates that follow
 * the tempo are worked out here from a table of sync multipliers.
 */
#include "processor/VoicePropagation.h"

#include "parameters/VocabularyTables.h"
#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Calls fn (voice, index) for every voice under the voice-list lock.
template <typename Fn>
void forEachVoiceWithIndex (TavrinSynthesizer& synth, Fn&& fn)
{
    int index = 0;
    // The count restarts at 0 on each walk and follows the synthesizer's voice order, so pan slots
    // and variance records belong to a position in that order, not to a note.
    synth.forEachVoice ([&] (SynthVoice& voice) { fn (voice, index++); });
}

// What the seven oscillators play of a family: their processor values' bases,
// or what a modulated macro spreads over them.
std::array<float, SynthVoice::numOscillators> playedOscillatorValues (const QuorvaneAudioProcessor& processor,
                                                                      ModulatedSpread::Family family,
                                                                      const std::array<std::shared_ptr<ConnectableValue>, 7>& own)
{
    const auto& spread = processor.macros.modulatedSpread();
    std::array<float, SynthVoice::numOscillators> played {};
    // The oscillator's own base goes in with its family and number, so the spread can return
    // either that base or the macro's value in its place.
    for (size_t k = 0; k < played.size(); ++k)
        played[k] = spread.played (family, k, own[k]->baseValue);
    return played;
}

double syncMultiplierAt (float choice) noexcept
{
    // Non-finite choices become -1 and fall to the 0.0 below, before any cast to int. Truncation
    // goes toward zero: 2.7 picks entry 2, and -0.5 becomes -0.0, which is not below 0 and so
    // picks entry 0.
    const auto index = std::isfinite (choice) ? std::trunc (choice) : -1.0f;
    if (index < 0.0f || index >= (float) syncMultiplierValues.size())
        return 0.0;
    return syncMultiplierValues[(int) index].getDoubleValue();
}
} // namespace

VoicePropagation::VoicePropagation (QuorvaneAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // Looks up V1PAN to V8PAN once and keeps the pointers, so later updates need no lookup by
    // name. An ID the parameter tree does not know leaves a null pointer, which updateVoicePans
    // skips.
    for (size_t n = 0; n < voicePanParameters.size(); ++n)
        voicePanParameters[n] = processor.parameters.getRawParameterValue ("V" + juce::String (n + 1) + "PAN");
}

void VoicePropagation::updateVoicePans()
{
    if (processor.voicesNeedPreparing())
        return;

    // These bases must be set before the walk, which reads the same pan values back through
    // readFinalValue.
    for (size_t n = 0; n < voicePanParameters.size(); ++n)
        if (voicePanParameters[n] != nullptr)
            processor.voicePan[n]->setBaseValue (voicePanParameters[n]->load (std::memory_order_relaxed));

    const auto pans = playedOscillatorValues (processor, ModulatedSpread::pan, processor.oscPan);
    forEachVoiceWithIndex (processor.synth, [this, &pans] (SynthVoice& voice, int index)
    {
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            voice.oscPans[k]->setBaseValue (std::clamp (pans[k], -1.0f, 1.0f));

        // Only eight pan values exist; a voice at index 8 or above keeps the voicePan it already
        // has.
        if (index < 8)
            voice.voicePan = processor.voicePan[(size_t) index]->readFinalValue();
    });
}

void VoicePropagation::updateVoicePitches()
{
    if (processor.voicesNeedPreparing())
        return;

    const auto coarses = playedOscillatorValues (processor, ModulatedSpread::coarse, processor.oscCoarse);
    const auto fines = playedOscillatorValues (processor, ModulatedSpread::fine, processor.oscFine);
    processor.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            voice.oscCoarses[k]->setBaseValue (coarses[k]);
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            voice.oscFines[k]->setBaseValue (fines[k]);
    });
}

void VoicePropagation::applyVoiceVariance()
{
    if (processor.voicesNeedPreparing())
        return;

    // The detune offsets scale with the final slop value, while each voice's own slop value
    // receives only the base.
    const float slopAmount = processor.slop->readFinalValue();
    const float slopBase = processor.slop->baseValue;

    forEachVoiceWithIndex (processor.synth, [&] (SynthVoice& voice, int index)
    {
        const auto record = processor.voiceVariance.getRecord (VoiceVarianceTable::recordForVoiceIndex (index));
        // The master part is shared by a voice's seven oscillators and shifts them together; the
        // second part differs per oscillator. With 4 and -1 in the record and a slop amount of
        // 0.5, the offset is (4 - 1) * 0.5 = 1.5.
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            voice.oscDetuneCents[k] = (record[VoiceVarianceTable::masterDetune]
                                       + record[VoiceVarianceTable::firstOscillatorDetune + k]) * slopAmount;
        voice.slop->setBaseValue (slopBase);
    });
}

void VoicePropagation::updateVoiceGains()
{
    // A NaN setting counts as set.
    const bool randomPhase = ! (processor.randomOscPhase.load() == 0.0f);
    const auto gains = playedOscillatorValues (processor, ModulatedSpread::gain, processor.oscGain);

    processor.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            voice.oscGains[k]->setBaseValue (gains[k]);
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            voice.oscillatorOn[k] = processor.oscOn[k].load();

        // The flag is kept twice, on the voice and in each channel's oscillator, and both copies
        // must change together.
        voice.randomPhase = randomPhase;
        for (auto& channel : voice.channels)
            channel.oscillator.randomPhase.store (randomPhase, std::memory_order_relaxed);
    });
}

void VoicePropagation::updateVoiceEnvelopes()
{
    const float s = processor.slop->readFinalValue();
    const float a = processor.adsrSlop->readFinalValue();
    const float f = processor.filterAdsrSlop->readFinalValue();

    // The order matters: three groups of attack, decay, sustain, release, for the amp, filter and
    // third envelope. The walk finds them as e * 4 plus 0 to 3, so envelope 1 reads entries 4 to
    // 7.
    const std::array<ConnectableValue*, 12> envelopeValues {
        processor.attack.get(), processor.decay.get(), processor.sustain.get(), processor.release.get(),
        processor.filterAttack.get(), processor.filterDecay.get(), processor.filterSustain.get(), processor.filterRelease.get(),
        processor.attack3.get(), processor.decay3.get(), processor.sustain3.get(), processor.release3.get()
    };

    forEachVoiceWithIndex (processor.synth, [&] (SynthVoice& voice, int index)
    {
        const auto r = processor.voiceVariance.getRecord (VoiceVarianceTable::recordForVoiceIndex (index));

        const float cutoff = r[VoiceVarianceTable::cutoff] * s;
        // Converting a float outside int's range is undefined, so the value is limited first and a
        // non-finite one becomes 0. The cast drops the fraction: 12.9 gives 12 and -12.9 gives
        // -12.
        voice.cutoffOffset = std::isfinite (cutoff) ? (int) std::clamp (cutoff, -1.0e6f, 1.0e6f) : 0;
        voice.resonanceOffset = r[VoiceVarianceTable::resonance] * s;
        for (size_t j = 0; j < 4; ++j)
        {
            // Both amounts multiply the record, so with finite values either one at 0 removes the
            // variance: 2 * 0.5 * 0.5 gives 0.5, and 2 * 0.5 * 0 gives 0.
            voice.ampEnvelopeOffsets[j] = (r[VoiceVarianceTable::firstAmpEnvelope + j] * s) * a;
            voice.filterEnvelopeOffsets[j] = (r[VoiceVarianceTable::firstFilterEnvelope + j] * s) * f;
        }

        for (size_t e = 0; e < SynthVoice::numEnvelopes; ++e)
        {
            auto& settings = voice.envelopeSettings[e];
            settings.attack->setBaseValue (envelopeValues[e * 4]->baseValue);
            settings.decay->setBaseValue (envelopeValues[e * 4 + 1]->baseValue);
            settings.sustain->setBaseValue (envelopeValues[e * 4 + 2]->baseValue);
            settings.release->setBaseValue (envelopeValues[e * 4 + 3]->baseValue);
        }

        // Same envelope order as the settings above: amp, filter, third.
        voice.envelopeCurves[0] = processor.adsr1Shape.load();
        voice.envelopeCurves[1] = processor.filterAdsrShape.load();
        voice.envelopeCurves[2] = processor.adsr3Shape.load();
    });
}

void VoicePropagation::updateVoiceShapes()
{
    const auto shapes = playedOscillatorValues (processor, ModulatedSpread::shape, processor.oscShape);
    processor.synth.forEachVoice ([&shapes] (SynthVoice& voice)
    {
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
        {
            // The voice's own value too: its render applies that value (with its
            // modulation) to the oscillator at every control tick.
            const float shape = shapes[k];
            voice.oscShapes[k]->setBaseValue (shape);
            voice.channels[k].oscillator.setShapeAmount ((double) shape);
        }
    });
}

void VoicePropagation::updateVoiceGlide (float scaledToggle, float glide)
{
    // Only the whole part decides: 0.9 is off, 1.0 and -1.0 are on, and NaN is off.
    const bool scaled = ! std::isnan (scaledToggle) && std::trunc (scaledToggle) != 0.0f;
    processor.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        voice.glideAmount = glide;
        voice.scaledGlide = scaled;
    });
}

void VoicePropagation::readLfoSyncMultipliers()
{
    // Fills the processor's own copies and touches no voice. lfoRate does not read them; it looks
    // its multiplier up again from the choice.
    for (size_t n = 0; n < 3; ++n)
        processor.lfoSyncMultiplier[n] = (float) syncMultiplierAt (processor.lfoSyncMultIndex[n]);
}

void VoicePropagation::updateVoiceLfoFlags()
{
    processor.synth.forEachVoice ([this] (SynthVoice& voice)
    {
        for (size_t k = 0; k < SynthVoice::numLfos; ++k)
        {
            // Only exactly 1 switches a flag on; any other value, NaN included, is off.
            voice.lfoRetrigger[k] = processor.lfoRetrigger[k].load() == 1.0f;
            voice.lfoGlobal[k] = processor.lfoGlobal[k].load() == 1.0f;
        }
    });
}

float VoicePropagation::lfoRate (int lfo) const noexcept
{
    const auto n = (size_t) lfo;
    // A synced rate is proportional to the tempo and inverse to the multiplier. At 120 bpm,
    // multiplier 1 gives 1 / 2 = 0.5 and multiplier 0.5 gives 1; at 60 bpm both halve.
    if (processor.lfoSync[n].load() == 1.0f)
    {
        const auto multiplier = syncMultiplierAt (processor.lfoSyncMultIndex[n]);
        return (processor.bpm.load() / 120.0f) / (float) (multiplier * 2.0);
    }

    const std::array<ConnectableValue*, 3> rates { processor.lfo1Freq.get(), processor.lfo2Freq.get(), processor.lfo3Freq.get() };
    return rates[n]->baseValue;
}

void VoicePropagation::updateVoiceLfos()
{
    // Worked out once before the walk, so a tempo change landing midway cannot give voices
    // different bases.
    const std::array<float, 3> rates { lfoRate (0), lfoRate (1), lfoRate (2) };

    processor.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        if (voice.isPrepared)
        {
            for (size_t k = 0; k < SynthVoice::numLfos; ++k)
            {
                auto& rate = *voice.lfoFreqs[k].value;
                // The base goes in first, so the final value read next already builds on the new
                // rate.
                rate.setBaseValue (rates[k]);
                const float frequency = rate.readFinalValue();
                // An unchanged frequency is not set again. Written as a negated equality, the test
                // also lets NaN through as a change.
                if (! (frequency == voice.lfos[k].getLastFrequency()))
                    voice.lfos[k].setFrequency (frequency);

                voice.lfoAmplitudes[k] = processor.lfoAmp[k].load();
                voice.lfoWaveTypes[k] = processor.lfoWaveType[k].load();
                voice.lfos[k].setWaveform (wholePart (processor.lfoWaveType[k]));
                voice.lfos[k].setPhaseOffset ((double) processor.lfoPhase[k].load());
            }
        }

        // Outside the isPrepared test, so voices not yet prepared get their switches too.
        for (size_t k = 0; k < 3; ++k)
        {
            voice.lfoOn[k] = processor.lfoOn[k].load();
            voice.envelopeOn[k] = processor.envelopeOn[k].load();
        }
    });
}

void VoicePropagation::updateVoiceControlRates()
{
    // NaN stands for a quality that has not been set yet; returning here also keeps it out of the
    // int casts below.
    const float q = processor.appliedSynthQuality;
    if (std::isnan (q))
        return;

    // Higher quality means shorter intervals. q = 0 gives 500 and 1000, q = 1 gives 1 and 1, and q
    // = 0.5 gives 250.5 and 500.5, cut to 250 and 500. Within 0 to 1 neither interval drops below
    // 1.
    const int controlInterval = (int) (500.0f - 499.0f * q);
    const int lfoInterval = (int) (1000.0f - 999.0f * q);
    processor.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        voice.controlRateDivisor = controlInterval;
        for (auto& envelope : voice.envelopes)
            envelope.setLookupInterval (controlInterval);
        for (auto& lfo : voice.lfos)
            lfo.setControlDivisor (lfoInterval);
    });
}

void VoicePropagation::pushAllSettings()
{
    // The first three calls return early while voices need preparing, but the rest still write, so
    // a push made then is only partial.
    updateVoicePans();
    updateVoicePitches();
    applyVoiceVariance();
    updateVoiceGains();
    updateVoiceEnvelopes();
    updateVoiceShapes();
    updateVoiceGlide (processor.scaledGlide, processor.glideAmount->baseValue);
    readLfoSyncMultipliers();
    updateVoiceLfoFlags();
    updateVoiceLfos();
}
