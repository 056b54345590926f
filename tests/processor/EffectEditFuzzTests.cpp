// Fast edits of the effects under a held saw chord with all six on, played
// through the processor (EditFuzz.h): no hole of exact zero, no value that
// is not finite anywhere inside the chain (between its stages, where its
// ring-outs join, or out of a module, which the slot would silence), and no
// step beyond 1.5 times the chord's own in the states around it. The table
// runs a few seconds of edits per case; QUORVANE_EDIT_FUZZ_EDITS=10000 runs
// the long fuzz and prints its figures.
#include "ProcessorTestSupport.h"
#include "EditFuzz.h"

#include <cstdlib>
#include <iostream>
#include <map>

using namespace processortest;

namespace
{
struct PlayHead : juce::AudioPlayHead
{
    bool playing = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        return info;
    }
};

// The chain's signal after every stage and every ring-out's join, counted
// where a sample is not finite.
struct NonFiniteCount : EffectRunningOrder::Watch
{
    juce::int64 samples = 0;
    void heard (EffectType, bool, const juce::AudioBuffer<float>& signal) noexcept override
    {
        for (int c = 0; c < signal.getNumChannels(); ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                samples += std::isfinite (signal.getSample (c, i)) ? 0 : 1;
    }
};

void setState (QuorvaneAudioProcessor& processor, const editfuzz::State& state)
{
    for (int e = 0; e < 6; ++e)
    {
        setParameter (processor.parameters, editfuzz::positionIds[e], (float) state.positions[(size_t) e]);
        setParameter (processor.parameters, editfuzz::switchIds[e], state.on[(size_t) e] ? 1.0f : 0.0f);
    }
}

// One plain saw on every voice, at the output gain of 0.1, in the state,
// prepared afresh.
void prepareHeldSaw (QuorvaneAudioProcessor& processor, const editfuzz::State& state, double rate, int block)
{
    processor.prepareToPlay (rate, block);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> {
             { "RANDOMOSCPHASE", 0.0f }, { "SLOP", 0.0f }, { "OUTGAIN", 0.1f }, { "OSC1WAVETYPE", 2.0f },
             { "OSC2ON", 0.0f }, { "OSC3ON", 0.0f }, { "OSC4ON", 0.0f }, { "OSC5ON", 0.0f }, { "OSC6ON", 0.0f },
             { "OSC7ON", 0.0f }, { "FILTER1ONOFF", 0.0f }, { "FILTER2ONOFF", 0.0f }, { "ATTACK", 0.001f },
             { "SUSTAIN", 0.999f } })
        setParameter (processor.parameters, id, value);
    setState (processor, state);
    render (processor, 1, {}, block);
    processor.prepareToPlay (rate, block);
}

// The largest step of the held chord in a state, played unedited (from the
// moment the chord sounds until editfuzz::ownStepUntilSeconds, in blocks of
// 512), kept for the states met again.
class OwnSteps
{
public:
    explicit OwnSteps (double rateToUse) : rate (rateToUse) {}

    float of (const editfuzz::State& state)
    {
        if (const auto found = known.find (state); found != known.end())
            return found->second;
        prepareHeldSaw (*processor, state, rate, block);
        const auto out = render (*processor, (int) std::ceil (editfuzz::ownStepUntilSeconds * rate / block), editfuzz::heldChord, block);
        return known[state] = editfuzz::largestStep (out, (int) (editfuzz::chordSoundsFromSeconds * rate), out.getNumSamples());
    }

private:
    double rate;
    int block = 512;
    std::unique_ptr<QuorvaneAudioProcessor> processor = std::make_unique<QuorvaneAudioProcessor>();
    std::map<editfuzz::State, float> known;
};

struct Played
{
    editfuzz::Figures figures;
    juce::int64 nonFiniteSamples = 0, nonFiniteBlocks = 0;
};

Played playScript (const editfuzz::Script& script)
{
    const auto& scene = script.scene;
    auto processor = std::make_unique<QuorvaneAudioProcessor>();
    PlayHead playHead;
    processor->setPlayHead (&playHead);
    prepareHeldSaw (*processor, {}, scene.rate, scene.preparedBlock);
    NonFiniteCount nonFinite;
    processor->effectChain.watchStages (&nonFinite);

    juce::AudioBuffer<float> out (2, script.totalSamples), block (2, scene.largestBlock);
    juce::MidiBuffer midi;
    editfuzz::play (script, [&] (const editfuzz::Edit& edit) { setState (*processor, edit.after); },
                    [&] (int start, int length, bool playing)
                    {
                        playHead.playing = playing;
                        gatherBlockMidi (midi, editfuzz::heldChord, start, length);
                        block.setSize (2, length, false, false, true);
                        block.clear();
                        processor->processBlock (block, midi);
                        for (int c = 0; c < 2; ++c)
                            out.copyFrom (c, start, block, c, 0, length);
                    });
    processor->effectChain.watchStages (nullptr);
    processor->setPlayHead (nullptr);

    OwnSteps own (scene.rate);
    Played played;
    played.figures = editfuzz::measure (script, out, [&own] (const editfuzz::State& state) { return own.of (state); });
    played.nonFiniteSamples = nonFinite.samples;
    played.nonFiniteBlocks = processor->effectChain.nonFiniteBlocks();
    return played;
}

