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
//
// Each view keeps only the newest block it takes, so while sounding it drains
// at its render tick, just before drawing, and the drain tick rests: unless
// blocks are so short that the display queue would fill up between two render
// ticks (the queue then drops the newest), when the drain tick runs, no more
// often than needed to keep half the queue free.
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

    // The duration of the blocks the view takes, in ms (0 while not known:
    // the drain tick then runs at its own interval).
    void setBlockDuration (double milliseconds);

    // Whether a render tick drains first (the drain tick rests).
    bool drainsAtRender() const noexcept;

    // The interval the drain tick runs at while the output sounds (0 when the
    // render tick drains).
    int drainIntervalNow() const noexcept;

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
    double blockMs = 0.0;
    bool waiting = false, stopped = false;
    std::function<void()> drainAndRender;
    EditorTick clockTick;
};
