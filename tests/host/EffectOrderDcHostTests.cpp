// A held sound that holds no mean (DC) comes out of the built bundle with
// none, whatever the effects' order and settings: the largest 100 ms mean
// (Hann-weighted, audiomeasure::largestMean) of the output stays under
// 0.001 where the sound with every effect off stays under 0.0002. The cases
// put one effect or several ahead of the flutter (the reverb among them,
// whose sound runs loudest inside the chain), the flutter fed back, the
// saturation driven, the delay fed back, on the default patch and on a saw,
// at 44.1 to 192 kHz.
#include "HostTestSupport.h"

#include <array>
#include <iostream>
#include <map>

using namespace hosttest;

namespace
{
const char* const dcPositionIds[] = { "SAT_POSITION", "FILTER_POSITION", "CHORUS_POSITION",
                                      "FLUTTER_POSITION", "DELAY_POSITION", "REVERB_POSITION" };

// Positions by effect (saturation, filter, chorus, flutter, delay, reverb).
using DcPositions = std::array<float, 6>;

struct DcCase
{
    const char* name;
    std::vector<Setting> patch;
    DcPositions positions;
    std::vector<int> on;    // effects by parameter order
    std::vector<Setting> settings;
    Format format;
};

// The default patch with fixed oscillator phases, or one saw on every voice,
// at an output gain that keeps the chord under the output's limit (a limit
// cuts a lopsided wave into a mean of its own): the default patch's chord
// holds 23 RMS inside the chain with the reverb on, −20 to −14 dBFS out.
std::vector<Setting> dcDefaultPatch() { return { { "RANDOMOSCPHASE", 0.0f }, { "OUTGAIN", 0.02f } }; }

std::vector<Setting> dcOneSaw()
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.1f });
    return patch;
}

std::vector<Setting> dcPatchOf (const DcCase& c, bool effectsOn)
{
    auto patch = c.patch;
    for (int e = 0; e < 6; ++e)
    {
        patch.push_back ({ dcPositionIds[e], c.positions[(size_t) e] });
        const bool on = effectsOn && std::find (c.on.begin(), c.on.end(), e) != c.on.end();
        patch.push_back ({ onSwitchIds[e], on ? 1.0f : 0.0f });
    }
    patch.insert (patch.end(), c.settings.begin(), c.settings.end());
    return patch;
}

// C3 C4 E4 G4 held from the start.
Events heldChordForDc()
{
    Events events;
    for (const int note : { 48, 60, 64, 67 })
        events.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });
    return events;
}
} // namespace

