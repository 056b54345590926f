/*
 * Connects global, LFO, envelope and filter parameters to the processor through a table. A row
 * pairs a parameter name with a factory; the factory runs when the listener is built and returns
 * the body that runs on a change. A typical body stores the value in a processor field or as a
 * modulatable value's base, brings the voices up to date, and reports the change through
 * onParameterChanged. Work too heavy for a listener, such as remaking voices, is only requested.
 * Glide and slop also get hooks, so that modulation reaches the voices without a parameter change.
 */
#include "processor/GlobalListeners.h"

#include "processor/ListenerShapes.h"
#include "processor/OutputStage.h"

#include <cmath>

using namespace ListenerShapes;

namespace
{
using P = Processor;

// ---- Global settings --------------------------------------------------------

Body outputGain (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        // The target takes the converted gain, while onParameterChanged still gets the raw
        // parameter value.
        p.setOutputGainTarget (OutputStage::gainForParameter (v));
        p.onParameterChanged (id, v);
    };
}

Body synthQuality (P& p, const juce::String&, size_t)
{
    // Going through the public function gives a parameter change and a direct call the same
    // clamping and the same divisors.
    return [&p] (const juce::String&, float v) { GlobalListeners::applySynthQuality (p, v); };
}

Body numberOfVoices (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        // The count is limited to 0..maxVoices, the size that fixed arrays such as
        // IncomingVoiceValues::numbers rely on. It is stored before the request, so whoever serves
        // the request finds the new count.
        p.numVoices = juce::jlimit (0, TavrinSynthesizer::maxVoices, wholePart (v));
        p.voiceRebuilds.request (false);
        p.onParameterChanged (id, v);
    };
}

// Legato is on only at exactly 1. The voices take the mode at once and are
// made anew once the message thread has built their successors (never here:
// this may run on the audio thread, or against a thread that holds the
// matrix mutex).
Body legato (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        const auto mode = v == 1.0f ? SynthVoice::Mode::legato : SynthVoice::Mode::poly;
        p.synth.voiceMode = mode;
        p.synth.forEachVoice ([mode] (SynthVoice& voice) { voice.voiceMode = mode; });
        p.voiceRebuilds.request (true);
        p.onParameterChanged (id, v);
    };
}

Body unisonVoiceMode (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        // The mode is kept both in the processor and in the synthesizer, so the two copies have to
        // change together.
        p.unisonVoiceMode = v;
        p.synth.unisonMode = v;
        p.onParameterChanged (id, v);
    };
}

Body pitchBendRange (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.pitchBendRange = v;
        p.onParameterChanged (id, v);
        p.synth.forEachVoice ([v] (SynthVoice& voice)
        {
            // Each channel's oscillator has its own atomic range. Relaxed order is enough, since
            // the range is a single value and publishes no other data.
            for (auto& channel : voice.channels)
                channel.oscillator.pitchBendRange.store (v, std::memory_order_relaxed);
        });
    };
}

Body alwaysGlide (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        // Only exactly 1 counts as on; 0.5, for example, is off. The synthesizer and its voices
        // hold separate copies of the flag.
        const bool on = v == 1.0f;
        p.synth.alwaysGlide = on;
        p.synth.forEachVoice ([on] (SynthVoice& voice) { voice.alwaysGlide = on; });
        p.onParameterChanged (id, v);
    };
}

Body scaledToggle (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.scaledGlide = v;
        // updateVoiceGlide takes the toggle and the amount together, so a change of one must pass
        // along the current value of the other. The amount given here is the unmodulated one.
        p.updateVoiceGlide (v, p.glideAmount->baseValue);
        p.onParameterChanged (id, v);
    };
}

// The voices get the unmodulated amount here; its value hook gives them the
// modulated one whenever the matrix recomputes it.
Body glideAmount (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.glideAmount->setBaseValue (v);
        p.updateVoiceGlide (p.scaledGlide, p.glideAmount->baseValue);
        p.onParameterChanged (id, v);
    };
}

Body slop (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.updateVoiceEnvelopes();
        p.slop->setBaseValue (v);
        p.applyVoiceVariance();
        p.onParameterChanged (id, v);
    };
}

Body envelopeSlop (P& p, const juce::String& id, size_t)
{
    // One factory serves both ADSRSLOP and FILTERADSRSLOP, with the id telling which value is
    // meant. The lookup by name happens once, when the listener is built, and the body keeps the
    // result.
    return [&p, value = valueOf (p, id)] (const juce::String& parameterId, float v)
    {
        p.updateVoiceEnvelopes();
        value->setBaseValue (v);
        p.onParameterChanged (parameterId, v);
    };
}

