#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/MetaAudioParameterChoice.h"
#include "parameters/MetaAudioParameterFloat.h"
#include "parameters/VocabularyTables.h"
#include "processor/QuorvaneAudioProcessor.h"
#include <gtest/gtest.h>

// Every parameter the host sees, in the host's order: the main state first,
// then the voice-variance state. Transcribed row by row; the layouts build the
// same list from their compact family tables.
namespace
{
enum class Kind { C, F, MF, CH, MCH, I };
enum class State { Main, VoiceVar };

struct Row
{
    State state;
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew;
    bool symmetric;
    float defaultValue;                   // choices: the item index
    const juce::StringArray* choices;
};

const juce::StringArray modulationShapes {
    "Sine", "Tri", "Saw", "Square", "Drift Sine", "Drift Tri", "Drift Square",
    "Sample and Hold", "Sine S&H", "Nomal S&H", "Cauchy S&H", "Sine Speed Var"
};

using enum Kind;
using enum State;

const Row rows[] = {
    // Main state
    { Main, "NONE", "None", C, 1, 10, 0.1f, 1, false, 1, nullptr },
    { Main, "SYNTHQUALITY", "Synth Quality", C, 0, 1, 0.001f, 1, false, 0.5f, nullptr },
    { Main, "SCOPEON", "SCOPE ON", F, 0, 1, 0, 1, false, 1, nullptr },
    { Main, "RANDOMOSCPHASE", "RANDOM OSC PHASE", F, 0, 1, 0, 1, false, 1, nullptr },
    { Main, "OUTGAIN", "Output Gain", F, 0, 1, 0.001f, 1, false, 0.3f, nullptr },
    { Main, "VOICEMODE", "Voice Mode", F, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "NUMVOICES", "Num Voices", F, 1, 8, 1, 1, false, 8, nullptr },
    { Main, "PITCHBENDRANGE", "Pitch Bend Range", C, 0, 24, 1, 1, false, 2, nullptr },
    { Main, "UNISONVOICEMODE", "Unison Voice Mode", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "SCALEDTOGGLE", "Scaled Toggle", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "LEGATO", "Legato", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "ALWAYSGLIDE", "Always Glide", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "GLIDEAMOUNT", "Glide Amount", C, 0.01f, 1, 0.01f, 1, false, 0.01f, nullptr },
    { Main, "LFO1WAVETYPE", "LFO 1 Wave Type", CH, 0, 0, 0, 1, false, 1, &lfoShapeNames },
    { Main, "LFO2WAVETYPE", "LFO 2 Wave Type", CH, 0, 0, 0, 1, false, 1, &lfoShapeNames },
    { Main, "LFO3WAVETYPE", "LFO 3 Wave Type", CH, 0, 0, 0, 1, false, 1, &lfoShapeNames },
    { Main, "LFO1RETRIGGER", "LFO1 Retrigger", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO2RETRIGGER", "LFO2 Retrigger", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO3RETRIGGER", "LFO3 Retrigger", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO1GLOBAL", "LFO1 Retrigger", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO2GLOBAL", "LFO2 Retrigger", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO3GLOBAL", "LFO3 Retrigger", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO1SYNC", "LFO1 Sync", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO2SYNC", "LFO2 Sync", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO3SYNC", "LFO3 Sync", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO1SYNCMULT", "LFO 1 Sync Mult", C, 0, 10, 1, 1, false, 0, nullptr },
    { Main, "LFO2SYNCMULT", "LFO 2 Sync Mult", C, 0, 10, 1, 1, false, 0, nullptr },
    { Main, "LFO3SYNCMULT", "LFO 3 Sync Mult", C, 0, 10, 1, 1, false, 0, nullptr },
    { Main, "LFO1FREQ", "LFO 1 Frequency", C, 0.001f, 60, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "LFO2FREQ", "LFO 2 Frequency", C, 0.001f, 60, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "LFO3FREQ", "LFO 3 Frequency", C, 0.001f, 60, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "LFO1AMP", "LFO 1 Amp", F, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "LFO2AMP", "LFO 2 Amp", F, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "LFO3AMP", "LFO 3 Amp", F, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "LFO1PHASE", "LFO 1 Phase", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "LFO2PHASE", "LFO 2 Phase", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "LFO3PHASE", "LFO 3 Phase", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "LFO1ONOFF", "LFO 1 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "LFO2ONOFF", "LFO 2 OnOff", MF, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "LFO3ONOFF", "LFO 3 OnOff", MF, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "OSC1FMFREQ", "Osc 1 FM Frequency", F, 0, 1000, 0.01f, 0.3f, false, 0, nullptr },
    { Main, "OSC1FMDEPTH", "Osc 1 FM Depth", F, 0, 1000, 0.01f, 0.3f, false, 0, nullptr },
    { Main, "ATTACK", "Attack", C, 0.0001f, 12, 0.001f, 0.3f, false, 0.01f, nullptr },
    { Main, "DECAY", "Decay", C, 0, 12, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "SUSTAIN", "Sustain", C, 0, 0.999f, 0.001f, 1, false, 0.999f, nullptr },
    { Main, "RELEASE", "Release", C, 0.001f, 12, 0.001f, 0.3f, false, 0.01f, nullptr },
    { Main, "ADSR1SHAPE", "ADSR1 Shape", I, 0, 13, 1, 1, false, 1, nullptr },
    { Main, "ADSR1ONOFF", "ADSR 1 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "FILTERATTACK", "Filter Attack", C, 0.0001f, 12, 0.001f, 0.3f, false, 0.01f, nullptr },
    { Main, "FILTERDECAY", "Filter Decay", C, 0, 12, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "FILTERSUSTAIN", "Filter Sustain", C, 0, 0.999f, 0.001f, 1, false, 0.999f, nullptr },
    { Main, "FILTERRELEASE", "Filter Release", C, 0.001f, 12, 0.001f, 0.3f, false, 0.01f, nullptr },
    { Main, "FILTERADSRSHAPE", "Filter ADSR Shape", I, 0, 13, 1, 1, false, 1, nullptr },
    { Main, "ADSR2ONOFF", "ADSR 2 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "ATTACK3", "Attack 3", C, 0.0001f, 12, 0.001f, 0.3f, false, 0.01f, nullptr },
    { Main, "DECAY3", "Decay 3", C, 0, 12, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "SUSTAIN3", "Sustain 3", C, 0, 0.999f, 0.001f, 1, false, 0.999f, nullptr },
    { Main, "RELEASE3", "Release 3", C, 0.001f, 12, 0.001f, 0.3f, false, 0.01f, nullptr },
    { Main, "ADSR3SHAPE", "ADSR3 Shape", I, 0, 13, 1, 1, false, 1, nullptr },
    { Main, "ADSR3ONOFF", "ADSR 3 OnOff", MF, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "FILTERTYPE", "Filter Type", CH, 0, 0, 0, 1, false, 1, &filterModelNames },
    { Main, "FILTERFREQ", "Filter Freq", C, 20, 20000, 0.1f, 0.26f, false, 20000, nullptr },
    { Main, "FILTERRES", "Filter Resonance", C, 0, 10, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "AMOUNT", "Filter ADSR Amount", C, 0, 100, 0.01f, 1, false, 5, nullptr },
    { Main, "FILTEROVERDRIVE", "Filter Overdrive", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "FILTERMIX", "Filter Mix", C, 0, 1, 0.01f, 1, false, 1, nullptr },
    { Main, "FILTER1ONOFF", "Filter 1 On-Off", C, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "FILTER2TYPE", "Filter 2 Type", CH, 0, 0, 0, 1, false, 1, &filterModelNames },
    { Main, "FILTER2FREQ", "Filter 2 Freq", C, 20, 20000, 0.1f, 0.26f, false, 20000, nullptr },
    { Main, "FILTER2RES", "Filter 2 Resonance", C, 0, 10, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "AMOUNT2", "Filter 2 ADSR Amount", C, 0, 100, 0.01f, 1, false, 5, nullptr },
    { Main, "FILTER2OVERDRIVE", "Filter 2 Overdrive", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "FILTER2MIX", "Filter 2 Mix", C, 0, 1, 0.01f, 1, false, 1, nullptr },
    { Main, "FILTER2ONOFF", "Filter 2 On-Off", C, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "FXFILTERTYPE", "FX Filter Type", CH, 0, 0, 0, 1, false, 1, &filterModelNames },
    { Main, "FXFILTERFREQ", "FX Filter Freq", C, 20, 20000, 0.1f, 0.26f, false, 20000, nullptr },
    { Main, "FXFILTERRES", "FX Filter Resonance", C, 0, 10, 0.001f, 0.3f, false, 1, nullptr },
    { Main, "FXFILTEROVERDRIVE", "FX Filter Overdrive", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "FXFILTERMIX", "FX Filter Mix", C, 0, 1, 0.01f, 1, false, 1, nullptr },
    { Main, "SLOP", "Slop", C, 0, 2, 0.001f, 1, false, 1, nullptr },
    { Main, "ADSRSLOP", "Adsr Slop", C, 0, 2, 0.001f, 0.3f, false, 0.1f, nullptr },
    { Main, "FILTERADSRSLOP", "Filter Adsr Slop", C, 0, 2, 0.001f, 0.3f, false, 0.1f, nullptr },
    { Main, "MACROOSCSHAPE", "Macro Osc Shapes", CH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "MACROOSCDETUNE", "Macro Osc Detune", C, -2, 2, 0.0001f, 0.6f, true, 0, nullptr },
    { Main, "MACROOSCPANSPREAD", "Macro Osc PanSpread", C, -2, 2, 0.0001f, 0.6f, true, 0, nullptr },
    { Main, "MACROOSCMIX", "Macro Osc Mix", C, -2, 2, 0.0001f, 0.6f, true, 0, nullptr },
    { Main, "MACROOSCNUM", "Macro Osc Number", F, 1, 7, 1, 1, false, 7, nullptr },
    { Main, "MACRODETUNEPANLOCK", "Macro Detune Pan Lock", F, 0, 1, 0.1f, 1, false, 0, nullptr },
    { Main, "MACROOSCGAIN", "Macro Osc Gain", C, 0, 2, 0.0001f, 0.6f, true, 1, nullptr },
    { Main, "MACROOSCPULSE", "Macro Osc Pulse", C, 0, 1, 0.0001f, 0.5f, true, 0.5f, nullptr },
    { Main, "MACROOSCPITCH", "Macro Osc Pitch", C, -24, 24, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC1ON", "Osc 1 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC2ON", "Osc 2 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC3ON", "Osc 3 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC4ON", "Osc 4 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC5ON", "Osc 5 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC6ON", "Osc 6 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC7ON", "Osc 7 OnOff", MF, 0, 1, 1, 1, false, 1, nullptr },
    { Main, "OSC1WAVETYPE", "Osc 1 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC2WAVETYPE", "Osc 2 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC3WAVETYPE", "Osc 3 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC4WAVETYPE", "Osc 4 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC5WAVETYPE", "Osc 5 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC6WAVETYPE", "Osc 6 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC7WAVETYPE", "Osc 7 Wave Type", MCH, 0, 0, 0, 1, false, 2, &waveformNames },
    { Main, "OSC1COARSE", "Osc 1 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC2COARSE", "Osc 2 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC3COARSE", "Osc 3 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC4COARSE", "Osc 4 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC5COARSE", "Osc 5 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC6COARSE", "Osc 6 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC7COARSE", "Osc 7 Coarse", C, -48, 48, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC1FINE", "Osc 1 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC2FINE", "Osc 2 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC3FINE", "Osc 3 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC4FINE", "Osc 4 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC5FINE", "Osc 5 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC6FINE", "Osc 6 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC7FINE", "Osc 7 Fine", C, -100, 100, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC1GAIN", "Osc 1 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC2GAIN", "Osc 2 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC3GAIN", "Osc 3 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC4GAIN", "Osc 4 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC5GAIN", "Osc 5 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC6GAIN", "Osc 6 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC7GAIN", "Osc 7 Gain", C, 0, 2, 0.01f, 1, false, 1, nullptr },
    { Main, "OSC1SHAPE", "Osc 1 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC2SHAPE", "Osc 2 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC3SHAPE", "Osc 3 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC4SHAPE", "Osc 4 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC5SHAPE", "Osc 5 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC6SHAPE", "Osc 6 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC7SHAPE", "Osc 7 Shape", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "OSC1PAN", "Osc 1 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC2PAN", "Osc 2 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC3PAN", "Osc 3 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC4PAN", "Osc 4 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC5PAN", "Osc 5 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC6PAN", "Osc 6 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "OSC7PAN", "Osc 7 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "VOICEVARPANEL", "Voice Var Panel", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "SAT_POSITION", "Saturation Position", F, 0, 5, 1, 1, false, 0, nullptr },
    { Main, "FILTER_POSITION", "Filter Position", F, 0, 5, 1, 1, false, 1, nullptr },
    { Main, "FLUTTER_POSITION", "Flutter Position", F, 0, 5, 1, 1, false, 3, nullptr },
    { Main, "CHORUS_POSITION", "Chorus Position", F, 0, 5, 1, 1, false, 2, nullptr },
    { Main, "DELAY_POSITION", "Delay Position", F, 0, 5, 1, 1, false, 4, nullptr },
    { Main, "REVERB_POSITION", "Reverb Position", F, 0, 5, 1, 1, false, 5, nullptr },
    { Main, "SATIN", "Saturation Input", C, 0, 10, 0.01f, 1, false, 1, nullptr },
    { Main, "SATOUT", "Saturation Output", C, 0, 10, 0.01f, 1, false, 1, nullptr },
    { Main, "SATFREQ", "Saturation Frequency", C, 40, 8000, 0.1f, 0.3f, false, 250, nullptr },
    { Main, "SATAMOUNT", "Saturation Amount", C, 0, 30, 0.01f, 0.3f, false, 0, nullptr },
    { Main, "SATQ", "Saturation Q", C, 0.01f, 10, 0.01f, 0.3f, false, 0.1f, nullptr },
    { Main, "SATTYPE", "Saturation Type", I, 0, 5, 1, 1, false, 1, nullptr },
    { Main, "SATDRYWET", "Saturation Dry/Wet", C, 0, 1, 0.001f, 1, false, 1, nullptr },
    { Main, "CHORUSMIX", "Chorus Mix", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "CHORUSLP", "Chorus LP", C, 20, 21000, 0.01f, 0.3f, false, 21000, nullptr },
    { Main, "CHORUSHP", "Chorus HP", C, 20, 21000, 0.01f, 0.3f, false, 20, nullptr },
    { Main, "CHORUSFEEDBACK", "Chorus Feedback", C, -90, -40, 0.1f, 1, false, -90, nullptr },
    { Main, "CHORUSOSC1SHAPE", "CHORUS OSC1 SHAPE ", CH, 0, 0, 0, 1, false, 0, &modulationShapes },
    { Main, "CHORUSOSC1DEPTH", "Chorus OSC1 Depth", C, 0, 0.2f, 0.001f, 1, false, 0.05f, nullptr },
    { Main, "CHORUSOSC1FREQ", "Chorus OSC1 Freq", C, 0, 2000, 1, 1, false, 10, nullptr },
    { Main, "CHORUSOSC1PHASE", "Chorus OSC1 Phase", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "CHORUSOSC2SHAPE", "CHORUS OSC2 SHAPE", CH, 0, 0, 0, 1, false, 0, &modulationShapes },
    { Main, "CHORUSOSC2DEPTH", "Chorus OSC2 Depth", C, 0, 0.2f, 0.001f, 1, false, 0.03f, nullptr },
    { Main, "CHORUSOSC2FREQ", "Chorus OSC2 Freq", C, 0, 2000, 1, 1, false, 10, nullptr },
    { Main, "CHORUSOSC2PHASE", "Chorus OSC2 Phase", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "FLUTTERLP", "Flutter LP", C, 20, 21000, 0.01f, 0.3f, false, 21000, nullptr },
    { Main, "FLUTTERHP", "Flutter HP", C, 20, 21000, 0.01f, 0.3f, false, 20, nullptr },
    { Main, "FLUTTERFEEDBACK", "Flutter Feedback", C, -999, -0.5f, 0.1f, 1, false, -999, nullptr },
    { Main, "FLUTTEROSC1SHAPE", "FLUTTER OSC1 SHAPE ", CH, 0, 0, 0, 1, false, 0, &modulationShapes },
    { Main, "FLUTTEROSC1DEPTH", "Flutter OSC1 Depth", C, 0, 0.2f, 0.01f, 1, false, 0.05f, nullptr },
    { Main, "FLUTTEROSC1FREQ", "Flutter OSC1 Freq", C, 0, 2000, 1, 1, false, 10, nullptr },
    { Main, "FLUTTEROSC1PHASE", "Flutter OSC1 Phase", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "FLUTTEROSC2SHAPE", "FLUTTER OSC2 SHAPE ", CH, 0, 0, 0, 1, false, 0, &modulationShapes },
    { Main, "FLUTTEROSC2DEPTH", "Flutter OSC2 Depth", C, 0, 0.2f, 0.01f, 1, false, 0.06f, nullptr },
    { Main, "FLUTTEROSC2FREQ", "Flutter OSC2 Freq", C, 0, 2000, 1, 1, false, 10, nullptr },
    { Main, "FLUTTEROSC2PHASE", "Flutter OSC2 Phase", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "FLUTTERTOTALDEPTH", "Flutter Total Depth", C, 0, 1, 0.01f, 1, false, 1, nullptr },
    { Main, "REVERBDRYWET", "Reverb Dry/Wet", C, 0, 1, 0.01f, 1, false, 0.56f, nullptr },
    { Main, "REVERBLP", "Reverb LP", C, 20, 21000, 0.01f, 0.3f, false, 3500, nullptr },
    { Main, "REVERBHP", "Reverb HP", C, 20, 21000, 0.01f, 0.3f, false, 20, nullptr },
    { Main, "REVERBDELAY", "Reverb Delay", C, 0, 1, 0.01f, 1, false, 0.6f, nullptr },
    { Main, "REVERBDELMULT", "Reverb Delay Mult", C, 0, 1, 0.1f, 1, false, 0.1f, nullptr },
    { Main, "REVERBFEEDBACK", "Reverb Feedback", C, 0, 1, 0.01f, 1.3f, false, 0.5f, nullptr },
    { Main, "REVERBPREDELAY", "Reverb PreDelay", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "REVERBMODDEPTH", "Reverb Mod Depth", C, 0, 1, 0.01f, 1, false, 0.33f, nullptr },
    { Main, "REVERBMODFREQ", "Reverb Mod Freq", C, 0, 2, 0.001f, 1, false, 0.15f, nullptr },
    { Main, "DELAYRATEL", "Delay Rate L", C, 0, 2, 0.001f, 1, false, 0.5f, nullptr },
    { Main, "DELAYRATER", "Delay Rate R", C, 0, 2, 0.001f, 1, false, 0.5f, nullptr },
    { Main, "DELAYSYNCRATEL", "Delay Sync Rate L", C, 0, 6, 1, 1, false, 0, nullptr },
    { Main, "DELAYSYNCRATER", "Delay Sync Rate R", C, 0, 6, 1, 1, false, 0, nullptr },
    { Main, "DELAYDRYWET", "Delay Dry/Wet", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },
    { Main, "DELAYLPF", "Delay LPF", C, 20, 21000, 0.01f, 0.3f, false, 21000, nullptr },
    { Main, "DELAYHPF", "Delay HPF", C, 20, 21000, 0.01f, 0.3f, false, 20, nullptr },
    { Main, "DELAYFEEDBACK", "Delay Feedback", C, 0, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "DELAYPINGPONG", "Delay Ping/Pong", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "DELAYFREEZE", "Delay Freeze", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "DELAYSYNC", "Delay Sync", F, 0, 1, 0, 1, false, 0, nullptr },
    { Main, "REVERBBYPASS", "Reverb Bypass", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "FLUTTERBYPASS", "Flutter Bypass", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "DELAYBYPASS", "Delay Bypass", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "CHORUSBYPASS", "Chorus Bypass", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "FILTERBYPASS", "Filter Bypass", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "SATURATIONBYPASS", "Saturation Bypass", F, 0, 1, 1, 1, false, 0, nullptr },
    { Main, "V1PAN", "V1 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V2PAN", "V2 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V3PAN", "V3 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V4PAN", "V4 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V5PAN", "V5 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V6PAN", "V6 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V7PAN", "V7 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "V8PAN", "V8 Pan", C, -1, 1, 0.01f, 1, false, 0, nullptr },
    { Main, "TESTCONNECT", "Test Connect", C, 0, 1, 0.01f, 1, false, 0.5f, nullptr },

    // Voice-variance state
    { VoiceVar, "V1MASTERDETUNE", "Voice1Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1CUTOFF", "Voice1Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V1RESO", "Voice 1 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC1DETUNE", "Voice 1 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC2DETUNE", "Voice 1 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC3DETUNE", "Voice 1 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC4DETUNE", "Voice 1 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC5DETUNE", "Voice 1 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC6DETUNE", "Voice 1 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1OSC7DETUNE", "Voice 1 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1ATTACK", "V1 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1DECAY", "V1 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V1SUSTAIN", "V1 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V1RELEASE", "V1 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1FILTERATTACK", "V1 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V1FILTERDECAY", "V1 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V1FILTERSUSTAIN", "V1 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V1FILTERRELEASE", "V1 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2MASTERDETUNE", "Voice2Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2CUTOFF", "Voice2Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V2RESO", "Voice 2 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC1DETUNE", "Voice 2 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC2DETUNE", "Voice 2 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC3DETUNE", "Voice 2 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC4DETUNE", "Voice 2 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC5DETUNE", "Voice 2 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC6DETUNE", "Voice 2 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2OSC7DETUNE", "Voice 2 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2ATTACK", "V2 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2DECAY", "V2 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V2SUSTAIN", "V2 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V2RELEASE", "V2 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2FILTERATTACK", "V2 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V2FILTERDECAY", "V2 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V2FILTERSUSTAIN", "V2 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V2FILTERRELEASE", "V2 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3MASTERDETUNE", "Voice3Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3CUTOFF", "Voice3Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V3RESO", "Voice 3 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC1DETUNE", "Voice 3 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC2DETUNE", "Voice 3 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC3DETUNE", "Voice 3 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC4DETUNE", "Voice 3 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC5DETUNE", "Voice 3 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC6DETUNE", "Voice 3 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3OSC7DETUNE", "Voice 3 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3ATTACK", "V3 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3DECAY", "V3 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V3SUSTAIN", "V3 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V3RELEASE", "V3 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3FILTERATTACK", "V3 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V3FILTERDECAY", "V3 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V3FILTERSUSTAIN", "V3 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V3FILTERRELEASE", "V3 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4MASTERDETUNE", "Voice4Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4CUTOFF", "Voice4Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V4RESO", "Voice 4 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC1DETUNE", "Voice 4 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC2DETUNE", "Voice 4 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC3DETUNE", "Voice 4 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC4DETUNE", "Voice 4 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC5DETUNE", "Voice 4 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC6DETUNE", "Voice 4 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4OSC7DETUNE", "Voice 4 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4ATTACK", "V4 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4DECAY", "V4 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V4SUSTAIN", "V4 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V4RELEASE", "V4 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4FILTERATTACK", "V4 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V4FILTERDECAY", "V4 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V4FILTERSUSTAIN", "V4 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V4FILTERRELEASE", "V4 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5MASTERDETUNE", "Voice5Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5CUTOFF", "Voice5Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V5RESO", "Voice 5 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC1DETUNE", "Voice 5 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC2DETUNE", "Voice 5 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC3DETUNE", "Voice 5 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC4DETUNE", "Voice 5 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC5DETUNE", "Voice 5 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC6DETUNE", "Voice 5 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5OSC7DETUNE", "Voice 5 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5ATTACK", "V5 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5DECAY", "V5 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V5SUSTAIN", "V5 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V5RELEASE", "V5 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5FILTERATTACK", "V5 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V5FILTERDECAY", "V5 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V5FILTERSUSTAIN", "V5 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V5FILTERRELEASE", "V5 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6MASTERDETUNE", "Voice6Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6CUTOFF", "Voice6Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V6RESO", "Voice 6 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC1DETUNE", "Voice 6 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC2DETUNE", "Voice 6 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC3DETUNE", "Voice 6 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC4DETUNE", "Voice 6 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC5DETUNE", "Voice 6 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC6DETUNE", "Voice 6 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6OSC7DETUNE", "Voice 6 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6ATTACK", "V6 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6DECAY", "V6 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V6SUSTAIN", "V6 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V6RELEASE", "V6 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6FILTERATTACK", "V6 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V6FILTERDECAY", "V6 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V6FILTERSUSTAIN", "V6 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V6FILTERRELEASE", "V6 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7MASTERDETUNE", "Voice7Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7CUTOFF", "Voice7Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V7RESO", "Voice 7 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC1DETUNE", "Voice 7 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC2DETUNE", "Voice 7 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC3DETUNE", "Voice 7 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC4DETUNE", "Voice 7 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC5DETUNE", "Voice 7 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC6DETUNE", "Voice 7 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7OSC7DETUNE", "Voice 7 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7ATTACK", "V7 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7DECAY", "V7 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V7SUSTAIN", "V7 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V7RELEASE", "V7 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7FILTERATTACK", "V7 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V7FILTERDECAY", "V7 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V7FILTERSUSTAIN", "V7 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V7FILTERRELEASE", "V7 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8MASTERDETUNE", "Voice8Master Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8CUTOFF", "Voice8Cutoff", F, -2000, 2000, 1, 1, false, 0, nullptr },
    { VoiceVar, "V8RESO", "Voice 8 Resonance", F, -2, 2, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC1DETUNE", "Voice 8 Osc 1 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC2DETUNE", "Voice 8 Osc 2 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC3DETUNE", "Voice 8 Osc 3 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC4DETUNE", "Voice 8 Osc 4 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC5DETUNE", "Voice 8 Osc 5 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC6DETUNE", "Voice 8 Osc 6 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8OSC7DETUNE", "Voice 8 Osc 7 Detune", F, -100, 100, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8ATTACK", "V8 Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8DECAY", "V8 Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V8SUSTAIN", "V8 Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V8RELEASE", "V8 Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8FILTERATTACK", "V8 Filter Attack", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "V8FILTERDECAY", "V8 Filter Decay", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V8FILTERSUSTAIN", "V8 Filter Sustain", F, -10, 10, 0.01f, 1, false, 0, nullptr },
    { VoiceVar, "V8FILTERRELEASE", "V8 Filter Release", F, -10, 10, 0.001f, 1, false, 0, nullptr },
    { VoiceVar, "RANDMASTDETUNEDISTRO", "Random Master Detune Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDMASTDETUNEMINMAX", "Random Master Detune Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDCUTOFFDISTRO", "Random Cutoff Distro", F, 0, 1000, 1, 0.15f, false, 30, nullptr },
    { VoiceVar, "RANDCUTOFFMINMAX", "Random Cutoff Min/Max", F, 0, 1000, 1, 0.15f, false, 100, nullptr },
    { VoiceVar, "RANDMRESODISTRO", "Random Reso Distro", F, 0, 1, 0.1f, 0.15f, false, 0.01f, nullptr },
    { VoiceVar, "RANDRESOMINMAX", "Random Reso Min/Max", F, 0, 5, 0.1f, 1, false, 0.1f, nullptr },
    { VoiceVar, "RANDOMOSC1DISTRO", "Random Osc1 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC1MINMAX", "Random Osc1 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDOMOSC2DISTRO", "Random Osc2 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC2MINMAX", "Random Osc2 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDOMOSC3DISTRO", "Random Osc3 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC3MINMAX", "Random Osc3 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDOMOSC4DISTRO", "Random Osc4 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC4MINMAX", "Random Osc4 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDOMOSC5DISTRO", "Random Osc5 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC5MINMAX", "Random Osc5 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDOMOSC6DISTRO", "Random Osc6 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC6MINMAX", "Random Osc6 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDOMOSC7DISTRO", "Random Osc7 Distro", F, 0, 100, 0.001f, 0.15f, false, 0.3f, nullptr },
    { VoiceVar, "RANDOMOSC7MINMAX", "Random Osc7 Min/Max", F, 0, 100, 0.1f, 0.15f, false, 0.7f, nullptr },
    { VoiceVar, "RANDAMPADISTRO", "Random AmpA Distro", F, 0, 12, 0.001f, 0.15f, false, 0.1f, nullptr },
    { VoiceVar, "RANDAMPAMINMAX", "Random AmpA Min/Max", F, 0, 12, 0.1f, 0.15f, false, 0.1f, nullptr },
    { VoiceVar, "RANDAMPDDISTRO", "Random AmpD Distro", F, 0, 12, 0.001f, 0.15f, false, 0.1f, nullptr },
    { VoiceVar, "RANDAMPDMINMAX", "Random AmpD Min/Max", F, 0, 12, 0.1f, 0.15f, false, 1, nullptr },
    { VoiceVar, "RANDAMPSDISTRO", "Random AmpS Distro", F, 0, 12, 0.001f, 0.15f, false, 0.1f, nullptr },
    { VoiceVar, "RANDAMPSMINMAX", "Random AmpS Min/Max", F, 0, 12, 0.1f, 0.15f, false, 1, nullptr },
    { VoiceVar, "RANDAMPRDISTRO", "Random AmpR Distro", F, 0, 12, 0.001f, 0.15f, false, 0.1f, nullptr },
    { VoiceVar, "RANDAMPRMINMAX", "Random AmpR Min/Max", F, 0, 12, 0.1f, 0.15f, false, 1, nullptr },
    { VoiceVar, "RANDFILADISTRO", "Random FilA Distro", F, 0, 100, 0.001f, 1, false, 0.1f, nullptr },
    { VoiceVar, "RANDFILAMINMAX", "Random FilA Min/Max", F, 0, 12, 0.1f, 1, false, 1, nullptr },
    { VoiceVar, "RANDFILDDISTRO", "Random FilD Distro", F, 0, 100, 0.001f, 1, false, 0.1f, nullptr },
    { VoiceVar, "RANDFILDMINMAX", "Random FilD Min/Max", F, 0, 12, 0.1f, 1, false, 1, nullptr },
    { VoiceVar, "RANDFILSDISTRO", "Random FilS Distro", F, 0, 100, 0.001f, 1, false, 0.1f, nullptr },
    { VoiceVar, "RANDFILSMINMAX", "Random FilS Min/Max", F, 0, 12, 0.1f, 1, false, 1, nullptr },
    { VoiceVar, "RANDFILRDISTRO", "Random FilR Distro", F, 0, 100, 0.001f, 1, false, 0.1f, nullptr },
    { VoiceVar, "RANDFILRMINMAX", "Random FilR Min/Max", F, 0, 12, 0.1f, 1, false, 1, nullptr },
};

Kind kindOf (juce::AudioProcessorParameter& parameter)
{
    if (dynamic_cast<AudioParameterConnectableValue*> (&parameter) != nullptr) return C;
    if (dynamic_cast<MetaAudioParameterFloat*> (&parameter) != nullptr) return MF;
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr) return F;
    if (dynamic_cast<MetaAudioParameterChoice*> (&parameter) != nullptr) return MCH;
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr) return CH;
    if (dynamic_cast<juce::AudioParameterInt*> (&parameter) != nullptr) return I;
    return Kind (-1);
}

void expectRange (const juce::NormalisableRange<float>& range, const Row& row)
{
    EXPECT_EQ (range.start, row.start);
    EXPECT_EQ (range.end, row.end);
    EXPECT_EQ (range.interval, row.interval);
    EXPECT_EQ (range.skew, row.skew);
    EXPECT_EQ (range.symmetricSkew, row.symmetric);
}

float snappedNormalisedDefault (const juce::RangedAudioParameter& parameter, float defaultValue)
{
    const auto& range = parameter.getNormalisableRange();
    return range.convertTo0to1 (range.snapToLegalValue (defaultValue));
}
}

TEST (ParameterStates, HostSeesEveryParameterExactlyAsLaidOut)
{
    QuorvaneAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), (int) std::size (rows));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& row = rows[index];
        SCOPED_TRACE (testing::Message() << "index " << index << " " << row.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (1024), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isOrientationInverted());

        auto& state = row.state == Main ? processor.parameters : processor.voiceVarParameters;
        EXPECT_EQ (state.getParameter (row.id), parameter);

        const auto kind = kindOf (*parameter);
        ASSERT_EQ (kind, row.kind);
        EXPECT_EQ (parameter->isMetaParameter(), kind == C || kind == MF || kind == MCH);

        switch (kind)
        {
            case C:
            {
                auto& connectable = dynamic_cast<AudioParameterConnectableValue&> (*parameter);
                auto value = connectable.getConnectableValue();
                expectRange (connectable.getNormalisableRange(), row);
                EXPECT_EQ (connectable.defaultValue, row.defaultValue);
                EXPECT_EQ (value->baseValue, row.defaultValue);
                EXPECT_EQ (value->finalValue, row.defaultValue);
                EXPECT_EQ (value->id, row.id);
                EXPECT_EQ (connectable.getDefaultValue(), snappedNormalisedDefault (connectable, row.defaultValue));
                EXPECT_EQ (connectable.getNumSteps(), 2147483647);
                break;
            }
            case F:
            case MF:
            {
                auto& floatParameter = dynamic_cast<juce::AudioParameterFloat&> (*parameter);
                expectRange (floatParameter.getNormalisableRange(), row);
                // The framework starts its own parameters on the grid nearest the default.
                EXPECT_NEAR (floatParameter.get(), row.defaultValue, row.interval * 0.5f + 1.0e-5f);
                EXPECT_EQ (parameter->getDefaultValue(), snappedNormalisedDefault (floatParameter, row.defaultValue));
                break;
            }
            case CH:
            case MCH:
            {
                auto& choice = dynamic_cast<juce::AudioParameterChoice&> (*parameter);
                ASSERT_NE (row.choices, nullptr);
                EXPECT_EQ (choice.choices, *row.choices);
                EXPECT_EQ (choice.getIndex(), (int) row.defaultValue);
                break;
            }
            case I:
            {
                auto& integer = dynamic_cast<juce::AudioParameterInt&> (*parameter);
                EXPECT_EQ (integer.getRange().getStart(), (int) row.start);
                EXPECT_EQ (integer.getRange().getEnd(), (int) row.end);
                EXPECT_EQ (integer.get(), (int) row.defaultValue);
                break;
            }
        }
    }
}

TEST (ParameterStates, LandmarksSitAtTheirIndices)
{
    QuorvaneAudioProcessor processor;
    auto idAt = [&processor] (int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->paramID;
    };

    EXPECT_EQ (idAt (0), "NONE");
    for (int voice = 1; voice <= 8; ++voice)
        EXPECT_EQ (idAt (203 + voice), "V" + juce::String (voice) + "PAN");
    EXPECT_EQ (idAt (212), "TESTCONNECT");
    EXPECT_EQ (idAt (213 + 0), "V1MASTERDETUNE");
    EXPECT_EQ (idAt (213 + 17), "V1FILTERRELEASE");
    EXPECT_EQ (idAt (213 + 144), "RANDMASTDETUNEDISTRO");
    EXPECT_EQ (idAt (213 + 179), "RANDFILRMINMAX");

    auto* attack = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter ("ATTACK"));
    ASSERT_NE (attack, nullptr);
    EXPECT_EQ (attack->getConnectableValue()->baseValue, 0.01f);
    EXPECT_EQ (attack->defaultValue, 0.01f);
}

TEST (ParameterStates, EveryModulationDestinationIsAModulatableParameter)
{
    QuorvaneAudioProcessor processor;
    for (const auto& id : modDestinationIds)
    {
        SCOPED_TRACE (id);
        EXPECT_NE (dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter (id)), nullptr);
    }
}

TEST (ParameterStates, ModulatedParameterStillReportsItsBaseToTheHost)
{
    QuorvaneAudioProcessor processor;
    auto* cutoff = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter ("FILTERFREQ"));
    ASSERT_NE (cutoff, nullptr);
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (1000.0f));
    const float before = cutoff->getValue();

    auto value = cutoff->getConnectableValue();
    value->addToSum (false, -0.02f);
    value->recomputeFinalValue();

    EXPECT_LT (value->finalValue, 1000.0f);
    EXPECT_EQ (cutoff->getValue(), before);
    EXPECT_FLOAT_EQ (*processor.parameters.getRawParameterValue ("FILTERFREQ"), 1000.0f);
}
