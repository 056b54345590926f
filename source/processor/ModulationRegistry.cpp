#include "processor/ModulationRegistry.h"

#include "parameters/AudioParameterConnectableValue.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <limits>

namespace
{
using Processor = QuorvaneAudioProcessor;
using Value = std::shared_ptr<ConnectableValue>;
using MemberOf = Value& (*) (Processor&, int);

template <Value Processor::*member>
Value& single (Processor& p, int) { return p.*member; }

template <auto member>
Value& element (Processor& p, int index) { return (p.*member)[(size_t) index]; }

struct SourceRow
{
    const char* id;
    bool perVoice;
};

// "SLOP" is a source too, but as the slop parameter's own value: its
// destination entry below serves both.
constexpr SourceRow sourceRows[] = {
    { "LFO1", true }, { "LFO2", true }, { "LFO3", true }, { "ADSR1", true }, { "ADSR2", true }, { "ADSR3", true },
    { "VELOCITY", true }, { "KEYTRACK", true }, { "AFTERTOUCH", true }, { "MODWHEEL", true },
    { "VOICEMOD", false }, { "V1MOD", false }, { "V2MOD", false }, { "V3MOD", false }, { "V4MOD", false },
    { "V5MOD", false }, { "V6MOD", false }, { "V7MOD", false }, { "V8MOD", false },
};

// The 115 destinations in registration order. '#' stands for 1..count, the
// member index being that number − 1.
struct DestinationRow
{
    const char* id;
    int count;
    MemberOf member;
    bool perVoice;
};

constexpr DestinationRow destinationRows[] = {
    { "SLOP", 1, single<&Processor::slop>, false },
    { "ADSRSLOP", 1, single<&Processor::adsrSlop>, false },
    { "FILTERADSRSLOP", 1, single<&Processor::filterAdsrSlop>, false },
    { "ATTACK", 1, single<&Processor::attack>, true },
    { "DECAY", 1, single<&Processor::decay>, true },
    { "SUSTAIN", 1, single<&Processor::sustain>, true },
    { "RELEASE", 1, single<&Processor::release>, true },
    { "AMOUNT", 1, single<&Processor::amount>, true },
    { "AMOUNT2", 1, single<&Processor::amount2>, true },
    { "FILTERATTACK", 1, single<&Processor::filterAttack>, true },
    { "FILTERDECAY", 1, single<&Processor::filterDecay>, true },
    { "FILTERSUSTAIN", 1, single<&Processor::filterSustain>, true },
    { "FILTERRELEASE", 1, single<&Processor::filterRelease>, true },
    { "ATTACK3", 1, single<&Processor::attack3>, true },
    { "DECAY3", 1, single<&Processor::decay3>, true },
    { "SUSTAIN3", 1, single<&Processor::sustain3>, true },
    { "RELEASE3", 1, single<&Processor::release3>, true },
    { "MACROOSCDETUNE", 1, single<&Processor::macroOscDetune>, false },
    { "MACROOSCPANSPREAD", 1, single<&Processor::macroOscPanSpread>, false },
    { "MACROOSCMIX", 1, single<&Processor::macroOscMix>, false },
    { "MACROOSCGAIN", 1, single<&Processor::macroOscGain>, false },
    { "MACROOSCPULSE", 1, single<&Processor::macroOscPulse>, false },
    { "MACROOSCPITCH", 1, single<&Processor::macroOscPitch>, false },
    { "LFO1FREQ", 1, single<&Processor::lfo1Freq>, true },
    { "LFO2FREQ", 1, single<&Processor::lfo2Freq>, true },
    { "LFO3FREQ", 1, single<&Processor::lfo3Freq>, true },
    { "OSC#COARSE", 7, element<&Processor::oscCoarse>, true },
    { "OSC#FINE", 7, element<&Processor::oscFine>, true },
    { "OSC#GAIN", 7, element<&Processor::oscGain>, true },
    { "OSC#PAN", 7, element<&Processor::oscPan>, true },
    { "OSC#SHAPE", 7, element<&Processor::oscShape>, true },
    { "FILTERFREQ", 1, single<&Processor::filterFreq>, true },
    { "FILTERRES", 1, single<&Processor::filterRes>, true },
    { "FILTERMIX", 1, single<&Processor::filterMix>, true },
    { "FILTEROVERDRIVE", 1, single<&Processor::filterOverdrive>, true },
    { "FILTER2FREQ", 1, single<&Processor::filter2Freq>, true },
    { "FILTER2RES", 1, single<&Processor::filter2Res>, true },
    { "FILTER2MIX", 1, single<&Processor::filter2Mix>, true },
    { "FILTER2OVERDRIVE", 1, single<&Processor::filter2Overdrive>, true },
    { "SATIN", 1, single<&Processor::satIn>, false },
    { "SATOUT", 1, single<&Processor::satOut>, false },
    { "SATFREQ", 1, single<&Processor::satFreq>, false },
    { "SATAMOUNT", 1, single<&Processor::satAmount>, false },
    { "SATQ", 1, single<&Processor::satQ>, false },
    { "SATDRYWET", 1, single<&Processor::satDryWet>, false },
    { "FXFILTERFREQ", 1, single<&Processor::fxFilterFreq>, false },
    { "FXFILTERRES", 1, single<&Processor::fxFilterRes>, false },
    { "FXFILTERMIX", 1, single<&Processor::fxFilterMix>, false },
    { "FXFILTEROVERDRIVE", 1, single<&Processor::fxFilterOverdrive>, false },
    { "CHORUSMIX", 1, single<&Processor::chorusMix>, false },
    { "CHORUSFEEDBACK", 1, single<&Processor::chorusFeedback>, false },
    { "CHORUSOSC1DEPTH", 1, single<&Processor::chorusOsc1Depth>, false },
    { "CHORUSOSC1FREQ", 1, single<&Processor::chorusOsc1Freq>, false },
    { "CHORUSOSC1PHASE", 1, single<&Processor::chorusOsc1Phase>, false },
    { "CHORUSOSC2DEPTH", 1, single<&Processor::chorusOsc2Depth>, false },
    { "CHORUSOSC2FREQ", 1, single<&Processor::chorusOsc2Freq>, false },
    { "CHORUSOSC2PHASE", 1, single<&Processor::chorusOsc2Phase>, false },
    { "FLUTTERFEEDBACK", 1, single<&Processor::flutterFeedback>, false },
    { "FLUTTEROSC1DEPTH", 1, single<&Processor::flutterOsc1Depth>, false },
    { "FLUTTEROSC1FREQ", 1, single<&Processor::flutterOsc1Freq>, false },
    { "FLUTTEROSC1PHASE", 1, single<&Processor::flutterOsc1Phase>, false },
    { "FLUTTEROSC2DEPTH", 1, single<&Processor::flutterOsc2Depth>, false },
    { "FLUTTEROSC2FREQ", 1, single<&Processor::flutterOsc2Freq>, false },
    { "FLUTTEROSC2PHASE", 1, single<&Processor::flutterOsc2Phase>, false },
    { "FLUTTERTOTALDEPTH", 1, single<&Processor::flutterTotalDepth>, false },
    { "DELAYRATEL", 1, single<&Processor::delayRateL>, false },
    { "DELAYRATER", 1, single<&Processor::delayRateR>, false },
    { "DELAYDRYWET", 1, single<&Processor::delayDryWet>, false },
    { "DELAYFEEDBACK", 1, single<&Processor::delayFeedback>, false },
    { "REVERBDRYWET", 1, single<&Processor::reverbDryWet>, false },
    { "REVERBDELAY", 1, single<&Processor::reverbDelay>, false },
    { "REVERBDELMULT", 1, single<&Processor::reverbDelMult>, false },
    { "REVERBFEEDBACK", 1, single<&Processor::reverbFeedback>, false },
    { "REVERBPREDELAY", 1, single<&Processor::reverbPreDelay>, false },
    { "REVERBMODDEPTH", 1, single<&Processor::reverbModDepth>, false },
    { "REVERBMODFREQ", 1, single<&Processor::reverbModFreq>, false },
    { "V#PAN", 8, element<&Processor::voicePan>, false },
    { "GLIDEAMOUNT", 1, single<&Processor::glideAmount>, false },
};

constexpr float keep = std::numeric_limits<float>::quiet_NaN();

// Initial bases and ranges, in this order; a NaN base or range start leaves
// that part of the value as its parameter made it.
struct InitialValueRow
{
    const char* id;
    float base;
    float rangeStart, rangeEnd;
};

constexpr InitialValueRow initialValueRows[] = {
    { "FILTERFREQ", 20000.0f, keep, keep }, { "FILTER2FREQ", 20000.0f, keep, keep },
    { "FILTERMIX", 1.0f, keep, keep }, { "FILTER2MIX", 1.0f, keep, keep }, { "FXFILTERMIX", 1.0f, keep, keep },
    { "AMOUNT", 0.0f, keep, keep }, { "AMOUNT2", 0.0f, keep, keep },
    { "ATTACK", 0.01f, 0.0001f, 12.0f }, { "DECAY", 1.0f, 0.0f, 12.0f },
    { "SUSTAIN", 0.999f, 0.0f, 0.999f }, { "RELEASE", 0.01f, 0.001f, 12.0f },
    { "FILTERATTACK", 0.01f, 0.0001f, 12.0f }, { "FILTERDECAY", 1.0f, 0.0f, 12.0f },
    { "FILTERSUSTAIN", 0.999f, 0.0f, 0.999f }, { "FILTERRELEASE", 0.01f, 0.001f, 12.0f },
    { "ATTACK3", 0.01f, 0.0001f, 12.0f }, { "DECAY3", 1.0f, 0.0f, 12.0f },
    { "SUSTAIN3", 0.999f, 0.0f, 0.999f }, { "RELEASE3", 0.01f, 0.001f, 12.0f },
    { "OSC1GAIN", 1.0f, keep, keep }, { "OSC2GAIN", 1.0f, keep, keep }, { "OSC3GAIN", 1.0f, keep, keep },
    { "OSC4GAIN", 1.0f, keep, keep }, { "OSC5GAIN", 1.0f, keep, keep }, { "OSC6GAIN", 1.0f, keep, keep },
    { "OSC7GAIN", 1.0f, keep, keep },
    { "OSC5COARSE", 0.0f, keep, keep },
    { "SLOP", 1.0f, 0.0f, 2.0f }, { "ADSRSLOP", 1.0f, 0.0f, 2.0f }, { "FILTERADSRSLOP", 1.0f, 0.0f, 2.0f },
    { "MACROOSCMIX", 0.0f, keep, keep }, { "MACROOSCGAIN", 1.0f, keep, keep },
    { "MACROOSCPANSPREAD", 0.0f, keep, keep }, { "MACROOSCPULSE", 0.5f, keep, keep },
    { "MACROOSCMIX", keep, -2.0f, 2.0f }, { "MACROOSCGAIN", keep, 0.0f, 2.0f },
    { "MACROOSCPANSPREAD", keep, -2.0f, 2.0f }, { "MACROOSCPULSE", keep, 0.0f, 1.0f },
    { "GLIDEAMOUNT", 0.01f, keep, keep },
};
} // namespace

