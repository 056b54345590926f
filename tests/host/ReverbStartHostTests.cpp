// The reverb's fresh starts, heard through the built bundle. At a transport
// start its ringing tail fades out over a few milliseconds, stepping no more
// than the tail itself does, while its network starts from empty lines for
// what plays from the start, so a passage played from a start sounds the
// same whatever rang before. And the first block after a preparation, or
// after the host stopped and restarted processing, passes the sound whole,
// only the network starting empty.
#include "HostTransport.h"

#include <iostream>

using namespace hosttest;

namespace
{
// One saw on every voice and the reverb alone, its lines unmodulated.
std::vector<Setting> sawThroughTheReverb()
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.5f });
    patch.push_back ({ "RELEASE", 0.02f });
    for (const auto* id : onSwitchIds)
        patch.push_back ({ id, juce::String (id) == "REVERBBYPASS" ? 1.0f : 0.0f });
    patch.push_back ({ "REVERBMODDEPTH", 0.0f });
    patch.push_back ({ "REVERBDELMULT", 0.4f });
    return patch;
}

Events noteAt (int note, int from, int length)
{
    return { { from, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) },
             { from + length, juce::MidiMessage::noteOff (1, note) } };
}

// Plays the notes with the transport stopped until startAt, running from
// there (a press of play, or a locate), in the format's blocks.
juce::AudioBuffer<float> playThroughAStart (const Format& format, const Events& notes, double startAt, double length)
{
    Transport transport;
    transport.rate = format.rate;
    auto plugin = HostedPlugin::create (format.rate, format.block);
    if (plugin == nullptr)
        return {};
    plugin->setPlayHead (&transport);
    plugin->prepareToPlay (format.rate, format.block);
    applyPatch (*plugin, sawThroughTheReverb(), format.rate, format.block);
    const BetweenBlocks start { startAt, [&transport] (juce::AudioPluginInstance&) { transport.playing = true; } };
    auto out = render (*plugin, format, length, notes, { start }).out;
    plugin->releaseResources();
    return out;
}
} // namespace

TEST (ReverbStartHost, AtATransportStartTheTailFadesAndWhatPlaysFromTheStartIsTheSameEveryTime)
{
    // Before, the clear cut the tail to nothing within 1 to 2 ms, with a
    // single-sample jump 2 to 5 times the tail's largest step.
    const Format formats[] = { { 48000.0, 64 }, { 96000.0, 512 }, { 44100.0, 2048 } };
    constexpr double startAt = 0.5, length = 1.0;
    for (const auto& format : formats)
    {
        SCOPED_TRACE (traceOf (format));
        const int start = (samplesOf (format, startAt) + format.block - 1) / format.block * format.block;
        // Two different passages before the start, the same one from it on.
        auto fromTheStart = noteAt (57, start + samplesOf (format, 0.1), samplesOf (format, 0.2));
        auto first = noteAt (48, 0, samplesOf (format, 0.3)), second = noteAt (67, samplesOf (format, 0.1), samplesOf (format, 0.25));
        first.insert (first.end(), fromTheStart.begin(), fromTheStart.end());
        second.insert (second.end(), fromTheStart.begin(), fromTheStart.end());
        const auto a = playThroughAStart (format, first, startAt, length), b = playThroughAStart (format, second, startAt, length);
        ASSERT_EQ (a.getNumSamples(), samplesOf (format, length));

        // (the tail's own step: its largest in the 50 ms before the start)
        const float tailStep = steps::largestStep (a, start - samplesOf (format, 0.05), samplesOf (format, 0.05));
        const float startStep = steps::largestStep (a, start - samplesOf (format, 0.01), samplesOf (format, 0.04));
        const float tail = a.getMagnitude (start - format.block, format.block);
        const int faded = start + samplesOf (format, 0.01);
        const float afterFade = a.getMagnitude (faded, samplesOf (format, 0.08));
        const auto difference = largestDifference (a, b, faded, a.getNumSamples() - faded);
        std::cout << "[ figures  ] " << traceOf (format) << ": tail " << decibels (tail) << " dBFS, its step " << tailStep
                  << "; largest step around the start " << startStep << " (" << startStep / tailStep << " x); 10 ms after it "
                  << decibels (afterFade) << " dBFS; from there the two passages differ by " << decibels (difference) << " dBFS"
                  << std::endl;
        EXPECT_GT (tail, 1.0e-3f);
        EXPECT_LE (startStep, steps::boundOverSteady * tailStep);
        EXPECT_LT (decibels (afterFade), -120.0);
        EXPECT_GT (a.getMagnitude (faded, a.getNumSamples() - faded), 0.01f);
        EXPECT_LT (decibels (difference), -120.0);
    }
}

TEST (ReverbStartHost, TheFirstBlockAfterAPreparationOrAStopOfProcessingPassesTheSoundWhole)
{
    // A note on the first sample of the first block after the host prepared
    // the plug-in again, or stopped and restarted its processing, against
    // the same note struck two blocks later: alike, once the output's fade
    // in from silence (1 ms) is through. Before, that first block was
    // silence, the dry sound included: 1.3 ms lost at 64 samples, 10.7 ms at
    // 512, 43 ms at 2048.
    enum class Again
    {
        prepared,
        processingRestarted
    };
    for (const auto again : { Again::prepared, Again::processingRestarted })
        for (const int block : { 64, 512, 2048 })
        {
            const Format format { 48000.0, block };
            SCOPED_TRACE (juce::String (again == Again::prepared ? "prepared again, " : "processing restarted, ") + traceOf (format));
            const auto firstBlocks = [&] (int noteAt)
            {
                auto plugin = pluginWith (format, sawThroughTheReverb());
                if (plugin == nullptr)
                    return juce::AudioBuffer<float> {};
                play (*plugin, 4, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }, block);
                play (*plugin, 4, { { 0, juce::MidiMessage::noteOff (1, 60) } }, block);
                if (again == Again::prepared)
                    prepareAgain (*plugin, format.rate, block);
                else
                {
                    setProcessing (*plugin, false);
                    setProcessing (*plugin, true);
                }
                const int numBlocks = std::max (4, 4096 / block);
                return play (*plugin, numBlocks, { { noteAt, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) } }, block);
            };
            const auto atOnce = firstBlocks (0), later = firstBlocks (2 * block);
            ASSERT_GT (atOnce.getNumSamples(), 0);

            const int from = samplesOf (format, 0.001);
            float largest = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = from; i + 2 * block < atOnce.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (atOnce.getSample (c, i) - later.getSample (c, i + 2 * block)));
            const float firstBlock = atOnce.getMagnitude (0, block);
            std::cout << "[ figures  ] " << (again == Again::prepared ? "prepared again, " : "processing restarted, ")
                      << traceOf (format) << ": the first block peaks at " << decibels (firstBlock)
                      << " dBFS; against the note struck later " << decibels (largest) << " dBFS apart" << std::endl;
            EXPECT_GT (firstBlock, 0.01f);
            EXPECT_LT (decibels (largest), decibels (firstBlock) - 60.0);
        }
}
