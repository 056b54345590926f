// The reverb's fresh starts, heard through the built bundle. At a transport
// start with nothing sounding across it, its ringing tail fades out over a
// few milliseconds, stepping no more than the tail itself does, while its
// network starts as after a preparation (empty lines, its modulation at its
// start) for what plays from the start, so a passage played from a start
// sounds the same whatever rang before. A chord held across a start (by the
// keys or the pedal) goes on as it plays, its level whole. And the first
// block after a preparation, or after the host stopped and restarted
// processing, passes the sound whole, only the network starting empty.
#include "HostTransport.h"
#include "MoveMeasure.h"

#include <iostream>

using namespace hosttest;

namespace
{
// One saw on every voice and the reverb alone, its lines unmodulated
// unless asked.
std::vector<Setting> sawThroughTheReverb (bool modulated = false)
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.5f });
    patch.push_back ({ "RELEASE", 0.02f });
    for (const auto* id : onSwitchIds)
        patch.push_back ({ id, juce::String (id) == "REVERBBYPASS" ? 1.0f : 0.0f });
    if (! modulated)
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
// there (a press of play, or a locate), in the format's blocks; startAt
// below 0: the transport never starts.
juce::AudioBuffer<float> playThroughAStart (const Format& format, const std::vector<Setting>& patch, const Events& notes,
                                            double startAt, double length)
{
    Transport transport;
    transport.rate = format.rate;
    auto plugin = HostedPlugin::create (format.rate, format.block);
    if (plugin == nullptr)
        return {};
    plugin->setPlayHead (&transport);
    plugin->prepareToPlay (format.rate, format.block);
    applyPatch (*plugin, patch, format.rate, format.block);
    std::vector<BetweenBlocks> changes;
    if (startAt >= 0.0)
        changes.push_back ({ startAt, [&transport] (juce::AudioPluginInstance&) { transport.playing = true; } });
    auto out = render (*plugin, format, length, notes, changes).out;
    plugin->releaseResources();
    return out;
}
} // namespace

TEST (ReverbStartHost, AtATransportStartTheTailFadesAndWhatPlaysFromTheStartIsTheSameEveryTime)
{
    // Three passages before the start (two notes whose tails still ring at
    // the start, and silence, where the reverb stood still), the same one
    // from it on: a note struck on the start's first sample and another
    // later; and the first passage with nothing from the start, to hear the
    // tail's fade. Before, the clear cut the tail to nothing within 1 to 2
    // ms, with a single-sample jump 2 to 5 times the tail's largest step;
    // and the new network kept the modulation's phase, which depends on how
    // long the reverb ran or stood still: the passages differed by up to
    // +2.5 dBFS from the start on (the same at a depth of 0).
    const Format formats[] = { { 48000.0, 64 }, { 96000.0, 512 }, { 44100.0, 2048 }, { 192000.0, 128 } };
    constexpr double startAt = 0.5, length = 1.0;
    const auto patch = sawThroughTheReverb (true);
    for (const auto& format : formats)
    {
        SCOPED_TRACE (traceOf (format));
        const int start = (samplesOf (format, startAt) + format.block - 1) / format.block * format.block;
        auto fromTheStart = noteAt (57, start, samplesOf (format, 0.1));
        const auto later = noteAt (64, start + samplesOf (format, 0.3), samplesOf (format, 0.2));
        fromTheStart.insert (fromTheStart.end(), later.begin(), later.end());
        std::vector<Events> passages { noteAt (48, 0, samplesOf (format, 0.3)),
                                       noteAt (67, samplesOf (format, 0.1), samplesOf (format, 0.25)), {} };
        const auto fading = playThroughAStart (format, patch, passages[0], startAt, length);
        std::vector<juce::AudioBuffer<float>> played;
        for (auto& passage : passages)
        {
            passage.insert (passage.end(), fromTheStart.begin(), fromTheStart.end());
            played.push_back (playThroughAStart (format, patch, passage, startAt, length));
        }
        const auto& a = played[0];
        ASSERT_EQ (a.getNumSamples(), samplesOf (format, length));

        // (the tail's own step: its largest in the 50 ms before the start)
        const float tailStep = steps::largestStep (fading, start - samplesOf (format, 0.05), samplesOf (format, 0.05));
        const float startStep = steps::largestStep (fading, start - samplesOf (format, 0.01), samplesOf (format, 0.04));
        const float tail = fading.getMagnitude (start - format.block, format.block);
        const int faded = start + samplesOf (format, 0.01);
        float difference = 0.0f;
        for (size_t k = 1; k < played.size(); ++k)
            difference = std::max (difference, largestDifference (a, played[k], faded, a.getNumSamples() - faded));
        std::cout << "[ figures  ] " << traceOf (format) << ": tail " << decibels (tail) << " dBFS, its step " << tailStep
                  << "; largest step around the start " << startStep << " (" << startStep / tailStep << " x); from 10 ms after it the passages differ by "
                  << decibels (difference) << " dBFS (the note " << decibels (a.getMagnitude (faded, a.getNumSamples() - faded)) << " dBFS)"
                  << std::endl;
        EXPECT_GT (tail, 1.0e-3f);
        EXPECT_LE (startStep, steps::boundOverSteady * tailStep);
        EXPECT_LT (decibels (fading.getMagnitude (faded, samplesOf (format, 0.08))), -120.0);
        EXPECT_GT (a.getMagnitude (faded, a.getNumSamples() - faded), 0.01f);
        EXPECT_LT (decibels (difference), -120.0);
    }
}

