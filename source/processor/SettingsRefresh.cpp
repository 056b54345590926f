/*
 * Looks parameters up by ID and copies their current values into the processor's fields, the
 * synth, its voices, the LFOs and the effect chain. Two tables drive the plain copies; settings
 * that need a conversion, a numbered ID or a setter call are handled one by one after them. The
 * order matters: the table pass fills fields that later steps read back, and the final calls run
 * once the fields are written.
 */
#include "processor/SettingsRefresh.h"

#include "parameters/AudioParameterConnectableValue.h"
#include "processor/GlobalListeners.h"
#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <cmath>

namespace
{
using Processor = QuorvaneAudioProcessor;

// Each row pairs a parameter ID with a pointer to the float field that receives its value
// unrounded. The unison mode and pitch bend range rows feed later steps of readAllSettings, which
// read those fields back instead of looking the parameters up again.
constexpr SettingsRefresh::StoredSetting storedRows[] = {
    { "UNISONVOICEMODE", &Processor::unisonVoiceMode }, { "PITCHBENDRANGE", &Processor::pitchBendRange },
    { "SCALEDTOGGLE", &Processor::scaledGlide },
    { "FILTERTYPE", &Processor::filterType }, { "FILTER1ONOFF", &Processor::filter1On },
    { "FILTER2TYPE", &Processor::filter2Type }, { "FILTER2ONOFF", &Processor::filter2On },
    { "FXFILTERTYPE", &Processor::fxFilterType },
    { "REVERBLP", &Processor::reverbLowPass }, { "REVERBHP", &Processor::reverbHighPass },
    { "CHORUSLP", &Processor::chorusLowPass }, { "CHORUSHP", &Processor::chorusHighPass },
    { "FLUTTERLP", &Processor::flutterLowPass }, { "FLUTTERHP", &Processor::flutterHighPass },
    { "DELAYLPF", &Processor::delayLowPass }, { "DELAYHPF", &Processor::delayHighPass },
    { "DELAYFREEZE", &Processor::delayFreeze },
};

// Same scheme for int fields: the value passes through wholePart, so 2.9 is stored as 2 and NaN as
// 0.
constexpr SettingsRefresh::WholeSetting wholeRows[] = {
    { "ADSR1SHAPE", &Processor::adsr1Shape }, { "FILTERADSRSHAPE", &Processor::filterAdsrShape },
    { "ADSR3SHAPE", &Processor::adsr3Shape }, { "SATTYPE", &Processor::saturationType },
};
} // namespace

const std::span<const SettingsRefresh::StoredSetting> SettingsRefresh::storedSettings { storedRows };
const std::span<const SettingsRefresh::WholeSetting> SettingsRefresh::wholeSettings { wholeRows };

