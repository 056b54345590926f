// The unit tests run with the framework's message manager up (the
// parameter states start timers) and with HOME pointing at a fresh folder, so
// nothing a test saves can touch a real user's presets or settings. GUI tests
// run on the display scripts/test.sh gives them (Xvfb).
#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const testdisplay::ScopedTemporaryHome home;
    const testdisplay::ScopedPreparedDisplay display;
    const testdisplay::HangReport hangReport;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
