// The oscilloscope: the X-Y trace of the stereo output, its point count that
// follows how lively the signal is, the quiet signal that clears it, SCOPEON
// freezing and resuming it, block length changes, the display rate, and what
// it repaints (only on the message thread, nothing while idle).
#include "LiveViewTestSupport.h"
#include "gui/editor/Scope.h"
#include "gui/toolkit/EditorContext.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <thread>

using namespace liveviews;

namespace
{
// At the default width the scope is 180 × 180 in this editor.
struct ScopeFixture : testing::Test
{
    // Prepares the queues, builds the scope on them and stops its timers, so that time passes only
    // when a test calls drain or render. The recorder goes on last, so the repaints caused by
    // sizing and showing the scope are not counted.
    ScopeFixture()
    {
        processor.blockSize = (float) blockLength;
        for (auto* queue : { &processor.scopeQueueRight, &processor.scopeQueueLeft })
            queue->prepare (blockLength);

        scope = std::make_unique<Scope> (processor.parameters, processor);
        // The tests step the ticks themselves.
        scope->stopTicks();
        scope->setBounds (0, 0, 180, 180);
        scope->setVisible (true);
        repaints = &RepaintRecorder::installOn (*scope);
    }

    void drain() { scope->timerCallback (Scope::drainTimer); }
    void render() { scope->timerCallback (Scope::renderTimer); }

    // Sends the pair count + 1 times, so count pairs are ready, then drains
    // and renders once.
    void show (const Block& right, const Block& left, int count = 1)
    {
        // The last pair sent stays staged until the next send pushes it into the queue. A later
        // show therefore finds the previous call's last pair ahead of its own, and the drain has
        // to go past it to the newest one.
        sendPairs (processor.scopeQueueRight, processor.scopeQueueLeft, right, left, count + 1);
        drain();
        render();
    }

