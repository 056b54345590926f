#pragma once

#include <atomic>
#include <mutex>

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
class VoiceWalks
{
public:
    // A walk of the playing voices, for as long as it lives. Waits only while
    // the list is being changed by a thread that may wait (a preparation),
    // which no block runs beside. A walk inside a walk (a setting pushed from
    // within one) is counted once.
    class Walk
    {
    public:
        explicit Walk (VoiceWalks&) noexcept;
        ~Walk();
        Walk (const Walk&) = delete;
        Walk& operator= (const Walk&) = delete;

    private:
        VoiceWalks& walks;
        bool tracked = false, counted = false;
    };

    // A change of the list of playing voices, for as long as it lives, once
    // happens(): made with waitForWalks (the host's preparation, a bounce),
    // it waits for every walk to end; without (the exchange in real time) it
    // does not happen while one runs.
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
    // One change at a time.
    std::recursive_mutex changing;
    // Walks running now, and changes running or about to.
    std::atomic<int> walksRunning { 0 };
    std::atomic<int> changes { 0 };
};
