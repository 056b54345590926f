// A chord held while the musician picks other main presets in the editor's
// browser, the host's audio thread playing in real time and every sample
// kept: the notes go on in each new sound, whether the preset brings another
// voice count, another voice mode or the same voices, and so do notes a held
// sustain pedal keeps, which its release then ends. Around each load the
// largest step stays near the held sound's, and the level has no hole.
#include "EnvelopeMeasure.h"
#include "HostTestSupport.h"
#include "StepMeasure.h"

#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace hosttest;

namespace
{
// Blocks played on an audio thread of its own, each started on its real-time
// deadline, every output sample kept (up to the given length); meanwhile this
// thread goes on as the host's message thread. MIDI sent goes into the next
// block, at its start.
class RecordedBlocks
{
public:
    RecordedBlocks (juce::AudioPluginInstance& p, int size, double seconds, const std::vector<juce::MidiMessage>& first)
        : plugin (p), samplesPerBlock (size), out (2, (int) (seconds * sampleRate))
    {
        out.clear();
        send (first);
        audio = std::thread ([this] { play(); });
    }

    ~RecordedBlocks() { stop(); }

    int samplesPlayed() const { return blocks.load() * samplesPerBlock; }

    // Waits for the audio thread to take what was sent before.
    void send (const std::vector<juce::MidiMessage>& messages)
    {
        while (numWaiting.load() != 0)
            std::this_thread::yield();
        int count = 0;
        for (const auto& message : messages)
            if (count < (int) waiting.size())
                waiting[(size_t) count++] = message;
        numWaiting = count;
    }

    // Runs the message loop until the audio thread has played the seconds
    // given past the sample given.
    void dispatchUntilPlayed (int sample, double seconds)
    {
        const int until = sample + (int) (seconds * sampleRate);
        ASSERT_TRUE (dispatchUntil ([&] { return samplesPlayed() >= until || finished.load(); }));
        ASSERT_FALSE (finished.load()) << "the recording ran out";
    }

    const juce::AudioBuffer<float>& stop()
    {
        playing = false;
        if (audio.joinable())
            audio.join();
        return out;
    }

private:
    void play()
    {
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        const auto start = std::chrono::steady_clock::now();
        const auto blockLength = std::chrono::duration<double> (samplesPerBlock / sampleRate);
        for (int block = 0; playing; ++block)
        {
            const int at = block * samplesPerBlock;
            if (at + samplesPerBlock > out.getNumSamples())
            {
                finished = true;
                return;
            }
            std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (block * blockLength));

            midi.clear();
            if (const int count = numWaiting.load(); count != 0)
            {
                for (int i = 0; i < count; ++i)
                    midi.addEvent (waiting[(size_t) i], 0);
                numWaiting = 0;
            }
            buffer.clear();
            plugin.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, at, buffer, c, 0, samplesPerBlock);
            ++blocks;
        }
    }

    juce::AudioPluginInstance& plugin;
    const int samplesPerBlock;
    juce::AudioBuffer<float> out;
    std::array<juce::MidiMessage, 8> waiting;
    std::atomic<int> numWaiting { 0 };
    std::atomic<bool> playing { true }, finished { false };
    std::atomic<int> blocks { 0 };
    std::thread audio;
};

int samplesAt (double seconds) { return (int) (seconds * sampleRate); }

// C3 G3 C4 E4 struck, or let go; with the pedal pressed or let go first.
std::vector<juce::MidiMessage> chord (bool on, int pedal = -1)
{
    std::vector<juce::MidiMessage> messages;
    if (pedal >= 0)
        messages.push_back (juce::MidiMessage::controllerEvent (1, 64, pedal));
    for (const int key : { 48, 55, 60, 64 })
        messages.push_back (on ? juce::MidiMessage::noteOn (1, key, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, key));
    return messages;
}

// The output's declick: each fade takes this long.
constexpr double declickFadeSeconds = 0.003;

