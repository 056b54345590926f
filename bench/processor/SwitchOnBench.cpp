#include "ThreadClocks.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

// An effect's first switch-on while other work loads the machine: a prepared
// processor at 48 kHz holds a four-note chord with every effect off; then a
// forked child starts to write memory of its own without pause (the
// processor's pages stay shared with a live process, as after a host starts
// a helper) and two threads on this thread's core write through 64 MiB each;
// a second later the effect's on switch is set, and the next blocks are
// timed one by one by this thread's CPU clock and the wall clock, with the
// page faults each takes. Arguments: the effect (4 delay, 5 reverb), the
// block size, and how the switch comes: 1 from the message thread (this
// thread, as a click in the editor), 0 from another thread (as before, when
// nothing was made writable ahead: the same memory, the same blocks).
// "first_blocks_worst_cpu_ms" is the costliest of the 200 blocks from the
// switch on, with its wall time, "page_faults_per_switch" the faults of all
// 200 and "late_blocks_per_switch" how many of them took more CPU than the
// block's budget (1.33 ms at 64, 10.7 ms at 512); "steady_…" the same of
// the 200 blocks before the switch; "resident_kib_added_by_the_switch" what
// setting the switch added to the process's resident memory.

namespace
{
double wallMs()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// The process's resident memory, KiB, counted page by page (the kernel's
// running total lags behind by whole batches).
long residentKiB()
{
    long resident = 0;
    if (auto* rollup = std::fopen ("/proc/self/smaps_rollup", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof (line), rollup) != nullptr)
            if (std::sscanf (line, "Rss: %ld kB", &resident) == 1)
                break;
        std::fclose (rollup);
    }
    return resident;
}

// The other work, from construction to destruction.
class MachineLoad
{
public:
    MachineLoad()
    {
        child = fork();
        if (child == 0)
        {
            // (no allocation in the child: only the system's calls)
            constexpr size_t size = (size_t) 128 << 20;
            for (;;)
            {
                auto* memory = (volatile char*) mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (memory == MAP_FAILED)
                    _exit (1);
                for (size_t i = 0; i < size; i += 4096)
                    memory[i] = 1;
                munmap ((void*) memory, size);
            }
        }

        const int core = sched_getcpu();
        for (int t = 0; t < 2; ++t)
            writers.emplace_back ([this, core]
            {
                cpu_set_t set;
                CPU_ZERO (&set);
                CPU_SET ((size_t) core, &set);
                pthread_setaffinity_np (pthread_self(), sizeof (set), &set);
                std::vector<char> memory ((size_t) 64 << 20);
                while (running.load (std::memory_order_relaxed))
                    for (size_t i = 0; i < memory.size() && running.load (std::memory_order_relaxed); i += 64)
                        memory[i] = (char) i;
            });
    }

    ~MachineLoad()
    {
        running = false;
        for (auto& writer : writers)
            writer.join();
        if (child > 0)
        {
            kill (child, SIGKILL);
            waitpid (child, nullptr, 0);
        }
    }

private:
    pid_t child = -1;
    std::atomic<bool> running { true };
    std::vector<std::thread> writers;
};

struct BlockCost
{
    double cpuMs = 0.0, wallMs = 0.0;
    long pageFaults = 0;
};

void firstSwitchOnUnderLoad (benchmark::State& state)
{
    const auto effect = (EffectType) state.range (0);
    const int blockSize = (int) state.range (1);
    const bool fromMessageThread = state.range (2) != 0;
    const auto* onSwitch = EffectChain::parameterIds[(size_t) effect].onSwitchId;
    state.SetLabel ((juce::String (effectName (effect)) + (fromMessageThread ? ", from the message thread" : ", from another thread")).toStdString());

    const double budgetMs = 1000.0 * blockSize / 48000.0;
    double worstCpu = 0.0, worstWall = 0.0, steadyCpu = 0.0;
    long faults = 0, lateBlocks = 0, steadyLateBlocks = 0, residentAdded = 0;
    for (auto _ : state)
    {
        QuorvaneAudioProcessor processor;
        processor.prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer chord, none;
        for (const int note : { 48, 52, 55, 59 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        const auto playBlock = [&] (juce::MidiBuffer& midi)
        {
            BlockCost cost;
            buffer.clear();
            const auto faultsBefore = threadclocks::pageFaults();
            const auto cpuBefore = threadclocks::cpuMilliseconds();
            const auto wallBefore = wallMs();
            processor.processBlock (buffer, midi);
            cost.cpuMs = threadclocks::cpuMilliseconds() - cpuBefore;
            cost.wallMs = wallMs() - wallBefore;
            cost.pageFaults = threadclocks::pageFaults() - faultsBefore;
            return cost;
        };

        playBlock (chord);
        for (int block = 0; block < 100; ++block)
            playBlock (none);

        const MachineLoad load;
        std::this_thread::sleep_for (std::chrono::seconds (1));
        for (int block = 0; block < 100; ++block)
            playBlock (none);
        for (int block = 0; block < 200; ++block)
        {
            const auto cost = playBlock (none);
            steadyCpu = std::max (steadyCpu, cost.cpuMs);
            steadyLateBlocks += cost.cpuMs > budgetMs ? 1 : 0;
        }

        auto* parameter = processor.parameters.getParameter (onSwitch);
        const auto residentBefore = residentKiB();
        if (fromMessageThread)
            parameter->setValueNotifyingHost (1.0f);
        else
            std::thread ([parameter] { parameter->setValueNotifyingHost (1.0f); }).join();
        residentAdded += residentKiB() - residentBefore;

        double iterationWorst = 0.0;
        for (int block = 0; block < 200; ++block)
        {
            const auto cost = playBlock (none);
            faults += cost.pageFaults;
            lateBlocks += cost.cpuMs > budgetMs ? 1 : 0;
            if (cost.cpuMs > iterationWorst)
                iterationWorst = cost.cpuMs;
            if (cost.cpuMs > worstCpu)
            {
                worstCpu = cost.cpuMs;
                worstWall = cost.wallMs;
            }
        }
        state.SetIterationTime (iterationWorst / 1000.0);
    }
    state.counters["first_blocks_worst_cpu_ms"] = worstCpu;
    state.counters["its_wall_ms"] = worstWall;
    state.counters["page_faults_per_switch"] = (double) faults / (double) state.iterations();
    state.counters["resident_kib_added_by_the_switch"] = (double) residentAdded / (double) state.iterations();
    state.counters["late_blocks_per_switch"] = (double) lateBlocks / (double) state.iterations();
    state.counters["steady_worst_cpu_ms"] = steadyCpu;
    state.counters["steady_late_blocks"] = (double) steadyLateBlocks / (double) state.iterations();
}
} // namespace

BENCHMARK (firstSwitchOnUnderLoad)
    ->ArgsProduct ({ { 5, 4 }, { 64, 512 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (5);
