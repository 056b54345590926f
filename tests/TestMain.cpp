// The unit tests run headless with the framework's message manager up (the
// parameter states start timers) and with HOME pointing at a fresh folder, so
// nothing a test saves can touch a real user's presets or settings.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

int main (int argc, char** argv)
{
    auto home = juce::File::createTempFile ("quorvane-test-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
