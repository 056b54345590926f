// The plug-in's code is in the page tables once a synthesizer exists, so no
// render path first run during playback makes the audio thread map it.
#include "synth/CodePages.h"
#include "synth/TavrinSynthesizer.h"

#include <gtest/gtest.h>

TEST (CodePages, EveryPageOfThePluginsCodeIsMappedOnceASynthesizerExists)
{
    const TavrinSynthesizer synth;
    EXPECT_EQ (CodePages::countUnmappedPluginCodePages(), 0);

    CodePages::mapPluginCode();   // again: returns at once
    EXPECT_EQ (CodePages::countUnmappedPluginCodePages(), 0);
}