// How a load under a held sound was heard. The load lands somewhere between
// the click (clicked: nothing played before it can hear it) and the moment
// the host reads its parameters (read); the declick's dip is over a block
// and a fade after that (back). The dip (its fade out, its exact silence,
// its fade in) is found by its silence, the longest run between the click
// and the steady stretch after; the change lands in it, so what is heard
// of the load is the dip and the 20 ms on either side (where no dip is
// found: all from the click to the steady stretch after). The level of a
// steady stretch from a gap after back against the one ending a gap before
// the click; the level of the 20 ms from back against the later one (a
// chord's level beats over the period of its lowest difference tone, 15 ms
// here); the longest run of exact silence; the largest step heard against
// the held sound's largest in a stretch on either side of it (the steady
// ones when no dip is found); the longest run of 1 ms
// envelope means more than 6 dB under the quieter side's level from the
// click on, beside the longest such run in the held sounds on either side (a chord's partials
// beat: its means dip that far by themselves for a few ms); and the quietest
// 10 ms RMS (windows 1 ms apart) heard, leaving out the windows that overlap
// the dip, against the quietest 10 ms of the held sounds on either side of
// what is heard, from the steady stretch before to the end of the one after
// (a chord's beat moves its own 10 ms level by up to 8 dB, and the longer a
// span the deeper the beat it may hold). Around the dip alone: over a longer
// span (a slow machine's load) the chord's beat and its saws' jumps falling
// together reach beyond the stretches' own by chance.
struct LoadHeard
{
    int load = 0, longestSilence = 0;
    double levelChangeDb = 0.0, levelBackDb = 0.0, stepRatio = 0.0, quietestDb = 0.0;
    int holeMs = 0, heldHoleMs = 0;
    int heardTo = 0;
};

// The first sample of the longest run of exact silence in [start, end), or
// end when none.
int longestSilenceFrom (const juce::AudioBuffer<float>& out, int start, int end)
{
    int longest = 0, from = end, run = 0;
    for (int i = start; i < end; ++i)
    {
        const bool silent = out.getSample (0, i) == 0.0f && out.getSample (1, i) == 0.0f;
        run = silent ? run + 1 : 0;
        if (run > longest)
        {
            longest = run;
            from = i + 1 - run;
        }
    }
    return from;
}

// The quietest 10 ms RMS in [start, end), windows 1 ms apart, leaving out
// those that overlap [skipFrom, skipTo).
double quietestTenMsDb (const juce::AudioBuffer<float>& out, int start, int end, int skipFrom, int skipTo)
{
    const int window = samplesAt (0.01);
    double quietest = 0.0;
    bool any = false;
    for (int at = start; at + window <= end; at += samplesAt (0.001))
    {
        if (at < skipTo && at + window > skipFrom)
            continue;
        const double level = steps::levelDb (out, at, window);
        quietest = any ? std::min (quietest, level) : level;
        any = true;
    }
    return quietest;
}

