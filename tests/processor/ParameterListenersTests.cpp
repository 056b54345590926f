// Which parameters the processor listens to, and the common tail every
// listener ends with: the preset-changed flag, the throttled editor notice and
// the console record. Plus the two shared listeners: the effect positions and
// the voice-variance offsets.
#include "ProcessorTestSupport.h"

#include <chrono>
#include <set>
#include <thread>

using namespace processortest;

namespace
{
using Clock = std::chrono::steady_clock;

// The listened IDs, family by family as the listener groups list them; '#'
// stands for 1..count.
struct Family
{
    // A name without '#' is used as it stands, so its count has to be 1: a higher count would only
    // build the same ID again.
    const char* id;
    // Numbering starts at 1, so a count of 7 covers numbers 1 to 7.
    int count;
};

// The first test compares these families with what is really heard, as whole sets. A parameter
// that gains or loses a listener of its own therefore needs its row added or removed here.
const Family mainStateFamilies[] = {
    // Global settings
    { "OUTGAIN", 1 }, { "SYNTHQUALITY", 1 }, { "LEGATO", 1 }, { "UNISONVOICEMODE", 1 }, { "PITCHBENDRANGE", 1 },
    { "NUMVOICES", 1 }, { "ALWAYSGLIDE", 1 }, { "SCALEDTOGGLE", 1 }, { "GLIDEAMOUNT", 1 }, { "SLOP", 1 },
    { "ADSRSLOP", 1 }, { "FILTERADSRSLOP", 1 }, { "SCOPEON", 1 }, { "RANDOMOSCPHASE", 1 },
    // LFOs
    { "LFO#WAVETYPE", 3 }, { "LFO#RETRIGGER", 3 }, { "LFO#GLOBAL", 3 }, { "LFO#ONOFF", 3 }, { "LFO#SYNC", 3 },
    { "LFO#SYNCMULT", 3 }, { "LFO#FREQ", 3 }, { "LFO#AMP", 3 }, { "LFO#PHASE", 3 },
    // Envelopes
    { "ADSR#ONOFF", 3 }, { "ATTACK", 1 }, { "DECAY", 1 }, { "SUSTAIN", 1 }, { "RELEASE", 1 }, { "ADSR1SHAPE", 1 },
    { "ATTACK3", 1 }, { "DECAY3", 1 }, { "SUSTAIN3", 1 }, { "RELEASE3", 1 }, { "ADSR3SHAPE", 1 },
    { "FILTERATTACK", 1 }, { "FILTERDECAY", 1 }, { "FILTERSUSTAIN", 1 }, { "FILTERRELEASE", 1 }, { "FILTERADSRSHAPE", 1 },
    // Voice filters and the effect filter
    { "FILTERFREQ", 1 }, { "FILTERRES", 1 }, { "AMOUNT", 1 }, { "FILTERMIX", 1 }, { "FILTEROVERDRIVE", 1 },
    { "FILTERTYPE", 1 }, { "FILTER1ONOFF", 1 }, { "FILTER2FREQ", 1 }, { "FILTER2RES", 1 }, { "AMOUNT2", 1 },
    { "FILTER2MIX", 1 }, { "FILTER2OVERDRIVE", 1 }, { "FILTER2TYPE", 1 }, { "FILTER2ONOFF", 1 },
    { "FXFILTERTYPE", 1 }, { "FXFILTERFREQ", 1 }, { "FXFILTERRES", 1 }, { "FXFILTERMIX", 1 }, { "FXFILTEROVERDRIVE", 1 },
    // Oscillator macros, oscillators and pans
    { "MACROOSCSHAPE", 1 }, { "MACROOSCDETUNE", 1 }, { "MACROOSCPANSPREAD", 1 }, { "MACROOSCMIX", 1 },
    { "MACROOSCNUM", 1 }, { "MACROOSCGAIN", 1 }, { "MACROOSCPULSE", 1 }, { "MACROOSCPITCH", 1 },
    { "OSC#COARSE", 7 }, { "OSC#FINE", 7 }, { "OSC#ON", 7 }, { "OSC#GAIN", 7 }, { "OSC#WAVETYPE", 7 },
    { "OSC#SHAPE", 7 }, { "V#PAN", 8 }, { "OSC#PAN", 7 },
    // Effects
    { "REVERBDRYWET", 1 }, { "REVERBLP", 1 }, { "REVERBHP", 1 }, { "REVERBDELAY", 1 }, { "REVERBDELMULT", 1 },
    { "REVERBFEEDBACK", 1 }, { "REVERBPREDELAY", 1 }, { "REVERBMODDEPTH", 1 }, { "REVERBMODFREQ", 1 },
    { "SATIN", 1 }, { "SATOUT", 1 }, { "SATFREQ", 1 }, { "SATAMOUNT", 1 }, { "SATQ", 1 }, { "SATTYPE", 1 },
    { "SATDRYWET", 1 }, { "DELAYRATEL", 1 }, { "DELAYRATER", 1 }, { "DELAYSYNCRATEL", 1 }, { "DELAYSYNCRATER", 1 },
    { "DELAYDRYWET", 1 }, { "DELAYLPF", 1 }, { "DELAYHPF", 1 }, { "DELAYFEEDBACK", 1 }, { "DELAYPINGPONG", 1 },
    { "DELAYFREEZE", 1 }, { "DELAYSYNC", 1 }, { "CHORUSMIX", 1 }, { "CHORUSLP", 1 }, { "CHORUSHP", 1 },
    { "CHORUSFEEDBACK", 1 }, { "CHORUSOSC#SHAPE", 2 }, { "CHORUSOSC#DEPTH", 2 }, { "CHORUSOSC#FREQ", 2 },
    { "CHORUSOSC#PHASE", 2 }, { "FLUTTERLP", 1 }, { "FLUTTERHP", 1 }, { "FLUTTERFEEDBACK", 1 },
    { "FLUTTEROSC#SHAPE", 2 }, { "FLUTTEROSC#DEPTH", 2 }, { "FLUTTEROSC#FREQ", 2 }, { "FLUTTEROSC#PHASE", 2 },
    { "FLUTTERTOTALDEPTH", 1 }, { "REVERBBYPASS", 1 }, { "SATURATIONBYPASS", 1 }, { "FLUTTERBYPASS", 1 },
    { "CHORUSBYPASS", 1 }, { "DELAYBYPASS", 1 }, { "FILTERBYPASS", 1 },
};

// One listener shared by these: the effect positions on the main state...
const Family positionFamilies[] = {
    { "SAT_POSITION", 1 }, { "FILTER_POSITION", 1 }, { "REVERB_POSITION", 1 }, { "DELAY_POSITION", 1 },
    { "FLUTTER_POSITION", 1 }, { "CHORUS_POSITION", 1 },
};

// ...and every per-voice offset on the voice-variance state ('#' the voice).
const Family offsetFamilies[] = {
    { "V#MASTERDETUNE", 8 }, { "V#CUTOFF", 8 }, { "V#RESO", 8 }, { "V#OSC1DETUNE", 8 }, { "V#OSC2DETUNE", 8 },
    { "V#OSC3DETUNE", 8 }, { "V#OSC4DETUNE", 8 }, { "V#OSC5DETUNE", 8 }, { "V#OSC6DETUNE", 8 }, { "V#OSC7DETUNE", 8 },
    { "V#ATTACK", 8 }, { "V#DECAY", 8 }, { "V#SUSTAIN", 8 }, { "V#RELEASE", 8 }, { "V#FILTERATTACK", 8 },
    { "V#FILTERDECAY", 8 }, { "V#FILTERSUSTAIN", 8 }, { "V#FILTERRELEASE", 8 },
};

// Builds the plain IDs from the rows: { "OSC#PAN", 7 } gives OSC1PAN to OSC7PAN, while { "SLOP", 1
// } gives SLOP, because replace finds no '#' to change. The compiler takes n from the array, so a
// new row needs no count kept elsewhere.
template <size_t n>
std::set<juce::String> expand (const Family (&families)[n])
{
    // Being a set, it keeps an ID once even if two rows produce it, and its sorted order lets the
    // test compare it directly with the IDs heard.
    std::set<juce::String> ids;
    for (const auto& family : families)
        for (int k = 1; k <= family.count; ++k)
            ids.insert (juce::String (family.id).replace ("#", juce::String (k)));
    return ids;
}

// A prepared processor whose tail reads a clock the test moves by hand.
class CommonTail : public ::testing::Test
{
protected:
    // Puts the processor's notice timing under the test's control. Both hooks capture the fixture,
    // so they see the current clock and list at each call.
    void SetUp() override
    {
        // Times are counted from the processor's own stamp of its last notice, so at (500) lands
        // exactly 500 ms into the interval that the throttle measures.
        start = processor->lastPresetModifiedNotice;
        processor->noticeClock = [this] { return now; };
        processor->onPresetModified = [this] (int flag) { notices.push_back (flag); };
        processor->presetData.presetChanged = false;
    }

