/*
 * Timers, window frames and the editor's clock all call in here, and the flags waiting and stopped
 * decide which of them acts. While the view sounds, timers and frames lead to renderTick; when
 * follow hears silence it halts the timers and leaves the work to the clock until sound returns.
 * Once stopped is set, neither frames, follow nor new intervals start the ticks again.
 */
#include "gui/editor/SilencePacer.h"

#include "processor/AudioBufferFifo.h"

SilencePacer::SilencePacer (juce::Component& view, juce::MultiTimer& timersToUse, int drainTimerId, int renderTimerId,
                            std::function<void()> drainToUse, std::function<void()> renderToUse)
    : timers (timersToUse),
      drainTimer (drainTimerId),
      renderTimer (renderTimerId),
      drain (std::move (drainToUse)),
      render (std::move (renderToUse)),
      clockTick (view, [this]
      {
          if (waiting)
          {
              drain();
              render();
          }
      }),
      frames (std::make_unique<juce::VBlankAttachment> (&view, [this] { frame(); }))
{
}

void SilencePacer::timerCallback (int timerId)
{
    if (timerId == drainTimer)
    {
        drain();
        return;
    }

    if (timerId != renderTimer)
        return;

    // A call made while stopped or waiting skips the pacing and renders at once, so a view stepped
    // by hand gets its picture on each call.
    if (! stopped && ! waiting)
    {
        const auto now = FramePace::nowMs();
        if (framePace.isRiding (now))
        {
            keepRenderTimerAt (FramePace::watchIntervalMs);
            return;
        }

        framePace.actedAt (now, renderMs);
        keepRenderTimerAt (renderMs);
    }

    renderTick();
}

void SilencePacer::renderTick()
{
    if (drainsAtRender())
        drain();
    render();
}

void SilencePacer::frame()
{
    const auto due = framePace.isDue (FramePace::nowMs(), renderMs);
    if (stopped || waiting)
        return;

    keepRenderTimerAt (FramePace::watchIntervalMs);
    if (due)
        renderTick();
}

void SilencePacer::keepRenderTimerAt (int milliseconds)
{
    // Starting a timer restarts its countdown, so doing it on every frame would keep pushing the
    // watch timer back before it could fire.
    if (timers.getTimerInterval (renderTimer) != milliseconds)
        timers.startTimer (renderTimer, milliseconds);
}

void SilencePacer::setIntervals (int newDrainMs, int newRenderMs)
{
    drainMs = newDrainMs;
    renderMs = newRenderMs;
    if (! waiting && ! stopped)
        startTicks();
}

void SilencePacer::setBlockDuration (double milliseconds)
{
    if (milliseconds == blockMs)
        return;

    const auto before = drainIntervalNow();
    blockMs = milliseconds;
    // Only a changed drain interval restarts the ticks; a new block length that gives the same
    // interval leaves running countdowns alone.
    if (drainIntervalNow() != before && ! waiting && ! stopped)
        startTicks();
}

int SilencePacer::drainIntervalNow() const noexcept
{
    if (blockMs <= 0.0)
        return drainMs;

    // How long the blocks take to fill half the queue.
    const auto halfQueueMs = blockMs * (AudioBufferFifo::numSlots / 2);
    // With renderMs 16, a half queue lasting 40 ms gives 0 and the render tick drains; one lasting
    // 10.7 ms with drainMs 4 gives 10. drainMs stays the lower limit even when half the queue
    // fills sooner.
    if (halfQueueMs >= (double) renderMs)
        return 0;
    return std::max (drainMs, (int) halfQueueMs);
}

bool SilencePacer::drainsAtRender() const noexcept
{
    return drainIntervalNow() == 0;
}

void SilencePacer::stopTicks()
{
    // Clearing waiting as well keeps the clock tick from draining and rendering after the stop.
    stopped = true;
    waiting = false;
    timers.stopTimer (drainTimer);
    timers.stopTimer (renderTimer);
}

void SilencePacer::follow (bool sounding)
{
    // The flags are opposites in a settled state, so unequal values mean nothing changed; equal
    // ones mean sound has just begun or ended.
    if (stopped || sounding != waiting)
        return;

    waiting = ! sounding;
    if (waiting)
    {
        timers.stopTimer (drainTimer);
        timers.stopTimer (renderTimer);
    }
    else
    {
        startTicks();
    }
}

void SilencePacer::startTicks()
{
    timers.startTimer (renderTimer, isRidingFrames() ? FramePace::watchIntervalMs : renderMs);
    if (const auto interval = drainIntervalNow(); interval > 0)
        timers.startTimer (drainTimer, interval);
    else
        timers.stopTimer (drainTimer);
}
