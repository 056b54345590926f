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
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs work on this thread while another calls tick about every millisecond
// until it ends. Returns whether it ended within a generous while; if not,
// the dip's clock moves on far enough to end any wait, so the test goes on.
bool runAlongside (const std::function<void()>& work, const std::function<void()>& tick = [] {});

// The clock the loading thread's wait for silence reads, standing still
// unless a test moves it on: a wait for blocks ends when the test says so,
// never because a loaded machine ran this thread or the audio thread late.
class StillClock
{
public:
    StillClock() { OutputStage::setWaitClock (&now); }
    ~StillClock() { OutputStage::setWaitClock (nullptr); }

    static void moveOn (std::chrono::milliseconds by) { elapsed += by.count(); }
    static std::chrono::milliseconds time() { return std::chrono::milliseconds (elapsed.load()); }

    // Whether work ends while the clock stands still (a wait for blocks
    // that do not come would not).
    static bool endsWhileStill (const std::function<void()>& work) { return runAlongside (work); }

    // How far the clock had to move on, by 10 ms a millisecond, for work to
    // end (-1 ms: it never did).
    static std::chrono::milliseconds movedUntilItEnds (const std::function<void()>& work)
    {
        const auto from = time();
        return runAlongside (work, [] { moveOn (10ms); }) ? time() - from : -1ms;
    }

private:
    static Clock::time_point now() { return Clock::time_point (time()); }
    static inline std::atomic<std::int64_t> elapsed { 0 };
};

bool runAlongside (const std::function<void()>& work, const std::function<void()>& tick)
{
    std::atomic<bool> done { false }, ended { true };
    std::thread watch ([&]
    {
        const auto end = Clock::now() + 60s;
        while (! done.load())
        {
            if (Clock::now() > end && ended.exchange (false))
                StillClock::moveOn (std::chrono::hours (1));
            tick();
            std::this_thread::sleep_for (1ms);
        }
    });
    work();
    done = true;
    watch.join();
    return ended.load();
}

// Waits a generous while for the condition; returns whether it held.
bool waitFor (const std::function<bool()>& condition)
{
    const auto end = Clock::now() + 60s;
    while (! condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for (100us);
    }
    return true;
}

// A host's audio thread: blocks of 64 at 48 kHz, each about a block's time
// after the last, every output sample kept; render fills one block and may
// allocate nothing. The test may hold the blocks back between two blocks.
class HostBlocks
{
public:
    static constexpr int size = 64;

    HostBlocks (std::function<void (juce::AudioBuffer<float>&)> renderBlock, int maximumBlocks)
        : render (std::move (renderBlock)), out (2, maximumBlocks * size)
    {
        out.clear();
        audio = std::thread ([this] { play(); });
    }

    ~HostBlocks() { stop(); }

    int played() const { return blocks.load() * size; }

    // Waits until the blocks have played past the sample given.
    bool waitForSample (int sample) const
    {
        return waitFor ([&] { return played() >= sample || finished.load(); }) && played() >= sample;
    }

    // No block begins after the one playing now until resume; returns once
    // that one has ended.
    bool hold()
    {
        held = true;
        return waitFor ([this] { return idle.load() || finished.load(); });
    }

    void resume() { held = false; }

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
        for (int block = 0; playing && (block + 1) * size <= out.getNumSamples(); ++block)
        {
            if (held)
            {
                idle = true;
                while (held && playing)
                    std::this_thread::sleep_for (100us);
                idle = false;
            }
            {
                ScopedAllocationCount count;
                render (buffer);
                allocations += count.count();
            }
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, block * size, buffer, c, 0, size);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::duration<double> (size / sampleRate));
        }
        finished = true;
    }

    std::function<void (juce::AudioBuffer<float>&)> render;
    juce::AudioBuffer<float> out;
    std::atomic<int> blocks { 0 };
    std::atomic<bool> playing { true }, finished { false }, held { false }, idle { false };
    std::thread audio;
};

