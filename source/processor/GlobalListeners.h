#pragma once

class ParameterListeners;
class QuorvaneAudioProcessor;

// The processor's listeners of the global settings, the three LFOs, the three
// envelopes, the two voice filters and the effect filter, and the value hooks
// of GLIDEAMOUNT and SLOP (which carry their modulation into the voices).
// Added once by the processor's constructor (addAllListeners); the bodies run
// on whichever thread changed the parameter, the audio thread included, so
// none of them waits for the matrix mutex or allocates: a change of voice
// count or voice mode asks for a voice rebuild at the next block.
class GlobalListeners
{
public:
    static void addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners);

    // SYNTHQUALITY q (0..1): the matrix passes' divisors, the scope rate, and
    // every voice's control interval, envelope lookup interval and LFO
    // smoothing; then the editor's scope-rate hook. Any thread.
    static void applySynthQuality (QuorvaneAudioProcessor& processor, float quality);
};
