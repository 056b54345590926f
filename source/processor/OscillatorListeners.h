#pragma once

class ParameterListeners;
class QuorvaneAudioProcessor;

// The processor's listeners of the seven oscillators' parameters, the eight
// voice pans and the oscillator macros, and the value hooks through which
// modulation of six macro values reaches the voices. Added once by the
// processor's constructor. A macro spreads alike before and after the
// processor is first prepared (a host may set one before it prepares); a
// restore or preset load, which carries the oscillators' own values, keeps
// the macros from writing them (OscillatorMacros). A change of a macro's own
// value sets the oscillators' parameters through the framework on whatever
// thread it runs; its modulation reaches the voices only. The oscillator
// listeners set no other parameter.
class OscillatorListeners
{
public:
    static void addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners);
};