ModulationRegistry::ModulationRegistry()
    : noneSource (std::make_shared<ConnectableValue> ("NONE", 1.0f))
{
    for (const auto& row : sourceRows)
        sourceValues.push_back (std::make_shared<ConnectableValue> (row.id, 1.0f));

    // "V1MOD".."V8MOD" close the table.
    for (size_t n = 0; n < voiceModSources.size(); ++n)
        voiceModSources[n] = sourceValues[std::size (sourceRows) - voiceModSources.size() + n];
}

void ModulationRegistry::addSources()
{
    for (size_t i = 0; i < std::size (sourceRows); ++i)
        bindings[sourceRows[i].id] = DestinationBinding { sourceValues[i], sourceRows[i].perVoice };
}

void ModulationRegistry::registerDestinations (QuorvaneAudioProcessor& processor)
{
    for (const auto& row : destinationRows)
    {
        for (int n = 1; n <= row.count; ++n)
        {
            const auto id = juce::String (row.id).replace ("#", juce::String (n));
            bindDestination (row.member (processor, n - 1), id, row.perVoice, processor.parameters);
        }
    }
}

void ModulationRegistry::bindDestination (std::shared_ptr<ConnectableValue>& member, const juce::String& id,
                                          bool perVoice, juce::AudioProcessorValueTreeState& parameters)
{
    auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (parameters.getParameter (id));
    jassert (parameter != nullptr);   // every destination is a modulatable parameter of the main state
    if (parameter == nullptr)
        return;

    member = parameter->getConnectableValue();
    member->isVoiceValue = perVoice;
    bindings[id] = DestinationBinding { member, perVoice };
}

void ModulationRegistry::initialiseDestinationValues()
{
    for (const auto& row : initialValueRows)
    {
        const auto value = valueOf (row.id);
        if (value == nullptr)
            continue;

        if (! std::isnan (row.base))
            value->setBaseValue (row.base);
        if (! std::isnan (row.rangeStart))
            value->setRange ({ row.rangeStart, row.rangeEnd });
    }
}

const DestinationBinding* ModulationRegistry::find (const juce::String& id) const
{
    const auto entry = bindings.find (id);
    return entry != bindings.end() ? &entry->second : nullptr;
}

std::shared_ptr<ConnectableValue> ModulationRegistry::valueOf (const juce::String& id) const
{
    if (const auto* binding = find (id))
        return binding->value.lock();
    return nullptr;
}
