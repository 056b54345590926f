// The live views against a playing processor: the audio thread renders a
// chord and fills the display queues while the message thread opens and
// closes the views (or the whole editor) again and again, as a musician
// does, their timers draining the queues in between. Nothing may crash or
// read freed memory (the sanitizer build checks), and with nobody reading a
// queue (the views closed, or the scope switched off) it fills up to its 29
// blocks and no further.
#include "LiveViewTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "gui/editor/Console.h"
#include "gui/editor/OutputGainComponent.h"
#include "gui/editor/QuorvaneAudioProcessorEditor.h"
#include "gui/editor/Scope.h"
#include "processor/ProcessorTestSupport.h"

#include <array>
#include <atomic>
#include <thread>

namespace
{
// The host's audio thread: a four-note chord from the first block on, a
// block every few milliseconds until it is stopped.
class ChordPlayer
{
public:
    explicit ChordPlayer (QuorvaneAudioProcessor& p) : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~ChordPlayer() { stop(); }

    void stop()
    {
        playing = false;
        if (thread.joinable())
            thread.join();
    }

    // Runs the message loop until the thread has rendered this many blocks more.
    bool playBlocks (int count)
    {
        const auto from = blocksRendered.load();
        return runMessagesUntil ([&] { return blocksRendered.load() >= from + count; });
    }

    std::atomic<int> blocksRendered { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, processortest::blockSize);
        juce::MidiBuffer midi;
        for (const int note : { 48, 55, 60, 64 })
            midi.addEvent (synthtest::noteOn (note), 0);
        while (playing)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            midi.clear();
            ++blocksRendered;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    QuorvaneAudioProcessor& processor;
    std::atomic<bool> playing { true };
    std::thread thread;
};

std::array<AudioBufferFifo*, 4> queuesOf (QuorvaneAudioProcessor& processor)
{
    return { &processor.scopeQueueRight, &processor.scopeQueueLeft, &processor.levelQueueRight,
             &processor.levelQueueLeft };
}
} // namespace

TEST (LiveViewsDuringPlayback, OpeningAndClosingTheViewsWhileTheAudioThreadPlaysIsSafe)
{
    guitest::ScopedGuiScale scale (1173);
    auto processor = processortest::makePrepared();
    processortest::setPlainSound (*processor);
    ChordPlayer audio (*processor);

    int roundsShowingTheChord = 0;
    for (int round = 0; round < 6; ++round)
    {
        auto scope = std::make_unique<Scope> (processor->parameters, *processor);
        auto output = std::make_unique<OutputGainComponent> (processor->parameters, *processor);
        auto console = std::make_unique<Console>();
        scope->setBounds (0, 0, 180, 180);
        output->setBounds (0, 0, 167, 51);
        output->prepare ((int) processor->blockSize.load());
        console->setBounds (0, 0, 180, 219);
        console->updateConsole ("OUTGAIN", 0.5f);

        // Let the timers drain and render for a while, then close mid-stream
        // (the console's read-out may still be on its way).
        runMessages (70 + 10 * round);
        guitest::snapshot (*scope);
        guitest::snapshot (*output);
        roundsShowingTheChord += scope->getView().hasRenderedFrame() && output->getLevel() > 0.0f ? 1 : 0;
        scope.reset();
        output.reset();
        console.reset();
        runMessages (5);
    }

    EXPECT_GT (roundsShowingTheChord, 0) << "the views showed what played";

    // Closed: nobody reads, so every queue fills up to 29 blocks and stays there.
    ASSERT_TRUE (audio.playBlocks (40));
    audio.stop();

    for (auto* queue : queuesOf (*processor))
        EXPECT_EQ (queue->getNumReady(), 29);
}

TEST (LiveViewsDuringPlayback, TheEditorWithTheScopeOffOrClosedMidChordLeavesTheQueuesAt29Blocks)
{
    GUITEST_REQUIRE_DISPLAY();
    auto processor = processortest::makePrepared();
    processortest::setPlainSound (*processor);
    processortest::setParameter (processor->parameters, "SCOPEON", 0.0f);
    auto editor = std::make_unique<QuorvaneAudioProcessorEditor> (*processor);
    editor->setVisible (true);

    {
        ChordPlayer audio (*processor);
        ASSERT_TRUE (audio.playBlocks (40));
        audio.stop();
    }

    // The scope reads nothing while off; the output view goes on reading.
    EXPECT_EQ (processor->scopeQueueRight.getNumReady(), 29);
    EXPECT_EQ (processor->scopeQueueLeft.getNumReady(), 29);
    // (watched while it drains: once the queues are empty and nothing more
    // comes, the view may already have gone back to silence)
    bool showedTheChord = false;
    EXPECT_TRUE (runMessagesUntil ([&]
    {
        showedTheChord = showedTheChord || editor->rightSection.outputGain.getLevel() > 0.0f;
        return showedTheChord && processor->levelQueueRight.getNumReady() == 0 && processor->levelQueueLeft.getNumReady() == 0;
    }));
    EXPECT_TRUE (showedTheChord) << "the output view shows the chord";

    // The scope back on, then the editor closed while the chord plays.
    processortest::setParameter (processor->parameters, "SCOPEON", 1.0f);
    ChordPlayer audio (*processor);
    // Switched off, the scope drained at its render's pace: it reads again
    // within one render tick.
    ASSERT_TRUE (audio.playBlocks (10));
    EXPECT_TRUE (runMessagesUntil ([&] { return processor->scopeQueueRight.getNumReady() < 29; },
                                   2 * Scope::renderIntervalFor (editor->rightSection.scope.getRate()) + 100))
        << "the scope reads again";
    editor.reset();
    ASSERT_TRUE (audio.playBlocks (40));
    audio.stop();

    for (auto* queue : queuesOf (*processor))
        EXPECT_EQ (queue->getNumReady(), 29);
}
