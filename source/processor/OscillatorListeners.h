#pragma once

class ParameterListeners;
class QuorvaneAudioProcessor;

// The processor's listeners of the seven oscillators' parameters, the eight
// voice pans and the oscillator macros, and the value hooks through which
// modulation of six macro values reaches the oscillators. Added once by the
// processor's constructor. Until the processor is first prepared the macro
// listeners (but for the pulse macro) do nothing, so macro values a host or a
// restore delivers then do not overwrite the oscillators' own values. The
// macros themselves (OscillatorMacros) set the oscillators' parameters through
// the framework on whatever thread they run; the oscillator listeners set no
// other parameter.
class OscillatorListeners
{
public:
    static void addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners);
};