// heldFrom and heldTo, where given, bound the whole time the sounds on either
// side are held (the last load's hearing, the next click).
LoadHeard hear (const juce::AudioBuffer<float>& out, const std::vector<double>& envelopeDb, std::pair<int, int> load,
                int blockSize, double stretchSeconds, double gapSeconds, int heldFrom = -1, int heldTo = -1)
{
    const auto [clicked, read] = load;
    const int back = read + blockSize + samplesAt (declickFadeSeconds), stretch = samplesAt (stretchSeconds);
    const int before = clicked - samplesAt (gapSeconds) - stretch, after = back + samplesAt (gapSeconds);
    LoadHeard heard;
    heard.load = read - clicked;
    heard.levelChangeDb = steps::levelDb (out, after, stretch) - steps::levelDb (out, before, stretch);
    heard.levelBackDb = steps::levelDb (out, back, samplesAt (0.02)) - steps::levelDb (out, after, stretch);
    heard.longestSilence = steps::longestSilence (out, clicked, after - clicked);

    const int fade = samplesAt (declickFadeSeconds), silentFrom = longestSilenceFrom (out, clicked, after);
    const bool dipped = heard.longestSilence > 0;
    const int dipFrom = dipped ? silentFrom - fade : after;
    const int dipTo = dipped ? silentFrom + heard.longestSilence + fade : after;
    const int heardFrom = dipped ? std::max (clicked, dipFrom - samplesAt (0.02)) : clicked;
    const int heardTo = dipped ? std::min (after, dipTo + samplesAt (0.02)) : after;

    // The held sounds' own largest steps, from right beside what is heard
    // over all the time each is held. A chord of sines is steepest where its
    // partials' slopes meet, which drifts with the chord's beat: a stretch a
    // slow load puts 100 ms away holds another part of it (steps 0.7 to 1.5
    // times those beside the dip). A chord of saws steps by up to 1.4 times
    // its 99.9th percentile where two of its jumps fall together, and more
    // where a jump falls near a sample and lands in one step rather than two:
    // rare enough that a 100 ms stretch may hold none while the 20 ms beside
    // a dip holds one (1.47 times the stretch's largest, the same jump).
    const int steadyBefore = ! dipped ? before : heldFrom >= 0 ? std::min (heardFrom - stretch, heldFrom) : heardFrom - stretch;
    const int steadyAfter = dipped ? heardTo : after;
    const int steadyAfterEnd = dipped ? std::max (heardTo + stretch, heldTo) : after + stretch;
    const float steady = std::max (steps::largestStep (out, steadyBefore, heardFrom - steadyBefore),
                                   steps::largestStep (out, steadyAfter, steadyAfterEnd - steadyAfter));
    heard.heardTo = heardTo;
    heard.stepRatio = steady > 0.0f ? steps::largestStep (out, heardFrom, heardTo - heardFrom) / steady : 1.0e9;
    heard.quietestDb = quietestTenMsDb (out, heardFrom, heardTo, dipFrom, dipTo)
                     - std::min (quietestTenMsDb (out, before, heardFrom, 0, 0),
                                 quietestTenMsDb (out, heardTo, after + stretch, 0, 0));

    const auto ms = [] (int sample) { return sample / samplesAt (0.001); };
    const double level = std::min (hilbert::steadyLevelDb (envelopeDb, ms (before), ms (before + stretch)),
                                   hilbert::steadyLevelDb (envelopeDb, ms (after), ms (after + stretch)));
    heard.holeMs = hilbert::holeIn (envelopeDb, ms (clicked), ms (after), level).longestMs;
    heard.heldHoleMs = std::max (hilbert::holeIn (envelopeDb, ms (before), ms (before + stretch), level).longestMs,
                                 hilbert::holeIn (envelopeDb, ms (after), ms (after + stretch), level).longestMs);
    return heard;
}

juce::String describe (const LoadHeard& heard)
{
    return "step " + juce::String (heard.stepRatio, 2) + " x the held sound's, longest silence " + juce::String (heard.longestSilence)
         + " samples (load " + juce::String (heard.load) + "), level back to " + juce::String (heard.levelBackDb, 1)
         + " dB of the new sound's, change " + juce::String (heard.levelChangeDb, 1) + " dB, hole " + juce::String (heard.holeMs)
         + " ms (held sound " + juce::String (heard.heldHoleMs) + " ms), quietest 10 ms beside the dip "
         + juce::String (heard.quietestDb, 1) + " dB";
}

// What every load under a held sound must sound like: no step above the held
// sound's beyond the bound, the output exactly silent for no longer than the
// load and the fades, the level back within 3 dB of the new sound's once the
// dip is over, and no hole in the level beyond the dip and the held sound's
// own beating.
void expectHiddenByTheDeclick (const LoadHeard& heard)
{
    const int fade = samplesAt (declickFadeSeconds);
    EXPECT_LE (heard.stepRatio, steps::boundOverSteady) << "the load clicked";
    EXPECT_LE (heard.longestSilence, heard.load + 2 * fade) << "the output stayed silent past the load";
    EXPECT_GT (heard.levelBackDb, -3.0) << "the level was not back after the load";
    EXPECT_GT (heard.quietestDb, -3.0) << "the level fell beside the dip";
    // A run of milliseconds counts the one it partly covers at either end,
    // and the silence and fades' last part of a millisecond too.
    const int millisecond = samplesAt (0.001);
    EXPECT_LE (heard.holeMs, (heard.longestSilence + 2 * fade + millisecond - 1) / millisecond + 2 + heard.heldHoleMs)
        << "a hole in the level";
}

// The level of a tone in the 100 ms from the sample given.
double toneAt (const juce::AudioBuffer<float>& out, int from, int key)
{
    return toneLevel (out, 0, from, samplesAt (0.1), sampleRate, juce::MidiMessage::getMidiNoteInHertz (key));
}

