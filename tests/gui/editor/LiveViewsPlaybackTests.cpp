// The live views against a playing processor: the audio thread renders a
// chord and fills the display queues while the message thread opens and
// closes the views again and again (as a musician opens and closes the
// editor), their timers draining the queues in between. Nothing may crash
// or read freed memory (the sanitizer build checks), and with the views
// closed the queues fill up to their 29 blocks and no further.
#include "LiveViewTestSupport.h"
#include "gui/editor/Console.h"
#include "gui/editor/OutputGainComponent.h"
#include "gui/editor/Scope.h"
#include "processor/ProcessorTestSupport.h"

#include <atomic>
#include <thread>

TEST (LiveViewsDuringPlayback, OpeningAndClosingTheViewsWhileTheAudioThreadPlaysIsSafe)
{
    guitest::ScopedGuiScale scale (1173);
    auto processor = processortest::makePrepared();
    processortest::setPlainSound (*processor);

    std::atomic<bool> playing { true };
    std::atomic<int> blocksRendered { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, processortest::blockSize);
        juce::MidiBuffer midi;
        for (const int note : { 48, 55, 60, 64 })
            midi.addEvent (synthtest::noteOn (note), 0);
        while (playing)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            ++blocksRendered;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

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
    const auto closedAt = blocksRendered.load();
    ASSERT_TRUE (runMessagesUntil ([&] { return blocksRendered.load() > closedAt + 40; }, 10000));
    playing = false;
    audio.join();

    for (auto* queue : { &processor->scopeQueueRight, &processor->scopeQueueLeft, &processor->levelQueueRight,
                         &processor->levelQueueLeft })
        EXPECT_EQ (queue->getNumReady(), 29);
}
