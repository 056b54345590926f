#pragma once

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/FramePace.h"

#include <functional>
#include <memory>
#include <juce_events/juce_events.h>

// The ticks of a live view (a drain tick that takes the output's blocks and a
// render tick that draws them) run only while the output sounds: a silent
// output shows nothing new, and an editor left open for hours would otherwise
// wake the message thread hundreds of times a second for it. After a drain
// that took only silence both ticks stop and the view waits for sound at its
// editor's clock, which drains and renders it until a block with signal
// starts the ticks again.
//
// Each view keeps only the newest block it takes, so while sounding it drains
// at its render tick, just before drawing, and the drain tick rests: unless
// blocks are so short that the display queue would fill up between two render
// ticks (the queue then drops the newest), when the drain tick runs, no more
// often than needed to keep half the queue free.
//
// On screen the render tick rides on the frames of the view's window at its
// own pace (FramePace), and its timer only watches that frames still come;
// without frames the timer renders. The view forwards its timer callbacks
// here.
class SilencePacer
{
public:
    // view: the component whose window's frames and whose editor's clock pace
    // it; timers: the view's, with the ids of its drain and render timers.
    SilencePacer (juce::Component& view, juce::MultiTimer& timers, int drainTimerId, int renderTimerId,
                  std::function<void()> drain, std::function<void()> render);

    // The view's timer callback: a drain tick drains; a render tick drains
    // (where drainsAtRender) and renders, unless frames pace the renders.
    void timerCallback (int timerId);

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

    // Whether the window's frames paced the renders lately.
    bool isRidingFrames() const noexcept { return framePace.isRiding (FramePace::nowMs()); }

private:
    void startTicks();
    void renderTick();
    void frame();
    void keepRenderTimerAt (int milliseconds);

    juce::MultiTimer& timers;
    const int drainTimer, renderTimer;
    int drainMs = 0, renderMs = 0;
    double blockMs = 0.0;
    bool waiting = false, stopped = false;
    std::function<void()> drain, render;
    FramePace framePace;
    EditorTick clockTick;
    std::unique_ptr<juce::VBlankAttachment> frames;
};
