// Host automation as a DAW sends it: the new value reaches the plug-in with
// the next block, inside its audio processing, and the sound changes as the
// parameter says. A macro's writes to the oscillators' own parameters also
// reach the host's view of them, and the host's own switch changes leave the
// count as the host set it. And every parameter, driven to its ends and at
// random while notes play, never breaks the output.
#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

using namespace hosttest;

namespace
{
// Level of the component at one frequency (channel 0) over 8192 samples.
double levelAt (const juce::AudioBuffer<float>& buffer, int start, double hz)
{
    return audiomeasure::toneLevel (buffer, 0, start, 8192, sampleRate, hz);
}

double rmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return buffer.getRMSLevel (0, start, length);
}

juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

// Waits for the host's view of a parameter to reach a value the plug-in
// writes from its own message thread.
bool hostSees (juce::AudioPluginInstance& plugin, const char* id, float normalised)
{
    return dispatchUntil ([&] { return std::abs (parameterOf (plugin, id)->getValue() - normalised) < 1.0e-4f; });
}
} // namespace

TEST (AutomationHost, AutomatedParametersChangeTheSoundAsTheySay)
{
    // A4 (440 Hz) on one sine oscillator, unity output, filters and effects off.
    constexpr int note = 69;
    constexpr double a4 = 440.0;
    const Events held { { 0, on (note) }, { 12 * blockSize, off (note) } };

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, float>> setup;
        const char* id;
        float value;
        Events events;
        std::function<void (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)> check;
    };
    const Case cases[] = {
        { "a filter cutoff takes the saw's upper harmonics away", { { "OSC1WAVETYPE", 2.0f }, { "FILTER1ONOFF", 1.0f } },
          "FILTERFREQ", 500.0f, held,
          [] (auto& before, auto& after) { EXPECT_LT (levelAt (after, 2048, 6 * a4), 0.1 * levelAt (before, 2048, 6 * a4)); } },
        { "a wave type: the square brings the third harmonic", {}, "OSC1WAVETYPE", 5.0f, held,
          [] (auto& before, auto& after)
          {
              EXPECT_LT (levelAt (before, 2048, 3 * a4), 0.01 * levelAt (before, 2048, a4));
              EXPECT_GT (levelAt (after, 2048, 3 * a4), 0.2 * levelAt (after, 2048, a4));
          } },
        { "an envelope time: a half-second attack starts quietly", {}, "ATTACK", 0.5f, held,
          [] (auto& before, auto& after) { EXPECT_LT (rmsOf (after, 0, 2400), 0.1 * rmsOf (before, 0, 2400)); } },
        { "an effect mix: the saturation, all wet, adds the third harmonic",
          { { "SATURATIONBYPASS", 1.0f }, { "SATAMOUNT", 20.0f }, { "SATIN", 8.0f }, { "SATDRYWET", 0.0f } },
          "SATDRYWET", 1.0f, held,
          [] (auto& before, auto& after)
          {
              EXPECT_LT (levelAt (before, 2048, 3 * a4), 0.01 * levelAt (before, 2048, a4));
              EXPECT_GT (levelAt (after, 2048, 3 * a4), 0.05 * levelAt (after, 2048, a4));
          } },
        { "a macro: gain 0.5 halves the oscillator", {}, "MACROOSCGAIN", 0.5f, held,
          [] (auto& before, auto& after) { EXPECT_NEAR (rmsOf (after, 2048, 4096) / rmsOf (before, 2048, 4096), 0.5, 0.02); } },
        { "the voice count: one voice plays only the last note of a chord", {}, "NUMVOICES", 1.0f,
          { { 0, on (57) }, { 0, on (64) }, { 0, on (69) }, { 12 * blockSize, off (57) }, { 12 * blockSize, off (64) }, { 12 * blockSize, off (69) } },
          [] (auto& before, auto& after)
          {
              for (const double hz : { 220.0, 329.63 })
              {
                  EXPECT_GT (levelAt (before, 2048, hz), 0.3 * levelAt (before, 2048, a4)) << hz;
                  EXPECT_LT (levelAt (after, 2048, hz), 0.1 * levelAt (after, 2048, a4)) << hz;
              }
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);

        setPlain (*plugin, "OUTGAIN", 1.0f);
        setPlain (*plugin, "RANDOMOSCPHASE", 0.0f);
        setPlain (*plugin, "FILTER1ONOFF", 0.0f);
        setPlain (*plugin, "ATTACK", 0.0001f);
        setPlain (*plugin, "OSC1WAVETYPE", 1.0f);
        for (const char* id : { "OSC2ON", "OSC3ON", "OSC4ON", "OSC5ON", "OSC6ON", "OSC7ON" })
            setPlain (*plugin, id, 0.0f);
        for (const auto& [id, value] : c.setup)
            setPlain (*plugin, id, value);
        play (*plugin, 8);

        const auto before = play (*plugin, 16, c.events);
        play (*plugin, 30);

        // Applied inside the next block; a new voice count rebuilds the voices
        // (built aside meanwhile) and fades the output back in.
        setPlain (*plugin, c.id, c.value);
        if (juce::String (c.id) == "NUMVOICES")
            handOverVoiceChange (*plugin);
        play (*plugin, 60);
        const auto after = play (*plugin, 16, c.events);

        ASSERT_GT (rmsOf (before, 2048, 4096), 0.01);
        c.check (before, after);
        plugin->releaseResources();
    }
}