    void setScopeOn (float value)
    {
        auto* parameter = processor.parameters.getParameter ("SCOPEON");
        // The host interface takes normalised values, so the plain 0 or 1 is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    int cyanPixels (const juce::Image& image) const
    {
        return guitest::countPixels (image, [] (juce::Colour c)
        {
            // Counts only pixels that are clearly bluer and greener than red. The trace colour,
            // with red 74, green 173 and blue 194, passes, while the greys of the grid and the
            // white of the outer halo do not.
            return c.getAlpha() > 100 && c.getBlue() > c.getRed() + 40 && c.getGreen() > c.getRed() + 30;
        });
    }

    guitest::ScopedGuiScale scale { guitest::defaultEditorWidth };
    // Declared before the scope, which holds references to it, so the scope is destroyed first.
    QuorvaneAudioProcessor processor;
    std::unique_ptr<Scope> scope;
    RepaintRecorder* repaints = nullptr;
};

float maxAbsDifference (const juce::AudioBuffer<float>& buffer, const Block& block)
{
    // A length mismatch starts at a huge difference and so fails whatever tolerance the caller
    // uses; the loop then compares just the samples both sides have.
    float difference = buffer.getNumSamples() == (int) block.size() ? 0.0f : 1.0e9f;
    for (int i = 0; i < std::min (buffer.getNumSamples(), (int) block.size()); ++i)
        difference = std::max (difference, std::abs (buffer.getSample (0, i) - block[(size_t) i]));
    return difference;
}
} // namespace

TEST_F (ScopeFixture, EveryNewScopeStartsAtRate30AndTheProcessorsRateRestartsBothTicks)
{
    QuorvaneAudioProcessor other;
    other.scopeRateDivisor = 10;   // what the processor reports changes no new scope
    Scope fresh (other.parameters, other);
    EXPECT_EQ (fresh.getRate(), 30);
    EXPECT_EQ (fresh.getTimerInterval (Scope::renderTimer), 60);
    EXPECT_EQ (fresh.getTimerInterval (Scope::drainTimer), 9);

    struct Case
    {
        int rate, render, drain;
    };
    // The render interval is twice the rate and the drain interval three tenths of it in whole
    // milliseconds: 51 gives 102 and 15 (from 15.3), while 3 gives 6 and 1 (from 0.9), so the
    // drain timer keeps a usable interval.
    for (const auto& c : { Case { 10, 20, 3 }, Case { 100, 200, 30 }, Case { 51, 102, 15 }, Case { 3, 6, 1 }, Case { 30, 60, 9 } })
    {
        SCOPED_TRACE (c.rate);
        fresh.setRate (c.rate);
        EXPECT_EQ (fresh.getRate(), c.rate);
        EXPECT_EQ (fresh.getTimerInterval (Scope::renderTimer), c.render);
        EXPECT_EQ (fresh.getTimerInterval (Scope::drainTimer), c.drain);
    }
}

TEST_F (ScopeFixture, WhileSilentOrOffTheTicksRestAndTheEditorsClockFindsTheFirstSound)
{
    guitest::TestEditorFrame frame;
    Scope fresh (processor.parameters, processor);
    frame.hold (fresh);
    // Sends a constant signal, lets either the editor's clock or the scope's own drain tick look
    // at it, and returns whether the scope now rests. On the way it checks that both timers run or
    // stop together and that waiting is the exact opposite of running.
    const auto waitingAfter = [&] (float sample, bool byClock)
    {
        sendPairs (processor.scopeQueueRight, processor.scopeQueueLeft, constantBlock (blockLength, sample),
                   constantBlock (blockLength, sample), 2);
        if (byClock)
            frame.editorClock.tick();
        else
            fresh.timerCallback (Scope::drainTimer);
        const auto running = fresh.isTimerRunning (Scope::drainTimer);
        EXPECT_EQ (running, fresh.isTimerRunning (Scope::renderTimer));
        EXPECT_NE (running, fresh.isWaitingForSound());
        return fresh.isWaitingForSound();
    };

    // The scope's own tick puts it to rest on silence. After that only the editor's clock can wake
    // it, and another silent block must not do so.
    EXPECT_TRUE (waitingAfter (0.0f, false));
    EXPECT_TRUE (waitingAfter (0.0f, true));
    EXPECT_FALSE (waitingAfter (0.5f, true));
    EXPECT_EQ (fresh.getTimerInterval (Scope::drainTimer), 9);
    EXPECT_EQ (fresh.getTimerInterval (Scope::renderTimer), 60);

    // Off, the scope rests though the output sounds, and is found again at
    // the clock's tick once on.
    setScopeOn (0.0f);
    EXPECT_TRUE (waitingAfter (0.5f, false));
    EXPECT_TRUE (waitingAfter (0.5f, true));
    // Switching on does not need to start the timers itself; the next clock tick that finds sound
    // does.
    setScopeOn (1.0f);
    EXPECT_FALSE (waitingAfter (0.5f, true));

    // A new rate while resting applies when the ticks start again.
    EXPECT_TRUE (waitingAfter (0.0f, false));
    // setRate must not start resting timers. It only keeps the rate, which shows on waking as 50 ×
    // 0.3 = 15 and 50 × 2 = 100 milliseconds.
    fresh.setRate (50);
    EXPECT_FALSE (fresh.isTimerRunning (Scope::drainTimer));
    EXPECT_FALSE (waitingAfter (0.5f, true));
    EXPECT_EQ (fresh.getTimerInterval (Scope::drainTimer), 15);
    EXPECT_EQ (fresh.getTimerInterval (Scope::renderTimer), 100);
}

TEST_F (ScopeFixture, EqualChannelsDrawTheDiagonalFromTopLeftToBottomRightInTheTraceColour)
{
    // One period of 100 samples: the trace's 100 points cover it whole.
    const auto sine = sineBlock (blockLength, 100.0, 0.6f);
    show (sine, sine, 2);

    const auto& view = scope->getView();
    ASSERT_TRUE (view.hasRenderedFrame());
    EXPECT_EQ (view.getNumPoints(), 100);
    const auto bounds = view.getTrace().getBounds();
    // A channel value v lands at 90 × (1 + v), so an amplitude of 0.6 spans 36 to 144 in both
    // directions. Equal channels give equal x and y, hence the equal edges below.
    EXPECT_NEAR (bounds.getX(), 0.4f * 90.0f, 1.0f);
    EXPECT_NEAR (bounds.getBottom(), 1.6f * 90.0f, 1.0f);
    EXPECT_NEAR (bounds.getX(), bounds.getY(), 0.01f);
    EXPECT_NEAR (bounds.getRight(), bounds.getBottom(), 0.01f);

    const auto image = guitest::snapshot (*scope);
    const auto at = [&] (int x, int y) { return image.getPixelAt (x, y); };
    // The trace colour over the dark grid (pixels straddling the thin line blend it with the halo).
    EXPECT_TRUE (guitest::coloursNear (at (60, 60), ScopeLiss::traceColour(), 70)) << guitest::describe (at (60, 60));
    EXPECT_TRUE (guitest::coloursNear (at (120, 120), ScopeLiss::traceColour(), 70)) << guitest::describe (at (120, 120));
    // The other diagonal stays dark; a halo glows next to the trace.
    EXPECT_LT (at (60, 120).getAlpha(), 60);
    EXPECT_LT (at (120, 60).getAlpha(), 60);
    // The first point lies about 4 pixels off the diagonal, within the glow, and the second about
    // 28 pixels off, beyond it.
    EXPECT_GT (at (64, 58).getAlpha(), at (80, 40).getAlpha()) << "a glow around the line";
}

TEST_F (ScopeFixture, TheHalosAreTheTraceColourAtHalfLightnessOpaqueAndAFaintWhite)
{
    const auto inner = ScopeLiss::innerHaloColour();
    // The trace colour itself has alpha 0xcc, so a halo derived from it would be expected to be
    // translucent too; here it must come out opaque.
    EXPECT_EQ (inner.getAlpha(), 0xff) << "the framework's lightness change drops the alpha";
    EXPECT_NEAR (inner.getLightness(), 0.5f, 0.01f);
    EXPECT_NEAR (inner.getHue(), Palette::cyan.getHue(), 0.01f);
    EXPECT_EQ (ScopeLiss::traceColour(), juce::Colour (0xcc4aadc2));
}

TEST_F (ScopeFixture, TheBusierTheMiddleSignalTheFewerTracePoints)
{
    struct Case
    {
        const char* what;
        Block right, left;
        int points;
    };
    // The count depends on the mean of both channels. Any sign change among its last ten samples
    // gives 100 points; otherwise its variance decides. The small wobble has a mean signal of
    // amplitude 0.002 and variance 0.000002, which keeps 500, while the large swing has amplitude
    // 0.1 and variance 0.005, which gives 100.
    const Case cases[] {
        { "a constant non-zero signal", constantBlock (blockLength, 0.3f), constantBlock (blockLength, 0.3f), 500 },
        { "a sine crossing zero", sineBlock (blockLength, 32.0, 0.5f), sineBlock (blockLength, 32.0, 0.5f), 100 },
        { "one sign change among the last ten", [] { auto b = constantBlock (blockLength, 0.2f); b.back() = -0.01f; return b; }(),
          constantBlock (blockLength, 0.0f), 100 },
        { "a sign change just before the last ten", [] { auto b = constantBlock (blockLength, 0.2f); b[(size_t) blockLength - 12] = -0.2f; return b; }(),
          constantBlock (blockLength, 0.0f), 500 },
        { "a small wobble of one sign", sineBlock (blockLength, 16.0, 0.004f, 0.0), constantBlock (blockLength, 0.5f), 500 },
        { "a large swing of one sign", sineBlock (blockLength, 16.0, 0.2f), constantBlock (blockLength, 0.5f), 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor and scope for each case keep the history of one signal from influencing
        // the count of the next.
        QuorvaneAudioProcessor p;
        for (auto* queue : { &p.scopeQueueRight, &p.scopeQueueLeft })
            queue->prepare (blockLength);
        Scope s (p.parameters, p);
        s.setBounds (0, 0, 180, 180);
        sendPairs (p.scopeQueueRight, p.scopeQueueLeft, c.right, c.left, 2);
        s.timerCallback (Scope::drainTimer);
        s.timerCallback (Scope::renderTimer);
        EXPECT_EQ (s.getView().getNumPoints(), c.points);
    }

    // In between, the count falls evenly with the variance: 2.62 × 10⁻⁴ lies half way.
    QuorvaneAudioProcessor p;
    for (auto* queue : { &p.scopeQueueRight, &p.scopeQueueLeft })
        queue->prepare (blockLength);
    Scope s (p.parameters, p);
    s.setBounds (0, 0, 180, 180);
    Block alternating ((size_t) blockLength);
    for (int i = 0; i < blockLength; ++i)
        alternating[(size_t) i] = 0.5f + ((i % 2) == 0 ? 1.0f : -1.0f) * 2.0f * std::sqrt (2.62e-4f);
    sendPairs (p.scopeQueueRight, p.scopeQueueLeft, alternating, constantBlock (blockLength, 0.5f), 2);
    s.timerCallback (Scope::drainTimer);
    s.timerCallback (Scope::renderTimer);
    EXPECT_NEAR (s.getView().getNumPoints(), 300, 2);
}

TEST_F (ScopeFixture, NonFinitePointsAreLeftOutOfTheTrace)
{
    auto broken = sineBlock (blockLength, 32.0, 0.5f);
    // Both broken samples sit near the start of the block, well away from the last ten that are
    // searched for sign changes.
    broken[5] = std::numeric_limits<float>::quiet_NaN();
    broken[9] = std::numeric_limits<float>::infinity();
    show (broken, sineBlock (blockLength, 32.0, 0.5f, 1.0), 3);

    EXPECT_EQ (scope->getView().getNumPoints(), 100);
    const auto bounds = scope->getView().getTrace().getBounds();
    // A single non-finite point added to the path would spoil its bounds. The width check below
    // makes sure that the trace was not simply dropped altogether.
    EXPECT_TRUE (std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight()));
    EXPECT_GT (bounds.getWidth(), 10.0f);
}

TEST_F (ScopeFixture, AQuietBlockClearsTheTraceOnceAndRenderingResumesWithSignal)
{
    const auto right = sineBlock (blockLength, 40.0, 0.6f), left = sineBlock (blockLength, 40.0, 0.6f, 1.2);
    show (right, left, 2);
    EXPECT_GT (cyanPixels (guitest::snapshot (*scope)), 100);

    // Silence: the next render shows only the grid.
    show (constantBlock (blockLength, 0.0f), constantBlock (blockLength, 0.0f), 2);
    const auto cleared = guitest::snapshot (*scope);
    EXPECT_EQ (cyanPixels (cleared), 0);
    EXPECT_GT (guitest::countPixels (cleared, [] (juce::Colour c) { return c.getAlpha() > 0; }), 500) << "the grid stays";

    // Staying silent repaints nothing, with blocks coming or not.
    repaints->reset();
    for (int i = 0; i < 5; ++i)
        show (constantBlock (blockLength, 0.0f), constantBlock (blockLength, 0.0f), 1);
    for (int i = 0; i < 5; ++i)
    {
        drain();
        render();
    }
    EXPECT_TRUE (repaints->areas.empty());

    show (right, left, 1);
    EXPECT_GT (cyanPixels (guitest::snapshot (*scope)), 100);
}

TEST_F (ScopeFixture, WithoutNewBlocksTheLastTraceStaysAndNothingIsRepainted)
{
    // A host that stopped calling the processor (transport stopped, plug-in
    // bypassed) leaves the picture on screen as it is: no render, no repaint.
    const auto right = sineBlock (blockLength, 40.0, 0.6f), left = sineBlock (blockLength, 40.0, 0.6f, 0.5);
    show (right, left, 1);
    // Remembers that the history holds the block just shown. The same check after the idle ticks
    // proves that an empty queue does not overwrite it with zeros.
    EXPECT_LT (maxAbsDifference (scope->getRightHistory(), right), 1.0e-6f);
    const auto shown = cyanPixels (guitest::snapshot (*scope));
    EXPECT_GT (shown, 100);

    repaints->reset();
    for (int i = 0; i < 5; ++i)
    {
        drain();
        render();
    }
    EXPECT_TRUE (repaints->areas.empty()) << "an unchanged picture is not drawn again";
    EXPECT_EQ (cyanPixels (guitest::snapshot (*scope)), shown);
    EXPECT_LT (maxAbsDifference (scope->getRightHistory(), right), 1.0e-6f);
    EXPECT_LT (maxAbsDifference (scope->getLeftHistory(), left), 1.0e-6f);

    // The next block is drawn at once.
    show (left, right, 1);
    // The channels are swapped, so the new picture differs from the old one, and a single render
    // asks for a single repaint.
    EXPECT_EQ (repaints->areas.size(), 1u);
    EXPECT_EQ (repaints->unionOfAreas(), juce::Rectangle<int> (0, 0, 180, 180));
}

TEST_F (ScopeFixture, ScopeOffFreezesThePictureAndOnResumesFromTheNewestQueuedBlock)
{
    show (sineBlock (blockLength, 40.0, 0.6f), sineBlock (blockLength, 40.0, 0.6f, 1.0), 2);
    const auto before = guitest::snapshot (*scope);

    setScopeOn (0.0f);
    EXPECT_FALSE (scope->isOn());
    repaints->reset();
    // The right channel's value names its block, 0.001 × block, so the history can later tell
    // which block was taken.
    for (int block = 0; block < 40; ++block)
        sendPairs (processor.scopeQueueRight, processor.scopeQueueLeft, constantBlock (blockLength, 0.001f * (float) block),
                   constantBlock (blockLength, -0.4f));
    for (int i = 0; i < 3; ++i)
    {
        drain();
        render();
    }
    // Forty sends would queue forty pairs, starting with the one already staged. The queue holds
    // 29 and turns the later ones away, so the newest that got in is block 27 and not block 39.
    EXPECT_EQ (processor.scopeQueueRight.getNumReady(), 29) << "nobody reads while off; the rest is dropped";
    EXPECT_EQ (processor.scopeQueueLeft.getNumReady(), 29);
    EXPECT_EQ (repaints->areas.size(), 1u) << "only the switch repaints, and the view keeps its picture";
    EXPECT_EQ (guitest::countDifferentPixels (guitest::snapshot (*scope), before), 0);

    setScopeOn (1.0f);
    // One drain empties the whole backlog and keeps only its newest pair, so resuming does not
    // replay what piled up while the scope was off.
    drain();
    EXPECT_EQ (processor.scopeQueueRight.getNumReady(), 0);
    EXPECT_EQ (processor.scopeQueueLeft.getNumReady(), 0);
    // Waiting: the pair staged before switching off, then the blocks 0 … 27.
    EXPECT_FLOAT_EQ (scope->getRightHistory().getSample (0, 0), 0.001f * 27.0f) << "the newest of the 29 that waited";
    render();
    // Both channels are constant in that block, so their mean has no variance and the full 500
    // points are used.
    EXPECT_EQ (scope->getView().getNumPoints(), 500);
    EXPECT_GT (guitest::countDifferentPixels (guitest::snapshot (*scope), before), 100);
}

TEST_F (ScopeFixture, ANewBlockLengthResizesTheHistoriesAndRepaintsTheWholeView)
{
    show (sineBlock (blockLength, 40.0, 0.6f), sineBlock (blockLength, 40.0, 0.6f, 1.0), 1);
    EXPECT_EQ (scope->getRightHistory().getNumSamples(), blockLength);

    // The host prepares with a new block size.
    for (auto* queue : { &processor.scopeQueueRight, &processor.scopeQueueLeft })
        queue->prepare (256);
    repaints->reset();
    const auto right = sineBlock (256, 100.0, 0.5f);
    sendPairs (processor.scopeQueueRight, processor.scopeQueueLeft, right, right, 2);
    // There is no render here: the drain alone notices the new length, resizes both histories and
    // the view's sample count, and asks for the repaint.
    drain();

    EXPECT_EQ (scope->getRightHistory().getNumSamples(), 256);
    EXPECT_EQ (scope->getLeftHistory().getNumSamples(), 256);
    EXPECT_EQ (scope->getView().sampleCount, 256);
    EXPECT_LT (maxAbsDifference (scope->getRightHistory(), right), 1.0e-6f);
    EXPECT_EQ (repaints->unionOfAreas(), juce::Rectangle<int> (0, 0, 180, 180));
}

TEST_F (ScopeFixture, TheViewIsTheLargestCentredSquare)
{
    scope->setBounds (0, 0, 181, 120);
    // The side is the smaller of 181 and 120. The 61 pixels left over give an offset of 30.5,
    // which becomes 30. The background is in the view's own coordinates and so starts at 0.
    EXPECT_EQ (scope->getView().getBounds(), juce::Rectangle<int> (30, 0, 120, 120));
    EXPECT_EQ (scope->getView().getBackground().getBounds(), juce::Rectangle<int> (0, 0, 120, 120));
}

TEST_F (ScopeFixture, BeforeTheFirstFrameOnlyTheFirstPaintShowsTheGrid)
{
    const auto first = guitest::snapshot (*scope);
    const auto visible = [] (juce::Colour c) { return c.getAlpha() > 0; };
    EXPECT_GT (guitest::countPixels (first, visible), 500);
    // The grid lies inside the circle: the corners are empty.
    EXPECT_EQ (guitest::countPixels (first, { 0, 0, 20, 20 }, visible), 0);

    // After a resize and with no frame rendered yet, the view paints nothing at all until the
    // first trace arrives.
    scope->setSize (170, 170);
    EXPECT_EQ (guitest::countPixels (guitest::snapshot (*scope), visible), 0);

    show (sineBlock (blockLength, 40.0, 0.6f), sineBlock (blockLength, 40.0, 0.6f, 1.0), 1);
    EXPECT_GT (cyanPixels (guitest::snapshot (*scope)), 100);
}

TEST_F (ScopeFixture, ScopeOnChangedOnAnotherThreadIsActedOnOnTheMessageThread)
{
    show (sineBlock (blockLength, 40.0, 0.6f), sineBlock (blockLength, 40.0, 0.6f, 1.0), 1);
    repaints->reset();

    std::thread automation ([this] { setScopeOn (0.0f); });
    // Joining first means that the checks see the finished change and do not race with the thread.
    // The new state is readable at once, but the repaint has to wait for the next tick on the
    // message thread.
    automation.join();
    EXPECT_FALSE (scope->isOn());
    EXPECT_TRUE (repaints->areas.empty()) << "the automation thread touched no component";

    drain();
    EXPECT_EQ (repaints->areas.size(), 1u);

    std::thread back ([this] { setScopeOn (1.0f); });
    back.join();
    drain();
    render();
    EXPECT_TRUE (scope->isOn());
    EXPECT_GE (repaints->areas.size(), 2u);
    EXPECT_EQ (repaints->offMessageThread, 0);
}

// While sounding, the render tick drains just before drawing and traces the
// newest block; a drain tick of its own runs only for blocks so short that the
// queue would fill up between two render ticks.
TEST_F (ScopeFixture, TheRenderTickDrainsAndTracesTheNewestBlockUnlessShortBlocksNeedADrainTick)
{
    // At the start rate the render tick comes every 60 ms.
    for (const auto& c : { PacingCase { 512, 48000.0, 0 }, PacingCase { 256, 48000.0, 0 }, PacingCase { 128, 48000.0, 40 },
                           PacingCase { 64, 48000.0, 20 }, PacingCase { 16, 48000.0, 9 }, PacingCase { 512, 0.0, 9 } })
    {
        SCOPED_TRACE (testing::Message() << c.blockSize << " at " << c.sampleRate);
        QuorvaneAudioProcessor prepared;
        prepareDisplays (prepared, c.sampleRate, c.blockSize);
        Scope fresh (prepared.parameters, prepared);
        fresh.setBounds (0, 0, 180, 180);

        const auto newest = sineBlock (c.blockSize, 40.0, 0.6f, 0.7), newestLeft = sineBlock (c.blockSize, 40.0, 0.6f, 1.9);
        sendPairs (prepared.scopeQueueRight, prepared.scopeQueueLeft, sineBlock (c.blockSize, 40.0, 0.2f),
                   sineBlock (c.blockSize, 40.0, 0.2f), 4);
        sendPairs (prepared.scopeQueueRight, prepared.scopeQueueLeft, newest, newestLeft);
        // This pair only pushes the newest one out of staging. It stays staged itself and must not
        // appear in the histories.
        sendPairs (prepared.scopeQueueRight, prepared.scopeQueueLeft, constantBlock (c.blockSize, 0.3f),
                   constantBlock (c.blockSize, 0.3f));
        tickAndCheckPacing (fresh, c);
        EXPECT_LT (maxAbsDifference (fresh.getRightHistory(), newest), 1.0e-6f);
        EXPECT_LT (maxAbsDifference (fresh.getLeftHistory(), newestLeft), 1.0e-6f);
        // The trace spans the blocks of the last renders: a whole one at 512.
        if (c.blockSize >= blockLength)
        {
            EXPECT_GT (cyanPixels (guitest::snapshot (fresh)), 100) << "the newest block is traced";
        }
    }
}

TEST_F (ScopeFixture, ANewTraceRepaintsOnlyWhereTheOldOrTheNewOneDrawsAndTheScreenStaysWhole)
{
    // A small figure of amplitude 0.1 around (x, y), in channel values.
    const auto figureAt = [] (float x, float y, double phase)
    {
        auto right = sineBlock (blockLength, 40.0, 0.1f), left = sineBlock (blockLength, 40.0, 0.1f, phase);
        for (auto& value : right)
            value += x;
        for (auto& value : left)
            value += y;
        return std::pair { right, left };
    };
    const auto showFigure = [&] (float x, float y, double phase)
    {
        const auto [right, left] = figureAt (x, y, phase);
        show (right, left, 1);
    };
    const auto cyanIn = [this] (const juce::Image& image, juce::Rectangle<int> area)
    {
        return guitest::countPixels (image, area, [] (juce::Colour c)
        {
            return c.getAlpha() > 100 && c.getBlue() > c.getRed() + 40 && c.getGreen() > c.getRed() + 30;
        });
    };
    const juce::Rectangle<int> whole (0, 0, 180, 180), lowerRight (110, 110, 50, 50), upperLeft (15, 15, 50, 50);

    showFigure (0.5f, 0.5f, 1.0);
    repaints->updateScreen();

    // The figure changes shape where it is: the far side of the view is not drawn again.
    showFigure (0.5f, 0.5f, 2.0);
    ASSERT_FALSE (repaints->areas.empty());
    EXPECT_FALSE (repaints->unionOfAreas().intersects (upperLeft)) << repaints->unionOfAreas().toString();
    auto screen = repaints->updateScreen();
    // The screen is built up from the repainted areas alone, so an area that is too small would
    // leave old pixels behind and differ from a picture drawn whole.
    EXPECT_EQ (guitest::countDifferentPixels (screen, repaints->wholePicture()), 0);
    EXPECT_GT (cyanIn (screen, lowerRight), 20);

    // It moves across: the old figure goes, the new one shows.
    showFigure (-0.5f, -0.5f, 2.0);
    // Here the repaint has to cover the old place as well as the new one, or the old figure would
    // stay on the screen.
    screen = repaints->updateScreen();
    EXPECT_EQ (guitest::countDifferentPixels (screen, repaints->wholePicture()), 0);
    EXPECT_EQ (cyanIn (screen, lowerRight), 0);
    EXPECT_GT (cyanIn (screen, upperLeft), 20);

    // Nothing new: nothing repainted. Silence: only the grid stays.
    drain();
    render();
    EXPECT_TRUE (repaints->areas.empty());
    show (constantBlock (blockLength, 0.0f), constantBlock (blockLength, 0.0f), 2);
    EXPECT_FALSE (repaints->areas.empty());
    screen = repaints->updateScreen();
    EXPECT_EQ (guitest::countDifferentPixels (screen, repaints->wholePicture()), 0);
    EXPECT_EQ (cyanIn (screen, whole), 0);
    EXPECT_GT (guitest::countPixels (screen, [] (juce::Colour c) { return c.getRed() > 0; }), 500) << "the grid stays";
}

TEST_F (ScopeFixture, TheTraceAndItsHalosStayWithinTheGridsCircle)
{
    // A full-scale turn reaches past the circle's rim; a small one keeps
    // clear of it but its outer halo may not.
    for (const auto amplitude : { 1.0f, 0.95f, 0.6f })
    {
        SCOPED_TRACE (amplitude);
        // A quarter turn between the channels makes the trace a circle whose radius is 90 times
        // the amplitude: 90, 85.5 and 54 pixels.
        show (sineBlock (blockLength, 100.0, amplitude),
              sineBlock (blockLength, 100.0, amplitude, juce::MathConstants<double>::halfPi), 2);
        ASSERT_TRUE (scope->getView().hasRenderedFrame());

        const auto image = guitest::snapshot (*scope);
        const auto unit = EditorContext::scaleOf (scope->getView()).unit;
        const auto centre = 90.0f, radius = 90.0f - unit;

        int outsideLit = 0, rimLit = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Measured from the middle of the pixel. The margin of one pixel on either side of
                // the rim leaves room for its smoothed edge.
                const auto distance = std::hypot ((float) x + 0.5f - centre, (float) y + 0.5f - centre);
                const auto alpha = image.getPixelAt (x, y).getAlpha();
                outsideLit += distance > radius + 1.0f && alpha > 0 ? 1 : 0;
                rimLit += distance < radius - 1.0f && distance > radius - 3.0f && alpha > 40 ? 1 : 0;
            }

        EXPECT_EQ (outsideLit, 0);
        // The smallest circle ends far inside the rim, so for it only the outside is checked.
        if (amplitude > 0.9f)
        {
            EXPECT_GT (rimLit, 100) << "the trace and its glow run along the rim, cut by it";
        }
    }
}

