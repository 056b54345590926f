// The unit tests run with the framework's message manager up (the
// parameter states start timers) and with HOME pointing at a fresh folder, so
// nothing a test saves can touch a real user's presets or settings. GUI tests
// run on the display scripts/test.sh gives them (Xvfb).
#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if defined(QUORVANE_SANITIZED_BUILD)
// The leak check takes each thread-local block that the loader allocates for a
// library opened at run time (the bundle's) and, when the block starts 16 bytes
// past a page, reads its bounds from the 16 bytes before it, as an old C
// library laid them out. Ours does not: where the block came from the
// sanitizer's own allocator those bytes are the allocation's header, and the
// check scans from a small number and dies ("Tracer caught signal 11") in about
// one layout of 128. Without the interception the guess is never made; the
// blocks stay in the check as the loader's allocations, which it counts as
// reachable. Options given in ASAN_OPTIONS still apply on top of this.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

int main (int argc, char** argv)
{
    const testdisplay::ScopedTemporaryHome home;
    const testdisplay::ScopedPreparedDisplay display;
    const testdisplay::HangReport hangReport;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