TEST (AutomationHost, AMacroAutomatedInTheBlockTellsTheHostItsOscillatorValues)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // Six oscillators on: the detune spreads +1, −1, +2, −2, +3, −3 steps and
    // centre. The count stays as the host has it: the plug-in writes nothing
    // back behind the host's change.
    setPlain (*plugin, "OSC7ON", 0.0f);
    play (*plugin, 2);
    dispatchFor (50);
    EXPECT_EQ (parameterOf (*plugin, "MACROOSCNUM")->getValue(), 1.0f);

    setPlain (*plugin, "MACROOSCDETUNE", 0.5f);
    play (*plugin, 2);
    const float expected[] = { 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f, 0.5f };
    for (int n = 1; n <= 7; ++n)
    {
        const auto id = "OSC" + juce::String (n) + "FINE";
        EXPECT_TRUE (hostSees (*plugin, id.toRawUTF8(), expected[n - 1])) << id;
    }
    plugin->releaseResources();
}

namespace
{
// Every report of a parameter change that reaches the host from the plug-in,
// on whichever thread the host's side of the plug-in delivers it.
struct EditRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const std::scoped_lock guard (lock);
        edited.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<int> edits()
    {
        const std::scoped_lock guard (lock);
        return edited;
    }

    std::mutex lock;
    std::vector<int> edited;
};
} // namespace

TEST (AutomationHost, AModulatedMacroSendsTheHostNoEditsAndLeavesTheOscillatorsAsTheyWere)
{
    // Two seconds of a chord, with and without a row LFO 1 → DETUNE, the
    // user's own tuning set on the third oscillator.
    const Events chord { { 0, on (57) }, { 0, on (64) }, { 0, on (69) } };
    constexpr int twoSeconds = (int) (2.0 * sampleRate) / blockSize;

    const auto playChord = [&] (bool withRow, std::vector<int>& edits, std::vector<float>& before, std::vector<float>& after)
    {
        auto plugin = HostedPlugin::create (sampleRate, blockSize);
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return juce::AudioBuffer<float>();
        plugin->prepareToPlay (sampleRate, blockSize);
        for (const auto& [id, plain] : { Setting { "RANDOMOSCPHASE", 0.0f }, Setting { "SLOP", 0.0f },
                                         Setting { "OSC3FINE", 30.0f }, Setting { "LFO1FREQ", 3.0f } })
            setPlain (*plugin, id, plain);
        play (*plugin, 2);

        auto master = masterOf (stateOf (*plugin));
        EXPECT_NE (master, nullptr);
        if (withRow && master != nullptr)
            addSavedMatrixRow (*master, "LFO1", "MACROOSCDETUNE", 1.0, 1);
        if (master != nullptr)
        {
            const auto state = withMaster (stateOf (*plugin), *master);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
        }
        before = settledParameterValues (*plugin);

        EditRecorder recorder;
        plugin->addListener (&recorder);
        auto output = play (*plugin, twoSeconds, chord);
        after = settledParameterValues (*plugin);
        plugin->removeListener (&recorder);
        edits = recorder.edits();
        plugin->releaseResources();
        return output;
    };

    std::vector<int> edits, editsWithoutRow;
    std::vector<float> before, after, beforeWithoutRow, afterWithoutRow;
    const auto modulated = playChord (true, edits, before, after);
    const auto plain = playChord (false, editsWithoutRow, beforeWithoutRow, afterWithoutRow);
    ASSERT_EQ (modulated.getNumSamples(), plain.getNumSamples());

    const auto first = edits.empty() ? -1 : edits.front();
    EXPECT_TRUE (edits.empty()) << edits.size() << " edits, the first of parameter "
                                << (first >= 0 && first < ourParameterCount ? layout::layoutRows[first].id : "(other)");
    ASSERT_EQ (after.size(), before.size());
    for (int n = 1; n <= 7; ++n)
    {
        const auto id = "OSC" + juce::String (n) + "FINE";
        const auto index = (size_t) indexOf (id.toRawUTF8());
        EXPECT_EQ (after[index], before[index]) << id;
    }
    EXPECT_EQ (after, before);
    EXPECT_NEAR (before[(size_t) indexOf ("OSC3FINE")], 0.65f, 1.0e-6f) << "the user's own tuning, 30 cents";

    // The row is heard: the detune moves against the plain chord.
    juce::AudioBuffer<float> difference (modulated);
    for (int c = 0; c < 2; ++c)
        difference.addFrom (c, 0, plain, c, 0, plain.getNumSamples(), -1.0f);
    const double plainLevel = plain.getRMSLevel (0, 0, plain.getNumSamples());
    ASSERT_GT (plainLevel, 0.01);
    EXPECT_GT (difference.getRMSLevel (0, 0, plain.getNumSamples()), 0.1 * plainLevel);
}

