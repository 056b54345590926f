#pragma once

#include <juce_events/juce_events.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Work that must run on the message thread, asked for from any thread
// without allocating, locking or calling into the operating system: the
// repeated host notices of what the oscillator macros wrote, the oscillator
// count written back into MACROOSCNUM, the editor hooks that parameter
// listeners and preset loads raise, the editor's notice of changed matrix
// rows, and building (and freeing) the voices a change of their count or of
// legato asks for; the processor posts nothing to the message thread any
// other way. Each kind of work is an action registered once, at
// construction; asking for it sets its bit in one atomic word. A
// message-thread timer takes the whole word and runs the actions whose bits
// were set, in registration order, each once however often it was asked
// for. It ticks every few tens of milliseconds while work comes and slows
// down to a few ticks a second after a quiet spell, since an instance
// sitting in a project for hours would otherwise wake the message thread
// thirty times a second for nothing; an open editor takes the work at each
// tick of its own clock, so what it shows never waits for the slow tick.
// Work a musician hears (the voices a change of their count asks for) cannot
// wait for a slow tick either: postAndWake also wakes a small thread of this
// object's own, which sleeps on an atomic word (a futex, no lock and no
// allocation on the poster's side) and asks the message thread for a round
// at once (an async update, which it may post, not being the audio thread).
//
// The processor owns one. Actions run on the message thread only and outside
// every parameter listener, so the work they do never overlaps itself and a
// parameter they set takes no other parameter's listener lock with it. The timer runs from start() (once
// every action is registered) until stop().
class MessageThreadRequests : private juce::Timer,
                              private juce::AsyncUpdater
{
public:
    static constexpr int maxActions = 32;
    // Host notices and editor hooks need no finer timing than the eye.
    static constexpr int intervalMs = 30;
    // Each tick that finds nothing waits one interval longer, up to this.
    static constexpr int idleIntervalMs = 240;

    MessageThreadRequests();
    ~MessageThreadRequests() override;

    // Construction only: registers an action and returns its request.
    std::uint32_t addAction (std::function<void()> action);

    // Once every action is registered: the ticks begin, and the waking thread.
    void start();

    // Any thread, never blocks: the actions of these requests run at the next tick.
    void post (std::uint32_t requests) noexcept { pending.fetch_or (requests, std::memory_order_acq_rel); }

    // Any thread, the audio thread too; never blocks, locks or allocates: the
    // actions run in a round the message thread makes as soon as it can.
    void postAndWake (std::uint32_t requests) noexcept;

    bool isPending (std::uint32_t requests) const noexcept { return (pending.load (std::memory_order_acquire) & requests) != 0; }

    // Message thread: runs what was asked for so far (the timer does it too);
    // whether anything was.
    bool runPending();

    // The timer's present interval (for tests).
    int currentIntervalMs() const { return getTimerInterval(); }

    // On the message thread the actions run at once (inside whatever called
    // this); on any other thread they are posted.
    void runOrPost (std::uint32_t requests);

    // Stops the ticks and waits for one that is running; nothing runs after it.
    // The owner calls it first thing in its destructor.
    void stop();

    // Whether the calling thread is the message thread, where actions run at once.
    static bool onMessageThread() noexcept { return juce::MessageManager::existsAndIsCurrentThread(); }

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void wakeLoop();
    bool takeAndRun();
    void runActions (std::uint32_t requests);

    std::array<std::function<void()>, maxActions> actions;
    int numActions = 0;
    std::atomic<std::uint32_t> pending { 0 };
    std::atomic<bool> stopped { false };
    std::mutex running;
    // 1 once woken and not yet answered; the waking thread sleeps while it is 0.
    std::atomic<int> wakeWord { 0 };
    std::thread waker;
};
