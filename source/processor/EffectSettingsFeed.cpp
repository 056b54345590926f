/*
 * Copies the current sound settings of the effects into a fresh Settings struct per effect and
 * passes each struct to the effect chain, keeping nothing between calls. A value that modulation
 * can move is read through readFinalValue(), while filter cutoffs, shapes, types and the like come
 * straight from processor fields. The hand-over is opened on the chain first, then the updates
 * follow one another. Chorus and flutter share a helper for the fields they have in common.
 */
#include "processor/EffectSettingsFeed.h"

#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <array>

namespace
{
// Rate, depth and phase of one modulation oscillator of the chorus or flutter.
using OscillatorValues = std::array<ConnectableValue*, 3>;

// Fills the fields that chorus and flutter have in common, so each caller sets its own extra one
// (mix or totalDepth) itself. The oscillator arrays are read by position: 0 is rate, 1 is depth, 2
// is phase. All three have the same type, so the compiler won't notice a swapped order, and the
// pointers must not be null because they are dereferenced unchecked.
void readModulatedDelaySettings (ModulatedDelay::Settings& settings, ConnectableValue& feedback, float lowPass,
                                 float highPass, const OscillatorValues& first, const OscillatorValues& second,
                                 const std::array<RelaxedAtomic<int>, 2>& shapes)
{
    settings.feedback = feedback.readFinalValue();
    settings.lowPass = lowPass;
    settings.highPass = highPass;
    settings.osc1Rate = first[0]->readFinalValue();
    settings.osc1Depth = first[1]->readFinalValue();
    settings.osc1Shape = shapes[0];
    settings.osc1Phase = first[2]->readFinalValue();
    settings.osc2Rate = second[0]->readFinalValue();
    settings.osc2Depth = second[1]->readFinalValue();
    settings.osc2Shape = shapes[1];
    settings.osc2Phase = second[2]->readFinalValue();
}
} // namespace

void EffectSettingsFeed::pushIntoEffects()
{
    auto& p = processor;
    p.effectChain.beginSettingsHandOver();

    SaturationModule::Settings saturation;
    // No conversion is needed here, because the SATTYPE listener already stores a whole number.
    saturation.type = p.saturationType;
    saturation.input = p.satIn->readFinalValue();
    saturation.output = p.satOut->readFinalValue();
    saturation.frequency = p.satFreq->readFinalValue();
    saturation.amount = p.satAmount->readFinalValue();
    saturation.q = p.satQ->readFinalValue();
    saturation.dryWet = p.satDryWet->readFinalValue();
    p.effectChain.updateSaturation (saturation);

    ReverbModule::Settings reverb;
    reverb.dryWet = p.reverbDryWet->readFinalValue();
    reverb.lowPass = p.reverbLowPass;
    reverb.highPass = p.reverbHighPass;
    reverb.delay = p.reverbDelay->readFinalValue();
    reverb.delayMultiplier = p.reverbDelMult->readFinalValue();
    reverb.feedback = p.reverbFeedback->readFinalValue();
    reverb.predelay = p.reverbPreDelay->readFinalValue();
    reverb.modulationDepth = p.reverbModDepth->readFinalValue();
    reverb.modulationFrequency = p.reverbModFreq->readFinalValue();
    p.effectChain.updateReverb (reverb);

    ChorusModule::Settings chorus;
    chorus.mix = p.chorusMix->readFinalValue();
    readModulatedDelaySettings (chorus, *p.chorusFeedback, p.chorusLowPass, p.chorusHighPass,
                                { p.chorusOsc1Freq.get(), p.chorusOsc1Depth.get(), p.chorusOsc1Phase.get() },
                                { p.chorusOsc2Freq.get(), p.chorusOsc2Depth.get(), p.chorusOsc2Phase.get() },
                                p.chorusOscShapeIndex);
    p.effectChain.updateChorus (chorus);

    FlutterModule::Settings flutter;
    flutter.totalDepth = p.flutterTotalDepth->readFinalValue();
    readModulatedDelaySettings (flutter, *p.flutterFeedback, p.flutterLowPass, p.flutterHighPass,
                                { p.flutterOsc1Freq.get(), p.flutterOsc1Depth.get(), p.flutterOsc1Phase.get() },
                                { p.flutterOsc2Freq.get(), p.flutterOsc2Depth.get(), p.flutterOsc2Phase.get() },
                                p.flutterOscShape);
    p.effectChain.updateFlutter (flutter);

    DelayModule::Settings delay;
    delay.rateLeft = p.delayRateL->readFinalValue();
    delay.rateRight = p.delayRateR->readFinalValue();
    // Index 0 is left and 1 is right, matching delaySyncRate<0> and delaySyncRate<1> in the
    // listener rows.
    delay.syncRateLeft = p.delaySyncRate[0];
    delay.syncRateRight = p.delaySyncRate[1];
    delay.dryWet = p.delayDryWet->readFinalValue();
    delay.lowPass = p.delayLowPass;
    delay.highPass = p.delayHighPass;
    delay.feedback = p.delayFeedback->readFinalValue();
    delay.freeze = p.delayFreeze;
    // The tempo goes in beside the settings and is loaded anew at each call, so a tempo change
    // reaches the delay without any delay parameter moving.
    p.effectChain.updateDelay (delay, p.bpm.load());

    EffectFilterModule::Settings filter;
    // FXFILTERTYPE is stored as it arrives, not through storeWhole, so the whole number is taken
    // here.
    filter.type = wholePart (p.fxFilterType);
    filter.frequency = p.fxFilterFreq->readFinalValue();
    filter.resonance = p.fxFilterRes->readFinalValue();
    filter.mix = p.fxFilterMix->readFinalValue();
    filter.overdrive = p.fxFilterOverdrive->readFinalValue();
    p.effectChain.updateFilter (filter);
}