Body randomOscPhase (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        // The field is a float but receives a whole number here; onParameterChanged gets the value
        // as it came.
        p.randomOscPhase = (float) wholePart (v);
        p.updateVoiceGains();
        p.onParameterChanged (id, v);
    };
}

// ---- LFOs -------------------------------------------------------------------

LfoManager& globalLfo (P& p, size_t n)
{
    // The three LFOs are separate members, so this array gives them an index. n must be 0, 1 or 2
    // and is not checked. The array is local, but the returned reference is to the processor's own
    // member and stays valid after the call.
    std::array<LfoManager*, 3> lfos { &p.globalLfo1, &p.globalLfo2, &p.globalLfo3 };
    return *lfos[n];
}

Body lfoWaveType (P& p, const juce::String&, size_t n)
{
    return [&p, n] (const juce::String& id, float v)
    {
        p.lfoWaveType[n] = v;
        // The global LFO is set directly; the voices' LFOs are brought up to date by the call
        // below, after the field holds the new type.
        globalLfo (p, n).setWaveform (wholePart (v));
        p.updateVoiceLfos();
        p.onParameterChanged (id, v);
    };
}

// Switching sync on picks up the sync division chosen meanwhile.
Body lfoSync (P& p, const juce::String&, size_t n)
{
    // n counts from zero while parameter names count from one, so n = 0 gives "LFO1SYNCMULT". The
    // string is built and looked up once, here, which leaves the body a plain atomic load.
    auto* division = p.parameters.getRawParameterValue ("LFO" + juce::String (n + 1) + "SYNCMULT");
    return [&p, n, division] (const juce::String& id, float v)
    {
        p.lfoSync[n] = v;
        p.lfoSyncMultIndex[n] = division->load (std::memory_order_relaxed);
        p.updateVoiceLfos();
        p.onParameterChanged (id, v);
    };
}

Body lfoFreq (P& p, const juce::String& id, size_t n)
{
    return [&p, n, value = valueOf (p, id)] (const juce::String& parameterId, float v)
    {
        value->setBaseValue (v);
        // Each voice has its own modulatable frequency for this LFO, so the base must be set there
        // as well as on the processor's value.
        p.synth.forEachVoice ([n, v] (SynthVoice& voice) { voice.lfoFreqs[n]->setBaseValue (v); });
        p.updateVoiceLfos();
        p.onParameterChanged (parameterId, v);
    };
}

Body lfoAmp (P& p, const juce::String&, size_t n)
{
    return [&p, n] (const juce::String& id, float v)
    {
        p.lfoAmp[n] = v;
        p.synth.forEachVoice ([n, v] (SynthVoice& voice) { voice.lfoAmplitudes[n] = v; });
        p.updateVoiceLfos();
        p.onParameterChanged (id, v);
    };
}

// ---- Rows -------------------------------------------------------------------

constexpr auto envelopeTime = setBase<true, &P::updateVoiceEnvelopes>;

