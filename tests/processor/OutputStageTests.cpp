// The output stage heard through the processor: the gain, the soft limit and
// the declick that hides a change of the whole sound under sounding notes.
#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"
#include "host/StepMeasure.h"
#include "presets/PresetFolder.h"
#include "processor/OutputStage.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace processortest;

TEST (OutputStage, SoftLimitBendsOnlyAbove099AndNeverPassesOne)
{
    struct Case { float in, out; };
    const Case cases[] = {
        { 0.995f, 0.99f + 0.00999999f * std::tanh (0.5000005f) },
        { -1.5f, -1.0f }, { 0.99f, 0.99f }, { -0.99f, -0.99f }, { 0.5f, 0.5f }, { 100.0f, 1.0f },
        { std::numeric_limits<float>::infinity(), 0.0f }, { std::nanf (""), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (OutputStage::softLimit (c.in), c.out) << c.in;
    EXPECT_NEAR (OutputStage::softLimit (0.995f), 0.994621f, 1.0e-6f);

    struct GainCase { float parameter, gain; };
    for (const auto& c : { GainCase { 0.0f, 0.0f }, GainCase { 1.0f, 1.0f }, GainCase { 0.5f, 0.1294494f } })
        EXPECT_NEAR (OutputStage::gainForParameter (c.parameter), c.gain, 1.0e-6f);

    // A loud chord never leaves the stage above 1.0.
    auto processor = makePrepared ([] (QuorvaneAudioProcessor& p) { setParameter (p.parameters, "OUTGAIN", 1.0f); });
    Events chord;
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.push_back ({ 0, synthtest::noteOn (note, 127) });
    const auto out = render (*processor, 20, chord);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f);
    EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.99f);
}

namespace
{
// A host's audio thread: blocks of 64 at 48 kHz, each started on its
// real-time deadline, every output sample kept; render fills one block and
// may allocate nothing.
class PacedBlocks
{
public:
    static constexpr int size = 64;

    PacedBlocks (std::function<void (juce::AudioBuffer<float>&)> renderBlock, int maximumBlocks)
        : render (std::move (renderBlock)), out (2, maximumBlocks * size)
    {
        out.clear();
        audio = std::thread ([this] { play(); });
    }

    ~PacedBlocks() { stop(); }

    int played() const { return blocks.load() * size; }

    // Waits until the blocks have played past the sample given.
    bool waitForSample (int sample) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (played() < sample)
        {
            if (finished.load() || std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    const juce::AudioBuffer<float>& stop()
    {
        playing = false;
        if (audio.joinable())
            audio.join();
        return out;
    }

    long allocations = 0;

private:
    void play()
    {
        juce::AudioBuffer<float> buffer (2, size);
        const auto start = std::chrono::steady_clock::now();
        const std::chrono::duration<double> blockLength (size / sampleRate);
        for (int block = 0; playing && (block + 1) * size <= out.getNumSamples(); ++block)
        {
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (block * blockLength));
            {
                ScopedAllocationCount count;
                render (buffer);
                allocations += count.count();
            }
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, block * size, buffer, c, 0, size);
            ++blocks;
        }
        finished = true;
    }

    std::function<void (juce::AudioBuffer<float>&)> render;
    juce::AudioBuffer<float> out;
    std::atomic<int> blocks { 0 };
    std::atomic<bool> playing { true }, finished { false };
    std::thread audio;
};

// An output stage at unity gain, prepared for blocks of 64 at 48 kHz, whose
// blocks carry a level another thread sets (the sound, changed at once).
struct StageWithLevel
{
    StageWithLevel()
    {
        stage.setGainTarget (1.0f);
        stage.prepare (sampleRate, PacedBlocks::size, 2);
    }

    void renderBlock (juce::AudioBuffer<float>& buffer)
    {
        stage.beginBlock();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, level.load());
        stage.process (buffer, false);
    }

    OutputStage stage;
    std::atomic<float> level { 0.5f };
};

int firstSampleWhere (const juce::AudioBuffer<float>& out, int from, const std::function<bool (float)>& holds)
{
    for (int i = from; i < out.getNumSamples(); ++i)
        if (holds (out.getSample (0, i)))
            return i;
    return -1;
}
} // namespace

