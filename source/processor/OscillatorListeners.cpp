#include "processor/OscillatorListeners.h"

#include "processor/ListenerShapes.h"
#include "processor/MessageThreadRequests.h"

using namespace ListenerShapes;

namespace
{
using P = Processor;

// ---- Oscillators and voice pans ---------------------------------------------

Body onSwitch (P& p, const juce::String&, size_t n)
{
    return [&p, n] (const juce::String&, float v)
    {
        p.oscOn[n] = v;
        p.macros.updateEnabledOscillators (-1, false);
    };
}

// Every voice's oscillator takes the wave type; one outside the wave types
// keeps its generator.
Body waveType (P& p, const juce::String&, size_t n)
{
    return [&p, n] (const juce::String&, float v)
    {
        const int type = wholePart (v);
        p.synth.savedWaveTypes[n] = type;
        p.synth.forEachVoice ([n, type] (SynthVoice& voice) { voice.channels[n].oscillator.setWaveType (type); });
    };
}

// ---- Macros -----------------------------------------------------------------

using Macro = void (OscillatorMacros::*)();

// One step of a macro listener: a macro, or a fan-out into the voices.
template <Macro m> void step (P& p) { (p.macros.*m)(); }
template <FanOut f> void fan (P& p) { (p.*f)(); }

// The macros whose listener sets the base, runs the steps given and ends with
// the tail.
template <auto... steps>
Body macro (P& p, const juce::String& id, size_t)
{
    return [&p, value = valueOf (p, id)] (const juce::String& parameterId, float v)
    {
        value->setBaseValue (v);
        (steps (p), ...);
        p.onParameterChanged (parameterId, v);
    };
}

Body shapeMacro (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String&, float v) { p.macros.applyOscShapeMacro (v); };
}

Body pulseMacro (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String&, float v)
    {
        p.macroOscPulse->setBaseValue (v);
        p.macros.applyOscPulseMacro();
        p.updateVoiceShapes();
    };
}

// The count's own write (made on the message thread, outside every other
// listener) comes back here and must not switch oscillators again. The guard
// is only ever raised on the message thread, so automation arriving meanwhile
// on another thread is not lost.
Body countMacro (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        if (p.updatingOscillators && MessageThreadRequests::onMessageThread())
            return;
        p.macros.updateEnabledOscillators (wholePart (v), true);
        p.onParameterChanged (id, v);
    };
}

using M = OscillatorMacros;

const Row oscillatorRows[] = {
    { "MACROOSCSHAPE", 1, shapeMacro },
    { "MACROOSCDETUNE", 1, macro<step<&M::applyOscDetuneMacro>> },
    { "MACROOSCPANSPREAD", 1, macro<step<&M::applyOscPanSpreadMacro>> },
    { "MACROOSCMIX", 1, macro<fan<&P::updateVoiceGains>, step<&M::applyOscMixMacro>> },
    { "MACROOSCNUM", 1, countMacro },
    { "MACROOSCGAIN", 1, macro<step<&M::applyOscGainMacro>, fan<&P::updateVoiceGains>, step<&M::applyOscMixMacro>,
                               step<&M::applyOscPanSpreadMacro>, fan<&P::updateVoicePans>> },
    { "MACROOSCPULSE", 1, pulseMacro },
    { "MACROOSCPITCH", 1, macro<step<&M::applyOscPitchMacro>> },

    { "OSC$COARSE", 7, fanOutThenTail<&P::updateVoicePitches> },
    { "OSC$FINE", 7, fanOutThenTail<&P::updateVoicePitches> },
    { "OSC$ON", 7, onSwitch },
    { "OSC$GAIN", 7, fanOutThenTail<&P::updateVoiceGains> },
    { "OSC$WAVETYPE", 7, waveType },
    { "OSC$SHAPE", 7, setBase<true, &P::updateVoiceShapes> },
    { "V$PAN", 8, setBase<true, &P::updateVoicePans> },
    { "OSC$PAN", 7, fanOutThenTail<&P::updateVoicePans> },
};
} // namespace

void OscillatorListeners::addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners)
{
    addRows (processor, listeners, oscillatorRows);

    // Modulation of a macro value reaches the voices whenever the matrix
    // recomputes it, and only them: a host recording automation must not see
    // the oscillators' parameters move at modulation rate. The hooks also run
    // when a removed row drops the modulation, which gives the oscillators
    // their own values back.
    auto& p = processor;
    auto& macros = processor.macros;
    p.macroOscPitch->onModulatedValueChanged = [&macros] { macros.playModulatedPitch(); };
    p.macroOscDetune->onModulatedValueChanged = [&macros] { macros.playModulatedDetune(); };
    p.macroOscPanSpread->onModulatedValueChanged = [&macros] { macros.playModulatedPanSpread(); };
    p.macroOscMix->onModulatedValueChanged = [&macros] { macros.playModulatedGains(); };
    p.macroOscGain->onModulatedValueChanged = [&macros] { macros.playModulatedGains(); };
    p.macroOscPulse->onModulatedValueChanged = [&macros] { macros.playModulatedPulse(); };
}
