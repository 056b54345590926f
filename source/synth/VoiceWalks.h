#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

// Who may walk the synthesizer's playing voices, and when the list of them
// may change. A walk (a settings push from a knob's listener, a preset load
// or host automation, the render loop's own walk) takes no lock: it only
// counts itself while it runs. The list changes only while no walk runs: the
// host's preparation, which may wait, waits for the walks to end (and walks
// that start meanwhile wait for it); the exchange of the voices at a block's
// start, which must not wait, does not happen while a walk runs and is left
// to a later block. So neither the audio thread's walks nor its MIDI
// handling ever wait for a walk on another thread, and no thread walks a
// list that is being changed.
//
// What a thread is in (a walk, or a change of the list) is kept here, by
// thread id, not in thread-local storage: a plug-in loaded into a host gets
// its thread-local storage from the C library on the first use on each
// thread, which allocates, and the audio thread's first block would pay.
class VoiceWalks
{
public:
    // Threads that may walk at the same time; one more waits for a place.
    static constexpr int maxWalkingThreads = 32;

    // A walk of the playing voices, for as long as it lives. Waits only while
    // the list is being changed by a thread that may wait (a preparation),
    // which no block runs beside. A walk inside a walk (a setting pushed from
    // within one), or inside its own thread's change of the list, is not
    // counted again.
    class Walk
    {
    public:
        explicit Walk (VoiceWalks&) noexcept;
        ~Walk();
        Walk (const Walk&) = delete;
        Walk& operator= (const Walk&) = delete;

    private:
        VoiceWalks& walks;
        int place = -1;   // the thread's place while this, its outermost walk, runs
    };

    // A change of the list of playing voices, for as long as it lives, once
    // happens(): made with waitForWalks (the host's preparation, a bounce),
    // it waits for every walk to end; without (the exchange in real time) it
    // does not happen while one runs. A change inside a change on the same
    // thread goes on at once.
    //
    // A change never happens inside a walk of the same voices on the same
    // thread: the walk would go on over a list changed under it. Without
    // waitForWalks it then does not happen; with it the program stops, since
    // it would wait for a walk that waits for it (and, while another thread's
    // change waited for that walk, for each other for ever).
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
        bool held = false, outer = false;
    };

private:
    bool isWalking (std::thread::id thread) const noexcept;
    int takePlace (std::thread::id thread) noexcept;

    // The threads in a counted walk now, one place each (an empty id: free).
    std::array<std::atomic<std::thread::id>, maxWalkingThreads> walkers {};
    // One change at a time, and the thread that makes it.
    std::recursive_mutex changing;
    std::atomic<std::thread::id> changer {};
    // Walks running now, and changes running or about to.
    std::atomic<int> walksRunning { 0 };
    std::atomic<int> changes { 0 };
};
