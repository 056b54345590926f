// The sample rates and block sizes hosts and strict validators use, in one
// run with re-preparation between the rates: prepared for 4096 samples, then
// fed blocks of every awkward size up to that (0 included).
#include "HostTestSupport.h"

#include <random>

using namespace hosttest;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 22050.0, 1234.5678 };
constexpr int maximumBlockSize = 4096;

// The fixed sizes first, then random sizes between 0 and the maximum until
// the blocks cover the given number of samples.
std::vector<int> blockSizes (std::mt19937& random, int totalSamples)
{
    std::vector<int> sizes { 1, 2, 3, 17, 64, 511, 512, 4096 };
    int total = 0;
    for (const int size : sizes)
        total += size;
    std::uniform_int_distribution<int> anySize (0, maximumBlockSize);
    while (total < totalSamples)
    {
        sizes.push_back (anySize (random));
        total += sizes.back();
    }
    return sizes;
}

// Prepares the plug-in again at each rate and plays the events there in
// blocks of every size; hands each rate's output to the check.
void playAtEveryRate (juce::AudioPluginInstance& plugin, const Events& events, double seconds,
                      const std::function<void (double, const juce::AudioBuffer<float>&)>& check)
{
    std::mt19937 random (19);
    for (const double rate : rates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        plugin.prepareToPlay (rate, maximumBlockSize);
        const auto out = playBlocks (plugin, blockSizes (random, (int) (seconds * rate)), events);
        EXPECT_EQ (firstBadSample (out), "");
        check (rate, out);
    }
}
} // namespace

TEST (SampleRateHost, A4PlaysAt440HzAtEveryRateAndBlockSize)
{
    auto plugin = HostedPlugin::create (48000.0, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, maximumBlockSize);
    applyPatch (*plugin, singleSaw(), 48000.0, maximumBlockSize);

    playAtEveryRate (*plugin, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } }, 1.5,
                     [] (double rate, const juce::AudioBuffer<float>& out)
    {
        // The last second, well after the attack.
        const int length = (int) rate;
        const int start = out.getNumSamples() - length;
        EXPECT_GT (out.getRMSLevel (0, start, length), 0.01f);
        if (440.0 < rate / 2.0)
            EXPECT_NEAR (centsBetween (dominantFrequency (out, 0, start, length, rate), 440.0), 0.0, 1.0);
    });
}

TEST (SampleRateHost, FullPatchStaysInRangeAtEveryRateAndBlockSize)
{
    // Every oscillator, both filters resonating and every effect on, with
    // feedback: the most each rate has to carry.
    auto plugin = HostedPlugin::create (48000.0, maximumBlockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, maximumBlockSize);
    applyPatch (*plugin, { { "OUTGAIN", 1.0f }, { "FILTER2ONOFF", 1.0f }, { "FILTERFREQ", 12000.0f }, { "FILTERRES", 8.0f },
                           { "FILTER2FREQ", 15000.0f }, { "FILTER2RES", 8.0f }, { "FXFILTERFREQ", 18000.0f },
                           { "SATURATIONBYPASS", 1.0f }, { "SATAMOUNT", 20.0f }, { "FILTERBYPASS", 1.0f },
                           { "CHORUSBYPASS", 1.0f }, { "FLUTTERBYPASS", 1.0f }, { "DELAYBYPASS", 1.0f },
                           { "DELAYFEEDBACK", 0.9f }, { "REVERBBYPASS", 1.0f }, { "REVERBFEEDBACK", 1.0f } },
                48000.0, maximumBlockSize);

    const Events chord { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 127) },
                         { 5, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90) },
                         { 70, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) },
                         { 300, juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127) } };
    playAtEveryRate (*plugin, chord, 1.0, [] (double, const juce::AudioBuffer<float>& out)
    {
        EXPECT_GT (out.getRMSLevel (0, out.getNumSamples() / 2, out.getNumSamples() / 2), 0.01f);
    });
}