TEST (OutputStage, ADipFadesOutOnACurveAndBackInOnlyOnceTheChangeIsMade)
{
    // The sound jumps from +0.5 to -0.5 (a click as loud as can be) while a
    // dip is held: the output falls to silence over the fade, the jump is
    // never heard, and the new level comes in over the same fade from the
    // first block that starts after the dip goes.
    StageWithLevel sound;
    PacedBlocks blocks ([&] (juce::AudioBuffer<float>& b) { sound.renderBlock (b); }, 400);
    const int settled = 40 * PacedBlocks::size;
    ASSERT_TRUE (blocks.waitForSample (settled));

    int changed = 0;
    {
        const auto dip = sound.stage.dipForChange (true);
        EXPECT_TRUE (dip.isHeld());
        sound.level = -0.5f;
        changed = blocks.played();
    }
    ASSERT_TRUE (blocks.waitForSample (changed + 40 * PacedBlocks::size));
    auto out = blocks.stop();
    out.setSize (2, blocks.played(), true);
    EXPECT_EQ (blocks.allocations, 0) << "the audio thread allocated";

    const int fade = (int) std::lround (OutputStage::declickSeconds * sampleRate);
    const int silentFrom = firstSampleWhere (out, settled, [] (float x) { return x == 0.0f; });
    const int newFrom = firstSampleWhere (out, settled, [] (float x) { return x < 0.0f; });
    ASSERT_GT (silentFrom, settled);
    ASSERT_GT (newFrom, silentFrom) << "the new sound came before the silence";

    // Out: the held level, then fade - 1 samples on the way, then silence
    // from the last sample of a block.
    EXPECT_EQ ((silentFrom + 1) % PacedBlocks::size, 0);
    EXPECT_EQ (firstSampleWhere (out, settled, [] (float x) { return x < 0.5f; }), silentFrom - (fade - 1));
    // In: from the first block after the change was made, the same fade.
    EXPECT_EQ (newFrom % PacedBlocks::size, 0);
    EXPECT_LE (newFrom, changed + 2 * PacedBlocks::size) << "the dip held on after the change";
    EXPECT_EQ (firstSampleWhere (out, newFrom, [] (float x) { return x == -0.5f; }), newFrom + fade - 1);
    EXPECT_EQ (out.getSample (1, out.getNumSamples() - 1), -0.5f);

    // The S-curve's steepest step and no other: the jump never reaches the output.
    const float steepest = 0.5f * std::sin (juce::MathConstants<float>::pi / (float) fade);
    EXPECT_LE (steps::largestStep (out, settled, out.getNumSamples() - settled), steepest * 1.001f);
}

