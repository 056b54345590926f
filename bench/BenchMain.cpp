// Benchmarks run like the tests: HOME points at a fresh folder and the X
// display (Xvfb under xvfb-run) is prepared for the windows the editor
// benchmarks open.
#include "TestDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const testdisplay::ScopedTemporaryHome home;
    const testdisplay::ScopedPreparedDisplay display;

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