namespace
{
// A measure of one sound at one rate, in seconds or hertz (times and rates),
// or in decibels (levels).
struct RateMeasure
{
    const char* name;
    std::vector<Setting> patch;
    std::vector<std::pair<double, juce::MidiMessage>> events;   // at seconds
    double seconds;
    bool isLevel;
    std::function<double (const juce::AudioBuffer<float>&, double rate)> measure;
};

std::vector<Setting> sineWith (std::initializer_list<Setting> extra)
{
    auto patch = singleSaw();
    patch.push_back ({ "OSC1WAVETYPE", 1.0f });
    patch.insert (patch.end(), extra);
    return patch;
}

double frameAt (double seconds, double rate)
{
    return std::round (seconds * rate);
}

// When the pitch of a sine first passes the given note after the given time.
double timePitchPasses (const juce::AudioBuffer<float>& out, double rate, double from, double note)
{
    for (const auto& point : pitchTrack (out, 0, (int) frameAt (from, rate), out.getNumSamples() - (int) frameAt (from, rate), rate))
        if (point.hz >= noteFrequency (note))
            return point.seconds - from;
    return -1.0;
}

// How fast a modulated delay swings a held A4 between the given times.
double pitchSwingRate (const juce::AudioBuffer<float>& out, double rate, double from, double to)
{
    return modulationRate (pitchTrack (out, 0, (int) frameAt (from, rate), (int) frameAt (to - from, rate), rate), 0.5);
}

// The loudest 10 ms of a tail after the given time, and how long after that
// time the tail last stands within 40 dB of it.
std::pair<double, double> tail (const juce::AudioBuffer<float>& out, double rate, double from)
{
    constexpr double window = 0.01;
    const auto levels = levelEnvelope (out, 0, (int) frameAt (from, rate), rate, window);
    const double loudest = *std::max_element (levels.begin(), levels.end());
    double lastAbove = 0.0;
    for (size_t k = 0; k < levels.size(); ++k)
        if (levels[k] > loudest * 0.01)
            lastAbove = (double) (k + 1) * window;
    return { loudest, lastAbove };
}

const RateMeasure rateMeasures[] = {
    { "glide time to the middle of an octave", sineWith ({ { "NUMVOICES", 1.0f }, { "ALWAYSGLIDE", 1.0f }, { "GLIDEAMOUNT", 0.5f } }),
      { { 0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }, { 0.2, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100) } },
      1.0, false, [] (const auto& out, double rate) { return timePitchPasses (out, rate, 0.2, 66.0); } },
    { "chorus modulation rate",
      sineWith ({ { "CHORUSBYPASS", 1.0f }, { "CHORUSMIX", 1.0f }, { "CHORUSOSC1FREQ", 300.0f }, { "CHORUSOSC1DEPTH", 0.2f },
                  { "CHORUSOSC2DEPTH", 0.0f }, { "CHORUSOSC1PHASE", 0.0f }, { "CHORUSOSC2PHASE", 0.0f } }),
      { { 0.0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } },
      5.0, false, [] (const auto& out, double rate) { return pitchSwingRate (out, rate, 2.0, 5.0); } },
    { "flutter modulation rate",
      sineWith ({ { "FLUTTERBYPASS", 1.0f }, { "FLUTTEROSC1FREQ", 300.0f }, { "FLUTTEROSC1DEPTH", 0.2f },
                  { "FLUTTEROSC2DEPTH", 0.0f }, { "FLUTTEROSC1PHASE", 0.0f }, { "FLUTTEROSC2PHASE", 0.0f } }),
      { { 0.0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } },
      5.0, false, [] (const auto& out, double rate) { return pitchSwingRate (out, rate, 2.0, 5.0); } },
    { "reverb tail: time to 40 dB below its loudest", sineWith ({ { "REVERBBYPASS", 1.0f }, { "REVERBDRYWET", 1.0f } }),
      { { 1.5, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }, { 1.55, juce::MidiMessage::noteOff (1, 69) } },
      3.5, false, [] (const auto& out, double rate) { return tail (out, rate, 1.55).second; } },
    { "reverb tail: loudest level", sineWith ({ { "REVERBBYPASS", 1.0f }, { "REVERBDRYWET", 1.0f } }),
      { { 1.5, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) }, { 1.55, juce::MidiMessage::noteOff (1, 69) } },
      2.5, true, [] (const auto& out, double rate) { return decibels (tail (out, rate, 1.55).first); } },
    { "saturation emphasis band at SATFREQ",
      sineWith ({ { "SATURATIONBYPASS", 1.0f }, { "SATFREQ", 440.0f }, { "SATAMOUNT", 30.0f }, { "SATQ", 1.0f } }),
      { { 0.0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } },
      0.6, true, [] (const auto& out, double rate) { return decibels (toneLevel (out, 0, (int) frameAt (0.2, rate), (int) frameAt (0.4, rate), rate, 440.0)); } },
};
} // namespace