TEST (OutputStage, ADipWaitsForNothingWhereItCannotHelpAndNeverHangs)
{
    using Clock = std::chrono::steady_clock;
    const auto waitingTime = [] (const std::function<void()>& dip)
    {
        const auto start = Clock::now();
        dip();
        return std::chrono::duration<double> (Clock::now() - start).count();
    };

    // A bounce, silence, and a change the host makes from its rendering
    // thread between two blocks: no dip.
    {
        StageWithLevel sound;
        PacedBlocks blocks ([&] (juce::AudioBuffer<float>& b) { sound.renderBlock (b); }, 400);
        ASSERT_TRUE (blocks.waitForSample (10 * PacedBlocks::size));
        EXPECT_FALSE (sound.stage.dipForChange (false).isHeld()) << "a bounce dipped";
        sound.level = 0.0f;
        ASSERT_TRUE (blocks.waitForSample (blocks.played() + 3 * PacedBlocks::size));
        EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "silence dipped";
    }
    {
        StageWithLevel sound;
        juce::AudioBuffer<float> buffer (2, PacedBlocks::size);
        sound.renderBlock (buffer);
        EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "the rendering thread waited for itself";
        sound.stage.forgetSound();
        std::thread ([&] { EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "a reset host's last sound dipped"; }).join();
    }

    // The host stops calling while the output sounds: the dip is asked for,
    // the wait ends after two blocks' time and a little, and the next change
    // waits for nothing; once blocks come again, the first plays at full level.
    StageWithLevel sound;
    {
        PacedBlocks blocks ([&] (juce::AudioBuffer<float>& b) { sound.renderBlock (b); }, 40);
        ASSERT_TRUE (blocks.waitForSample (20 * PacedBlocks::size));
    }
    bool held = false;
    const double waited = waitingTime ([&] { held = sound.stage.dipForChange (true).isHeld(); });
    EXPECT_TRUE (held);
    EXPECT_LT (waited, 1.0) << "the wait for blocks that never came hung on";
    std::cout << "no blocks: the dip waited " << waited * 1000.0 << " ms" << std::endl;
    EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "the next change waited again";

    juce::AudioBuffer<float> buffer (2, PacedBlocks::size);
    sound.renderBlock (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
}

TEST (OutputStage, AVoiceVariationUnderAHeldNoteIsHiddenByTheDip)
{
    // A variation that moves every voice's sustain offset between -8 and 0
    // moves the held note's level at once, at the voices' next control tick
    // (a step 4 to 15 times the sine's own, heard through nothing else).
    // Loaded on this thread while blocks play on their own in real time, it
    // is heard without a step, and the level is back within a fade and a
    // block.
    PresetFolder::defaultRoot().deleteRecursively();
    auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
    {
        setPlainSound (p);
        for (const auto& [id, value] : { std::pair { "OUTGAIN", 0.3f }, { "SLOP", 1.0f }, { "ADSRSLOP", 1.0f }, { "SUSTAIN", 0.8f } })
            setParameter (p.parameters, id, value);
    });
    for (const float sustain : { -8.0f, 0.0f })
    {
        for (int voice = 1; voice <= 8; ++voice)
            setParameter (processor->voiceVarParameters, "V" + juce::String (voice) + "SUSTAIN", sustain);
        ASSERT_EQ (processor->varPresetManager.savePreset (sustain < 0.0f ? "Low" : "Level", "", "", 0, ""), PresetStatus::ok);
    }
    ASSERT_EQ (processor->varPresetManager.loadPreset ("Low"), PresetStatus::ok);
    processor->prepareToPlay (sampleRate, PacedBlocks::size);

    juce::MidiBuffer note, none;
    note.addEvent (synthtest::noteOn (48, 100), 0);
    std::atomic<bool> struck { false };
    PacedBlocks blocks ([&] (juce::AudioBuffer<float>& b)
    {
        b.clear();
        processor->processBlock (b, struck.exchange (true) ? none : note);
    }, 1000);

    std::vector<std::pair<int, int>> loads;
    ASSERT_TRUE (blocks.waitForSample ((int) (0.2 * sampleRate)));
    for (const char* name : { "Level", "Low" })
    {
        const int from = blocks.played();
        EXPECT_EQ (processor->varPresetManager.loadPreset (name), PresetStatus::ok);
        loads.push_back ({ from, blocks.played() });
        ASSERT_TRUE (blocks.waitForSample (loads.back().second + (int) (0.2 * sampleRate)));
    }
    auto out = blocks.stop();
    out.setSize (2, blocks.played(), true);

    const int stretch = (int) (0.1 * sampleRate), fade = (int) std::lround (OutputStage::declickSeconds * sampleRate);
    for (const auto& [from, to] : loads)
    {
        const int back = to + PacedBlocks::size + fade, after = back + (int) (0.02 * sampleRate);
        const float steady = std::max (steps::steadyStep (out, from - stretch, stretch), steps::steadyStep (out, after, stretch));
        const double ratio = steps::largestStep (out, from, after - from) / steady;
        const double levelBack = steps::levelDb (out, back, (int) (0.02 * sampleRate)) - steps::levelDb (out, after, stretch);
        std::cout << "variation load: step " << ratio << " x the held note's, level back to " << levelBack << " dB" << std::endl;
        EXPECT_LE (ratio, steps::boundOverSteady) << "the variation clicked";
        EXPECT_GT (levelBack, -3.0) << "the level was not back after the load";
    }
    EXPECT_EQ (blocks.allocations, 0) << "the audio thread allocated";
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (OutputStage, APresetLoadsWithoutAWaitWhereNoDipCanHelp)
{
    // A held note, then a main preset that turns oscillator 1 to a triangle:
    // with no blocks ever played (no audio device), in a bounce, and after
    // the host stopped calling, the load does not wait on blocks that do not
    // come (the last a bounded wait, once), and a bounce never dips.
    PresetFolder::defaultRoot().deleteRecursively();
    using Clock = std::chrono::steady_clock;
    const auto secondsToLoad = [] (QuorvaneAudioProcessor& p, const char* name)
    {
        const auto start = Clock::now();
        EXPECT_EQ (p.mainPresetManager.loadPreset (name), PresetStatus::ok) << name;
        return std::chrono::duration<double> (Clock::now() - start).count();
    };
    const auto plain = [] (QuorvaneAudioProcessor& p) { setPlainSound (p); };
    {
        auto source = makePrepared (plain);
        ASSERT_EQ (source->mainPresetManager.savePreset ("Sine", "", "", 0, ""), PresetStatus::ok);
        setParameter (source->parameters, "OSC1WAVETYPE", 4.0f);
        ASSERT_EQ (source->mainPresetManager.savePreset ("Triangle", "", "", 0, ""), PresetStatus::ok);
    }
    // Blocks of a held note played on a thread of their own, as a host's.
    const auto playHeldNote = [] (QuorvaneAudioProcessor& p)
    {
        std::thread ([&p] { render (p, 20, { { 0, synthtest::noteOn (48, 100) } }); }).join();
    };

    {
        auto processor = makePrepared (plain);
        const double waited = secondsToLoad (*processor, "Triangle");
        std::cout << "no blocks ever: the load took " << waited * 1000.0 << " ms" << std::endl;
        EXPECT_LT (waited, 0.25) << "a load with no audio device waited";
    }
    {
        auto processor = makePrepared (plain);
        processor->setNonRealtime (true);
        playHeldNote (*processor);
        EXPECT_FALSE (processor->dipOutputForChange().isHeld()) << "a bounce dipped";
        EXPECT_LT (secondsToLoad (*processor, "Triangle"), 0.25) << "a bounce's load waited";
    }
    {
        auto processor = makePrepared (plain);
        playHeldNote (*processor);
        const double first = secondsToLoad (*processor, "Triangle"), second = secondsToLoad (*processor, "Sine");
        std::cout << "blocks stopped under a held note: the loads took " << first * 1000.0 << " and " << second * 1000.0
                  << " ms" << std::endl;
        EXPECT_LT (first, 0.5) << "the wait for blocks that never came hung on";
        EXPECT_LT (second, 0.25) << "the next load waited again";
        EXPECT_FALSE (processor->dipOutputForChange().isHeld());
    }
    PresetFolder::defaultRoot().deleteRecursively();
}