    // Times are absolute, not steps: at (700) after at (600) moves the clock on by 100 ms.
    void at (int milliseconds) { now = start + std::chrono::milliseconds (milliseconds); }
    // Goes through the parameter itself, so the listener hears the change as it would in use. The
    // record test calls a listener directly instead, to get round the parameter's range.
    void change (const juce::String& id, float value) { setParameter (processor->parameters, id, value); }

    // Takes the ID and the value from one read, so the two belong to the same change.
    std::pair<juce::String, float> consoleRecord()
    {
        const auto readOut = processor->readLastChange();
        return { readOut.id, readOut.value };
    }

    std::unique_ptr<QuorvaneAudioProcessor> processor = makePrepared();
    // Until a test calls at(), now stays at the clock's epoch and not at start.
    Clock::time_point start, now;
    // Keeps each flag the hook was given, so one comparison checks both how many notices came and
    // what they carried.
    std::vector<int> notices;
};
} // namespace

// Replacing the callbacks turns the listeners into probes, so the test sees the wiring alone. It
// proves three things: the IDs heard are exactly those listed, each listed main parameter has a
// listener to itself, and the positions and the offsets have one shared listener each.
// Registrations are then matched to their state: V3PAN belongs to the main one although it starts
// like V3RESO, which belongs to the voice-variance one.
TEST (ParameterListeners, EveryListedParameterHasItsOwnListenerAndNoOtherHasOne)
{
    // Every listener reports what reaches it instead of doing its work; then
    // every parameter of both states changes once.
    auto processor = std::make_unique<QuorvaneAudioProcessor>();
    // Holds a list for each ID, not a single listener, so that a second registration or a second
    // call shows up as an extra entry.
    std::map<juce::String, std::vector<ParameterCallbackListener*>> heardBy;
    for (auto* listener : processor->parameterListeners.getListeners())
        listener->callback = [&heardBy, listener] (const juce::String& id, float) { heardBy[id].push_back (listener); };

    // Jumps to the far end of the range so that the value really moves: 0.3 goes to 1 and 0.5 goes
    // to 0. Setting a parameter to the value it already has might not be reported.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);

    const auto own = expand (mainStateFamilies);
    const auto positions = expand (positionFamilies);
    const auto offsets = expand (offsetFamilies);
    // The union of the three groups. Comparing it with the IDs heard catches a listed parameter
    // nobody hears as well as an unlisted one that somebody does.
    std::set<juce::String> expected (own);
    expected.insert (positions.begin(), positions.end());
    expected.insert (offsets.begin(), offsets.end());

    std::set<juce::String> heard;
    for (const auto& [id, listeners] : heardBy)
        heard.insert (id);
    EXPECT_EQ (heard, expected);

    std::set<ParameterCallbackListener*> ownListeners;
    for (const auto& [id, listeners] : heardBy)
    {
        SCOPED_TRACE (id);
        // Stops here on any other size, since the next check reads the first entry.
        ASSERT_EQ (listeners.size(), 1u);
        if (own.count (id) != 0)
        {
            // The insert fails if the same listener was already met under another ID of this
            // group.
            EXPECT_TRUE (ownListeners.insert (listeners[0]).second) << "shares its listener";
        }
    }

    // Gathers the distinct listeners behind a group of IDs; a group served by one listener gives a
    // set of size 1. Every ID passed in must have been heard, because front() needs a list that is
    // not empty.
    const auto sharedBy = [&heardBy] (const std::set<juce::String>& ids)
    {
        std::set<ParameterCallbackListener*> listeners;
        for (const auto& id : ids)
            listeners.insert (heardBy[id].front());
        return listeners;
    };
    const auto positionListener = sharedBy (positions);
    const auto offsetListener = sharedBy (offsets);
    // Asserted, not just expected, because the comparisons below dereference begin().
    ASSERT_EQ (positionListener.size(), 1u);
    ASSERT_EQ (offsetListener.size(), 1u);
    EXPECT_EQ (ownListeners.count (*positionListener.begin()), 0u);
    EXPECT_EQ (ownListeners.count (*offsetListener.begin()), 0u);
    EXPECT_NE (*positionListener.begin(), *offsetListener.begin());

    // The offsets are heard on the voice-variance state, everything else on the main one.
    for (const auto& registration : processor->parameterListeners.getRegistrations())
        EXPECT_EQ (registration.state == &processor->voiceVarParameters, offsets.count (registration.id) != 0) << registration.id;
}

