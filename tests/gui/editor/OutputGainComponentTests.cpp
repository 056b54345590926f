// The output level view: one bar per channel from the newest sample of each
// block (sand beyond 70 %, red beyond 90 %), the name coloured by a smoothed
// level, the strip blanked when the output stops, nothing repainted while
// idle, and the gain slider on OUTGAIN with its look and its double-click.
#include "LiveViewTestSupport.h"
#include "gui/editor/OutputGainComponent.h"
#include "gui/toolkit/Palette.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace liveviews;

namespace
{
// At the default width the view is 167 × 51 in this editor; its strip 12 high.
constexpr int viewWidth = 167;

struct OutputViewFixture : testing::Test
{
    OutputViewFixture()
    {
        for (auto* queue : { &processor.levelQueueRight, &processor.levelQueueLeft })
            queue->prepare (blockLength);

        view = std::make_unique<OutputGainComponent> (processor.parameters, processor);
        view->stopTicks();   // the tests step the ticks themselves
        view->setBounds (0, 0, viewWidth, 51);
        view->prepare (blockLength);
        view->setVisible (true);
        repaints = &RepaintRecorder::installOn (*view);
    }

    void drain() { view->timerCallback (OutputGainComponent::drainTimer); }
    void render() { view->timerCallback (OutputGainComponent::renderTimer); }

    // Blocks that end on these samples (the rest of each block louder, which
    // the view ignores), sent so that count pairs are ready, then drained
    // and rendered.
    void show (float left, float right, int count = 1)
    {
        auto leftBlock = constantBlock (blockLength, 0.9f), rightBlock = constantBlock (blockLength, 0.9f);
        leftBlock.back() = left;
        rightBlock.back() = right;
        sendPairs (processor.levelQueueRight, processor.levelQueueLeft, rightBlock, leftBlock, count + 1);
        drain();
        render();
    }

    // Where the bar of a row of the strip image ends (0: no bar).
    static int barEnd (const juce::Image& strip, int row)
    {
        int end = 0;
        for (int x = 0; x < strip.getWidth(); ++x)
            if (strip.getPixelAt (x, row).getAlpha() > 100)
                end = x + 1;
        return end;
    }

    void setGain (float value)
    {
        auto* parameter = processor.parameters.getParameter ("OUTGAIN");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float gain() { return processor.parameters.getRawParameterValue ("OUTGAIN")->load(); }

    guitest::ScopedGuiScale scale { guitest::defaultEditorWidth };
    QuorvaneAudioProcessor processor;
    std::unique_ptr<OutputGainComponent> view;
    RepaintRecorder* repaints = nullptr;
};

// A left-button mouse event on a component.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, clicks, false };
}

// What the host hears of a parameter: gestures and values, in order.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { events.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }
    std::vector<std::string> events;
};
} // namespace

TEST_F (OutputViewFixture, TicksDrainEvery4MsAndRenderEvery24Ms)
{
    OutputGainComponent fresh (processor.parameters, processor);
    EXPECT_EQ (fresh.getTimerInterval (OutputGainComponent::drainTimer), 4);
    EXPECT_EQ (fresh.getTimerInterval (OutputGainComponent::renderTimer), 24);
}

TEST_F (OutputViewFixture, WhileSilentTheTicksRestAndTheEditorsClockFindsTheFirstSound)
{
    guitest::TestEditorFrame frame;
    OutputGainComponent fresh (processor.parameters, processor);
    frame.hold (fresh);
    fresh.prepare (blockLength);
    const auto send = [&] (float sample)
    {
        sendPairs (processor.levelQueueRight, processor.levelQueueLeft, constantBlock (blockLength, sample),
                   constantBlock (blockLength, sample), 2);
    };
    const auto ticking = [&]
    {
        return fresh.isTimerRunning (OutputGainComponent::drainTimer) && fresh.isTimerRunning (OutputGainComponent::renderTimer);
    };
    ASSERT_TRUE (ticking());

    send (0.5f);
    fresh.timerCallback (OutputGainComponent::drainTimer);
    EXPECT_TRUE (ticking());

    send (0.0f);
    fresh.timerCallback (OutputGainComponent::drainTimer);
    EXPECT_TRUE (fresh.isWaitingForSound());
    EXPECT_FALSE (fresh.isTimerRunning (OutputGainComponent::drainTimer));
    EXPECT_FALSE (fresh.isTimerRunning (OutputGainComponent::renderTimer));

    // The clock drains while silent, and blanks the strip the sound left.
    frame.editorClock.tick();
    EXPECT_TRUE (fresh.isWaitingForSound());
    EXPECT_EQ (fresh.getLevel(), 0.0f);

    send (0.5f);
    frame.editorClock.tick();
    EXPECT_FALSE (fresh.isWaitingForSound());
    EXPECT_TRUE (ticking());
    EXPECT_EQ (fresh.getTimerInterval (OutputGainComponent::drainTimer), 4);
    EXPECT_EQ (fresh.getTimerInterval (OutputGainComponent::renderTimer), 24);
    EXPECT_GT (fresh.getLevel(), 0.0f) << "the first sound shows at that tick";
}

