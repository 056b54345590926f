#include "processor/EffectListeners.h"

#include "processor/ListenerShapes.h"
#include "processor/MessageThreadRequests.h"

using namespace ListenerShapes;

namespace
{
using P = Processor;

Body satType (P& p, const juce::String&, size_t)
{
    // The console shows the type that was stored.
    return [&p] (const juce::String& id, float v)
    {
        const int type = wholePart (v);
        p.saturationType = type;
        p.onParameterChanged (id, (float) type);
    };
}

Body delayPingPong (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.effectChain.setDelayPingPong (v);
        p.onParameterChanged (id, v);
    };
}

Body delaySync (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.effectChain.setDelaySync (v);
        p.onParameterChanged (id, v);
    };
}

// The allpass gains follow the unmodulated decay (the processor hands the
// value over at construction and whenever it reads its settings again).
Body reverbFeedback (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String& id, float v)
    {
        p.reverbFeedback->setBaseValue (v);
        p.effectChain.setReverbDecay (v);
        p.onParameterChanged (id, v);
    };
}

// Left (0) or right (1) sync division.
template <size_t side>
Body delaySyncRate (P& p, const juce::String& id, size_t)
{
    return store<&P::delaySyncRate, true> (p, id, side);
}

// An on switch turns its effect on or off wherever it runs; all but the
// reverb's then let the whole order be decided again. A switch-on from the
// message thread (the editor, a preset) after the host process forked waits
// until a request has made the chain's memory writable (EffectPrefaults),
// outside this listener: the first write to each page of a line faults
// then, and the reverb's first blocks wrote eighteen new pages each.
template <EffectType effect>
Body onSwitch (P& p, const juce::String&, size_t)
{
    return [&p] (const juce::String&, float v)
    {
        if (MessageThreadRequests::onMessageThread() && p.effectPrefaults.holdSwitch (effect, v != 0.0f))
            return;
        p.effectChain.setEffectOn (effect, v);
        if constexpr (effect != EffectType::reverb)
            p.updateEffectOrder();
    };
}

const Row effectRows[] = {
    // Reverb
    { "REVERBDRYWET", 1, setBase<true> },
    { "REVERBLP", 1, store<&P::reverbLowPass, true> },
    { "REVERBHP", 1, store<&P::reverbHighPass, true> },
    { "REVERBDELAY", 1, setBase<true> },
    { "REVERBDELMULT", 1, setBase<true> },
    { "REVERBFEEDBACK", 1, reverbFeedback },
    { "REVERBPREDELAY", 1, setBase<true> },
    { "REVERBMODDEPTH", 1, setBase<true> },
    { "REVERBMODFREQ", 1, setBase<true> },

    // Saturation
    { "SATIN", 1, setBase<true> },
    { "SATOUT", 1, setBase<true> },
    { "SATFREQ", 1, setBase<true> },
    { "SATAMOUNT", 1, setBase<true> },
    { "SATQ", 1, setBase<true> },
    { "SATTYPE", 1, satType },
    { "SATDRYWET", 1, setBase<true> },

    // Delay
    { "DELAYRATEL", 1, setBase<true> },
    { "DELAYRATER", 1, setBase<true> },
    { "DELAYSYNCRATEL", 1, delaySyncRate<0> },
    { "DELAYSYNCRATER", 1, delaySyncRate<1> },
    { "DELAYDRYWET", 1, setBase<true> },
    { "DELAYLPF", 1, store<&P::delayLowPass, true> },
    { "DELAYHPF", 1, store<&P::delayHighPass, true> },
    { "DELAYFEEDBACK", 1, setBase<true> },
    { "DELAYPINGPONG", 1, delayPingPong },
    { "DELAYFREEZE", 1, store<&P::delayFreeze, true> },
    { "DELAYSYNC", 1, delaySync },

    // Chorus
    { "CHORUSMIX", 1, setBase<true> },
    { "CHORUSLP", 1, store<&P::chorusLowPass, true> },
    { "CHORUSHP", 1, store<&P::chorusHighPass, true> },
    { "CHORUSFEEDBACK", 1, setBase<true> },
    { "CHORUSOSC$SHAPE", 2, storeWhole<&P::chorusOscShapeIndex, true> },
    { "CHORUSOSC$DEPTH", 2, setBase<true> },
    { "CHORUSOSC$FREQ", 2, setBase<true> },
    { "CHORUSOSC$PHASE", 2, setBase<true> },

    // Flutter
    { "FLUTTERLP", 1, store<&P::flutterLowPass, true> },
    { "FLUTTERHP", 1, store<&P::flutterHighPass, true> },
    { "FLUTTERFEEDBACK", 1, setBase<true> },
    { "FLUTTEROSC$SHAPE", 2, storeWhole<&P::flutterOscShape, true> },
    { "FLUTTEROSC$DEPTH", 2, setBase<true> },
    { "FLUTTEROSC$FREQ", 2, setBase<true> },
    { "FLUTTEROSC$PHASE", 2, setBase<true> },
    { "FLUTTERTOTALDEPTH", 1, setBase<true> },

    // On switches
    { "REVERBBYPASS", 1, onSwitch<EffectType::reverb> },
    { "SATURATIONBYPASS", 1, onSwitch<EffectType::saturation> },
    { "FLUTTERBYPASS", 1, onSwitch<EffectType::flutter> },
    { "CHORUSBYPASS", 1, onSwitch<EffectType::chorus> },
    { "DELAYBYPASS", 1, onSwitch<EffectType::delay> },
    { "FILTERBYPASS", 1, onSwitch<EffectType::filter> },
};
} // namespace

void EffectListeners::addTo (QuorvaneAudioProcessor& processor, ParameterListeners& listeners)
{
    addRows (processor, listeners, effectRows);

    // The positions share one listener: any move rereads all six. A move
    // from the message thread (the editor's list, a preset) waits for the
    // chain's memory as a switch-on does.
    juce::StringArray positionIds;
    for (const auto& effect : EffectChain::parameterIds)
        positionIds.add (effect.positionId);
    listeners.listenShared (positionIds, [&processor] (const juce::String&, float)
    {
        if (MessageThreadRequests::onMessageThread() && processor.effectPrefaults.holdMove())
            return;
        processor.updateEffectOrder();
    });
}