// An output stage at unity gain, prepared for blocks of 64 at 48 kHz, whose
// blocks carry a level another thread sets (the sound, changed at once),
// held or on a 440 Hz sine.
struct StageWithLevel
{
    explicit StageWithLevel (bool onASine = false) : sine (onASine)
    {
        stage.setGainTarget (1.0f);
        stage.prepare (sampleRate, HostBlocks::size, 2);
    }

    // What the sound is at the sample given, at the level given.
    float soundAt (std::int64_t sample, float atLevel) const
    {
        return sine ? atLevel * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) sample / sampleRate) : atLevel;
    }

    // The sound into samples [from, to) of the buffer.
    void write (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        for (int i = from; i < to; ++i, ++written)
        {
            lastWritten = soundAt (written, level.load());
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, lastWritten);
        }
    }

    // One block as the processor renders it; halfway runs when half of it is written.
    void renderBlock (juce::AudioBuffer<float>& buffer, const std::function<void()>& halfway = {})
    {
        stage.beginBlock();
        write (buffer, 0, buffer.getNumSamples() / 2);
        if (halfway)
            halfway();
        write (buffer, buffer.getNumSamples() / 2, buffer.getNumSamples());
        stage.process (buffer, false);
    }

    OutputStage stage;
    std::atomic<float> level { 0.5f };
    const bool sine;
    std::int64_t written = 0;
    float lastWritten = 0.0f;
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
    const StillClock clock;
    StageWithLevel sound;
    HostBlocks blocks ([&] (juce::AudioBuffer<float>& b) { sound.renderBlock (b); }, 3000);
    const int settled = 40 * HostBlocks::size;
    ASSERT_TRUE (blocks.waitForSample (settled));

    int changed = 0;
    {
        const auto dip = sound.stage.dipForChange (true);
        EXPECT_TRUE (dip.isHeld());
        // No block between the change and the dip's end: the next one is the
        // first that may bring the new sound.
        ASSERT_TRUE (blocks.hold());
        sound.level = -0.5f;
        changed = blocks.played();
    }
    blocks.resume();
    ASSERT_TRUE (blocks.waitForSample (changed + 40 * HostBlocks::size));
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
    EXPECT_EQ ((silentFrom + 1) % HostBlocks::size, 0);
    EXPECT_EQ (firstSampleWhere (out, settled, [] (float x) { return x < 0.5f; }), silentFrom - (fade - 1));
    // In: from the first block after the change was made, the same fade.
    EXPECT_EQ (newFrom, changed) << "the dip held on after the change";
    EXPECT_EQ (firstSampleWhere (out, newFrom, [] (float x) { return x == -0.5f; }), newFrom + fade - 1);
    EXPECT_EQ (out.getSample (1, out.getNumSamples() - 1), -0.5f);

    // The S-curve's steepest step and no other: the jump never reaches the output.
    const float steepest = 0.5f * std::sin (juce::MathConstants<float>::pi / (float) fade);
    EXPECT_LE (steps::largestStep (out, settled, out.getNumSamples() - settled), steepest * 1.001f);
}

