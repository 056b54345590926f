/*
 * Moves stereo blocks from the processor's two queues to the X-Y view and decides when that view
 * must redraw. drain() keeps the newest block per channel in the histories, copies them to the
 * view and sets flags; render() consumes those flags, so the costly trace is built only for fresh,
 * audible data. The pacer calls both, and only the on switch is shared with other threads.
 */
#include "gui/editor/Scope.h"

#include "gui/editor/DisplayBlocks.h"
#include "processor/QuorvaneAudioProcessor.h"

namespace
{
const juce::String scopeOnId { "SCOPEON" };
} // namespace

Scope::Scope (juce::AudioProcessorValueTreeState& state, QuorvaneAudioProcessor& p)
    : processor (p), parameters (state)
{
    // The listener reports changes only, so the starting value is read here.
    on = parameters.getRawParameterValue (scopeOnId)->load() != 0.0f;
    shownOn = on;
    parameters.addParameterListener (scopeOnId, this);

    setRate (startRate);
    setHistoryLength ((int) processor.blockSize.load());
    pacer.setBlockDuration (blockDurationMs ((int) processor.blockSize.load(), processor.getSampleRate()));

    addAndMakeVisible (liss);
    liss.rebuildBackground();
}

Scope::~Scope()
{
    // The timer base class would stop its timers only after the members used by drain() and
    // render() are gone.
    stopTimer (renderTimer);
    stopTimer (drainTimer);
    parameters.removeParameterListener (scopeOnId, this);
}

int Scope::renderIntervalFor (int rate) noexcept
{
    return std::max (1, 2 * rate);
}

int Scope::drainIntervalFor (int rate) noexcept
{
    // A rate of 3 gives 0.9, truncated to 0, so the lower bound of 1 ms applies.
    return std::max (1, (int) ((double) rate * 0.3));
}

void Scope::setRate (int newRate)
{
    rate = newRate;
    pacer.setIntervals (drainIntervalFor (rate), renderIntervalFor (rate));
}

void Scope::paint (juce::Graphics&) {}

void Scope::resized()
{
    const auto side = std::min (getWidth(), getHeight());
    // A 101 × 60 component gives a side of 60 at x = 50 - 30 = 20.
    liss.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2, side, side);
}

void Scope::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == scopeOnId)
        on = newValue != 0.0f;
}

void Scope::timerCallback (int timerID)
{
    pacer.timerCallback (timerID);
}

void Scope::drain()
{
    // Read once, so a switch from another thread cannot change the answer halfway through the
    // tick.
    const bool isOnNow = on;
    if (isOnNow != shownOn)
    {
        shownOn = isOnNow;
        repaint();
    }

    if (! isOnNow)
    {
        pacer.follow (false);
        return;
    }

    // Silence is judged on the right channel's newest block of this tick, and
    // only before each pop, so a tick that takes no right block counts as quiet
    // unless it takes nothing at all.
    bool poppedAnyRight = false;
    const auto rightIsSilent = [&] { return ! poppedAnyRight || ! holdsSignal (poppedRight); };

    const auto keep = [this] (const juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& history)
    {
        const auto n = block.getNumSamples();
        if (block.getNumChannels() == 0 || n <= 0)
            return;
        // This also zeroes the other channel's history and sets quiet to false.
        if (n != history.getNumSamples())
            setHistoryLength (n);
        history.copyFrom (0, 0, block, 0, 0, n);
    };

    bool poppedAny = false;
    while (processor.scopeQueueRight.getNumReady() > 0)
    {
        quiet = rightIsSilent();
        processor.scopeQueueRight.pop (poppedRight);
        poppedAnyRight = poppedAny = true;
        keep (poppedRight, rightHistory);
    }

    while (processor.scopeQueueLeft.getNumReady() > 0)
    {
        // With one right and one left block waiting, the right pass sets quiet to true as nothing
        // was popped yet; this pass then judges the right block just taken.
        quiet = rightIsSilent();
        processor.scopeQueueLeft.pop (poppedLeft);
        poppedAny = true;
        keep (poppedLeft, leftHistory);
    }

    // A host that stopped calling the processor leaves the histories as they
    // are: the trace they give is already on screen.
    if (! poppedAny)
        return;
    traceIsNew = true;
    pacer.setBlockDuration (blockDurationMs (rightHistory.getNumSamples(), processor.getSampleRate()));
    pacer.follow (holdsSignal (rightHistory) || holdsSignal (leftHistory));

    // Only the change from sound to silence asks for a clear; further silent blocks do not.
    if (! wasQuiet && quiet)
        clearPending = true;
    wasQuiet = quiet;

    copyHistoriesToView();
}

void Scope::stopTicks()
{
    pacer.stopTicks();
}

void Scope::render()
{
    // Handled before the early return below, which silence would otherwise take without clearing
    // the view.
    if (clearPending)
    {
        // Before the first frame the whole view goes blank, grid and all.
        const auto area = liss.hasRenderedFrame() ? liss.getPaintedArea() : liss.getLocalBounds();
        // The area is fetched first, since an empty trace has no painted area.
        liss.clearTrace();
        liss.repaint (area);
        clearPending = false;
    }

    if (quiet || ! on || ! traceIsNew)
        return;

    traceIsNew = false;
    // Only where the old or the new trace draws: the grid elsewhere stays.
    const auto old = liss.hasRenderedFrame() ? liss.getPaintedArea() : liss.getLocalBounds();
    // The old area is taken before this call replaces the trace it is measured from.
    liss.renderTrace();
    liss.repaint (old.getUnion (liss.getPaintedArea()));
}

void Scope::copyHistoriesToView()
{
    liss.right.makeCopyOf (rightHistory, true);
    liss.left.makeCopyOf (leftHistory, true);
    liss.sampleCount = liss.right.getNumSamples();
    // The size is stored with the samples because the view scales its trace by it, even if it is
    // resized before the next copy.
    liss.recordedWidth = liss.getWidth();
    liss.recordedHeight = liss.getHeight();
}

void Scope::setHistoryLength (int n)
{
    n = std::max (0, n);
    rightHistory.setSize (1, n, false, true, false);
    leftHistory.setSize (1, n, false, true, false);

    // Runs before copyHistoriesToView(), so this trace still comes from the old samples and not
    // from the zeroed histories.
    liss.renderTrace();
    liss.repaint (liss.getTraceArea());
    quiet = false;
    traceIsNew = true;
    liss.rebuildBackground();

    copyHistoriesToView();
    liss.repaint();
}
