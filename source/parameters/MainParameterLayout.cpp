/*
 * Declares the plug-in's main parameters as rows of data and turns them into the layout from which
 * the value tree state is built. A row carries an ID, a host name, a class, a range and a default
 * and, where needed, a list of choice names and the first and last number of a family.
 * createMainParameterLayout hands the rows to appendParameters, which fills a list of parameters,
 * and then passes that list on to the layout. The rows refer to the name lists by address, so
 * those lists must be filled before the function runs.
 */
#include "parameters/MainParameterLayout.h"
#include "parameters/ParameterRow.h"
#include "parameters/VocabularyTables.h"

namespace
{
// Each ID in the destination table comes from a row of this class, because the registry points its
// handles at the ConnectableValue a parameter owns. The class alone makes no destination:
// PITCHBENDRANGE and CHORUSLP have it but no row in that table. Family bounds have to agree with
// the table, as OSC$PAN from 1 to 7 does with OSC#PAN and its count of 7.
constexpr auto C = ParameterClass::connectable;
// Covers switches and settings that are not modulation destinations. The interval decides what a
// switch can hold: DELAYBYPASS with 0, 1, 1 snaps to 0 or 1, whereas DELAYSYNC with 0, 1, 0 has no
// grid, so a reader cannot count on exactly 0 or 1.
constexpr auto F = ParameterClass::plainFloat;
// A meta parameter tells the host that changing it may change others as well; an OSC$ON switch,
// for one, leads to the oscillator count being given back into MACROOSCNUM. LFO$ONOFF takes two
// rows because its default differs, 1 for the first LFO and 0 for the other two. Their spans, 1 to
// 1 and 2 to 3, must not overlap, or the same ID would be created twice.
constexpr auto MF = ParameterClass::metaFloat;
// The range stays empty because the name list sets it, and the default is a zero-based index:
// CHORUSOSC1SHAPE starts at 0, Sine. Entries must keep their places, and even appending one shifts
// automation, which hosts store normalised. Drift Square is index 6 of 0 to 11, stored as 6 / 11 =
// 0.5455; with a thirteenth name that value gives 0.5455 * 12 = 6.55, which rounds to 7, Sample
// and Hold.
constexpr auto CH = ParameterClass::plainChoice;
// Only the OSC$WAVETYPE family uses this. It shares waveformNames and the default index 2 with
// MACROOSCSHAPE, so an index means the same waveform in both, and a change to the list affects all
// eight parameters.
constexpr auto MCH = ParameterClass::metaChoice;
// Only the two ends are given, both included: SATTYPE with 0 and 5 has six values, the envelope
// shapes with 0 and 13 have fourteen. Code that maps the number to a type or a shape must cover
// both ends.
constexpr auto I = ParameterClass::plainInt;

// The shapes of the chorus and flutter modulation oscillators; spelled as
// saved states and presets know them.
const juce::StringArray modulationShapeNames {
    "Sine", "Tri", "Saw", "Square", "Drift Sine", "Drift Tri", "Drift Square",
    "Sample and Hold", "Sine S&H", "Nomal S&H", "Cauchy S&H", "Sine Speed Var"
};

// Names are the host's display names, kept exactly (spacing included) because
// hosts show them and users' automation lanes carry them.
const ParameterRow mainRows[] = {
    // Global and voice settings
    { "NONE", "None", C, { 1, 10, 0.1f }, 1 },
    { "SYNTHQUALITY", "Synth Quality", C, { 0, 1, 0.001f }, 0.5f },
    { "SCOPEON", "SCOPE ON", F, { 0, 1, 0 }, 1 },
    { "RANDOMOSCPHASE", "RANDOM OSC PHASE", F, { 0, 1, 0 }, 1 },
    { "OUTGAIN", "Output Gain", F, { 0, 1, 0.001f }, 0.3f },
    { "VOICEMODE", "Voice Mode", F, { 0, 1, 0.01f }, 0.5f },
    { "NUMVOICES", "Num Voices", F, { 1, 8, 1 }, 8 },
    { "PITCHBENDRANGE", "Pitch Bend Range", C, { 0, 24, 1 }, 2 },
    { "UNISONVOICEMODE", "Unison Voice Mode", F, { 0, 1, 0 }, 0 },
    { "SCALEDTOGGLE", "Scaled Toggle", F, { 0, 1, 0 }, 0 },
    { "LEGATO", "Legato", F, { 0, 1, 0 }, 0 },
    { "ALWAYSGLIDE", "Always Glide", F, { 0, 1, 0 }, 0 },
    { "GLIDEAMOUNT", "Glide Amount", C, { 0.01f, 1, 0.01f }, 0.01f },

    // LFOs, one family per property; the global switch carries the retrigger's name
    { "LFO$WAVETYPE", "LFO $ Wave Type", CH, {}, 1, &lfoShapeNames, 1, 3 },
    { "LFO$RETRIGGER", "LFO$ Retrigger", F, { 0, 1, 1 }, 0, nullptr, 1, 3 },
    { "LFO$GLOBAL", "LFO$ Retrigger", F, { 0, 1, 1 }, 0, nullptr, 1, 3 },
    { "LFO$SYNC", "LFO$ Sync", F, { 0, 1, 1 }, 0, nullptr, 1, 3 },
    { "LFO$SYNCMULT", "LFO $ Sync Mult", C, { 0, 10, 1 }, 0, nullptr, 1, 3 },
    { "LFO$FREQ", "LFO $ Frequency", C, { 0.001f, 60, 0.001f, 0.3f }, 1, nullptr, 1, 3 },
    { "LFO$AMP", "LFO $ Amp", F, { 0, 1, 0.01f }, 0.5f, nullptr, 1, 3 },
    { "LFO$PHASE", "LFO $ Phase", C, { 0, 1, 0.01f }, 0, nullptr, 1, 3 },
    { "LFO$ONOFF", "LFO $ OnOff", MF, { 0, 1, 1 }, 1, nullptr, 1, 1 },
    { "LFO$ONOFF", "LFO $ OnOff", MF, { 0, 1, 1 }, 0, nullptr, 2, 3 },

    // Oscillator 1 frequency modulation
    { "OSC1FMFREQ", "Osc 1 FM Frequency", F, { 0, 1000, 0.01f, 0.3f }, 0 },
    { "OSC1FMDEPTH", "Osc 1 FM Depth", F, { 0, 1000, 0.01f, 0.3f }, 0 },

    // Envelopes; the attack default 0.01 is off its grid and stays as it is
    { "ATTACK", "Attack", C, { 0.0001f, 12, 0.001f, 0.3f }, 0.01f },
    { "DECAY", "Decay", C, { 0, 12, 0.001f, 0.3f }, 1 },
    { "SUSTAIN", "Sustain", C, { 0, 0.999f, 0.001f }, 0.999f },
    { "RELEASE", "Release", C, { 0.001f, 12, 0.001f, 0.3f }, 0.01f },
    { "ADSR1SHAPE", "ADSR1 Shape", I, { 0, 13 }, 1 },
    { "ADSR1ONOFF", "ADSR 1 OnOff", MF, { 0, 1, 1 }, 1 },
    { "FILTERATTACK", "Filter Attack", C, { 0.0001f, 12, 0.001f, 0.3f }, 0.01f },
    { "FILTERDECAY", "Filter Decay", C, { 0, 12, 0.001f, 0.3f }, 1 },
    { "FILTERSUSTAIN", "Filter Sustain", C, { 0, 0.999f, 0.001f }, 0.999f },
    { "FILTERRELEASE", "Filter Release", C, { 0.001f, 12, 0.001f, 0.3f }, 0.01f },
    { "FILTERADSRSHAPE", "Filter ADSR Shape", I, { 0, 13 }, 1 },
    { "ADSR2ONOFF", "ADSR 2 OnOff", MF, { 0, 1, 1 }, 1 },
    { "ATTACK3", "Attack 3", C, { 0.0001f, 12, 0.001f, 0.3f }, 0.01f },
    { "DECAY3", "Decay 3", C, { 0, 12, 0.001f, 0.3f }, 1 },
    { "SUSTAIN3", "Sustain 3", C, { 0, 0.999f, 0.001f }, 0.999f },
    { "RELEASE3", "Release 3", C, { 0.001f, 12, 0.001f, 0.3f }, 0.01f },
    { "ADSR3SHAPE", "ADSR3 Shape", I, { 0, 13 }, 1 },
    { "ADSR3ONOFF", "ADSR 3 OnOff", MF, { 0, 1, 1 }, 0 },

    // Filters: the two voice filters, then the effect chain's filter
    { "FILTERTYPE", "Filter Type", CH, {}, 1, &filterModelNames },
    { "FILTERFREQ", "Filter Freq", C, { 20, 20000, 0.1f, 0.26f }, 20000 },
    { "FILTERRES", "Filter Resonance", C, { 0, 10, 0.001f, 0.3f }, 1 },
    { "AMOUNT", "Filter ADSR Amount", C, { 0, 100, 0.01f }, 5 },
    { "FILTEROVERDRIVE", "Filter Overdrive", C, { 0, 1, 0.01f }, 0 },
    { "FILTERMIX", "Filter Mix", C, { 0, 1, 0.01f }, 1 },
    { "FILTER1ONOFF", "Filter 1 On-Off", C, { 0, 1, 1 }, 1 },
    { "FILTER2TYPE", "Filter 2 Type", CH, {}, 1, &filterModelNames },
    { "FILTER2FREQ", "Filter 2 Freq", C, { 20, 20000, 0.1f, 0.26f }, 20000 },
    { "FILTER2RES", "Filter 2 Resonance", C, { 0, 10, 0.001f, 0.3f }, 1 },
    { "AMOUNT2", "Filter 2 ADSR Amount", C, { 0, 100, 0.01f }, 5 },
    { "FILTER2OVERDRIVE", "Filter 2 Overdrive", C, { 0, 1, 0.01f }, 0 },
    { "FILTER2MIX", "Filter 2 Mix", C, { 0, 1, 0.01f }, 1 },
    { "FILTER2ONOFF", "Filter 2 On-Off", C, { 0, 1, 1 }, 0 },
    { "FXFILTERTYPE", "FX Filter Type", CH, {}, 1, &filterModelNames },
    { "FXFILTERFREQ", "FX Filter Freq", C, { 20, 20000, 0.1f, 0.26f }, 20000 },
    { "FXFILTERRES", "FX Filter Resonance", C, { 0, 10, 0.001f, 0.3f }, 1 },
    { "FXFILTEROVERDRIVE", "FX Filter Overdrive", C, { 0, 1, 0.01f }, 0 },
    { "FXFILTERMIX", "FX Filter Mix", C, { 0, 1, 0.01f }, 1 },

    // Slop
    { "SLOP", "Slop", C, { 0, 2, 0.001f }, 1 },
    { "ADSRSLOP", "Adsr Slop", C, { 0, 2, 0.001f, 0.3f }, 0.1f },
    { "FILTERADSRSLOP", "Filter Adsr Slop", C, { 0, 2, 0.001f, 0.3f }, 0.1f },

    // Macro oscillator; the symmetric skews centre the knobs on their defaults
    { "MACROOSCSHAPE", "Macro Osc Shapes", CH, {}, 2, &waveformNames },
    { "MACROOSCDETUNE", "Macro Osc Detune", C, { -2, 2, 0.0001f, 0.6f, true }, 0 },
    { "MACROOSCPANSPREAD", "Macro Osc PanSpread", C, { -2, 2, 0.0001f, 0.6f, true }, 0 },
    { "MACROOSCMIX", "Macro Osc Mix", C, { -2, 2, 0.0001f, 0.6f, true }, 0 },
    { "MACROOSCNUM", "Macro Osc Number", F, { 1, 7, 1 }, 7 },
    { "MACRODETUNEPANLOCK", "Macro Detune Pan Lock", F, { 0, 1, 0.1f }, 0 },
    { "MACROOSCGAIN", "Macro Osc Gain", C, { 0, 2, 0.0001f, 0.6f, true }, 1 },
    { "MACROOSCPULSE", "Macro Osc Pulse", C, { 0, 1, 0.0001f, 0.5f, true }, 0.5f },
    { "MACROOSCPITCH", "Macro Osc Pitch", C, { -24, 24, 0.01f }, 0 },

    // Oscillators, one family per property
    { "OSC$ON", "Osc $ OnOff", MF, { 0, 1, 1 }, 1, nullptr, 1, 7 },
    { "OSC$WAVETYPE", "Osc $ Wave Type", MCH, {}, 2, &waveformNames, 1, 7 },
    { "OSC$COARSE", "Osc $ Coarse", C, { -48, 48, 0.01f }, 0, nullptr, 1, 7 },
    { "OSC$FINE", "Osc $ Fine", C, { -100, 100, 0.01f }, 0, nullptr, 1, 7 },
    { "OSC$GAIN", "Osc $ Gain", C, { 0, 2, 0.01f }, 1, nullptr, 1, 7 },
    { "OSC$SHAPE", "Osc $ Shape", C, { 0, 1, 0.01f }, 0.5f, nullptr, 1, 7 },
    { "OSC$PAN", "Osc $ Pan", C, { -1, 1, 0.01f }, 0, nullptr, 1, 7 },

    // Voice-variance panel switch
    { "VOICEVARPANEL", "Voice Var Panel", F, { 0, 1, 1 }, 0 },

    // Effect positions: saturation, filter, chorus, flutter, delay, reverb by default
    { "SAT_POSITION", "Saturation Position", F, { 0, 5, 1 }, 0 },
    { "FILTER_POSITION", "Filter Position", F, { 0, 5, 1 }, 1 },
    { "FLUTTER_POSITION", "Flutter Position", F, { 0, 5, 1 }, 3 },
    { "CHORUS_POSITION", "Chorus Position", F, { 0, 5, 1 }, 2 },
    { "DELAY_POSITION", "Delay Position", F, { 0, 5, 1 }, 4 },
    { "REVERB_POSITION", "Reverb Position", F, { 0, 5, 1 }, 5 },

    // Saturation
    { "SATIN", "Saturation Input", C, { 0, 10, 0.01f }, 1 },
    { "SATOUT", "Saturation Output", C, { 0, 10, 0.01f }, 1 },
    { "SATFREQ", "Saturation Frequency", C, { 40, 8000, 0.1f, 0.3f }, 250 },
    { "SATAMOUNT", "Saturation Amount", C, { 0, 30, 0.01f, 0.3f }, 0 },
    { "SATQ", "Saturation Q", C, { 0.01f, 10, 0.01f, 0.3f }, 0.1f },
    { "SATTYPE", "Saturation Type", I, { 0, 5 }, 1 },
    { "SATDRYWET", "Saturation Dry/Wet", C, { 0, 1, 0.001f }, 1 },

    // Chorus
    { "CHORUSMIX", "Chorus Mix", C, { 0, 1, 0.01f }, 0.5f },
    { "CHORUSLP", "Chorus LP", C, { 20, 21000, 0.01f, 0.3f }, 21000 },
    { "CHORUSHP", "Chorus HP", C, { 20, 21000, 0.01f, 0.3f }, 20 },
    { "CHORUSFEEDBACK", "Chorus Feedback", C, { -90, -40, 0.1f }, -90 },
    { "CHORUSOSC1SHAPE", "CHORUS OSC1 SHAPE ", CH, {}, 0, &modulationShapeNames },
    { "CHORUSOSC1DEPTH", "Chorus OSC1 Depth", C, { 0, 0.2f, 0.001f }, 0.05f },
    { "CHORUSOSC1FREQ", "Chorus OSC1 Freq", C, { 0, 2000, 1 }, 10 },
    { "CHORUSOSC1PHASE", "Chorus OSC1 Phase", C, { 0, 1, 0.01f }, 0.5f },
    { "CHORUSOSC2SHAPE", "CHORUS OSC2 SHAPE", CH, {}, 0, &modulationShapeNames },
    { "CHORUSOSC2DEPTH", "Chorus OSC2 Depth", C, { 0, 0.2f, 0.001f }, 0.03f },
    { "CHORUSOSC2FREQ", "Chorus OSC2 Freq", C, { 0, 2000, 1 }, 10 },
    { "CHORUSOSC2PHASE", "Chorus OSC2 Phase", C, { 0, 1, 0.01f }, 0.5f },

    // Flutter
    { "FLUTTERLP", "Flutter LP", C, { 20, 21000, 0.01f, 0.3f }, 21000 },
    { "FLUTTERHP", "Flutter HP", C, { 20, 21000, 0.01f, 0.3f }, 20 },
    { "FLUTTERFEEDBACK", "Flutter Feedback", C, { -999, -0.5f, 0.1f }, -999 },
    { "FLUTTEROSC1SHAPE", "FLUTTER OSC1 SHAPE ", CH, {}, 0, &modulationShapeNames },
    { "FLUTTEROSC1DEPTH", "Flutter OSC1 Depth", C, { 0, 0.2f, 0.01f }, 0.05f },
    { "FLUTTEROSC1FREQ", "Flutter OSC1 Freq", C, { 0, 2000, 1 }, 10 },
    { "FLUTTEROSC1PHASE", "Flutter OSC1 Phase", C, { 0, 1, 0.01f }, 0.5f },
    { "FLUTTEROSC2SHAPE", "FLUTTER OSC2 SHAPE ", CH, {}, 0, &modulationShapeNames },
    { "FLUTTEROSC2DEPTH", "Flutter OSC2 Depth", C, { 0, 0.2f, 0.01f }, 0.06f },
    { "FLUTTEROSC2FREQ", "Flutter OSC2 Freq", C, { 0, 2000, 1 }, 10 },
    { "FLUTTEROSC2PHASE", "Flutter OSC2 Phase", C, { 0, 1, 0.01f }, 0 },
    { "FLUTTERTOTALDEPTH", "Flutter Total Depth", C, { 0, 1, 0.01f }, 1 },

    // Reverb
    { "REVERBDRYWET", "Reverb Dry/Wet", C, { 0, 1, 0.01f }, 0.56f },
    { "REVERBLP", "Reverb LP", C, { 20, 21000, 0.01f, 0.3f }, 3500 },
    { "REVERBHP", "Reverb HP", C, { 20, 21000, 0.01f, 0.3f }, 20 },
    { "REVERBDELAY", "Reverb Delay", C, { 0, 1, 0.01f }, 0.6f },
    { "REVERBDELMULT", "Reverb Delay Mult", C, { 0, 1, 0.1f }, 0.1f },
    { "REVERBFEEDBACK", "Reverb Feedback", C, { 0, 1, 0.01f, 1.3f }, 0.5f },
    { "REVERBPREDELAY", "Reverb PreDelay", C, { 0, 1, 0.01f }, 0 },
    { "REVERBMODDEPTH", "Reverb Mod Depth", C, { 0, 1, 0.01f }, 0.33f },
    { "REVERBMODFREQ", "Reverb Mod Freq", C, { 0, 2, 0.001f }, 0.15f },

    // Delay; the sync rates index the delay sync divisions
    { "DELAYRATEL", "Delay Rate L", C, { 0, 2, 0.001f }, 0.5f },
    { "DELAYRATER", "Delay Rate R", C, { 0, 2, 0.001f }, 0.5f },
    { "DELAYSYNCRATEL", "Delay Sync Rate L", C, { 0, 6, 1 }, 0 },
    { "DELAYSYNCRATER", "Delay Sync Rate R", C, { 0, 6, 1 }, 0 },
    { "DELAYDRYWET", "Delay Dry/Wet", C, { 0, 1, 0.01f }, 0.5f },
    { "DELAYLPF", "Delay LPF", C, { 20, 21000, 0.01f, 0.3f }, 21000 },
    { "DELAYHPF", "Delay HPF", C, { 20, 21000, 0.01f, 0.3f }, 20 },
    { "DELAYFEEDBACK", "Delay Feedback", C, { 0, 1, 0.01f }, 0 },
    { "DELAYPINGPONG", "Delay Ping/Pong", F, { 0, 1, 0 }, 0 },
    { "DELAYFREEZE", "Delay Freeze", F, { 0, 1, 0 }, 0 },
    { "DELAYSYNC", "Delay Sync", F, { 0, 1, 0 }, 0 },

    // Bypass switches: 1 bypasses the effect
    { "REVERBBYPASS", "Reverb Bypass", F, { 0, 1, 1 }, 0 },
    { "FLUTTERBYPASS", "Flutter Bypass", F, { 0, 1, 1 }, 0 },
    { "DELAYBYPASS", "Delay Bypass", F, { 0, 1, 1 }, 0 },
    { "CHORUSBYPASS", "Chorus Bypass", F, { 0, 1, 1 }, 0 },
    { "FILTERBYPASS", "Filter Bypass", F, { 0, 1, 1 }, 0 },
    { "SATURATIONBYPASS", "Saturation Bypass", F, { 0, 1, 1 }, 0 },

    // Voice pans, then the test value
    { "V$PAN", "V$ Pan", C, { -1, 1, 0.01f }, 0, nullptr, 1, 8 },
    { "TESTCONNECT", "Test Connect", C, { 0, 1, 0.01f }, 0.5f },
};
}

// Builds a new set of parameters on each call. Row order becomes the order in which the host sees
// them, so inserting or moving a row shifts the index of others, which matters to hosts that
// address parameters by index. IDs must be unique across the whole table, because the state finds
// parameters by ID.
juce::AudioProcessorValueTreeState::ParameterLayout createMainParameterLayout()
{
    ParameterList parameters;
    // Families are numbered here: LFO$FREQ from 1 to 3 gives LFO1FREQ to LFO3FREQ. Ranges read as
    // start, end, interval, skew, so the filter frequencies, 20 to 20000 with skew 0.26, stand at
    // 20 + 19980 * 0.5^(1 / 0.26), about 1409, in mid travel and not at 10010.
    appendParameters (parameters, mainRows);
    // The layout's iterator constructor moves the parameters out of the list, so this has to be
    // the list's last use. The braces build the layout directly as the return value, which suits a
    // type that can be moved but not copied.
    return { parameters.begin(), parameters.end() };
}