TEST (ReverbStartHost, AChordHeldThroughATransportStartKeepsItsLevel)
{
    // A saw chord (C3 C4 E4 G4) or a sine held by the keys, or by the pedal
    // after the keys are up, while the host starts playing; the reverb alone
    // or all six on. Measured against the same render without a start
    // (MoveMeasure.h) from 50 ms before the start to 600 ms after. Before,
    // the reverb's old network faded out over 5 ms and the new one built
    // the held sound's reverb again from empty lines: the 10 ms RMS fell
    // 12.6 to 18.4 dB under the held sound's level, more than 6 dB under it
    // for 130 to 185 ms.
    enum class Sound
    {
        sawChord,
        sine
    };
    enum class HeldBy
    {
        keys,
        pedal
    };
    struct Case
    {
        Format format;
        Sound sound;
        HeldBy heldBy;
        bool allSix;
    };
    const Case cases[] = {
        { { 44100.0, 64 }, Sound::sawChord, HeldBy::keys, false },   { { 48000.0, 2048 }, Sound::sawChord, HeldBy::pedal, false },
        { { 96000.0, 512 }, Sound::sine, HeldBy::keys, false },      { { 192000.0, 64 }, Sound::sine, HeldBy::pedal, false },
        { { 48000.0, 64 }, Sound::sawChord, HeldBy::keys, true },    { { 192000.0, 2048 }, Sound::sawChord, HeldBy::pedal, true },
        { { 44100.0, 512 }, Sound::sine, HeldBy::pedal, true },      { { 96000.0, 128 }, Sound::sawChord, HeldBy::keys, true },
    };
    constexpr double startAt = 0.6, length = 1.3;

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.sound == Sound::sawChord ? "saw chord" : "sine") + " held by the "
                          + (c.heldBy == HeldBy::keys ? "keys" : "pedal") + (c.allSix ? ", all six on" : ", the reverb alone") + ", "
                          + traceOf (c.format);
        SCOPED_TRACE (name);
        auto patch = c.sound == Sound::sawChord ? singleSaw() : heldSine();
        patch.push_back ({ "OUTGAIN", 0.1f });
        patch.push_back ({ "RANDOMOSCPHASE", 0.0f });
        for (const auto* id : onSwitchIds)
            patch.push_back ({ id, c.allSix || juce::String (id) == "REVERBBYPASS" ? 1.0f : 0.0f });

        Events notes;
        if (c.heldBy == HeldBy::pedal)
            notes.push_back ({ samplesOf (c.format, 0.05), juce::MidiMessage::controllerEvent (1, 64, 127) });
        for (const int note : c.sound == Sound::sawChord ? std::vector<int> { 48, 60, 64, 67 } : std::vector<int> { 57 })
        {
            notes.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
            if (c.heldBy == HeldBy::pedal)
                notes.push_back ({ samplesOf (c.format, 0.3), juce::MidiMessage::noteOff (1, note) });
        }

        const auto started = playThroughAStart (c.format, patch, notes, startAt, length);
        const auto unbroken = playThroughAStart (c.format, patch, notes, -1.0, length);
        ASSERT_EQ (started.getNumSamples(), samplesOf (c.format, length));
        const int start = (samplesOf (c.format, startAt) + c.format.block - 1) / c.format.block * c.format.block;
        const auto figures = movemeasure::measure (started, unbroken, unbroken, start - samplesOf (c.format, 0.05),
                                                   start + samplesOf (c.format, 0.6), c.format.rate);
        std::cout << "[ figures  ] " << name << ": " << movemeasure::describe (figures) << std::endl;
        EXPECT_TRUE (movemeasure::withinBounds (figures));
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