TEST (OutputStage, ADipWaitsForNothingWhereItCannotHelpAndNeverHangs)
{
    const StillClock clock;

    // A bounce, silence, and a change the host makes from its rendering
    // thread between two blocks: no dip, and no wait (the clock stands still).
    {
        StageWithLevel sound;
        HostBlocks blocks ([&] (juce::AudioBuffer<float>& b) { sound.renderBlock (b); }, 3000);
        ASSERT_TRUE (blocks.waitForSample (10 * HostBlocks::size));
        EXPECT_TRUE (StillClock::endsWhileStill ([&] { EXPECT_FALSE (sound.stage.dipForChange (false).isHeld()) << "a bounce dipped"; }));
        sound.level = 0.0f;
        ASSERT_TRUE (blocks.waitForSample (blocks.played() + 3 * HostBlocks::size));
        EXPECT_TRUE (StillClock::endsWhileStill ([&] { EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "silence dipped"; }));
    }
    {
        StageWithLevel sound;
        juce::AudioBuffer<float> buffer (2, HostBlocks::size);
        sound.renderBlock (buffer);
        EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "the rendering thread waited for itself";
        sound.stage.forgetSound();
        std::thread ([&]
        {
            EXPECT_TRUE (StillClock::endsWhileStill ([&] { EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "a reset host's last sound dipped"; }));
        }).join();
    }

    // The host stops calling while the output sounds: the dip is asked for
    // and waits until two blocks' time and 50 ms have gone by without a
    // block, and the next change waits for nothing.
    StageWithLevel sound;
    {
        HostBlocks blocks ([&] (juce::AudioBuffer<float>& b) { sound.renderBlock (b); }, 40);
        ASSERT_TRUE (blocks.waitForSample (20 * HostBlocks::size));
    }
    bool held = false;
    const auto waited = StillClock::movedUntilItEnds ([&] { held = sound.stage.dipForChange (true).isHeld(); });
    EXPECT_TRUE (held);
    EXPECT_GE (waited, 52ms) << "the wait gave up before two blocks' time and 50 ms";
    EXPECT_LT (waited, std::chrono::hours (1)) << "the wait for blocks that never came hung on";
    std::cout << "no blocks: the dip waited " << waited.count() << " ms of its clock" << std::endl;
    EXPECT_TRUE (StillClock::endsWhileStill ([&] { EXPECT_FALSE (sound.stage.dipForChange (true).isHeld()) << "the next change waited again"; }));

    // When blocks come again, the first goes on from the last sample heard,
    // which settles to silence, and the sound comes back in over the fade:
    // never a step beyond the fade's steepest.
    juce::AudioBuffer<float> out (2, 8 * HostBlocks::size), buffer (2, HostBlocks::size);
    for (int b = 0; b < 8; ++b)
    {
        sound.renderBlock (buffer);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, b * HostBlocks::size, buffer, c, 0, HostBlocks::size);
    }
    const int fade = (int) std::lround (OutputStage::declickSeconds * sampleRate);
    const float steepest = 0.5f * std::sin (juce::MathConstants<float>::pi / (float) fade);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f, steepest);
    EXPECT_LE (steps::largestStep (out, 0, out.getNumSamples()), steepest * 1.001f);
    EXPECT_GT (steps::longestSilence (out, 0, out.getNumSamples()), 0) << "the sound came back without a silence";
    EXPECT_EQ (out.getSample (1, out.getNumSamples() - 1), 0.5f) << "the sound did not come back";
}

