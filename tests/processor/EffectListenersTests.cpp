// The listeners of the effect parameters, the on switches and the positions:
// every one reaches its effect, and the sound.
#include "ProcessorTestSupport.h"

using namespace processortest;

namespace
{
using Setting = std::pair<const char*, float>;
using Settings = std::vector<Setting>;

// A saw note through the chain with the given settings, from a fresh
// processor. The reverb's tail takes some 12,000 samples to come out.
juce::AudioBuffer<float> playThrough (const Settings& settings)
{
    // Only the presence of the ID counts here, not its value, so a list that holds REVERBBYPASS at
    // 0 would also get the longer render.
    const bool reverbOn = std::any_of (settings.begin(), settings.end(),
                                       [] (const Setting& s) { return juce::String (s.first) == "REVERBBYPASS"; });
    auto processor = makePrepared ([&settings] (QuorvaneAudioProcessor& p)
    {
        setPlainSound (p);
        setParameter (p.parameters, "OSC1WAVETYPE", 2.0f);
    });
    // Settings are applied in list order after the saw is set up, so an ID listed twice ends on
    // its last value. The DELAYRATEL case depends on this: 0.05 from its context, then 0.1 as the
    // value under test.
    for (const auto& [id, value] : settings)
        setParameter (processor->parameters, id, value);
    // The note is let go at sample 4000, well before the render ends, so the comparison also
    // covers the release and what the effects ring out after it.
    return render (*processor, reverbOn ? 40 : 16, { { 0, synthtest::noteOn (57) }, { 4000, synthtest::noteOff (57) } });
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Only the length both buffers share is compared. In the REVERBBYPASS row the reference has 16
    // blocks and the changed render 40, so the last 24 blocks take no part.
    return audiomeasure::largestDifference (a, b, 0, std::min (a.getNumSamples(), b.getNumSamples()));
}

// The value the render loop hands the module once per block, for settings a
// listener stores in a field of its own; a modulatable setting's is its base.
using Stored = std::function<float (QuorvaneAudioProcessor&)>;
} // namespace

