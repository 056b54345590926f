#pragma once

#include "parameters/ConnectableValue.h"
#include <array>
#include <memory>

// The processor's own handle on every modulation destination: one shared
// pointer per destination ID, named after it. The processor inherits these, so
// the render loop, the listeners and the editor reach them by name
// (processor.filterFreq, processor.oscCoarse[k]); the modulation registry
// points each at the very value its parameter owns when the processor is
// built, following the destination table (DestinationTable), which says which
// member holds which ID. Null until then.
struct DestinationValues
{
    using Value = std::shared_ptr<ConnectableValue>;

    // Slop amounts and the three envelopes.
    Value slop, adsrSlop, filterAdsrSlop;
    Value attack, decay, sustain, release;
    Value filterAttack, filterDecay, filterSustain, filterRelease;
    Value attack3, decay3, sustain3, release3;

    // Oscillator macros.
    Value macroOscDetune, macroOscPitch, macroOscPanSpread, macroOscMix, macroOscGain, macroOscPulse;

    // LFO rates, the oscillators, the voice pans and the glide.
    Value lfo1Freq, lfo2Freq, lfo3Freq;
    std::array<Value, 7> oscFine, oscCoarse, oscGain, oscPan, oscShape;
    std::array<Value, 8> voicePan;
    Value glideAmount;

    // The voice filters and their envelope amounts.
    Value filterFreq, filterRes, filterMix, filterOverdrive, amount;
    Value filter2Freq, filter2Res, filter2Mix, filter2Overdrive, amount2;

    // Effects.
    Value satFreq, satQ, satAmount, satIn, satOut, satDryWet;
    Value fxFilterFreq, fxFilterRes, fxFilterMix, fxFilterOverdrive;
    Value chorusMix, chorusFeedback, chorusOsc1Depth, chorusOsc1Freq, chorusOsc1Phase,
        chorusOsc2Depth, chorusOsc2Freq, chorusOsc2Phase;
    Value flutterFeedback, flutterOsc1Depth, flutterOsc1Freq, flutterOsc1Phase,
        flutterOsc2Depth, flutterOsc2Freq, flutterOsc2Phase, flutterTotalDepth;
    Value delayRateL, delayRateR, delayDryWet, delayFeedback;
    Value reverbDryWet, reverbDelay, reverbDelMult, reverbFeedback, reverbPreDelay, reverbModDepth, reverbModFreq;
};
