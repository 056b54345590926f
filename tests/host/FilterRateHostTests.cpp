// Filter 1 at every rate, heard through the built bundle: a saw C4's level
// in the audio band through each filter model, at its default and at a few
// cutoffs and resonances, against the same saw with the filter off, at 44.1,
// 48, 96 and 192 kHz.
//
// The ladder's low-pass responses lose level to their resonance loop, and by
// how much depends on the rate: every stage's state enters the loop with the
// weight beta = (G / (1 + g))^2, g = tan (pi fc / fs), G = g / (1 + g), which
// shrinks as the rate grows, and the loop passes low frequencies at
// alpha0 / (1 + 4 K beta alpha0), alpha0 = 1 / (1 + K G^4). That gain alone
// makes the difference: with it taken out the note is alike at every rate.
// The high-pass and band-pass responses set at 5 kHz and above are not alike
// (their trapezoidal stages squeeze the band below a cutoff near Nyquist,
// and the saw's own top octave differs between the rates): their figures
// are printed, not checked.
#include "HostTestSupport.h"

#include <iostream>

using namespace hosttest;

namespace
{
constexpr double filterRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

struct FilterCase
{
    int type;   // the filter type's index, 1 "Ladder-LP2" .. 10 "KRG Multi"
    float cutoff, resonance;
    bool checked;
};

bool isLadderLowPass (int type)
{
    return type == 1 || type == 2;
}

// The ladder loop's gain at low frequencies, in dB, at this rate.
double ladderLoopGainDb (double rate, const FilterCase& c)
{
    const double K = std::min (3.88, (double) c.resonance * 0.2 * 3.88);
    const double g = std::tan (juce::MathConstants<double>::pi * (double) c.cutoff / rate);
    const double G = g / (1.0 + g);
    const double beta = (G / (1.0 + g)) * (G / (1.0 + g));
    const double alpha0 = 1.0 / (1.0 + K * G * G * G * G);
    return decibels (alpha0 / (1.0 + 4.0 * K * beta * alpha0));
}

// The level of the left channel's [start, start + length) between 20 Hz
// and 20 kHz, in dB: what is heard, without what a high rate carries above
// the audio band. Hann-windowed, so a strong low harmonic leaks nothing
// into the top of the band.
double audibleLevelDb (const juce::AudioBuffer<float>& buffer, int start, int length, double rate)
{
    int order = 0;
    while ((1 << order) < length)
        ++order;
    const int size = 1 << order;
    std::vector<float> data ((size_t) size * 2, 0.0f);
    for (int n = 0; n < length; ++n)
        data[(size_t) n] = buffer.getSample (0, start + n)
                         * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (length - 1)));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    double sum = 0.0;
    for (int k = 1; k <= size / 2; ++k)
        if (const double hz = k * rate / size; hz >= 20.0 && hz <= 20000.0)
            sum += (double) data[(size_t) k] * data[(size_t) k];
    return 10.0 * std::log10 (sum + 1e-30);
}

// A saw C4 from note-on through the filter settings given, its audible
// level over 0.1 to 0.3 s; the plug-in starts afresh from the settings.
double sawLevel (juce::AudioPluginInstance& plugin, const Format& format, const std::vector<Setting>& filter)
{
    applyPatch (plugin, filter, format.rate, format.block);
    const auto out = render (plugin, format, 0.3, { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } }).out;
    EXPECT_EQ (firstBadSample (out), "");
    return audibleLevelDb (out, samplesOf (format, 0.1), samplesOf (format, 0.2), format.rate);
}
} // namespace