// Each row is tested in up to two ways: the stored field, where the row has a reader, must hold
// the value after one block, and the rendered note must differ from the same note played with the
// context alone. The first shows that the value arrived unchanged, the second that it is heard.
TEST (EffectListeners, EverySettingReachesItsEffect)
{
    struct Case
    {
        const char* id;
        float value;
        Settings context;     // the effect on, and what makes the setting tell
        // An empty function tests as false, so a row that stops after its context skips the field
        // check and is judged by sound alone.
        Stored stored = {};
        bool audible = true;
    };
    const Settings reverb { { "REVERBBYPASS", 1.0f } };
    const Settings saturation { { "SATURATIONBYPASS", 1.0f }, { "SATAMOUNT", 10.0f } };
    const Settings delay { { "DELAYBYPASS", 1.0f }, { "DELAYRATEL", 0.05f }, { "DELAYRATER", 0.07f }, { "DELAYFEEDBACK", 0.5f } };
    // The sync rates get a context of their own with DELAYSYNC on, while the free rates are tested
    // with the plain delay context.
    const Settings syncedDelay { { "DELAYBYPASS", 1.0f }, { "DELAYSYNC", 1.0f }, { "DELAYFEEDBACK", 0.5f } };
    const Settings chorus { { "CHORUSBYPASS", 1.0f } };
    const Settings flutter { { "FLUTTERBYPASS", 1.0f } };
    const Settings filter { { "FILTERBYPASS", 1.0f }, { "FXFILTERFREQ", 2000.0f } };

    // A new row needs a value that differs from what its context or the default already gives, or
    // the two renders come out alike and the row fails. Readers for values kept inside a module go
    // through getSlotOf, because the slot an effect sits in depends on its position.
    const Case cases[] = {
        { "REVERBDRYWET", 0.3f, reverb },
        { "REVERBLP", 500.0f, reverb, [] (auto& p) { return p.reverbLowPass.load(); } },
        { "REVERBHP", 2000.0f, reverb, [] (auto& p) { return p.reverbHighPass.load(); } },
        { "REVERBDELAY", 0.5f, reverb },
        { "REVERBDELMULT", 0.5f, reverb },
        { "REVERBFEEDBACK", 0.9f, reverb, [] (auto& p) { return p.effectChain.getSlotOf (EffectType::reverb).reverb.getDecay(); } },
        { "REVERBPREDELAY", 0.1f, reverb },
        { "REVERBMODDEPTH", 1.0f, reverb },
        { "REVERBMODFREQ", 1.5f, reverb },

        { "SATIN", 5.0f, saturation },
        { "SATOUT", 0.5f, saturation },
        { "SATFREQ", 2000.0f, saturation },
        { "SATAMOUNT", 25.0f, saturation },
        { "SATQ", 5.0f, saturation },
        { "SATTYPE", 3.0f, saturation, [] (auto& p) { return (float) p.saturationType.load(); } },
        { "SATDRYWET", 0.3f, saturation },

        { "DELAYRATEL", 0.1f, delay },
        { "DELAYRATER", 0.02f, delay },
        { "DELAYSYNCRATEL", 1.0f, syncedDelay, [] (auto& p) { return p.delaySyncRate[0].load(); } },
        { "DELAYSYNCRATER", 2.0f, syncedDelay, [] (auto& p) { return p.delaySyncRate[1].load(); } },
        { "DELAYDRYWET", 0.9f, delay },
        { "DELAYLPF", 1000.0f, delay, [] (auto& p) { return p.delayLowPass.load(); } },
        { "DELAYHPF", 1000.0f, delay, [] (auto& p) { return p.delayHighPass.load(); } },
        { "DELAYFEEDBACK", 0.9f, delay },
        { "DELAYPINGPONG", 1.0f, delay, [] (auto& p) { return (float) p.effectChain.getSlotOf (EffectType::delay).delay.pingPong; } },
        { "DELAYFREEZE", 1.0f, delay, [] (auto& p) { return p.delayFreeze.load(); } },
        { "DELAYSYNC", 1.0f, delay, [] (auto& p) { return (float) p.effectChain.getSlotOf (EffectType::delay).delay.sync; } },

        { "CHORUSMIX", 0.9f, chorus },
        { "CHORUSLP", 1000.0f, chorus, [] (auto& p) { return p.chorusLowPass.load(); } },
        { "CHORUSHP", 2000.0f, chorus, [] (auto& p) { return p.chorusHighPass.load(); } },
        { "CHORUSFEEDBACK", -45.0f, chorus },
        { "CHORUSOSC1SHAPE", 3.0f, chorus, [] (auto& p) { return (float) p.chorusOscShapeIndex[0].load(); } },
        { "CHORUSOSC1DEPTH", 0.15f, chorus },
        { "CHORUSOSC1FREQ", 100.0f, chorus },
        { "CHORUSOSC1PHASE", 0.1f, chorus },
        { "CHORUSOSC2SHAPE", 2.0f, chorus, [] (auto& p) { return (float) p.chorusOscShapeIndex[1].load(); } },
        { "CHORUSOSC2DEPTH", 0.15f, chorus },
        { "CHORUSOSC2FREQ", 100.0f, chorus },
        { "CHORUSOSC2PHASE", 0.1f, chorus },

        { "FLUTTERLP", 1000.0f, flutter, [] (auto& p) { return p.flutterLowPass.load(); } },
        { "FLUTTERHP", 2000.0f, flutter, [] (auto& p) { return p.flutterHighPass.load(); } },
        { "FLUTTERFEEDBACK", -3.0f, flutter },
        { "FLUTTEROSC1SHAPE", 3.0f, flutter, [] (auto& p) { return (float) p.flutterOscShape[0].load(); } },
        { "FLUTTEROSC1DEPTH", 0.15f, flutter },
        { "FLUTTEROSC1FREQ", 100.0f, flutter },
        { "FLUTTEROSC1PHASE", 0.1f, flutter },
        { "FLUTTEROSC2SHAPE", 2.0f, flutter, [] (auto& p) { return (float) p.flutterOscShape[1].load(); } },
        { "FLUTTEROSC2DEPTH", 0.15f, flutter },
        { "FLUTTEROSC2FREQ", 100.0f, flutter },
        { "FLUTTEROSC2PHASE", 0.3f, flutter },
        { "FLUTTERTOTALDEPTH", 0.3f, flutter },

        { "FXFILTERTYPE", 3.0f, filter, [] (auto& p) { return p.fxFilterType.load(); } },
        { "FXFILTERFREQ", 300.0f, filter },
        { "FXFILTERRES", 5.0f, filter },
        { "FXFILTERMIX", 0.3f, filter },
        { "FXFILTEROVERDRIVE", 0.8f, filter },

        // The on switches, from off
        { "REVERBBYPASS", 1.0f, {} },
        { "SATURATIONBYPASS", 1.0f, { { "SATAMOUNT", 10.0f } } },
        { "DELAYBYPASS", 1.0f, { { "DELAYRATEL", 0.05f } } },
        { "CHORUSBYPASS", 1.0f, {} },
        { "FLUTTERBYPASS", 1.0f, {} },
        { "FILTERBYPASS", 1.0f, { { "FXFILTERFREQ", 300.0f } } },
    };

    // Two untouched renders are the same: a difference is the setting's.
    ASSERT_EQ (largestDifference (playThrough (reverb), playThrough (reverb)), 0.0f);
    // One reference render is kept per context, so the nine reverb rows share a single one instead
    // of each rendering it again.
    std::map<juce::String, juce::AudioBuffer<float>> references;
    // The key follows the order of the list. The same settings in another order would get a second
    // key, which costs one more render but gives no wrong result.
    const auto keyOf = [] (const Settings& settings)
    {
        juce::String key;
        for (const auto& [id, value] : settings)
            key << id << "=" << value << ";";
        return key;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        if (c.stored)
        {
            // A fresh processor for each row keeps the values of earlier rows from showing up in
            // this one.
            auto processor = makePrepared();
            for (const auto& [id, value] : c.context)
                setParameter (processor->parameters, id, value);
            setParameter (processor->parameters, c.id, c.value);
            // One block has to run before the field is read, since some settings reach their
            // module only when a block is rendered.
            render (*processor, 1);
            // The tolerance is 1 % of the value but at least 0.01: REVERBLP at 500 may be off by
            // 5, SATTYPE at 3 by 0.03, so a stored index still has to match exactly.
            EXPECT_NEAR (c.stored (*processor), c.value, 0.01f * std::max (1.0f, std::abs (c.value)));
        }
        if (c.audible)
        {
            // The context is copied and the setting appended last, so it overrides an entry of the
            // same ID in the context.
            auto changed = c.context;
            changed.emplace_back (c.id, c.value);
            const auto key = keyOf (c.context);
            if (references.count (key) == 0)
                references[key] = playThrough (c.context);
            EXPECT_GT (largestDifference (references[key], playThrough (changed)), 1.0e-4f);
        }
    }
}