TEST (AutomationHost, ASwitchTheHostChangesWhileStoppedLeavesTheCountAsTheHostSetIt)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // With the editor open the plug-in's message thread is the host's, and a
    // host that is not playing hands its changes over there, as the editor's
    // own controls do. The count is still the host's.
    HostWindow window (*plugin);
    ASSERT_NE (window.view, nullptr);
    dispatchFor (100);
    setPlain (*plugin, "OSC7ON", 0.0f);
    setPlain (*plugin, "OSC6ON", 0.0f);
    dispatchFor (100);
    EXPECT_EQ (parameterOf (*plugin, "MACROOSCNUM")->getValue(), 1.0f);

    // And the state keeps it so: a new instance reads it as the host set it.
    const auto saved = stateOf (*plugin);
    auto restored = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (parameterOf (*restored, "MACROOSCNUM")->getValue(), 1.0f);
    EXPECT_EQ (parameterOf (*restored, "OSC6ON")->getValue(), 0.0f);
}

namespace
{
constexpr int changesPerBlock = 24;
constexpr int randomRounds = 6;
} // namespace

TEST (AutomationHost, EveryParameterDrivenToItsEndsAndAtRandomWhileNotesPlay)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto& parameters = plugin->getParameters();

    std::mt19937 random (23);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    std::uniform_int_distribution<int> anyNote (24, 108), anyVelocity (1, 127), anyPosition (0, blockSize - 1);
    std::deque<int> held;

    // Rounds over all our parameters in turn on the audio thread, a few
    // changes with every block while notes come and go.
    const auto automate = [&] (int numRounds, const std::function<float()>& nextValue)
    {
        float loudest = 0.0f;
        onAudioThread ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::String firstFault;
            for (int next = 0; next < numRounds * ourParameterCount;)
            {
                for (int change = 0; change < changesPerBlock; ++change, ++next)
                    parameters[next % ourParameterCount]->setValue (nextValue());

                midi.clear();
                const int note = anyNote (random);
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) anyVelocity (random)), anyPosition (random));
                held.push_back (note);
                if (held.size() > 6)
                {
                    midi.addEvent (juce::MidiMessage::noteOff (1, held.front()), anyPosition (random));
                    held.pop_front();
                }

                buffer.clear();
                plugin->processBlock (buffer, midi);
                if (firstFault.isEmpty())
                    firstFault = firstBadSample (buffer);
                loudest = std::max (loudest, buffer.getMagnitude (0, blockSize));
            }
            EXPECT_EQ (firstFault, "");
        });
        return loudest;
    };

    // Every parameter to its lowest value, then to its highest; after each
    // round the host prepares again (as when its buffer size changes), so the
    // engine takes every setting at that end at once. Then random values with
    // the ends among them.
    for (const float end : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (end);
        automate (1, [end] { return end; });
        prepareAgain (*plugin, sampleRate, blockSize);
        automate (1, [end] { return end; });
    }
    const float loudest = automate (randomRounds, [&]
    {
        return random() % 8 == 0 ? (float) (random() % 2) : anyValue (random);
    });
    EXPECT_GT (loudest, 0.01f);
}
