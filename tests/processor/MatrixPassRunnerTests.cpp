// The render loop's matrix passes while another thread changes the rows (as
// a preset load or a matrix edit does): the blocks play on, the modulation
// holds where the last pass left it, and it moves on without a click once
// the change ends; what was put off is not carried past the host's next
// fresh start. While another thread only holds the matrix lock (as a state
// call, the editor or the modulation display do), no pass and no exchange
// of the voices moves: a live render is the bounce.
#include "ProcessorTestSupport.h"
#include "HeldElsewhere.h"
#include "host/StepMeasure.h"

#include <chrono>
#include <future>
#include <optional>
#include <thread>

using namespace processortest;

namespace
{
// Held by another thread: the matrix lock alone (as a reader holds it), or
// with it a change of the rows in play (as a preset load swapping its rows in
// holds it).
enum class Held { matrixLock, changeOfTheRows };

HeldElsewhere::Hold holding (QuorvaneAudioProcessor& processor, Held what)
{
    return [&processor, what] (const std::function<void()>& whileHeld)
    {
        const MatrixLock lock (processor.matrixMutex);
        std::optional<RowHandOver::Change> change;
        if (what == Held::changeOfTheRows)
            change.emplace (processor.rowHandOver, lock);
        whileHeld();
    };
}

void withTremolo (QuorvaneAudioProcessor& processor)
{
    setPlainSound (processor);
    setParameter (processor.parameters, "LFO1FREQ", 4.0f);
    processor.addConnection ("LFO1", "OSC1GAIN", "NONE", -1, false, 0.5f);
}
} // namespace

TEST (MatrixPassRunner, PassesPutOffWhileTheRowsChangeKeepTheModulationAndGoOnWithoutAClick)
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

    auto holder = std::make_unique<HeldElsewhere> (holding (*processor, Held::changeOfTheRows));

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
    // Live play whose passes found the rows changing elsewhere, then the host
    // starts the instance afresh and bounces: the bounce is a new instance's,
    // bit for bit.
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
            const HeldElsewhere holder (holding (*played, Held::changeOfTheRows));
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

TEST (MatrixPassRunner, WhileAnotherThreadOnlyHoldsTheMatrixLockALiveRenderIsTheBounce)
{
    // A held note with a tremolo from the matrix, played live while another
    // thread holds the matrix lock throughout (a state call, the editor's
    // clock), with the voices changed or not just before: every pass lands
    // at its sample and the new voices come in at the block a bounce takes
    // them in, so the render is the bounce's, bit for bit.
    struct Case
    {
        const char* name;
        const char* id;
        float value;
    };
    const Case cases[] = { { "nothing changes", nullptr, 0.0f }, { "legato switched", "LEGATO", 1.0f },
                           { "the voice count from 8 to 4", "NUMVOICES", 4.0f } };
    const Events note { { 0, synthtest::noteOn (69) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto play = [&] (bool live)
        {
            auto processor = makePrepared (withTremolo);
            processor->setNonRealtime (! live);
            processor->prepareToPlay (sampleRate, blockSize);
            auto out = render (*processor, 3, note);
            if (c.id != nullptr)
            {
                setParameter (processor->parameters, c.id, c.value);
                // Live, the message thread builds what the change asks for
                // before the next block; a bounce's block builds it itself.
                if (live)
                    buildAskedVoices (*processor);
            }
            const auto setBefore = processor->synth.getVoiceSetNumber();
            std::optional<HeldElsewhere> reader;
            if (live)
                reader.emplace (holding (*processor, Held::matrixLock));
            auto rest = std::async (std::launch::async, [&] { return render (*processor, 8); });
            EXPECT_EQ (rest.wait_for (std::chrono::seconds (30)), std::future_status::ready) << "a block waited for the lock";
            const auto later = rest.get();
            EXPECT_EQ (processor->synth.getVoiceSetNumber() != setBefore, c.id != nullptr);
            out.setSize (2, out.getNumSamples() + later.getNumSamples(), true);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, 3 * blockSize, later, ch, 0, later.getNumSamples());
            return out;
        };

        const auto bounce = play (false);
        ASSERT_GT (bounce.getRMSLevel (0, 0, bounce.getNumSamples()), 0.01f);
        EXPECT_EQ (firstDifferingSample (bounce, play (true)), -1);
    }
}