TEST (FilterRateHost, ASawThroughEachFilterModelSoundsAlikeAtEveryRate)
{
    // Each model at its default cutoff and resonance (20 kHz, 1), then lower
    // cutoffs, with and without resonance. Checked cases: the filter's gain
    // (its level against the saw's with the filter off) spans at most 0.5 dB
    // over the four rates, the ladder's low-pass responses once the loop's
    // gain is taken out; and that loop gain accounts for the ladder's own
    // difference between 44.1 and 192 kHz within 0.2 dB.
    const FilterCase cases[] = {
        { 1, 20000.0f, 1.0f, true },  { 2, 20000.0f, 1.0f, true },  { 3, 20000.0f, 1.0f, false },
        { 4, 20000.0f, 1.0f, false }, { 5, 20000.0f, 1.0f, false }, { 6, 20000.0f, 1.0f, false },
        { 7, 20000.0f, 1.0f, true },  { 8, 20000.0f, 1.0f, false }, { 9, 20000.0f, 1.0f, true },
        { 10, 20000.0f, 1.0f, false },
        { 1, 20000.0f, 0.0f, true },  { 1, 5000.0f, 5.0f, true },   { 2, 1000.0f, 10.0f, true },
        { 3, 1000.0f, 1.0f, true },   { 4, 1000.0f, 5.0f, true },   { 5, 1000.0f, 1.0f, true },
        { 6, 300.0f, 5.0f, true },    { 7, 1000.0f, 5.0f, true },   { 7, 5000.0f, 1.0f, true },
        { 8, 1000.0f, 1.0f, true },   { 8, 300.0f, 5.0f, true },    { 9, 1000.0f, 5.0f, true },
        { 9, 5000.0f, 1.0f, true },   { 10, 1000.0f, 5.0f, true },  { 1, 20000.0f, 5.0f, true },
        { 3, 5000.0f, 5.0f, false },  { 6, 5000.0f, 1.0f, false },  { 7, 10000.0f, 5.0f, false },
        { 8, 10000.0f, 1.0f, false },
    };

    // The filter's gain by case and rate.
    std::vector<std::vector<double>> gains (std::size (cases));
    for (const double rate : filterRates)
    {
        const Format format { rate, blockSize };
        auto plugin = pluginWith (format, singleSaw());
        ASSERT_NE (plugin, nullptr);
        const double filterOff = sawLevel (*plugin, format, { { "FILTER1ONOFF", 0.0f } });
        for (size_t k = 0; k < std::size (cases); ++k)
            gains[k].push_back (sawLevel (*plugin, format, { { "FILTER1ONOFF", 1.0f }, { "FILTERTYPE", (float) cases[k].type },
                                                             { "FILTERFREQ", cases[k].cutoff },
                                                             { "FILTERRES", cases[k].resonance } })
                                - filterOff);
    }

    for (size_t k = 0; k < std::size (cases); ++k)
    {
        const auto& c = cases[k];
        const auto& gain = gains[k];
        SCOPED_TRACE (testing::Message() << "type " << c.type << ", " << c.cutoff << " Hz, resonance " << c.resonance);
        std::cout << "[ figures  ] type " << c.type << " at " << c.cutoff << " Hz, resonance " << c.resonance
                  << ": the filter's gain at 44.1, 48, 96, 192 kHz";
        for (const double g : gain)
            std::cout << " " << juce::String (g, 2);
        std::cout << " dB" << std::endl;
        if (! c.checked)
            continue;

        std::vector<double> residuals;
        for (size_t r = 0; r < gain.size(); ++r)
            residuals.push_back (isLadderLowPass (c.type) ? gain[r] - ladderLoopGainDb (filterRates[r], c) : gain[r]);
        const auto [lowest, highest] = std::minmax_element (residuals.begin(), residuals.end());
        EXPECT_LE (*highest - *lowest, 0.5);

        // A note far below the cutoff hears the loop's gain at low
        // frequencies and nothing else of the filter.
        if (isLadderLowPass (c.type) && c.cutoff >= 20000.0f)
            EXPECT_NEAR (gain.front() - gain.back(),
                         ladderLoopGainDb (filterRates[0], c) - ladderLoopGainDb (filterRates[3], c), 0.2);
    }
}
