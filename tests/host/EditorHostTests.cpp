// The editor as a DAW opens it: through the plug-in's VST3 view, embedded in
// a window of the host's own, on the test display. A host opens and closes
// the window whenever the user asks, whatever the engine is doing meanwhile.
#include "HostTestSupport.h"
#include "../StressRounds.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace hosttest;

TEST (EditorHost, TheEditorOpensInTheHostsWindowAtSeventyPercentOfTheDisplay)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->hasEditor());

    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    // On a 1600 × 1000 screen the editor opens at 1173 × 700; the host checks
    // that size against the editor's constraints, which is the first resize
    // and snaps it to the fixed ratio of 1.686.
    EXPECT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }))
        << host.view->getWidth() << " x " << host.view->getHeight();
}

TEST (EditorHost, ReopeningTheEditorWhileNotesPlayQualityIsAutomatedAndStateIsRestoredReachesNoClosedEditor)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto state = stateOf (*plugin);
    auto* quality = parameterOf (*plugin, "SYNTHQUALITY");
    ASSERT_NE (quality, nullptr);

    // The audio thread plays chords and automates the synth speed (which
    // raises the editor's scope-rate hook) with every block.
    std::atomic<bool> playing { true };
    juce::String firstFault;
    std::thread audio ([&]
    {
        std::mt19937 random (5);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; playing; ++block)
        {
            midi.clear();
            if (block % 40 == 0)
                for (const int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (block % 40 == 30)
                for (const int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            quality->setValue ((float) (random() % 1000) / 999.0f);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            if (firstFault.isEmpty())
                firstFault = firstBadSample (buffer);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    for (int round = 0; round < stressrounds::rounds (20, 5); ++round)
    {
        SCOPED_TRACE (round);
        {
            HostWindow host (*plugin);
            const bool opened = host.view != nullptr && dispatchUntil ([&] { return host.view->getWidth() == 1173; });
            EXPECT_TRUE (opened);
            if (! opened)
                break;
            dispatchFor (15);

            // A restore with the window open reports the preset's name to the editor.
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            dispatchFor (15);
        }

        // A restore just after the window closed, while the last hook calls
        // of the closed editor may still be on their way.
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        dispatchFor (10);
    }

    playing = false;
    audio.join();
    dispatchFor (50);
    EXPECT_EQ (firstFault, "");
}