// The load (clicked, read) heard through, and the held notes in the new
// sound: a key the chord did not sound before sounds after it.
void expectHeardThrough (const juce::AudioBuffer<float>& out, const std::vector<double>& envelopeDb,
                         std::pair<int, int> load, int blockSize, int newKey, const juce::String& what)
{
    const auto heard = hear (out, envelopeDb, load, blockSize, 0.2, 0.05);
    std::cout << what << ": " << describe (heard) << std::endl;
    SCOPED_TRACE (what + ": " + describe (heard));
    EXPECT_GT (heard.levelChangeDb, -3.0) << "the held notes stopped or fell";
    expectHiddenByTheDeclick (heard);
    EXPECT_GT (toneAt (out, load.second + samplesAt (0.05), newKey), 10.0 * toneAt (out, load.first - samplesAt (0.15), newKey))
        << "the held notes did not take the new preset's sound";
}

// Clicks the browser's row (its rows start below the table's header, 25
// pixels apart) and waits until the host reads the preset's output
// gain; returns the samples played at the click and at that moment.
std::pair<int, int> pickRow (HostWindow& host, RecordedBlocks& blocks, juce::AudioPluginInstance& plugin, int row, float outputGain)
{
    const int clicked = blocks.samplesPlayed();
    clickAt (*host.view, 97.0f / 1173.0f, (74.0f + 25.0f * (float) row) / 696.0f);
    auto* gain = parameterOf (plugin, "OUTGAIN");
    const auto loadedGain = normalisedOf (plugin, "OUTGAIN", outputGain);
    EXPECT_TRUE (dispatchUntil ([&] { return std::abs (gain->getValue() - loadedGain) < 1.0e-4f; }))
        << "the click in the browser loaded no preset";
    return { clicked, blocks.samplesPlayed() };
}
} // namespace

class HeldChordThroughPresetsOnDesktop : public ::testing::TestWithParam<int>
{
};

TEST_P (HeldChordThroughPresetsOnDesktop, GoesOnInEachNewSoundWithoutAClickOrAHole)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    const int size = GetParam();
    auto plugin = HostedPlugin::create (sampleRate, size);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, size);
    auto sound = heldSine (0.3f);
    sound.push_back ({ "RELEASE", 0.05f });
    applyPatch (*plugin, sound, sampleRate, size);

    // The browser lists them in this order; each tells its load by its output
    // gain, and its sound by a key the chord before it does not sound.
    struct Pick
    {
        const char* name;
        std::vector<Setting> settings;
        int newKey;
    };
    const Pick picks[] = {
        { "A Fewer Voices", { { "NUMVOICES", 6.0f }, { "OSC1COARSE", 12.0f }, { "OUTGAIN", 0.31f } }, 76 },
        { "B Legato", { { "NUMVOICES", 6.0f }, { "LEGATO", 1.0f }, { "OUTGAIN", 0.32f } }, 48 },
        { "C Same Voices", { { "NUMVOICES", 6.0f }, { "LEGATO", 1.0f }, { "OSC1COARSE", 7.0f }, { "OUTGAIN", 0.33f } }, 71 },
        { "D Pedal", { { "NUMVOICES", 8.0f }, { "OSC1COARSE", 12.0f }, { "OUTGAIN", 0.34f } }, 76 },
    };
    libraryMainFolder().deleteRecursively();
    for (const auto& pick : picks)
        ASSERT_TRUE (writeLibraryPreset (*plugin, pick.name, pick.settings));

    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    openBrowser (*host.view);
    const auto outputGainOf = [] (const Pick& pick) { return pick.settings.back().plain; };

    // Held by the keys through three loads.
    {
        std::vector<std::pair<int, int>> loads;
        juce::AudioBuffer<float> out;
        {
            RecordedBlocks blocks (*plugin, size, 8.0, chord (true));
            blocks.dispatchUntilPlayed (0, 0.35);
            for (int row = 0; row < 3; ++row)
            {
                loads.push_back (pickRow (host, blocks, *plugin, row, outputGainOf (picks[row])));
                blocks.dispatchUntilPlayed (loads.back().second, 0.3);
            }
            blocks.send (chord (false));
            blocks.dispatchUntilPlayed (blocks.samplesPlayed(), 0.2);
            out = blocks.stop();
        }
        EXPECT_EQ (firstBadSample (out), "");
        const auto envelope = hilbert::millisecondsDb (out, 0, sampleRate);
        for (size_t i = 0; i < loads.size(); ++i)
            expectHeardThrough (out, envelope, loads[i], size, picks[i].newKey, "blocks of " + juce::String (size) + ", " + picks[i].name);
    }

    // Held by the pedal alone: the load brings other voices, the notes go on
    // in them, and the pedal's release ends them.
    {
        std::pair<int, int> load;
        int pedalUp = 0;
        juce::AudioBuffer<float> out;
        {
            RecordedBlocks blocks (*plugin, size, 6.0, chord (true, 127));
            blocks.dispatchUntilPlayed (0, 0.1);
            blocks.send (chord (false));
            blocks.dispatchUntilPlayed (blocks.samplesPlayed(), 0.3);
            load = pickRow (host, blocks, *plugin, 3, outputGainOf (picks[3]));
            blocks.dispatchUntilPlayed (load.second, 0.3);
            pedalUp = blocks.samplesPlayed();
            blocks.send ({ juce::MidiMessage::controllerEvent (1, 64, 0) });
            blocks.dispatchUntilPlayed (pedalUp, 0.4);
            out = blocks.stop();
        }
        const juce::String what = "blocks of " + juce::String (size) + ", held by the pedal, " + picks[3].name;
        EXPECT_EQ (firstBadSample (out), "");
        expectHeardThrough (out, hilbert::millisecondsDb (out, 0, sampleRate), load, size, picks[3].newKey, what);
        // Released at 50 ms: 0.3 s after the pedal goes up nothing is left.
        EXPECT_LT (steps::levelDb (out, pedalUp + samplesAt (0.3), samplesAt (0.05)),
                   steps::levelDb (out, load.second + samplesAt (0.05), samplesAt (0.1)) - 60.0)
            << what << ": the pedal's release did not end the notes";
    }
}