TEST_F (OutputViewFixture, BarsFollowTheNewestSampleOfEachChannel)
{
    struct Case
    {
        float left, right;
        double leftShare, rightShare;   // of the strip width
    };
    const Case cases[] {
        { 1.0f, -1.0f, 1.0 / 1.05, 1.0 / 1.05 },
        { 0.1f, 0.0f, 0.6013, 0.0 },            // 0.1^0.2 / 1.05
        { -0.5f, 0.02f, 0.8291, 0.4355 },
        { 1.0e-5f, -1.0e-6f, 0.0, 0.0 },        // −100 dB and below read as nothing
        { 0.0f, 0.0001f, 0.0, 0.1505 },         // the block's peak does not count, its last sample does
        { 30.0f, std::numeric_limits<float>::infinity(), 1.0, 1.0 },   // beyond full scale: to the edge
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.left << " / " << c.right);
        show (c.left, c.right);
        const auto& strip = view->getMeterImage();
        ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, viewWidth, 12));
        EXPECT_NEAR (barEnd (strip, 2), c.leftShare * viewWidth, 1.5);
        EXPECT_NEAR (barEnd (strip, 9), c.rightShare * viewWidth, 1.5);

        // Nothing of either bar spills past its end into its own row.
        const auto drawn = [] (juce::Colour colour) { return colour.getAlpha() > 0; };
        const auto leftEnd = (int) std::ceil (c.leftShare * viewWidth) + 1;
        const auto rightEnd = (int) std::ceil (c.rightShare * viewWidth) + 1;
        EXPECT_EQ (guitest::countPixels (strip, { leftEnd, 0, viewWidth, 5 }, drawn), 0);
        EXPECT_EQ (guitest::countPixels (strip, { rightEnd, 7, viewWidth, 5 }, drawn), 0);
    }
}

TEST_F (OutputViewFixture, AFullScaleBarTurnsSandFrom70AndRedFrom90PercentAndFadesDownwards)
{
    show (1.0f, 1.0f);
    const auto& strip = view->getMeterImage();
    const auto cyan = Palette::cyan, sand = Palette::sand, red = Palette::red;

    // Each colour lies over the ones before it: the upper bar (left) at full
    // strength, the lower (right) at about three quarters.
    struct Probe
    {
        int x;
        std::vector<juce::Colour> layers;
    };
    const Probe probes[] {
        { 10, { cyan } }, { 100, { cyan } }, { 114, { cyan } }, { 120, { cyan, sand } }, { 148, { cyan, sand } },
        { 153, { cyan, sand, red } }, { 157, { cyan, sand, red } },
    };
    for (const auto& p : probes)
    {
        SCOPED_TRACE (p.x);
        auto lower = juce::Colours::transparentBlack;
        for (auto layer : p.layers)
            lower = lower.overlaidWith (layer.withAlpha ((juce::uint8) 191));
        EXPECT_TRUE (guitest::pixelNear (strip, p.x, 2, p.layers.back(), 3));
        EXPECT_TRUE (guitest::pixelNear (strip, p.x, 9, lower, 5));
    }
    EXPECT_EQ (strip.getPixelAt (162, 2).getAlpha(), 0);
    EXPECT_EQ (strip.getPixelAt (162, 9).getAlpha(), 0);

    // The strip lies at the bottom of the view, under the gain slider.
    EXPECT_TRUE (guitest::pixelNear (guitest::snapshot (*view), 130, 51 - 12 + 1, sand, 3));
}