TEST (OutputStage, AChangeMadeWhileTheBlocksComeLateIsNeverHeardAtOnce)
{
    // A sine that a change turns upside down (the loudest click it can make)
    // while blocks play on a thread of their own. The blocks stop coming at
    // some point of the dip (or stall inside one), and the clock of the
    // loading thread's wait moves on until it gives up and makes the change
    // before the output is silent. Whatever the lateness, no step is larger
    // than the sine's own, the output is silent between the old sound and
    // the new, and the new sound is back at its level within a few blocks
    // of the blocks coming again.
    enum class Stall { never, between, halfway };
    struct Case { const char* name; Stall stall; int fadingBlocks; };
    const Case cases[] = {
        { "blocks on time", Stall::never, 0 },
        { "no block after the dip is asked", Stall::between, 0 },
        { "one block into the fade", Stall::between, 1 },
        { "two blocks into the fade", Stall::between, 2 },
        { "a block that stalls halfway", Stall::halfway, 0 },
    };
    const StillClock clock;
    const int block = HostBlocks::size, fade = (int) std::lround (OutputStage::declickSeconds * sampleRate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StageWithLevel sound (true);
        std::atomic<bool> starting { false }, asked { false }, loaded { false }, stalled { false };
        std::atomic<int> resumedAt { -1 };
        int fadingBlocks = 0, blocksDone = 0;
        const auto stall = [&]
        {
            stalled = true;
            waitFor ([&] { return loaded.load(); });
            resumedAt = blocksDone * block;
        };

        const std::function<void()> stallHalfway = stall, goOn;
        HostBlocks blocks ([&] (juce::AudioBuffer<float>& b)
        {
            // (no block while the loading thread is on its way: a loaded
            // machine may take long to start it)
            if (starting.load() && ! asked.load())
                waitFor ([&] { return asked.load(); });
            const bool stallsNow = c.stall != Stall::never && asked.load() && ! stalled.load() && fadingBlocks >= c.fadingBlocks;
            if (stallsNow && c.stall == Stall::between)
                stall();
            sound.renderBlock (b, stallsNow && c.stall == Stall::halfway ? stallHalfway : goOn);
            if (asked.load() && ! stalled.load() && b.getSample (0, block - 1) != sound.lastWritten)
                ++fadingBlocks;
            ++blocksDone;
        }, 3000);

        const int settled = 40 * block;
        ASSERT_TRUE (blocks.waitForSample (settled));
        starting = true;
        std::thread loader ([&]
        {
            asked = true;
            {
                const auto dip = sound.stage.dipForChange (true);
                sound.level = -0.5f;
            }
            loaded = true;
        });
        const bool ended = waitFor ([&]
        {
            if (stalled.load())
                StillClock::moveOn (10ms);
            return loaded.load();
        });
        if (! ended)
            StillClock::moveOn (std::chrono::hours (1));
        loader.join();
        ASSERT_TRUE (ended) << "the change was never made";
        if (c.stall != Stall::never)
            ASSERT_TRUE (waitFor ([&] { return resumedAt.load() >= 0; })) << "the blocks never came again";
        const int back = c.stall == Stall::never ? blocks.played() : resumedAt.load();
        ASSERT_TRUE (blocks.waitForSample (back + 40 * block));
        auto out = blocks.stop();
        out.setSize (2, blocks.played(), true);
        EXPECT_EQ (blocks.allocations, 0) << "the audio thread allocated";

        const int end = out.getNumSamples(), stretch = 15 * block;
        const float steady = std::max (steps::steadyStep (out, settled - stretch, stretch), steps::steadyStep (out, end - stretch, stretch));
        const double ratio = steps::largestStep (out, settled, end - settled) / steady;
        const int silence = steps::longestSilence (out, settled, end - settled);
        std::cout << c.name << ": step " << ratio << " x the sine's own, silence " << silence << " samples";
        if (c.stall != Stall::never)
            std::cout << ", " << fadingBlocks << " blocks of the fade played before the stall";
        std::cout << std::endl;
        EXPECT_LE (ratio, steps::boundOverSteady) << "the change was heard at once";
        EXPECT_GT (silence, 0) << "no silence between the old sound and the new";

        // The new sound, upside down, whole from a block and a fade after the
        // cut's settling (a fade and a block) on.
        const int whole = back + 2 * block + fade + block + fade;
        EXPECT_LT (whole, end - stretch);
        double error = 0.0;
        for (int i = whole; i < end; ++i)
            error = std::max (error, (double) std::abs (out.getSample (0, i) - sound.soundAt (i, -0.5f)));
        EXPECT_LT (error, 1.0e-6) << "the new sound was not back whole";
    }
}