TEST (SampleRateHost, TimesRatesAndLevelsAgreeAtEveryRate)
{
    // What 48 kHz plays is the reference: at 44.1, 96 and 192 kHz every time
    // and rate is within 5 % of it and every level within 1 dB.
    for (const auto& m : rateMeasures)
    {
        SCOPED_TRACE (m.name);
        double reference = 0.0;
        for (const double rate : { 48000.0, 44100.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz");
            auto plugin = HostedPlugin::create (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (rate, blockSize);
            applyPatch (*plugin, m.patch, rate, blockSize);

            Events events;
            for (const auto& [seconds, message] : m.events)
                events.emplace_back ((int) frameAt (seconds, rate), message);
            const auto out = play (*plugin, (int) frameAt (m.seconds, rate) / blockSize + 1, events);
            EXPECT_EQ (firstBadSample (out), "");

            const double value = m.measure (out, rate);
            if (rate == 48000.0)
            {
                reference = value;
                ASSERT_GT (std::abs (value), 0.0);
                continue;
            }
            if (m.isLevel)
                EXPECT_NEAR (value, reference, 1.0);
            else
                EXPECT_NEAR (value / reference, 1.0, 0.05) << value << " against " << reference;
        }
    }
}

namespace
{
// A reverb tail's decay time and top level from the given second on (both
// channels): twice the time its backward-integrated energy (Schroeder's
// decay curve) takes from −5 to −35 dB, and its loudest 10 ms in dB.
std::pair<double, double> reverbTailFrom (const juce::AudioBuffer<float>& out, double rate, double from)
{
    const int start = (int) frameAt (from, rate);
    std::vector<double> remaining ((size_t) (out.getNumSamples() - start) + 1, 0.0);
    for (int i = out.getNumSamples() - 1; i >= start; --i)
    {
        double energy = 0.0;
        for (int c = 0; c < 2; ++c)
            energy += (double) out.getSample (c, i) * (double) out.getSample (c, i);
        remaining[(size_t) (i - start)] = remaining[(size_t) (i - start) + 1] + energy;
    }
    const auto secondsTo = [&] (double decibels)
    {
        const double level = remaining[0] * std::pow (10.0, decibels / 10.0);
        for (size_t i = 0; i < remaining.size(); ++i)
            if (remaining[i] <= level)
                return (double) i / rate;
        return (double) remaining.size() / rate;
    };

    double loudest = 0.0;
    for (int c = 0; c < 2; ++c)
        for (const double level : levelEnvelope (out, c, start, rate, 0.01))
            loudest = std::max (loudest, level);
    return { 2.0 * (secondsTo (-35.0) - secondsTo (-5.0)), decibels (loudest) };
}
} // namespace

TEST (SampleRateHost, TheReverbRingsAlikeAtEveryRateUpToHighFeedback)
{
    // A sine A4 from 1.0 to 1.2 s into the reverb, its feedback set by the
    // host before the note, every other setting at its default. At 44.1, 96
    // and 192 kHz the tail decays within 5 % of 48 kHz's time and peaks
    // within 1 dB. (The blocks last 10 ms at every rate: the reverb's
    // modulation runs only in the blocks it plays, so blocks of a fixed
    // sample count would start it at a different moment before the note,
    // and a tail of one sine hears the modulation's phase.)
    for (const auto& [feedback, seconds] : { std::pair { 0.2f, 3.0 }, { 0.5f, 5.2 }, { 0.8f, 8.2 }, { 0.95f, 9.2 } })
    {
        std::pair<double, double> reference;
        for (const double rate : { 48000.0, 44100.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << "feedback " << feedback << ", " << rate << " Hz");
            const Format format { rate, (int) std::lround (rate / 100.0) };
            auto patch = heldSine();
            patch.push_back ({ "REVERBBYPASS", 1.0f });
            auto plugin = pluginWith (format, patch);
            ASSERT_NE (plugin, nullptr);
            const Events note { { samplesOf (format, 1.0), juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) },
                                { samplesOf (format, 1.2), juce::MidiMessage::noteOff (1, 69) } };
            const auto r = render (*plugin, format, seconds, note, { setAt (0.0, "REVERBFEEDBACK", feedback) });
            EXPECT_EQ (firstBadSample (r.out), "");

            const auto tail = reverbTailFrom (r.out, rate, 1.2);
            std::cout << "[ figure   ] reverb feedback " << feedback << " at " << rate << " Hz: decays in " << tail.first
                      << " s, peaks at " << tail.second << " dB" << std::endl;
            if (rate == 48000.0)
            {
                reference = tail;
                continue;
            }
            EXPECT_NEAR (tail.first / reference.first, 1.0, 0.05);
            EXPECT_NEAR (tail.second, reference.second, 1.0);
        }
    }
}
