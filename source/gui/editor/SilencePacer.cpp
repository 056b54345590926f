#include "gui/editor/SilencePacer.h"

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
    timers.startTimer (drainTimer, drainMs);
}