// Pins the throttle at its edges: 499 ms is too early and 500 ms is enough. Whatever happens to
// the notice, each change must still set the flag and write the record.
TEST_F (CommonTail, NoticeAtMostOncePerHalfSecondDroppedNotDeferred)
{
    struct Step
    {
        // Milliseconds since the start of the case, not since the step before.
        int atMs;
        bool hookInstalled;
        // Whether this very change must reach the hook. It is false when the interval has not
        // passed and also when no hook is installed.
        bool noticed;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // In the third case the change at 600 finds no hook but still restarts the interval, so 1000
    // is 400 ms later and silent while 1100 is 500 ms later and noticed. In the last case the
    // dropped changes do not restart it: 1100 passes because it is 500 ms after 600, although only
    // 1 ms after 1099.
    const Case cases[] = {
        { "two changes 100 ms apart: the first only", { { 600, true, true }, { 700, true, false } } },
        { "within the first 500 ms after construction: none", { { 499, true, false }, { 500, true, true } } },
        { "an unset hook still restarts the interval", { { 600, false, false }, { 1000, true, false }, { 1100, true, true } } },
        { "a burst is dropped, not sent when it ends", { { 600, true, true }, { 800, true, false }, { 1000, true, false }, { 1099, true, false }, { 1100, true, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Winds the stamp back, or the previous case's last notice would shift every time in this
        // one.
        processor->lastPresetModifiedNotice = start;
        // Each step adds 0.1, so every step is a real change. A case starts again at 0.3, which
        // differs from the 0.4 or 0.5 where the case before it ended.
        float value = 0.2f;
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (testing::Message() << "at " << step.atMs << " ms");
            notices.clear();
            // Cleared at every step, so the check below shows that this change set the flag, even
            // when its notice was dropped.
            processor->presetData.presetChanged = false;
            if (step.hookInstalled)
                processor->onPresetModified = [this] (int flag) { notices.push_back (flag); };
            else
                processor->onPresetModified = nullptr;

            // The clock has to move before the change, because the listener reads it while the
            // change is being made.
            at (step.atMs);
            value += 0.1f;
            change ("OUTGAIN", value);

            EXPECT_EQ (notices, step.noticed ? std::vector<int> { 1 } : std::vector<int> {});
            EXPECT_TRUE (processor->presetData.presetChanged);
            EXPECT_EQ (consoleRecord().first, "OUTGAIN");
            // The tolerance leaves room for rounding between the value asked for and the one
            // posted.
            EXPECT_NEAR (consoleRecord().second, value, 0.001f);
        }
    }
}

// Plants a known record with SCOPEON, which does end in the common tail, and then changes
// parameters whose listeners do not. If one of them ran the tail, its own ID would replace SCOPEON
// and the flag would be set.
TEST_F (CommonTail, ChangesWithoutTheTailLeaveFlagAndRecordAlone)
{
    at (10'000);
    change ("SCOPEON", 0.0f);
    // Makes sure the planted record is in place, since every check in the loop compares with it.
    ASSERT_EQ (consoleRecord().first, "SCOPEON");
    // The SCOPEON change set the flag and may have raised a notice, so both are cleared before the
    // loop.
    processor->presetData.presetChanged = false;
    notices.clear();

    struct Case
    {
        const char* id;
        float value;
    };
    // A new row should use a value that differs from the parameter's current one; otherwise the
    // listener may not run and the row shows nothing.
    const Case cases[] = {
        { "SYNTHQUALITY", 0.8f }, { "ADSR1SHAPE", 5.0f }, { "FILTERADSRSHAPE", 4.0f }, { "ADSR3SHAPE", 2.0f },
        { "FILTER1ONOFF", 0.0f }, { "FILTER2ONOFF", 1.0f }, { "FXFILTEROVERDRIVE", 0.5f },
        { "OSC3ON", 0.0f }, { "OSC2WAVETYPE", 6.0f }, { "MACROOSCSHAPE", 4.0f },
        { "SAT_POSITION", 5.0f }, { "DELAYBYPASS", 1.0f }, { "REVERBBYPASS", 1.0f }, { "SATURATIONBYPASS", 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        change (c.id, c.value);
        EXPECT_FALSE (processor->presetData.presetChanged);
        EXPECT_EQ (consoleRecord().first, "SCOPEON");
        EXPECT_TRUE (notices.empty());
    }
}

TEST_F (CommonTail, ConsoleRecordHoldsWhatTheListenerPosts)
{
    // Most post the value they received; the saturation type posts the whole
    // type it stored. Raw bodies get values no knob would send.
    struct Case
    {
        const char* id;
        // Handed to the listener as it is, so it may be a fraction where the parameter would only
        // give whole numbers.
        float received;
        float posted;
    };
    // The two shapes of 2.7 show the difference. SATTYPE stores 2 and posts 2.0, while
    // FLUTTEROSC1SHAPE also stores 2 but posts the 2.7 it received.
    const Case cases[] = {
        { "SATTYPE", 2.7f, 2.0f }, { "FLUTTEROSC1SHAPE", 2.7f, 2.7f }, { "OSC1FINE", 12.5f, 12.5f },
        { "NUMVOICES", 5.9f, 5.9f }, { "LEGATO", 0.999f, 0.999f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Calls the listener's body directly, so no range or step of the parameter touches the
        // value first. The ID must have a listener, as the result of find is used at once.
        processor->parameterListeners.find (c.id)->parameterChanged (c.id, c.received);
        EXPECT_EQ (consoleRecord().first, c.id);
        // Exact equality holds here because the value never passes through the 0..1 range and
        // back.
        EXPECT_EQ (consoleRecord().second, c.posted);
    }
    // Both stored types are the whole part of 2.7, whichever form was posted.
    EXPECT_EQ (processor->saturationType, 2);
    EXPECT_EQ (processor->flutterOscShape[0], 2);
}

// The test thread plays the message thread. A change made on another thread only queues its
// notice, and runPending delivers it if the preset still counts as changed by then.
TEST_F (CommonTail, NoticeRaisedOffTheMessageThreadWaitsForItAndIsDroppedOnceThePresetIsLoaded)
{
    // More than 500 ms after start, so the throttle lets this notice through and only the thread
    // holds it back.
    at (1000);
    std::thread automation ([this] { change ("OUTGAIN", 0.9f); });
    // Joining first means the change is complete and the notice list can be read here without a
    // race.
    automation.join();
    EXPECT_TRUE (notices.empty());
    processor->messageThreadRequests.runPending();
    EXPECT_EQ (notices, std::vector<int> { 1 });

    // A preset loaded before the message thread got to the notice clears the
    // flag; the stale notice is not shown.
    notices.clear();
    // A full second after the first notice, so an empty list at the end cannot be put down to the
    // throttle.
    at (2000);
    std::thread moreAutomation ([this] { change ("OUTGAIN", 0.4f); });
    moreAutomation.join();
    // Stands in for the preset load, placed between raising the notice and running it.
    processor->presetData.presetChanged = false;
    processor->messageThreadRequests.runPending();
    EXPECT_TRUE (notices.empty());
}

// The clock never moves during the loop, yet each case expects its own notice, so this hook does
// not go by the half-second interval. The main preset's flag and the console record must stay as
// SCOPEON left them.
TEST_F (CommonTail, EveryVoiceVarianceChangeReachesItsVoiceAndMarksTheVariationChanged)
{
    std::vector<int> varianceNotices;
    processor->onVarPresetModified = [&varianceNotices] (int flag) { varianceNotices.push_back (flag); };
    change ("SCOPEON", 0.0f);
    processor->presetData.presetChanged = false;

    // Slop 1, so the offsets reach the voices unscaled.
    struct Case
    {
        const char* id;
        float value;
        // Counts from 0 while the IDs count from 1, so V8CUTOFF is looked up on voice 7.
        int voiceIndex;
        // Reads the one member that the parameter should reach. In V2OSC4DETUNE both numbers drop
        // by one: voice 1, oscDetuneCents[3].
        std::function<float (SynthVoice&)> offset;
    };
    const Case cases[] = {
        { "V8CUTOFF", 400.0f, 7, [] (SynthVoice& v) { return (float) v.cutoffOffset.load(); } },
        { "V3RESO", 0.5f, 2, [] (SynthVoice& v) { return v.resonanceOffset.load(); } },
        { "V5RESO", -1.0f, 4, [] (SynthVoice& v) { return v.resonanceOffset.load(); } },
        { "V2OSC4DETUNE", 30.0f, 1, [] (SynthVoice& v) { return v.oscDetuneCents[3].load(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Emptied for each case, so exactly one notice has to come from each change.
        varianceNotices.clear();
        setParameter (processor->voiceVarParameters, c.id, c.value);
        EXPECT_NEAR (c.offset (*processor->synth.getSynthVoice (c.voiceIndex)), c.value, 0.01f);
        EXPECT_TRUE (processor->presetData.varPresetChanged);
        EXPECT_EQ (varianceNotices, std::vector<int> { 1 });
        EXPECT_FALSE (processor->presetData.presetChanged);
        EXPECT_EQ (consoleRecord().first, "SCOPEON");
    }
}

// An effect order can only be changed one parameter at a time, so a swap passes through a state
// that is no valid order. The chain must keep quiet there and report once, when the positions are
// all different again.
TEST_F (CommonTail, MovingOneEffectReordersTheChainWithoutTheTail)
{
    change ("SCOPEON", 0.0f);
    processor->presetData.presetChanged = false;
    int orderChanges = 0;
    processor->effectChain.onOrderChanged = [&orderChanges] { ++orderChanges; };

    // Saturation and reverb swap places: after the first move two effects
    // share position 5, and the order is whole again after the second.
    change ("SAT_POSITION", 5.0f);
    // Saturation now shares position 5 with reverb and position 0 is empty, so there is no order
    // to report yet.
    EXPECT_EQ (orderChanges, 0);
    change ("REVERB_POSITION", 0.0f);
    EXPECT_EQ (orderChanges, 1);
    EXPECT_EQ (processor->effectChain.getPosition (EffectType::saturation), 5);
    EXPECT_EQ (processor->effectChain.getPosition (EffectType::reverb), 0);
    // Looks the order up from the other side as well: the slot must name the effect that the
    // position sends there.
    EXPECT_EQ (processor->effectChain.getSlot (0).getEffectType(), EffectType::reverb);
    EXPECT_FALSE (processor->presetData.presetChanged);
    EXPECT_EQ (consoleRecord().first, "SCOPEON");
    // The hook refers to a local variable, while the processor lives on in the fixture, so the
    // hook has to go before the test returns.
    processor->effectChain.onOrderChanged = nullptr;
}
