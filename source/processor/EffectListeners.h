#pragma once

class ParameterListeners;
class QuorvaneAudioProcessor;

// The processor's listeners of the effect parameters: the six positions (one
// shared listener), the six on switches and the settings of the saturation,
// delay, chorus, flutter and reverb. Most bodies only store the value (a
// processor field or the base of the parameter's modulatable value); the
// render loop hands the stored values to the module of each effect's slot
// once per block. The switches, the delay's ping-pong and sync and the
// reverb's decay act on the chain directly. Added once by the processor's
// constructor; the bodies run on whichever thread changed the parameter and
// take no lock of their own.
class EffectListeners
{
public:
    static void addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners);
};
