#include "gui/editor/OutputGainComponent.h"
#include "gui/editor/Scope.h"
#include "gui/toolkit/GuiScale.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>

// What the oscilloscope and the output level view cost the message thread:
// each iteration is one second of display in a 1173-pixel editor, the queues
// fed as the output stage feeds them (48 kHz, blocks of 512), the ticks
// stepped at their own rates (the scope drains every 9 ms and renders every
// 60 ms, the output view drains every 4 ms and renders every 24 ms) and each
// view painted after each of its renders, as the editor's window would.
// Variants: a stereo sine pair playing; silence. "cpu_per_display_second" is
// the CPU time per second of display (0.01 means 1 % of one core); the
// producer's pushes are included and are a small part of it.

namespace
{
constexpr int blockSize = 512;
constexpr double samplesPerMs = 48.0;

void liveViewsSecond (benchmark::State& state)
{
    const bool playing = state.range (0) == 0;
    setGlobalSizeForEditorWidth (1173);

    QuorvaneAudioProcessor processor;
    for (auto* queue : { &processor.scopeQueueRight, &processor.scopeQueueLeft, &processor.levelQueueRight,
                         &processor.levelQueueLeft })
        queue->prepare (blockSize);

    Scope scope (processor.parameters, processor);
    OutputGainComponent output (processor.parameters, processor);
    for (int id : { 1, 2 })
    {
        scope.stopTimer (id);
        output.stopTimer (id);
    }
    scope.setBounds (0, 0, 180, 180);
    output.setBounds (0, 0, 167, 51);
    output.prepare (blockSize);

    juce::Image scopeWindow (juce::Image::ARGB, 180, 180, true), outputWindow (juce::Image::ARGB, 167, 51, true);
    juce::Graphics scopeGraphics (scopeWindow), outputGraphics (outputWindow);

    double phase = 0.0;
    double samplesDue = 0.0;

    for (auto _ : state)
    {
        for (int ms = 0; ms < 1000; ++ms)
        {
            for (samplesDue += samplesPerMs; samplesDue >= 1.0; samplesDue -= 1.0)
            {
                const auto right = playing ? (float) (0.6 * std::sin (phase)) : 0.0f;
                const auto left = playing ? (float) (0.5 * std::sin (phase * 1.5 + 0.7)) : 0.0f;
                phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
                processor.scopeQueueRight.pushSample (right);
                processor.scopeQueueLeft.pushSample (left);
                processor.levelQueueRight.pushSample (right);
                processor.levelQueueLeft.pushSample (left);
            }

            if (ms % 9 == 0)
                scope.timerCallback (Scope::drainTimer);
            if (ms % 4 == 0)
                output.timerCallback (OutputGainComponent::drainTimer);
            if (ms % 60 == 0)
            {
                scope.timerCallback (Scope::renderTimer);
                scope.paintEntireComponent (scopeGraphics, true);
            }
            if (ms % 24 == 0)
            {
                output.timerCallback (OutputGainComponent::renderTimer);
                output.paintEntireComponent (outputGraphics, true);
            }
        }
        benchmark::DoNotOptimize (scopeWindow.getPixelAt (90, 90));
    }

    state.counters["cpu_per_display_second"] = benchmark::Counter ((double) state.iterations(),
                                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (liveViewsSecond)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1)->ArgName ("silent");