TEST (OutputStage, AVoiceVariationUnderAHeldNoteIsHiddenByTheDip)
{
    // A variation that moves every voice's sustain offset between -8 and 0
    // moves the held note's level at once, at the voices' next control tick
    // (a step 4 to 15 times the sine's own, heard through nothing else).
    // Loaded on a thread of its own while blocks play on another, it is
    // heard without a step, and the level is back within a fade and a
    // block: when the blocks come on time, when they stop coming as the dip
    // is asked, and when one stalls inside (the host's play head answers
    // late); there the loading thread's wait gives up (its clock moved on)
    // and the change is made before the output is silent.
    PresetFolder::defaultRoot().deleteRecursively();
    enum class Stall { never, between, inside };
    struct Case { const char* name; Stall stall; };
    const Case cases[] = {
        { "blocks on time", Stall::never },
        { "no block after the dip is asked", Stall::between },
        { "a block stalls inside", Stall::inside },
    };
    const auto heldNoteSound = [] (QuorvaneAudioProcessor& p)
    {
        setPlainSound (p);
        for (const auto& [id, value] : { std::pair { "OUTGAIN", 0.3f }, { "SLOP", 1.0f }, { "ADSRSLOP", 1.0f }, { "SUSTAIN", 0.8f } })
            setParameter (p.parameters, id, value);
    };
    {
        auto source = makePrepared (heldNoteSound);
        for (const float sustain : { -8.0f, 0.0f })
        {
            for (int voice = 1; voice <= 8; ++voice)
                setParameter (source->voiceVarParameters, "V" + juce::String (voice) + "SUSTAIN", sustain);
            ASSERT_EQ (source->varPresetManager.savePreset (sustain < 0.0f ? "Low" : "Level", "", "", 0, ""), PresetStatus::ok);
        }
    }
    const StillClock clock;
    const int block = HostBlocks::size, fade = (int) std::lround (OutputStage::declickSeconds * sampleRate);

    // The host's play head, which runs a test's step first.
    struct PlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            if (asked)
                asked();
            return {};
        }
        std::function<void()> asked;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared (heldNoteSound);
        ASSERT_EQ (processor->varPresetManager.loadPreset ("Low"), PresetStatus::ok);
        processor->prepareToPlay (sampleRate, block);

        // Loads are numbered from 1; each stalls the blocks once.
        std::atomic<int> startingLoad { 0 }, askedLoad { 0 }, loadedLoad { 0 }, stalledLoad { 0 }, resumedLoad { 0 }, resumedAt { 0 };
        int blocksDone = 0;
        const auto dipAroundLoad = processor->varPresetManager.applyHook;
        processor->varPresetManager.applyHook = [&askedLoad, &loadedLoad, dipAroundLoad] (const std::function<void()>& apply)
        {
            askedLoad = loadedLoad + 1;
            dipAroundLoad (apply);
        };
        const auto stallOnce = [&]
        {
            if (const int load = askedLoad.load(); load > stalledLoad.load())
            {
                stalledLoad = load;
                waitFor ([&] { return loadedLoad.load() >= load; });
                resumedAt = blocksDone * block;
                resumedLoad = load;
            }
        };
        PlayHead playHead;
        if (c.stall == Stall::inside)
            playHead.asked = stallOnce;
        processor->setPlayHead (&playHead);

        juce::MidiBuffer note, none;
        note.addEvent (synthtest::noteOn (48, 100), 0);
        HostBlocks blocks ([&] (juce::AudioBuffer<float>& b)
        {
            // (no block while the loading thread is on its way: a loaded
            // machine may take long to start it)
            if (askedLoad.load() < startingLoad.load())
                waitFor ([&] { return askedLoad.load() >= startingLoad.load(); });
            if (c.stall == Stall::between)
                stallOnce();
            b.clear();
            processor->processBlock (b, blocksDone == 0 ? note : none);
            ++blocksDone;
        }, 6000);

        struct Load { int from, back; };
        std::vector<Load> loads;
        ASSERT_TRUE (blocks.waitForSample ((int) (0.2 * sampleRate)));
        for (const char* name : { "Level", "Low" })
        {
            const int from = blocks.played(), number = loadedLoad + 1;
            startingLoad = number;
            std::thread loader ([&]
            {
                EXPECT_EQ (processor->varPresetManager.loadPreset (name), PresetStatus::ok);
                loadedLoad = number;
            });
            const bool ended = waitFor ([&]
            {
                if (stalledLoad.load() == number)
                    StillClock::moveOn (10ms);
                return loadedLoad.load() == number;
            });
            if (! ended)
                StillClock::moveOn (std::chrono::hours (1));
            loader.join();
            ASSERT_TRUE (ended) << "the load never ended";
            if (c.stall != Stall::never)
                ASSERT_TRUE (waitFor ([&] { return resumedLoad.load() == number; })) << "the blocks never came again";
            // In time, the output is back a block and a fade after the load;
            // after a stall, the cut's block and the settling of the last
            // sample heard (a fade) come first.
            const int back = c.stall == Stall::never ? blocks.played() + block + fade : resumedAt.load() + 4 * block + fade;
            loads.push_back ({ from, back });
            ASSERT_TRUE (blocks.waitForSample (back + (int) (0.2 * sampleRate)));
        }
        auto out = blocks.stop();
        out.setSize (2, blocks.played(), true);
        processor->setPlayHead (nullptr);

        const int stretch = (int) (0.1 * sampleRate);
        for (const auto& [from, back] : loads)
        {
            const int after = back + (int) (0.02 * sampleRate);
            const float steady = std::max (steps::steadyStep (out, from - stretch, stretch), steps::steadyStep (out, after, stretch));
            const double ratio = steps::largestStep (out, from, after - from) / steady;
            const double levelBack = steps::levelDb (out, back, (int) (0.02 * sampleRate)) - steps::levelDb (out, after, stretch);
            std::cout << c.name << ", variation load: step " << ratio << " x the held note's, level back to " << levelBack
                      << " dB, silence " << steps::longestSilence (out, from, after - from) << " samples" << std::endl;
            EXPECT_LE (ratio, steps::boundOverSteady) << "the variation clicked";
            EXPECT_GT (levelBack, -3.0) << "the level was not back after the load";
        }
        EXPECT_EQ (blocks.allocations, 0) << "the audio thread allocated";
    }
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (OutputStage, APresetLoadsWithoutAWaitWhereNoDipCanHelp)
{
    // A held note, then a main preset that turns oscillator 1 to a triangle:
    // with no blocks ever played (no audio device), in a bounce, and after
    // the host stopped calling, the load does not wait on blocks that do not
    // come (the last once, until its clock says two blocks' time and 50 ms
    // have gone by), and a bounce never dips. The wait's clock stands still:
    // a load that waited would not end.
    PresetFolder::defaultRoot().deleteRecursively();
    const StillClock clock;
    const auto loads = [] (QuorvaneAudioProcessor& p, const char* name)
    {
        return [&p, name] { EXPECT_EQ (p.mainPresetManager.loadPreset (name), PresetStatus::ok) << name; };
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
        EXPECT_TRUE (StillClock::endsWhileStill (loads (*processor, "Triangle"))) << "a load with no audio device waited";
    }
    {
        auto processor = makePrepared (plain);
        processor->setNonRealtime (true);
        playHeldNote (*processor);
        EXPECT_FALSE (processor->dipOutputForChange().isHeld()) << "a bounce dipped";
        EXPECT_TRUE (StillClock::endsWhileStill (loads (*processor, "Triangle"))) << "a bounce's load waited";
    }
    {
        auto processor = makePrepared (plain);
        playHeldNote (*processor);
        const auto waited = StillClock::movedUntilItEnds (loads (*processor, "Triangle"));
        std::cout << "blocks stopped under a held note: the load waited " << waited.count() << " ms of its clock" << std::endl;
        // Blocks of 512 at 48 kHz: 21.3 ms and 50.
        EXPECT_GE (waited, 71ms) << "the wait gave up before two blocks' time and 50 ms";
        EXPECT_LT (waited, std::chrono::hours (1)) << "the wait for blocks that never came hung on";
        EXPECT_TRUE (StillClock::endsWhileStill (loads (*processor, "Sine"))) << "the next load waited again";
        EXPECT_TRUE (StillClock::endsWhileStill ([&] { EXPECT_FALSE (processor->dipOutputForChange().isHeld()); }));
    }
    PresetFolder::defaultRoot().deleteRecursively();
}
