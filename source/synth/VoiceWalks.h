#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// Who may walk the synthesizer's playing voices, and when the list of them
// may change. The thread that renders (the host's audio thread: the one that
// last called processBlock) walks them without any lock: it is the only one
// that changes the list while blocks run (an exchange at a block's start), so
// its settings walks, its MIDI handling and host automation's listeners on it
// never wait for another thread. Any other thread walks under the walk lock.
// The list changes under the walk lock too, and only while no walk without
// it runs on another thread (the thread that rendered last, until another
// renders): the host's preparation waits for such a walk to end; the
// exchange, which must not wait, is then left to a later block. A walk
// inside a walk without the lock (a setting pushed from within a walk) goes
// on without it, counted once.
class VoiceWalks
{
public:
    // processBlock, before anything else: the calling thread renders from
    // now on, until another thread does.
    void renderOnThisThread() noexcept { renderer.store (std::this_thread::get_id()); }

    // A walk of the playing voices, for as long as it lives: on the thread
    // that renders, without waiting; on any other under the walk lock.
    class Walk
    {
    public:
        explicit Walk (VoiceWalks&) noexcept;
        ~Walk();
        Walk (const Walk&) = delete;
        Walk& operator= (const Walk&) = delete;

    private:
        VoiceWalks& walks;
        bool locked = false, nested = false;
    };

    // A change of the list of playing voices, for as long as it lives, once
    // happens(): made with waitForWalks (the host's preparation, a bounce),
    // it waits for every walk on another thread to end; without (the
    // exchange in real time) it does not happen while one runs.
    class Change
    {
    public:
        Change (VoiceWalks&, bool waitForWalks);
        ~Change();
        Change (const Change&) = delete;
        Change& operator= (const Change&) = delete;

        bool happens() const noexcept { return held; }

    private:
        VoiceWalks& walks;
        bool held = false;
    };

private:
    std::recursive_mutex walkLock;
    std::atomic<std::thread::id> renderer {};
    // Walks without the lock running now, and whether a change runs.
    std::atomic<int> unlockedWalks { 0 };
    std::atomic<int> changes { 0 };
};