TEST_F (OutputViewFixture, TheNameFollowsTheSmoothedLevelFromGreyThroughCyanAndSandToRed)
{
    struct Case
    {
        float level;
        juce::Colour colour;
    };
    const Case colours[] {
        { 0.0f, Palette::grey }, { 0.099f, Palette::grey }, { 0.1f, Palette::grey },
        { 0.25f, juce::Colour (0xff507f8c) },   // half way from grey to cyan
        { 0.4f, Palette::cyan }, { 0.69f, Palette::cyan }, { 0.7f, Palette::sand }, { 0.89f, Palette::sand },
        { 0.9f, Palette::red }, { 1.0f, Palette::red },
    };
    for (const auto& c : colours)
        EXPECT_TRUE (guitest::coloursNear (OutputGainComponent::nameColourForLevel (c.level), c.colour, 1)) << c.level;

    // A steady full-scale output: the level closes 10 % of the distance per render.
    const auto nameColour = [this] { return view->getNameLabel().findColour (juce::Label::textColourId); };
    EXPECT_EQ (nameColour(), Palette::grey);
    for (int k = 1; k <= 25; ++k)
    {
        show (1.0f, 0.05f);
        ASSERT_NEAR (view->getLevel(), 1.0f - std::pow (0.9f, (float) k), 1.0e-5f) << k;
        EXPECT_EQ (nameColour(), OutputGainComponent::nameColourForLevel (view->getLevel())) << k;
    }
    EXPECT_EQ (nameColour(), Palette::red);

    // The name is drawn in it.
    const auto image = guitest::snapshot (*view);
    EXPECT_GT (guitest::countPixels (image, { 0, 0, viewWidth, 25 }, [] (juce::Colour c)
    {
        return guitest::coloursNear (c, Palette::red, 30);
    }), 20);
}