INSTANTIATE_TEST_SUITE_P (HeldChordPresetHost, HeldChordThroughPresetsOnDesktop, ::testing::Values (64, 512),
                          [] (const ::testing::TestParamInfo<int>& info) { return "BlocksOf" + std::to_string (info.param); });

namespace
{
// The presets a musician steps through over a held sound, each changing
// something that reaches the notes at once, and the rows clicked in turn:
// sine to triangle and back, to variable sine and back, to saw and back,
// filter 1 switched on and off, oscillator 1's level down and up; last the
// host restores its state of the first. Each tells its load by its output
// gain (no two in turn have the same).
struct SoundChange
{
    const char* name;
    std::vector<Setting> settings;
};

const SoundChange soundChanges[] = {
    { "1 Triangle", { { "OSC1WAVETYPE", 4.0f }, { "OUTGAIN", 0.31f } } },
    { "2 Sine", { { "OSC1WAVETYPE", 1.0f }, { "OUTGAIN", 0.30f } } },
    { "3 Variable Sine", { { "OSC1WAVETYPE", 3.0f }, { "OUTGAIN", 0.32f } } },
    { "4 Saw", { { "OSC1WAVETYPE", 2.0f }, { "OUTGAIN", 0.29f } } },
    { "5 Filter On", { { "FILTER1ONOFF", 1.0f }, { "OUTGAIN", 0.31f } } },
    { "6 Oscillator Lower", { { "OSC1GAIN", 0.5f }, { "OUTGAIN", 0.33f } } },
};
constexpr int soundChangeRows[] = { 0, 1, 2, 1, 3, 1, 4, 1, 5, 1 };

} // namespace

class HeldSoundThroughSoundChangesOnDesktop : public ::testing::TestWithParam<std::tuple<int, bool>>
{
};