TEST_F (ScopeFixture, DrawingWhatLiesBeneathItselfTheOpaqueViewLooksAsTheTransparentOne)
{
    // What lies beneath: a gradient and marks that reach into the view, as
    // the editor's picture and the corner brackets do.
    struct Section : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setGradientFill ({ juce::Colours::darkred, 0.0f, 0.0f, juce::Colours::darkblue, 220.0f, 210.0f, false });
            g.fillAll();
            g.setColour (juce::Colours::lightgrey);
            g.drawLine (12.0f, 14.0f, 40.0f, 14.0f, 2.0f);
            g.drawLine (180.0f, 190.0f, 195.0f, 160.0f, 1.5f);
        }
    } section;
    section.setSize (220, 210);
    section.addAndMakeVisible (*scope);
    // At this offset the view covers x 13 to 193 and y 14 to 194, so both lines of the section run
    // partly beneath it and partly outside.
    scope->setTopLeftPosition (13, 14);
    auto& view = scope->getView();

    // Pixels that differ by more than a rounding step in any channel.
    const auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                count += std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                     std::abs (p.getBlue() - q.getBlue()) }) > 3 ? 1 : 0;
            }
        return count;
    };
    // Takes the same scene twice, first with the view transparent and then opaque. It leaves the
    // view opaque, which the isOpaque check after the call relies on.
    const auto both = [&] (float scale)
    {
        view.setDrawsWhatLiesBeneath (false);
        const auto transparent = section.createComponentSnapshot (section.getLocalBounds(), true, scale);
        view.setDrawsWhatLiesBeneath (true);
        const auto opaque = section.createComponentSnapshot (section.getLocalBounds(), true, scale);
        return std::pair { transparent, opaque };
    };

    // The grid before the first frame, then a trace that runs along the rim.
    for (const bool traced : { false, true })
    {
        if (traced)
            show (sineBlock (blockLength, 100.0, 1.0f), sineBlock (blockLength, 100.0, 1.0f, juce::MathConstants<double>::halfPi), 2);

        for (const auto scale : { 1.0f, 2.0f, 2.27f })
        {
            SCOPED_TRACE (juce::String (scale) + (traced ? " traced" : " grid"));
            const auto [transparent, opaque] = both (scale);
            EXPECT_TRUE (view.isOpaque());
            // A scale that puts the view's corner between device pixels resamples the copy.
            const auto allowed = scale == 2.27f ? transparent.getWidth() * transparent.getHeight() / 50 : 0;
            EXPECT_LE (differing (transparent, opaque), allowed);
        }
    }

    view.setDrawsWhatLiesBeneath (false);
    EXPECT_FALSE (view.isOpaque());
}