// The number after the name is how many parameters the row covers, with $ marking the place of the
// number: "LFO$FREQ" with 3 covers LFO1FREQ to LFO3FREQ. A factory that indexes by n relies on
// this count matching the size of its arrays, so a larger count would read past the end of
// globalLfo's three entries.
const Row globalRows[] = {
    // Global settings
    { "OUTGAIN", 1, outputGain },
    { "SYNTHQUALITY", 1, synthQuality },
    { "LEGATO", 1, legato },
    { "UNISONVOICEMODE", 1, unisonVoiceMode },
    { "PITCHBENDRANGE", 1, pitchBendRange },
    { "NUMVOICES", 1, numberOfVoices },
    { "ALWAYSGLIDE", 1, alwaysGlide },
    { "SCALEDTOGGLE", 1, scaledToggle },
    { "GLIDEAMOUNT", 1, glideAmount },
    { "SLOP", 1, slop },
    { "ADSRSLOP", 1, envelopeSlop },
    { "FILTERADSRSLOP", 1, envelopeSlop },
    { "SCOPEON", 1, tail },
    { "RANDOMOSCPHASE", 1, randomOscPhase },

    // LFOs
    { "LFO$WAVETYPE", 3, lfoWaveType },
    { "LFO$RETRIGGER", 3, store<&P::lfoRetrigger, true, &P::updateVoiceLfoFlags> },
    { "LFO$GLOBAL", 3, store<&P::lfoGlobal, true, &P::updateVoiceLfoFlags> },
    { "LFO$ONOFF", 3, store<&P::lfoOn, true, &P::updateVoiceLfos> },
    { "LFO$SYNC", 3, lfoSync },
    { "LFO$SYNCMULT", 3, store<&P::lfoSyncMultIndex, true, &P::readLfoSyncMultipliers, &P::updateVoiceLfos> },
    { "LFO$FREQ", 3, lfoFreq },
    { "LFO$AMP", 3, lfoAmp },
    { "LFO$PHASE", 3, store<&P::lfoPhase, true, &P::updateVoiceLfos> },

    // Envelopes: the on switches also travel with the LFO settings
    { "ADSR$ONOFF", 3, store<&P::envelopeOn, true, &P::updateVoiceLfos> },
    { "ATTACK", 1, envelopeTime }, { "DECAY", 1, envelopeTime }, { "SUSTAIN", 1, envelopeTime }, { "RELEASE", 1, envelopeTime },
    { "FILTERATTACK", 1, envelopeTime }, { "FILTERDECAY", 1, envelopeTime },
    { "FILTERSUSTAIN", 1, envelopeTime }, { "FILTERRELEASE", 1, envelopeTime },
    { "ATTACK3", 1, envelopeTime }, { "DECAY3", 1, envelopeTime }, { "SUSTAIN3", 1, envelopeTime }, { "RELEASE3", 1, envelopeTime },
    // A curve change reaches the voices' envelopes (with their other settings)
    // as the index of a shared table, which they switch to at their next
    // control tick.
    { "ADSR1SHAPE", 1, storeWhole<&P::adsr1Shape, false, &P::updateVoiceEnvelopes> },
    { "FILTERADSRSHAPE", 1, storeWhole<&P::filterAdsrShape, false, &P::updateVoiceEnvelopes> },
    { "ADSR3SHAPE", 1, storeWhole<&P::adsr3Shape, false, &P::updateVoiceEnvelopes> },

    // Voice filters (their cutoff, resonance and drive reach the voices with
    // every block) and the effect filter
    { "FILTERFREQ", 1, tail }, { "FILTERRES", 1, tail }, { "FILTEROVERDRIVE", 1, tail },
    { "AMOUNT", 1, setBase<true> }, { "FILTERMIX", 1, setBase<true> },
    { "FILTERTYPE", 1, store<&P::filterType, true> },
    { "FILTER1ONOFF", 1, store<&P::filter1On, false> },
    { "FILTER2FREQ", 1, setBase<true> }, { "FILTER2RES", 1, setBase<true> }, { "AMOUNT2", 1, setBase<true> },
    { "FILTER2MIX", 1, setBase<true> }, { "FILTER2OVERDRIVE", 1, setBase<true> },
    { "FILTER2TYPE", 1, store<&P::filter2Type, true> },
    { "FILTER2ONOFF", 1, store<&P::filter2On, false> },
    { "FXFILTERTYPE", 1, store<&P::fxFilterType, true> },
    { "FXFILTERFREQ", 1, setBase<true> }, { "FXFILTERRES", 1, setBase<true> }, { "FXFILTERMIX", 1, setBase<true> },
    { "FXFILTEROVERDRIVE", 1, setBase<false> },
};
} // namespace

void GlobalListeners::addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners)
{
    addRows (processor, listeners, globalRows);

    auto& p = processor;
    // Both hooks hold the processor by reference and must not fire after it is gone. This one
    // passes the final value where the listeners pass the base.
    p.glideAmount->onModulatedValueChanged = [&p]
    {
        p.updateVoiceGlide (p.scaledGlide, p.glideAmount->readFinalValue());
    };
    p.slop->onModulatedValueChanged = [&p]
    {
        p.applyVoiceVariance();
        p.updateVoiceEnvelopes();
    };
}

void GlobalListeners::applySynthQuality (QuorvaneAudioProcessor& p, float quality)
{
    // A NaN would pass through the clamp, and converting it to int is undefined. Infinities are
    // turned away as well, and the previous divisors stay in force.
    if (! std::isfinite (quality))
        return;

    // With q limited to 0..1 no divisor falls below 3. The three run from 300, 500 and 100 at q =
    // 0 down to 3 each at q = 1. At q = 0.5 the first two round up from 151.5 and 251.5 to 152 and
    // 252, while the scope's 51.5 is cut to 51.
    const float q = juce::jlimit (0.0f, 1.0f, quality);
    p.fastPassDivisor = (int) std::round (300.0f - 297.0f * q);
    p.slowPassDivisor = (int) std::round (500.0f - 497.0f * q);
    p.scopeRateDivisor = (int) (100.0f - 97.0f * q);

    p.appliedSynthQuality = q;
    // The divisors and the applied quality are written before these two calls, so both find the
    // new values in place.
    p.updateVoiceControlRates();
    p.notifyScopeRateChanged();
}