TEST_P (HeldSoundThroughSoundChangesOnDesktop, EachChangeIsHiddenByTheOutputsDeclick)
{
    // A held sine chord, or a single sine, through presets whose changes reach
    // its notes at once, and through a state the host restores. Around each load the largest step stays near the held
    // sound's (before or after, the larger), the output is exactly silent for
    // no longer than the load and the fades, and its level is back within
    // 3 dB of the new sound's within a block and a fade after the load.
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    const int size = std::get<0> (GetParam());
    const bool wholeChord = std::get<1> (GetParam());
    auto plugin = HostedPlugin::create (sampleRate, size);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, size);
    auto sound = heldSine (0.3f);
    sound.push_back ({ "RELEASE", 0.05f });
    sound.push_back ({ "FILTERFREQ", 1000.0f });
    applyPatch (*plugin, sound, sampleRate, size);

    libraryMainFolder().deleteRecursively();
    for (const auto& change : soundChanges)
        ASSERT_TRUE (writeLibraryPreset (*plugin, change.name, change.settings));

    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    openBrowser (*host.view);

    const std::vector<int> keys = wholeChord ? std::vector<int> { 48, 55, 60, 64 } : std::vector<int> { 48 };
    std::vector<juce::MidiMessage> on, off;
    for (const int key : keys)
    {
        on.push_back (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100));
        off.push_back (juce::MidiMessage::noteOff (1, key));
    }

    // Each load is heard from 100 ms stretches, 20 ms away.
    const double stretch = 0.1, gap = 0.02;
    const auto heardThrough = [&] (int read) { return read + size + samplesAt (declickFadeSeconds + gap + stretch); };
    std::vector<std::pair<int, int>> loads;
    juce::AudioBuffer<float> out;
    {
        // Room for loads that take long on a loaded machine.
        RecordedBlocks blocks (*plugin, size, 20.0, on);
        blocks.dispatchUntilPlayed (0, 0.2);
        juce::MemoryBlock triangle;
        for (const int row : soundChangeRows)
        {
            loads.push_back (pickRow (host, blocks, *plugin, row, soundChanges[row].settings.back().plain));
            blocks.dispatchUntilPlayed (heardThrough (loads.back().second), 0.0);
            if (triangle.isEmpty())
                triangle = stateOf (*plugin);
        }
        // The host restores a sound of its own while the notes sound.
        const int restoring = blocks.samplesPlayed();
        plugin->setStateInformation (triangle.getData(), (int) triangle.getSize());
        loads.push_back ({ restoring, blocks.samplesPlayed() });
        blocks.dispatchUntilPlayed (heardThrough (loads.back().second), 0.0);
        blocks.send (off);
        out = blocks.stop();
        out.setSize (2, blocks.samplesPlayed(), true);
    }
    EXPECT_EQ (firstBadSample (out), "");

    // Every sound here is the same chord with its timbre changed a little, and
    // its partials beat slowly: one 100 ms stretch may miss the deepest trough
    // that another catches, while a trough that meets a dip lengthens it. Each
    // load is allowed the chord's own longest trough over every held stretch.
    const auto envelope = hilbert::millisecondsDb (out, 0, sampleRate);
    std::vector<LoadHeard> heardLoads;
    int heldHoleMs = 0;
    for (size_t i = 0; i < loads.size(); ++i)
    {
        heardLoads.push_back (hear (out, envelope, loads[i], size, stretch, gap, i > 0 ? heardLoads[i - 1].heardTo : -1,
                                    i + 1 < loads.size() ? loads[i + 1].first : -1));
        heldHoleMs = std::max (heldHoleMs, heardLoads.back().heldHoleMs);
    }
    const char* previous = "the held sine";
    for (size_t i = 0; i < loads.size(); ++i)
    {
        auto heard = heardLoads[i];
        heard.heldHoleMs = heldHoleMs;
        const auto* name = i < std::size (soundChangeRows) ? soundChanges[soundChangeRows[i]].name : "the host's state of 1 Triangle";
        const auto what = "blocks of " + juce::String (size) + (wholeChord ? ", chord, " : ", sine, ") + previous + " -> " + name;
        previous = name;
        std::cout << what << ": " << describe (heard) << std::endl;
        SCOPED_TRACE (what + ": " + describe (heard));
        expectHiddenByTheDeclick (heard);
        EXPECT_GT (heard.levelChangeDb, -10.0) << "the held notes stopped";
    }
}

INSTANTIATE_TEST_SUITE_P (HeldChordPresetHost, HeldSoundThroughSoundChangesOnDesktop,
                          ::testing::Combine (::testing::Values (64, 512), ::testing::Values (false, true)),
                          [] (const ::testing::TestParamInfo<std::tuple<int, bool>>& info)
                          {
                              return "BlocksOf" + std::to_string (std::get<0> (info.param))
                                   + (std::get<1> (info.param) ? "Chord" : "Sine");
                          });