juce::String traceOf (const editfuzz::Scene& scene)
{
    return "seed " + juce::String (scene.seed) + ", " + juce::String (scene.rate) + " Hz, prepared for " + juce::String (scene.preparedBlock)
           + ", blocks of 1 to " + juce::String (scene.largestBlock) + ", " + juce::String (scene.editsPerSecond) + " edits a second";
}
} // namespace

TEST (EffectEditFuzz, FastEditsUnderAHeldChordLeaveNoHoleNoValueThatIsNotFiniteAndNoStep)
{
    // Before, a block longer than prepared ran whole, and an effect switched
    // on in it cut in with its empty lines: the flutter, fully wet, plays
    // exact silence until its line delivers, and the chord fell to 0.0 for
    // 34 ms (seed 20) and 32 ms (seed 27). A transport start soon after a
    // move faded the whole ring-out that held the reverb's second slot out
    // over 5 ms, and with it the tails of the effects moved beside the
    // reverb, which cover the new order's flutter until it delivers: 7 to
    // 41 ms of 0.0 in 4 of 12 runs of 400 edits (the long fuzz holds it).
    const editfuzz::Scene scenes[] = {
        { 20, 44100.0, 512, 2048, 27.0, 60 },
        { 27, 44100.0, 512, 2048, 27.0, 60 },
        { 3, 48000.0, 512, 512, 27.0, 60 },
        // (1.54 x at 2.34 s, before: the delay, switched on under the chord,
        // was moved while it waited for its echo and waited afresh, so the
        // chain played it as off, with the saturation switched on meanwhile,
        // for 0.8 s: 2 to 4 dB louder than any state around)
        { 4, 44100.0, 512, 2048, 27.0, 70 },
        { 5, 96000.0, 2048, 2048, 30.0, 50 },
        { 6, 192000.0, 64, 64, 30.0, 25 },
        { 7, 44100.0, 1, 1, 30.0, 12 },
    };

    for (const auto& scene : scenes)
    {
        SCOPED_TRACE (traceOf (scene));
        const auto script = editfuzz::makeScript (scene);
        const auto played = playScript (script);
        const auto& f = played.figures;
        std::cout << "[ figures  ] " << traceOf (scene) << ": " << editfuzz::describe (f, scene.rate) << std::endl;
        EXPECT_EQ (f.zeroRuns, 0) << editfuzz::describe (f, scene.rate);
        EXPECT_EQ (played.nonFiniteSamples, 0);
        EXPECT_EQ (played.nonFiniteBlocks, 0);
        EXPECT_LE (f.stepRatio, 1.5) << editfuzz::describe (f, scene.rate);
    }
}

// The long fuzz, as a measurement: QUORVANE_EDIT_FUZZ_EDITS edits per case
// (10,000 for the figures), at 44.1 to 192 kHz and blocks of 1 to 2,048.
TEST (EffectEditFuzz, LongFuzzFigures)
{
    const char* edits = std::getenv ("QUORVANE_EDIT_FUZZ_EDITS");
    if (edits == nullptr)
        GTEST_SKIP() << "set QUORVANE_EDIT_FUZZ_EDITS to run it";

    const editfuzz::Scene scenes[] = {
        { 11, 44100.0, 512, 512, 30.0, 0 },
        { 12, 48000.0, 2048, 2048, 27.0, 0 },
        { 13, 48000.0, 512, 2048, 30.0, 0 },
        { 14, 96000.0, 128, 128, 30.0, 0 },
        { 15, 192000.0, 1024, 1024, 30.0, 0 },
    };
    for (auto scene : scenes)
    {
        scene.edits = std::atoi (edits);
        SCOPED_TRACE (traceOf (scene));
        const auto played = playScript (editfuzz::makeScript (scene));
        const auto& f = played.figures;
        std::cout << "[ figures  ] " << traceOf (scene) << ", " << scene.edits << " edits: " << editfuzz::describe (f, scene.rate)
                  << "; not finite inside: " << played.nonFiniteSamples << " samples, " << played.nonFiniteBlocks << " blocks" << std::endl;
        EXPECT_EQ (f.zeroRuns, 0);
        EXPECT_EQ (played.nonFiniteSamples + played.nonFiniteBlocks, 0);
    }
}
