// The render loop's matrix passes while another thread holds the matrix lock
// (as a preset load, a state call or a matrix edit does): the blocks play on,
// the modulation holds where the last pass left it, and it moves on without
// a click once the lock is free; what was put off is not carried past the
// host's next fresh start.
#include "ProcessorTestSupport.h"
#include "host/StepMeasure.h"

#include <chrono>
#include <future>
#include <thread>

using namespace processortest;

namespace
{
// The matrix lock, held by another thread (as a preset load holds it) from
// construction until destruction.
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere (std::recursive_mutex& mutex)
        : holder ([this, &mutex]
          {
              const std::scoped_lock lock (mutex);
              taken.set_value();
              letGo.get_future().wait_for (std::chrono::minutes (1));
          })
    {
        taken.get_future().wait();
    }

    ~LockHeldElsewhere()
    {
        letGo.set_value();
        holder.join();
    }

private:
    std::promise<void> taken, letGo;
    std::thread holder;
};
} // namespace

TEST (MatrixPassRunner, PassesPutOffWhileTheLockIsTakenKeepTheModulationAndGoOnWithoutAClick)
{
    // One sine with a tremolo from the matrix, over a full LFO cycle first.
    auto processor = makePrepared();
    setPlainSound (*processor);
    setParameter (processor->parameters, "LFO1FREQ", 4.0f);
    processor->addConnection ("LFO1", "OSC1GAIN", "NONE", -1, false, 0.5f);
    const int leadBlocks = 40, heldBlocks = 10, laterBlocks = 20;
    const auto lead = render (*processor, leadBlocks, { { 0, synthtest::noteOn (69) } });
    auto& gain = *processor->synth.getSynthVoice (0)->oscGains[0].value;
    const float gainBefore = gain.peekFinalValue();

    auto holder = std::make_unique<LockHeldElsewhere> (processor->matrixMutex);

    // (The limit only keeps a failing run from hanging.)
    auto audio = std::async (std::launch::async, [&] { return render (*processor, heldBlocks); });
    const bool played = audio.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
    EXPECT_TRUE (played) << "the audio thread waited for the matrix lock";
    const float gainHeld = gain.peekFinalValue();
    holder.reset();
    const auto held = audio.get();
    const auto later = render (*processor, laterBlocks);

    EXPECT_EQ (gainHeld, gainBefore);
    EXPECT_NE (gain.peekFinalValue(), gainHeld);

    juce::AudioBuffer<float> all (2, (leadBlocks + heldBlocks + laterBlocks) * blockSize);
    int at = 0;
    for (const auto* part : { &lead, &held, &later })
    {
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, at, *part, c, 0, part->getNumSamples());
        at += part->getNumSamples();
    }

    const int heldStart = leadBlocks * blockSize;
    const float steady = steps::steadyStep (all, blockSize * 4, heldStart - blockSize * 4);
    ASSERT_GT (steady, 0.0f);
    EXPECT_GT (steps::levelDb (all, heldStart, heldBlocks * blockSize), steps::levelDb (all, 0, heldStart) - 12.0);
    EXPECT_LT (steps::largestStep (all, heldStart - blockSize, (heldBlocks + laterBlocks + 1) * blockSize), 1.5f * steady);
}

TEST (MatrixPassRunner, PassesPutOffInLivePlayAreForgottenByTheNextFreshStart)
{
    // Live play whose passes found the lock taken, then the host starts the
    // instance afresh and bounces: the bounce is a new instance's, bit for bit.
    const auto withTremolo = [] (QuorvaneAudioProcessor& processor)
    {
        setPlainSound (processor);
        setParameter (processor.parameters, "LFO1FREQ", 4.0f);
        processor.addConnection ("LFO1", "OSC1GAIN", "NONE", -1, false, 0.5f);
    };
    const Events note { { 0, synthtest::noteOn (69) } };
    const auto bounce = [&note] (QuorvaneAudioProcessor& processor) { return render (processor, 8, note); };

    auto fresh = makePrepared (withTremolo);
    fresh->setNonRealtime (true);
    fresh->prepareToPlay (sampleRate, blockSize);
    const auto reference = bounce (*fresh);

    enum class Afresh { preparedAgain, reset };
    for (const auto afresh : { Afresh::preparedAgain, Afresh::reset })
    {
        SCOPED_TRACE (afresh == Afresh::preparedAgain ? "prepared again" : "reset");
        auto played = makePrepared (withTremolo);
        {
            const LockHeldElsewhere holder (played->matrixMutex);
            render (*played, 4, note);
        }

        played->setNonRealtime (true);
        if (afresh == Afresh::preparedAgain)
            played->prepareToPlay (sampleRate, blockSize);
        else
            played->reset();
        EXPECT_EQ (firstDifferingSample (reference, bounce (*played)), -1);
    }
}