// One processor serves the whole test, so the switches and positions left by one part are the
// starting point of the next, and moving a part or a row can change what later checks see.
TEST (EffectListeners, SwitchesAndPositionsActOnTheSlotOfTheirEffect)
{
    auto processor = makePrepared();
    auto& p = *processor;
    auto& chain = p.effectChain;
    int orderChanges = 0;
    chain.onOrderChanged = [&orderChanges] { ++orderChanges; };

    // Any value but 0 switches on; all but the reverb's switch then reorder.
    struct Case
    {
        const char* id;
        EffectType effect;
        float value;
        bool on;
        int orderChanges;
    };
    // The rows build on each other: each row at 0 switches off what an earlier row switched on. At
    // the end the delay and the reverb are off and the other four are on.
    const Case cases[] = {
        { "DELAYBYPASS", EffectType::delay, 1.0f, true, 1 },
        { "DELAYBYPASS", EffectType::delay, 0.0f, false, 1 },
        { "SATURATIONBYPASS", EffectType::saturation, 1.0f, true, 1 },
        { "FILTERBYPASS", EffectType::filter, 1.0f, true, 1 },
        { "CHORUSBYPASS", EffectType::chorus, 1.0f, true, 1 },
        { "FLUTTERBYPASS", EffectType::flutter, 1.0f, true, 1 },
        { "REVERBBYPASS", EffectType::reverb, 1.0f, true, 0 },
        { "REVERBBYPASS", EffectType::reverb, 0.0f, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.value);
        // The count starts again for each row, so the expected number is that of a single change.
        orderChanges = 0;
        setParameter (p.parameters, c.id, c.value);
        // Nothing is rendered between the change and these checks, so the slot and the order have
        // to be up to date by the time setParameter returns.
        EXPECT_EQ (chain.getSlotOf (c.effect).isActive(), c.on);
        EXPECT_EQ (orderChanges, c.orderChanges);
    }

    // Ping-pong is exactly 1 (truncated); sync is anything but 0. Raw values.
    // (They reach the delay while it is on: a switched-off effect is handed
    // nothing until it is switched on.)
    setParameter (p.parameters, "DELAYBYPASS", 1.0f);
    struct SwitchCase
    {
        const char* id;
        float value;
        bool on;
    };
    // Truncation takes 1.7 to 1, which is on, and 0.5 to 0, which is off; 2.0 stays 2 and is off
    // as well. Every row that expects on starts from off, so a listener that did nothing would
    // fail there.
    const SwitchCase switches[] = {
        { "DELAYPINGPONG", 1.0f, true }, { "DELAYPINGPONG", 0.5f, false }, { "DELAYPINGPONG", 2.0f, false },
        { "DELAYPINGPONG", 1.7f, true }, { "DELAYPINGPONG", 0.0f, false },
        { "DELAYSYNC", 0.5f, true }, { "DELAYSYNC", 0.0f, false },
    };
    for (const auto& s : switches)
    {
        SCOPED_TRACE (testing::Message() << s.id << " " << s.value);
        // The listener is called directly so that it gets exactly this number, without a trip
        // through the parameter's range. The result of find is used unchecked, so the ID must have
        // a listener.
        p.parameterListeners.find (s.id)->parameterChanged (s.id, s.value);
        render (p, 1);
        const auto& module = chain.getSlotOf (EffectType::delay).delay;
        EXPECT_EQ (juce::String (s.id) == "DELAYSYNC" ? module.sync : module.pingPong, s.on);
    }

    // The delay's switches follow it to a new position.
    setParameter (p.parameters, "DELAYSYNC", 1.0f);
    // Sync was switched on before the move, so finding it set in slot 0 shows that it came along
    // with the delay.
    setParameter (p.parameters, "DELAY_POSITION", 0.0f);
    setParameter (p.parameters, "SAT_POSITION", 4.0f);
    render (p, 1);
    // getSlot looks up by place in the chain and getSlotOf by effect; the place is what is tested
    // here.
    EXPECT_EQ (chain.getSlot (0).getEffectType(), EffectType::delay);
    EXPECT_TRUE (chain.getSlot (0).delay.sync);

    // The reverb's decay goes to the slot it sits in now.
    setParameter (p.parameters, "REVERB_POSITION", 2.0f);
    setParameter (p.parameters, "CHORUS_POSITION", 5.0f);
    // The reverb is still off from the table above and no block is rendered before the check, so
    // the decay has to reach the module straight from the parameter change, unlike the delay's
    // switches.
    setParameter (p.parameters, "REVERBFEEDBACK", 0.8f);
    EXPECT_EQ (chain.getSlot (2).getEffectType(), EffectType::reverb);
    EXPECT_NEAR (chain.getSlot (2).reverb.getDecay(), 0.8f, 1.0e-4f);
    // The callback holds a reference to orderChanges, which is destroyed before the processor
    // because it was declared later. Clearing it keeps the chain from calling into a dead variable
    // while it is torn down.
    chain.onOrderChanged = nullptr;
}

TEST (EffectListeners, ReverbDecayFollowsTheFeedbackFromConstructionOn)
{
    // The default before any change, and a change before the first
    // preparation (as a host restores a project: the state first, the
    // preparation after) at once and through the preparation.
    QuorvaneAudioProcessor processor;
    // The slot is looked up again on every call, so the reading stays right if the reverb changes
    // slots.
    const auto decay = [&processor] { return processor.effectChain.getSlotOf (EffectType::reverb).reverb.getDecay(); };
    EXPECT_EQ (decay(), 0.5f);
    setParameter (processor.parameters, "REVERBFEEDBACK", 0.9f);
    // The parameter's base value and the module's decay are checked separately, which tells a
    // change that never arrived from one that was not passed on to the reverb.
    EXPECT_NEAR (processor.reverbFeedback->baseValue, 0.9f, 1.0e-4f);
    EXPECT_NEAR (decay(), 0.9f, 1.0e-4f);
    processor.prepareToPlay (sampleRate, blockSize);
    // Preparing must not put the decay back to its default of 0.5, or a restored project would
    // play with the wrong tail until the feedback was next moved.
    EXPECT_NEAR (decay(), 0.9f, 1.0e-4f);
}