TEST_F (OutputViewFixture, WhenTheOutputStopsTheStripIsBlankedOnceAndTheNameTurnsGrey)
{
    show (0.8f, 0.8f, 1);
    for (int k = 0; k < 10; ++k)
        show (0.8f, 0.8f, 1);
    ASSERT_GT (view->getLevel(), 0.5f);

    repaints->reset();
    show (0.0f, 0.0f, 1);   // the rest of each block is 0 too
    sendPairs (processor.levelQueueRight, processor.levelQueueLeft, constantBlock (blockLength, 0.0f),
               constantBlock (blockLength, 0.0f), 2);
    drain();
    render();
    EXPECT_EQ (guitest::countPixels (view->getMeterImage(), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
    EXPECT_EQ (view->getLevel(), 0.0f);
    EXPECT_EQ (view->getNameLabel().findColour (juce::Label::textColourId), Palette::grey);
    EXPECT_FALSE (repaints->areas.empty());

    // From then on, silence or no blocks at all: nothing is rendered or repainted.
    repaints->reset();
    for (int k = 0; k < 5; ++k)
    {
        sendPairs (processor.levelQueueRight, processor.levelQueueLeft, constantBlock (blockLength, 0.0f),
                   constantBlock (blockLength, 0.0f));
        drain();
        render();
        drain();
        render();
    }
    EXPECT_TRUE (repaints->areas.empty());

    // Before any block came in, there is nothing to show either.
    OutputGainComponent fresh (processor.parameters, processor);
    fresh.setBounds (0, 0, viewWidth, 51);
    fresh.timerCallback (OutputGainComponent::drainTimer);
    fresh.timerCallback (OutputGainComponent::renderTimer);
    EXPECT_FALSE (fresh.getMeterImage().isValid());
}

TEST_F (OutputViewFixture, ARenderRepaintsOnlyTheStrip)
{
    repaints->reset();
    show (0.5f, 0.5f);
    ASSERT_FALSE (repaints->areas.empty());
    const auto strip = juce::Rectangle<int> (0, 51 - 12, viewWidth, 12);
    for (const auto& area : repaints->areas)
        EXPECT_TRUE (strip.contains (area) || view->getNameLabel().getBounds().contains (area)) << area.toString();
}

TEST_F (OutputViewFixture, ANewBlockLengthResizesTheBuffers)
{
    for (auto* queue : { &processor.levelQueueRight, &processor.levelQueueLeft })
        queue->prepare (128);
    auto block = constantBlock (128, 0.0f);
    block.back() = 1.0f;
    sendPairs (processor.levelQueueRight, processor.levelQueueLeft, block, block, 2);
    drain();
    render();
    EXPECT_NEAR (barEnd (view->getMeterImage(), 2), viewWidth / 1.05, 1.5) << "the newest of 128 samples";
}

TEST_F (OutputViewFixture, TheNameLiesAboveAndTheSliderOverTheStrip)
{
    EXPECT_EQ (view->getNameLabel().getBounds(), juce::Rectangle<int> (25, 0, viewWidth - 25, 25));
    EXPECT_EQ (view->getGainSlider().getBounds(), juce::Rectangle<int> (0, 39, viewWidth, 12));
    EXPECT_EQ (view->getNameLabel().getText(), "QUORVANE");
    EXPECT_EQ (view->getNameLabel().getName(), "QUORVANE");
}

TEST_F (OutputViewFixture, TheSliderShowsTheGainAsAThumbOverAFaintTrack)
{
    auto& slider = view->getGainSlider();
    const auto unit = globalSize;
    for (const auto value : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (value);
        setGain (value);
        EXPECT_FLOAT_EQ ((float) slider.getValue(), value);
        const auto image = guitest::snapshot (slider);
        const auto thumbMiddle = (int) ((viewWidth - unit) * value + unit / 2.0f);
        EXPECT_TRUE (guitest::pixelNear (image, thumbMiddle, 1, Palette::grey, 2));
        const auto away = value < 0.5f ? viewWidth - 10 : 10;
        EXPECT_EQ (image.getPixelAt (away, 1).getAlpha(), 0) << "nothing above the track";
        EXPECT_TRUE (guitest::pixelNear (image, away, 6, Palette::grey.withAlpha ((juce::uint8) 0x33), 2)) << "the track";
    }
}

TEST_F (OutputViewFixture, ADoubleClickLeavesTheGainAtItsDefaultInsideAGesture)
{
    setGain (0.8f);
    HostLog log;
    auto* parameter = processor.parameters.getParameter ("OUTGAIN");
    parameter->addListener (&log);

    auto& slider = view->getGainSlider();
    slider.mouseDoubleClick (mouseEventAt (slider, { 20.0f, 6.0f }, 2));
    runMessages (30);   // the cancelled notice of the middle value must not come back

    EXPECT_FLOAT_EQ (gain(), 0.3f);
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 0.3f);
    ASSERT_FALSE (log.events.empty());
    EXPECT_EQ (log.events.front(), "begin");
    EXPECT_EQ (log.events.back(), "end");
    parameter->removeListener (&log);
}

TEST_F (OutputViewFixture, DraggingTheSliderWritesTheGainInsideAGesture)
{
    HostLog log;
    auto* parameter = processor.parameters.getParameter ("OUTGAIN");
    parameter->addListener (&log);

    auto& slider = view->getGainSlider();
    slider.mouseDown (mouseEventAt (slider, { 100.0f, 6.0f }));
    slider.mouseDrag (mouseEventAt (slider, { 140.0f, 6.0f }));
    slider.mouseUp (mouseEventAt (slider, { 140.0f, 6.0f }));

    EXPECT_GT (gain(), 0.7f);
    ASSERT_GE (log.events.size(), 3u);
    EXPECT_EQ (log.events.front(), "begin");
    EXPECT_EQ (log.events.back(), "end");
    EXPECT_EQ (std::count (log.events.begin(), log.events.end(), "begin"), 1);
    parameter->removeListener (&log);
}

// While sounding, the render tick drains just before drawing, and draws the
// newest block; a drain tick of its own runs only for blocks so short that the
// queue would fill up between two render ticks.
TEST_F (OutputViewFixture, TheRenderTickDrainsAndDrawsTheNewestBlockUnlessShortBlocksNeedADrainTick)
{
    for (const auto& c : { PacingCase { 512, 48000.0, 0 }, PacingCase { 128, 48000.0, 0 }, PacingCase { 64, 48000.0, 20 },
                           PacingCase { 16, 48000.0, 5 }, PacingCase { 8, 96000.0, 4 }, PacingCase { 512, 0.0, 4 } })
    {
        SCOPED_TRACE (testing::Message() << c.blockSize << " at " << c.sampleRate);
        QuorvaneAudioProcessor prepared;
        prepareDisplays (prepared, c.sampleRate, c.blockSize);
        OutputGainComponent fresh (prepared.parameters, prepared);
        fresh.setBounds (0, 0, viewWidth, 51);

        // Quiet blocks, then a pair ending at full scale, the newest ready
        // (the pair sent after it is not complete).
        const auto block = [&] (float last)
        {
            auto samples = constantBlock (c.blockSize, 0.5f);
            samples.back() = last;
            return samples;
        };
        sendPairs (prepared.levelQueueRight, prepared.levelQueueLeft, block (0.01f), block (0.01f), 4);
        sendPairs (prepared.levelQueueRight, prepared.levelQueueLeft, block (1.0f), block (1.0f));
        sendPairs (prepared.levelQueueRight, prepared.levelQueueLeft, block (0.01f), block (0.01f));
        tickAndCheckPacing (fresh, c);
        EXPECT_NEAR (barEnd (fresh.getMeterImage(), 2), viewWidth / 1.05, 1.5) << "the newest block's left";
        EXPECT_NEAR (barEnd (fresh.getMeterImage(), 9), viewWidth / 1.05, 1.5) << "the newest block's right";
    }
}

TEST_F (OutputViewFixture, ARenderRepaintsOnlyTheColumnsWhereABarMovedAndTheScreenStaysWhole)
{
    const auto strip = juce::Rectangle<int> (0, 51 - 12, viewWidth, 12);
    const auto stripAreas = [this, strip]
    {
        juce::Rectangle<int> all;
        for (const auto& area : repaints->areas)
            if (area.intersects (strip))
                all = all.isEmpty() ? area : all.getUnion (area);
        return all;
    };

    for (int k = 0; k < 3; ++k)
        show (0.5f, 0.5f);
    repaints->updateScreen();
    const auto end = barEnd (view->getMeterImage(), 2);
    ASSERT_GT (end, 20);

    // The same level again: the strip is not drawn again.
    show (0.5f, 0.5f);
    EXPECT_TRUE (stripAreas().isEmpty()) << stripAreas().toString();
    EXPECT_EQ (guitest::countDifferentPixels (repaints->updateScreen(), repaints->wholePicture()), 0);

    // Each step repaints from about where the bars' ends were or are (or,
    // for bars beyond it, from where sand begins at 70 %), and the window
    // shows what a whole repaint would.
    const auto sandStart = (int) (0.7f * (float) viewWidth);
    struct Step
    {
        float left, right;
    };
    for (const auto step : { Step { 0.6f, 0.5f }, Step { 0.6f, 0.55f }, Step { 0.3f, 0.3f }, Step { 0.95f, 0.2f },
                             Step { 0.95f, 0.2f }, Step { 0.4f, 0.4f } })
    {
        const auto before = std::min (barEnd (view->getMeterImage(), 2), barEnd (view->getMeterImage(), 10));
        show (step.left, step.right);
        const auto after = std::min (barEnd (view->getMeterImage(), 2), barEnd (view->getMeterImage(), 10));
        const auto areas = stripAreas();
        if (! areas.isEmpty())
        {
            EXPECT_TRUE (strip.contains (areas)) << areas.toString();
            EXPECT_GE (areas.getX(), std::min ({ before, after, sandStart }) - 3) << step.left << " " << step.right;
        }
        EXPECT_EQ (guitest::countDifferentPixels (repaints->updateScreen(), repaints->wholePicture()), 0)
            << step.left << " " << step.right;
    }

    // The output stops: the blank strip is repainted where the bars were.
    show (0.0f, 0.0f);
    sendPairs (processor.levelQueueRight, processor.levelQueueLeft, constantBlock (blockLength, 0.0f),
               constantBlock (blockLength, 0.0f), 2);
    drain();
    render();
    EXPECT_FALSE (stripAreas().isEmpty());
    const auto& screen = repaints->updateScreen();
    EXPECT_EQ (guitest::countDifferentPixels (screen, repaints->wholePicture()), 0);
}
