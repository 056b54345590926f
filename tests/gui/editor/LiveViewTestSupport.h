#pragma once

// What the tests of the editor's live views (console, oscilloscope, output
// level view) share: blocks made in the test and sent through the
// processor's display queues as its output stage sends them, and a recorder
// of the repaints a component asks for (with the thread that asked), so a
// test can tell that a view repaints only what changed, and only on the
// message thread.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "processor/AudioBufferFifo.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <cmath>
#include <vector>

namespace liveviews
{
constexpr int blockLength = 512;   // the processor's block size before a host prepares it

using Block = std::vector<float>;

inline Block constantBlock (int length, float value)
{
    return Block ((size_t) length, value);
}

// A sine of the given period (in samples), amplitude and start phase (radians).
inline Block sineBlock (int length, double period, float amplitude, double phase = 0.0)
{
    Block block ((size_t) length);
    for (int i = 0; i < length; ++i)
        block[(size_t) i] = amplitude * (float) std::sin (phase + juce::MathConstants<double>::twoPi * i / period);
    return block;
}

// Pushes a block sample by sample, as the output stage does. The queue takes
// a completed block in when the first sample of the next arrives, so a block
// is ready only once the block after it is sent.
inline void send (AudioBufferFifo& queue, const Block& block)
{
    for (auto sample : block)
        queue.pushSample (sample);
}

// The same block pair sent count times into a right and a left queue.
inline void sendPairs (AudioBufferFifo& right, AudioBufferFifo& left, const Block& rightBlock, const Block& leftBlock,
                       int count = 1)
{
    for (int i = 0; i < count; ++i)
    {
        send (right, rightBlock);
        send (left, leftBlock);
    }
}

// Installed on a component, sees every repaint that the component or one of
// its children asks for (the component must be visible); the component
// still paints as before. The component owns the recorder.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    static RepaintRecorder& installOn (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);
        return *recorder;
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        note (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        note (area);
        return true;
    }

    void releaseResources() override {}

    void reset()
    {
        areas.clear();
        offMessageThread = 0;
    }

    juce::Rectangle<int> unionOfAreas() const
    {
        juce::Rectangle<int> all;
        for (const auto& area : areas)
            all = all.isEmpty() ? area : all.getUnion (area);
        return all;
    }

    // What a window shows of the view on a dark backdrop: the whole view
    // painted once, then only the areas asked for since (each cleared to the
    // backdrop and painted again, as a window does), so a view that leaves a
    // stale part unrepainted shows it here. Clears the recorded areas.
    juce::Image& updateScreen()
    {
        const auto bounds = owner.getLocalBounds();
        if (screen.getBounds() != bounds)
        {
            screen = juce::Image (juce::Image::ARGB, std::max (1, bounds.getWidth()), std::max (1, bounds.getHeight()), true);
            areas.assign (1, bounds);
        }

        juce::Graphics g (screen);
        for (const auto& area : areas)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (area);
            g.fillAll (juce::Colours::black);
            owner.paintEntireComponent (g, true);
        }
        reset();
        return screen;
    }

    // The whole view painted afresh on the same backdrop.
    juce::Image wholePicture() const
    {
        juce::Image picture (juce::Image::ARGB, std::max (1, owner.getWidth()), std::max (1, owner.getHeight()), true);
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::black);
        owner.paintEntireComponent (g, true);
        return picture;
    }

    std::vector<juce::Rectangle<int>> areas;
    int offMessageThread = 0;
    juce::Image screen;

private:
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}

    void note (juce::Rectangle<int> area)
    {
        areas.push_back (area);
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offMessageThread;
    }

    juce::Component& owner;
};

// A dark backdrop holding a view, for screenshots that show it as the editor does.
struct Backdrop : juce::Component
{
    Backdrop (juce::Component& view, int margin) : inner (view), border (margin)
    {
        addAndMakeVisible (inner);
    }

    void paint (juce::Graphics& g) override { g.fillAll (Palette::nearBlack); }
    void resized() override { inner.setBounds (getLocalBounds().reduced (border)); }

    juce::Component& inner;
    int border;
};

// How a live view paces itself for a host's block size and sample rate: the
// interval of its own drain tick, 0 where its render tick drains.
struct PacingCase
{
    int blockSize;
    double sampleRate;
    int drainMs;
};

// The processor as a host prepared it at this rate and block size (0: a rate
// not known yet), its four display queues sized to match.
inline void prepareDisplays (QuorvaneAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.blockSize = (float) blockSize;
    for (auto* queue : { &processor.scopeQueueRight, &processor.scopeQueueLeft, &processor.levelQueueRight,
                         &processor.levelQueueLeft })
        queue->prepare (blockSize);
}

// Steps a sounding view's ticks as its timers would (its own drain tick first,
// where it has one) and checks the pace it keeps.
template <typename View>
void tickAndCheckPacing (View& view, const PacingCase& c)
{
    if (c.drainMs > 0)
        view.timerCallback (View::drainTimer);
    view.timerCallback (View::renderTimer);

    EXPECT_EQ (view.isTimerRunning (View::drainTimer), c.drainMs > 0);
    EXPECT_TRUE (view.isTimerRunning (View::renderTimer));
    if (c.drainMs > 0)
        EXPECT_EQ (view.getTimerInterval (View::drainTimer), c.drainMs);
}
} // namespace liveviews
