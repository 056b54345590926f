#include "gui/editor/SilencePacer.h"

#include "processor/AudioBufferFifo.h"

SilencePacer::SilencePacer (juce::Component& view, juce::MultiTimer& timersToUse, int drainTimerId, int renderTimerId,
                            std::function<void()> drainAndRenderToUse)
    : timers (timersToUse),
      drainTimer (drainTimerId),
      renderTimer (renderTimerId),
      drainAndRender (std::move (drainAndRenderToUse)),
      clockTick (view, [this]
      {
          if (waiting)
              drainAndRender();
      })
{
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
    if (drainIntervalNow() != before && ! waiting && ! stopped)
        startTicks();
}

int SilencePacer::drainIntervalNow() const noexcept
{
    if (blockMs <= 0.0)
        return drainMs;

    // How long the blocks take to fill half the queue.
    const auto halfQueueMs = blockMs * (AudioBufferFifo::numSlots / 2);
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
    stopped = true;
    waiting = false;
    timers.stopTimer (drainTimer);
    timers.stopTimer (renderTimer);
}

void SilencePacer::follow (bool sounding)
{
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
    timers.startTimer (renderTimer, renderMs);
    if (const auto interval = drainIntervalNow(); interval > 0)
        timers.startTimer (drainTimer, interval);
    else
        timers.stopTimer (drainTimer);
}
