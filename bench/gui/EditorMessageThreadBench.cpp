#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace juce
{
// The framework's own step of its message loop (not in a public header):
// dispatches what is pending, or sleeps until the next event arrives.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// What the open editor costs the message thread, measured as a host shows it:
// the whole editor in a real window on the display (run under xvfb-run), the
// processor prepared at 48 kHz with blocks of 512 and an audio thread calling
// processBlock in real time, one block every 10.67 ms. Each iteration runs the
// message loop for 10 s and reads the CPU time (user and system) of the
// message thread, this program's main thread, before and after. The loop
// sleeps until the next event as a host's event loop does; the framework's
// runDispatchLoopUntil would wake every millisecond to look at its clock and
// bill those wake-ups to the editor. Variants: idle (nothing played), a
// four-note chord held from before the measurement, the scope on, and the
// editor closed with nothing played (what an instance costs that sits in a
// project for hours), and closed beside an empty window of the framework (what
// any open window costs, whatever it shows: the framework wakes the message
// thread for each of its frames). The processor's own message-thread timers
// run in all and are counted too.
//
// Counters: "message_thread_cpu_percent" (of one core), "plugin_threads_cpu_percent"
// (the whole process but the audio thread: message thread, the framework's
// timer thread and whatever else runs; the goals are 1 % over the closed
// figure with the editor idle, 3 % while playing and 0.2 % closed),
// "repaints_per_second" and "repainted_pixels_per_second" (every area the
// editor or one of its children asked to repaint, so a view that repaints
// though nothing changed shows up here).

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int measuredMs = 10000;

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

double threadCpuSeconds() { return cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

// Sees every repaint the editor or any of its children asks for.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        pixels += (double) area.getIntersection (owner.getLocalBounds()).getWidth()
                  * area.getIntersection (owner.getLocalBounds()).getHeight();
        return true;
    }
    void releaseResources() override {}

    juce::Component& owner;
    int count = 0;
    double pixels = 0.0;
};

// The host's audio thread: one block every blockSize / sampleRate seconds,
// the chord's notes at the start of the first.
class RealTimeAudioThread
{
public:
    RealTimeAudioThread (QuorvaneAudioProcessor& p, bool playChord) : processor (p), chord (playChord)
    {
        thread = std::thread ([this] { run(); });
    }

    ~RealTimeAudioThread()
    {
        running = false;
        thread.join();
    }

    // CPU time the audio thread has used so far.
    double cpuSecondsSoFar()
    {
        clockid_t clock {};
        pthread_getcpuclockid (thread.native_handle(), &clock);
        return cpuSeconds (clock);
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi, nothing;
        if (chord)
            for (int note : { 48, 52, 55, 59 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        const auto period = std::chrono::nanoseconds ((long long) (blockSize * 1.0e9 / sampleRate));
        auto next = std::chrono::steady_clock::now();
        for (bool first = true; running; first = false)
        {
            buffer.clear();
            processor.processBlock (buffer, first ? midi : nothing);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    QuorvaneAudioProcessor& processor;
    const bool chord;
    std::atomic<bool> running { true };
    std::thread thread;
};

void editorMessageThread (benchmark::State& state)
{
    const bool playing = state.range (0) == 1;
    const bool emptyWindow = state.range (0) == 3;
    const bool closed = state.range (0) == 2 || emptyWindow;
    state.SetLabel (playing ? "chord playing, scope on" : emptyWindow ? "editor closed, an empty window open"
                    : closed ? "editor closed, idle" : "idle");

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError ("needs a display: run it under xvfb-run");
        return;
    }

    QuorvaneAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto* scopeOn = processor.parameters.getParameter ("SCOPEON");
    scopeOn->setValueNotifyingHost (1.0f);

    RealTimeAudioThread audio (processor, playing);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    RepaintCounter* counter = nullptr;
    juce::Component window;
    if (emptyWindow)
    {
        window.setBounds (0, 0, 1000, 593);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }
    else if (! closed)
    {
        editor.reset (processor.createEditorIfNeeded());
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }

    // The window appears and paints whole once; the chord's attack passes.
    runMessageLoopFor (1500);

    if (editor != nullptr)
    {
        counter = new RepaintCounter (*editor);
        editor->setCachedComponentImage (counter);
    }

    double messageThreadSeconds = 0.0, pluginThreadsSeconds = 0.0;
    for (auto _ : state)
    {
        const auto before = threadCpuSeconds();
        const auto processBefore = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - audio.cpuSecondsSoFar();
        runMessageLoopFor (measuredMs);
        messageThreadSeconds += threadCpuSeconds() - before;
        pluginThreadsSeconds += cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - audio.cpuSecondsSoFar() - processBefore;
    }

    const auto measuredSeconds = (double) state.iterations() * measuredMs / 1000.0;
    state.counters["message_thread_cpu_percent"] = 100.0 * messageThreadSeconds / measuredSeconds;
    state.counters["plugin_threads_cpu_percent"] = 100.0 * pluginThreadsSeconds / measuredSeconds;
    state.counters["repaints_per_second"] = counter != nullptr ? counter->count / measuredSeconds : 0.0;
    state.counters["repainted_pixels_per_second"] = counter != nullptr ? counter->pixels / measuredSeconds : 0.0;

    if (editor != nullptr)
    {
        editor->setCachedComponentImage (nullptr);
        editor->removeFromDesktop();
        editor.reset();
    }
}
} // namespace

BENCHMARK (editorMessageThread)->ArgName ("case")->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
