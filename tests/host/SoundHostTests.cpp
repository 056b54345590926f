// The plug-in as a DAW plays it: notes sound at their pitch, and nothing the
// host receives is ever out of range.
#include "HostTestSupport.h"

using namespace hosttest;

TEST (SoundHost, PlaysANote)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto out = play (*plugin, 20, { { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });

    EXPECT_EQ (firstBadSample (out), "");
    // The note-on sits at sample 100, so samples 0 to 99 must be exactly zero; sound there would
    // mean the event was applied ahead of its position.
    EXPECT_EQ (out.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_GT (out.getRMSLevel (0, 2048, 4096), 0.005f);
    plugin->releaseResources();
}

TEST (SoundHost, DefaultPatchPlaysAChord)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    const int notes[] = { 60, 64, 67 };
    Events chord;
    // All three notes start at sample 0 and get no note-off, so they are still held together in
    // the window measured below.
    for (const int note : notes)
        chord.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
    const auto out = play (*plugin, 100, chord);
    EXPECT_EQ (firstBadSample (out), "");

    // Each note's fundamental stands well clear of the spectrum between them.
    const int start = 24000, length = 16384;
    // 300 Hz falls between notes 60 (about 261.6 Hz) and 64 (about 329.6 Hz), where no fundamental
    // of the chord lies.
    const double between = toneLevel (out, 0, start, length, sampleRate, 300.0);
    for (const int note : notes)
    {
        SCOPED_TRACE (note);
        const double hz = juce::MidiMessage::getMidiNoteInHertz (note);
        // The added 0.001 keeps a silent output from passing when the level between the notes is
        // near zero.
        EXPECT_GT (toneLevel (out, 0, start, length, sampleRate, hz), 10.0 * between + 0.001);
    }
}

TEST (SoundHost, SingleSawOnA4HasItsFundamentalAt440Hz)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    applyPatch (*plugin, singleSaw());

    const auto out = play (*plugin, 100, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });
    EXPECT_EQ (firstBadSample (out), "");
    // A saw's fundamental is its strongest partial, so the dominant frequency is the pitch; one
    // cent at 440 Hz is about 0.25 Hz.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (centsBetween (dominantFrequency (out, channel, 8192, 32768, sampleRate), 440.0), 0.0, 1.0);
}
