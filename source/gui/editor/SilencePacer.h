#pragma once

#include "gui/toolkit/EditorContext.h"

#include <functional>
#include <juce_events/juce_events.h>

// The ticks of a live view (a drain tick that takes the output's blocks and a
// render tick that draws them, two timers of the view's own) run only while
// the output sounds: a silent output shows nothing new, and an editor left
// open for hours would otherwise wake the message thread hundreds of times a
// second for it. After a drain that took only silence both ticks stop and the
// view waits for sound at its editor's clock, which drains and renders it
// until a block with signal starts the ticks again.
class SilencePacer
{
public:
    // view: the component whose editor's clock looks for sound;
    // drainAndRender: what a drain tick and then a render tick do.
    SilencePacer (juce::Component& view, juce::MultiTimer& timers, int drainTimerId, int renderTimerId,
                  std::function<void()> drainAndRender);

    // (Re)starts both ticks at these intervals, or only keeps them for later
    // while the view waits for sound.
    void setIntervals (int drainMs, int renderMs);

    // Stops both ticks for good: the view's owner steps it by hand.
    void stopTicks();

    // After a drain: whether the newest blocks it took carry signal.
    void follow (bool sounding);

    // Whether the ticks are stopped until sound comes, so the editor's clock
    // drains and renders the view.
    bool isWaitingForSound() const noexcept { return waiting; }

private:
    void startTicks();

    juce::MultiTimer& timers;
    const int drainTimer, renderTimer;
    int drainMs = 0, renderMs = 0;
    bool waiting = false, stopped = false;
    std::function<void()> drainAndRender;
    EditorTick clockTick;
};