TEST (EffectOrderDcHost, NoOrderAndNoSettingPutsAMeanIntoTheOutput)
{
    // Before, the flutter cut its output's positive peaks at a ceiling that
    // the reverb's sound ahead of it runs far above: on the default patch,
    // the reverb first and the flutter fifth, 100 ms means of −0.12 at
    // 44.1 kHz (the sound's RMS −1.5 dBFS).
    constexpr DcPositions reverbFirst { 1, 2, 3, 4, 5, 0 }, inOrder { 0, 1, 2, 3, 4, 5 },
                          flutterSecond { 2, 3, 4, 1, 5, 0 }, flutterLast { 0, 1, 2, 5, 3, 4 },
                          flutterFirst { 1, 2, 3, 0, 4, 5 };
    const std::vector<int> allSix { 0, 1, 2, 3, 4, 5 };
    const DcCase cases[] = {
        { "default patch, the reverb first, the flutter fifth", dcDefaultPatch(), reverbFirst, allSix, {}, { 44100.0, 512 } },
        { "default patch, the reverb first, the flutter fifth", dcDefaultPatch(), reverbFirst, allSix, {}, { 192000.0, 64 } },
        { "default patch, in order", dcDefaultPatch(), inOrder, allSix, {}, { 48000.0, 64 } },
        { "default patch, the reverb then the flutter", dcDefaultPatch(), flutterSecond, allSix, {}, { 96000.0, 2048 } },
        { "default patch, the flutter last", dcDefaultPatch(), flutterLast, allSix, {}, { 48000.0, 128 } },
        { "default patch, the flutter first", dcDefaultPatch(), flutterFirst, allSix, {}, { 44100.0, 1024 } },
        { "default patch, only the reverb before the flutter", dcDefaultPatch(), reverbFirst, { 3, 5 }, {}, { 192000.0, 512 } },
        { "default patch, only the saturation before the flutter", dcDefaultPatch(), inOrder, { 0, 3 }, {}, { 96000.0, 512 } },
        { "default patch, only the chorus before the flutter", dcDefaultPatch(), inOrder, { 2, 3 }, {}, { 192000.0, 256 } },
        { "default patch, only the filter before the flutter, resonant", dcDefaultPatch(), inOrder, { 1, 3 },
          { { "FXFILTERFREQ", 800.0f }, { "FXFILTERRES", 6.0f }, { "FXFILTEROVERDRIVE", 1.0f } }, { 192000.0, 256 } },
        { "default patch, only the delay before the flutter, fed back", dcDefaultPatch(), flutterLast, { 3, 4 },
          { { "DELAYFEEDBACK", 0.7f }, { "DELAYRATEL", 0.13f }, { "DELAYRATER", 0.17f } }, { 88200.0, 1024 } },
        { "default patch, the reverb first, the flutter fed back and deep", dcDefaultPatch(), reverbFirst, allSix,
          { { "FLUTTERFEEDBACK", -6.0f }, { "FLUTTEROSC1DEPTH", 0.2f }, { "FLUTTEROSC1FREQ", 40.0f } }, { 44100.0, 512 } },
        { "default patch, the reverb first, long and bright", dcDefaultPatch(), reverbFirst, allSix,
          { { "REVERBFEEDBACK", 0.9f }, { "REVERBDELMULT", 0.5f }, { "REVERBLP", 12000.0f }, { "OUTGAIN", 0.01f } }, { 48000.0, 512 } },
        { "one saw, the reverb first, the flutter fifth", dcOneSaw(), reverbFirst, allSix, {}, { 192000.0, 512 } },
    };

    // The sound's own, once for each patch and rate (every effect off).
    std::map<juce::String, double> ownMeans;
    constexpr double length = 1.0, settled = 0.25;
    const auto notes = heldChordForDc();
    const auto ownMeanOf = [&] (const DcCase& c)
    {
        const auto dryPatch = dcPatchOf (c, false);
        juce::String key (c.format.rate);
        for (const auto& setting : dryPatch)
            key << " " << setting.id << "=" << setting.plain;
        if (const auto known = ownMeans.find (key); known != ownMeans.end())
            return known->second;
        auto dry = pluginWith (c.format, dryPatch);
        if (dry == nullptr)
            return 1.0;
        const auto own = render (*dry, c.format, length, notes).out;
        const int from = samplesOf (c.format, settled);
        return ownMeans[key] = audiomeasure::largestMean (own, from, own.getNumSamples() - from, c.format.rate);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ", " + traceOf (c.format));
        auto plugin = pluginWith (c.format, dcPatchOf (c, true));
        ASSERT_NE (plugin, nullptr);
        const auto out = render (*plugin, c.format, length, notes).out;

        const int from = samplesOf (c.format, settled), count = out.getNumSamples() - from;
        const auto mean = audiomeasure::largestMean (out, from, count, c.format.rate);
        const auto ownMean = ownMeanOf (c);
        std::cout << "[ figures  ] " << c.name << ", " << traceOf (c.format) << ": largest 100 ms mean " << mean
                  << " (the sound with the effects off " << ownMean << "), RMS " << steps::levelDb (out, from, count) << " dBFS, peak " << decibels (out.getMagnitude (from, count)) << " dBFS"
                  << std::endl;
        EXPECT_LT (out.getMagnitude (from, count), 0.99f) << "(the output limits from there)";
        EXPECT_LT (ownMean, 2.0e-4);
        EXPECT_LT (mean, 1.0e-3);
    }
}