void SettingsRefresh::readAllSettings()
{
    auto& p = processor;

    // A modulatable parameter's own value holds its base; any other is read
    // from the parameter itself, which a macro may have written a moment
    // before the parameter state hears of it.
    const auto valueOf = [&p] (const juce::String& id)
    {
        auto* parameter = p.parameters.getParameter (id);
        // The cast of a null pointer gives null, so an unknown ID falls through both tests.
        if (auto* connectable = dynamic_cast<AudioParameterConnectableValue*> (parameter))
            return connectable->getConnectableValue()->baseValue.load();
        // getValue is normalised to 0..1; the conversion brings it back to the parameter's own
        // range.
        if (parameter != nullptr)
            return parameter->convertFrom0to1 (parameter->getValue());
        // An unknown ID reads as 0 without any error, so a misspelt ID shows up only as a setting
        // stuck at zero.
        return 0.0f;
    };
    // Indices count from 0 but the IDs count from 1: ("OSC", 0, "WAVETYPE") gives "OSC1WAVETYPE".
    const auto numbered = [] (const char* prefix, size_t n, const char* suffix) { return prefix + juce::String (n + 1) + suffix; };

    for (const auto& setting : storedSettings)
        p.*setting.member = valueOf (setting.id);
    for (const auto& setting : wholeSettings)
        p.*setting.member = wholePart (valueOf (setting.id));

    p.randomOscPhase = (float) wholePart (valueOf ("RANDOMOSCPHASE"));
    GlobalListeners::applySynthQuality (p, valueOf ("SYNTHQUALITY"));
    // Must follow the table loop, which has just refreshed unisonVoiceMode.
    p.synth.unisonMode = p.unisonVoiceMode.load();
    p.setOutputGainTarget (OutputStage::gainForParameter (valueOf ("OUTGAIN")));

    // Legato is the one voice mode a parameter switches; anything else keeps the mode.
    using Mode = SynthVoice::Mode;
    // With LEGATO off, a synth still in legato drops to poly, while a synth in another mode stays
    // as it is.
    const Mode mode = valueOf ("LEGATO") == 1.0f ? Mode::legato
                    : (p.synth.voiceMode == Mode::legato ? Mode::poly : p.synth.voiceMode.load());
    const bool alwaysGlide = valueOf ("ALWAYSGLIDE") == 1.0f;
    p.synth.voiceMode = mode;
    p.synth.alwaysGlide = alwaysGlide;

    // Read once here, so the voice loop below gives every voice the same types without repeating
    // the lookups.
    std::array<int, SynthVoice::numOscillators> waveTypes {};
    for (size_t k = 0; k < waveTypes.size(); ++k)
    {
        waveTypes[k] = wholePart (valueOf (numbered ("OSC", k, "WAVETYPE")));
        p.synth.savedWaveTypes[k] = waveTypes[k];
    }
    p.macros.countEnabledOscillators();

    p.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        voice.voiceMode = mode;
        voice.alwaysGlide = alwaysGlide;
        for (size_t k = 0; k < waveTypes.size(); ++k)
        {
            voice.channels[k].oscillator.setWaveType (waveTypes[k]);
            voice.channels[k].oscillator.pitchBendRange.store (p.pitchBendRange, std::memory_order_relaxed);
        }
    });

    // Puts the three separate members in ID order, so index n reaches the LFO whose parameters
    // carry n + 1.
    std::array<LfoManager*, 3> globalLfos { &p.globalLfo1, &p.globalLfo2, &p.globalLfo3 };
    for (size_t n = 0; n < 3; ++n)
    {
        p.lfoWaveType[n] = valueOf (numbered ("LFO", n, "WAVETYPE"));
        p.lfoOn[n] = valueOf (numbered ("LFO", n, "ONOFF"));
        p.lfoRetrigger[n] = valueOf (numbered ("LFO", n, "RETRIGGER"));
        p.lfoGlobal[n] = valueOf (numbered ("LFO", n, "GLOBAL"));
        p.lfoSync[n] = valueOf (numbered ("LFO", n, "SYNC"));
        p.lfoSyncMultIndex[n] = valueOf (numbered ("LFO", n, "SYNCMULT"));
        p.lfoAmp[n] = valueOf (numbered ("LFO", n, "AMP"));
        p.lfoPhase[n] = valueOf (numbered ("LFO", n, "PHASE"));
        p.envelopeOn[n] = valueOf (numbered ("ADSR", n, "ONOFF"));
        // The field keeps the wave type as a float; the LFO takes its whole part.
        globalLfos[n]->setWaveform (wholePart (p.lfoWaveType[n]));
    }

    for (size_t n = 0; n < 2; ++n)
    {
        p.chorusOscShapeIndex[n] = wholePart (valueOf (numbered ("CHORUSOSC", n, "SHAPE")));
        p.flutterOscShape[n] = wholePart (valueOf (numbered ("FLUTTEROSC", n, "SHAPE")));
    }
    // These IDs end in a letter, not a number, so they are spelled out rather than built by
    // numbered.
    p.delaySyncRate[0] = valueOf ("DELAYSYNCRATEL");
    p.delaySyncRate[1] = valueOf ("DELAYSYNCRATER");
    p.effectChain.setReverbDecay (valueOf ("REVERBFEEDBACK"));
    p.effectChain.setDelaySync (valueOf ("DELAYSYNC"));
    p.effectChain.setDelayPingPong (valueOf ("DELAYPINGPONG"));
    p.updateEffectOrder();

    // Clamped so that a negative value gives 0 and one above maxVoices gives maxVoices.
    p.numVoices = juce::jlimit (0, TavrinSynthesizer::maxVoices, wholePart (valueOf ("NUMVOICES")));
    // A rebuild is requested only when the count differs from the one the synth reports as
    // incoming; with 8 on both sides nothing is requested.
    if (p.numVoices != p.synth.getIncomingNumVoices())
        p.voiceRebuilds.request (false);

    // Kept last so that anything these two calls read from the processor already holds this pass's
    // values.
    p.voiceVariance.refresh();
    p.pushAllSettingsIntoVoices();
}
