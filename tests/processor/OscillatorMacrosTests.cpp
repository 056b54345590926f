// The oscillator macros through the real processor: one macro value spread
// over the seven oscillators' own parameters, by the odd or even number of
// oscillators switched on.
#include "ProcessorTestSupport.h"
#include "AllocationCounter.h"
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/EditorChange.h"
#include "presets/PresetFolder.h"

#include <chrono>
#include <future>
#include <map>
#include <thread>

using namespace processortest;

namespace
{
using Normalised = std::array<float, 7>;
constexpr float unchanged = -1.0f;

// A macro set with some oscillators switched off, and the normalised values
// the oscillators' target parameters end with.
struct SpreadCase
{
    const char* name;
    std::vector<int> off;
    const char* macro;
    float value;
    const char* target;
    Normalised expected;
};

class Macros : public ::testing::Test
{
protected:
    float normalised (const juce::String& id) { return processor->parameters.getParameter (id)->getValue(); }

    Normalised family (const char* suffix)
    {
        Normalised values {};
        for (int k = 0; k < 7; ++k)
            values[(size_t) k] = normalised ("OSC" + juce::String (k + 1) + suffix);
        return values;
    }

    void expectFamily (const char* suffix, const Normalised& expected, const Normalised& before)
    {
        const auto actual = family (suffix);
        for (size_t k = 0; k < 7; ++k)
        {
            SCOPED_TRACE (testing::Message() << "OSC" << k + 1 << suffix);
            EXPECT_NEAR (actual[k], expected[k] == unchanged ? before[k] : expected[k], 1.0e-5f);
        }
    }

    void switchOff (std::initializer_list<int> oscillators)
    {
        for (int n : oscillators)
            setParameter (processor->parameters, "OSC" + juce::String (n) + "ON", 0.0f);
    }

    void forEveryVoice (const std::function<void (SynthVoice&)>& check) { processortest::forEveryVoice (*processor, check); }

    // From a fresh processor whose target values all differ, so that what a
    // spread leaves alone shows.
    void checkSpread (const SpreadCase& c)
    {
        SCOPED_TRACE (c.name);
        processor = makePrepared();
        for (int n = 1; n <= 7; ++n)
        {
            auto* parameter = processor->parameters.getParameter ("OSC" + juce::String (n) + c.target);
            parameter->setValueNotifyingHost (0.1f * (float) n);
        }
        for (int n : c.off)
            switchOff ({ n });
        const auto before = family (c.target);
        setParameter (processor->parameters, c.macro, c.value);
        expectFamily (c.target, c.expected, before);
    }

    std::unique_ptr<QuorvaneAudioProcessor> processor = makePrepared();
};
} // namespace

TEST_F (Macros, DetuneAndPanSpreadFollowTheOddOrEvenPattern)
{
    const SpreadCase cases[] = {
        { "six on, detune 0.5", { 7 }, "MACROOSCDETUNE", 0.5f, "FINE", { 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f, 0.5f } },
        { "seven on, detune 0.5", {}, "MACROOSCDETUNE", 0.5f, "FINE", { 0.5f, 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f } },
        { "three on, detune -1", { 4, 5, 6, 7 }, "MACROOSCDETUNE", -1.0f, "FINE", { 0.5f, 0.3f, 0.7f, 0.1f, 0.9f, 0.0f, 1.0f } },
        { "seven on, pan spread 0.5", {}, "MACROOSCPANSPREAD", 0.5f, "PAN", { 0.5f, 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f } },
        { "two on, pan spread 1", { 3, 4, 5, 6, 7 }, "MACROOSCPANSPREAD", 1.0f, "PAN", { 0.7f, 0.3f, 0.9f, 0.1f, 1.0f, 0.0f, 0.5f } },
    };
    for (const auto& c : cases)
        checkSpread (c);

    // The voices take the spread: the six-on detune is +20, −20, +40, −40, +60, −60 and 0 cents.
    processor = makePrepared();
    switchOff ({ 7 });
    setParameter (processor->parameters, "MACROOSCDETUNE", 0.5f);
    const float cents[] = { 20.0f, -20.0f, 40.0f, -40.0f, 60.0f, -60.0f, 0.0f };
    forEveryVoice ([&cents] (SynthVoice& voice)
    {
        for (size_t k = 0; k < 7; ++k)
            EXPECT_NEAR (voice.oscFines[k]->baseValue, cents[k], 1.0e-3f);
    });
}

TEST_F (Macros, MixAndGainSetTheGainsByTheNumberOfOscillatorsOn)
{
    // Gains are normalised: 0.5 is unity, negative values stop at 0.
    const SpreadCase cases[] = {
        { "seven on, mix 1", {}, "MACROOSCMIX", 1.0f, "GAIN", { 1.0f, 0.25f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "four on, mix 0.5", { 5, 6, 7 }, "MACROOSCMIX", 0.5f, "GAIN", { 0.75f, 0.75f, 0.335f, 0.335f, 0.165f, 0.165f, unchanged } },
        { "two on, mix -1", { 3, 4, 5, 6, 7 }, "MACROOSCMIX", -1.0f, "GAIN", { 0.0f, 0.0f, unchanged, unchanged, unchanged, unchanged, unchanged } },
        { "seven on, gain 0.5", {}, "MACROOSCGAIN", 0.5f, "GAIN", { 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f } },
        { "six on, gain 2", { 7 }, "MACROOSCGAIN", 2.0f, "GAIN", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, unchanged } },
    };
    for (const auto& c : cases)
        checkSpread (c);

    // With two on, the gain macro alone gives the first two the gain itself;
    // its listener then runs the mix macro, which refines it.
    processor = makePrepared();
    switchOff ({ 3, 4, 5, 6, 7 });
    setParameter (processor->parameters, "MACROOSCMIX", -1.0f);
    ASSERT_EQ (normalised ("OSC1GAIN"), 0.0f);
    processor->applyOscGainMacro();
    EXPECT_EQ (normalised ("OSC1GAIN"), 1.0f);
    EXPECT_EQ (normalised ("OSC2GAIN"), 1.0f);

    // The voices follow the spread gains.
    processor = makePrepared();
    setParameter (processor->parameters, "MACROOSCMIX", 1.0f);
    forEveryVoice ([] (SynthVoice& voice)
    {
        EXPECT_NEAR (voice.oscGains[0]->baseValue, 2.0f, 1.0e-4f);
        EXPECT_NEAR (voice.oscGains[1]->baseValue, 0.5f, 1.0e-4f);
        EXPECT_NEAR (voice.oscGains[6]->baseValue, 0.0f, 1.0e-4f);
    });
}

TEST_F (Macros, PulseAndShapeSetEveryOscillator)
{
    setParameter (processor->parameters, "MACROOSCPULSE", 0.3f);
    expectFamily ("SHAPE", { 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f }, {});
    forEveryVoice ([] (SynthVoice& voice)
    {
        for (size_t k = 0; k < 7; ++k)
            EXPECT_NEAR (voice.oscShapes[k]->baseValue, 0.3f, 1.0e-5f);
    });

    // "Variable-Sine" on all seven, through their wave-type parameters.
    setParameter (processor->parameters, "MACROOSCSHAPE", 3.0f);
    expectFamily ("WAVETYPE", { 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f, 0.375f }, {});
    forEveryVoice ([] (SynthVoice& voice)
    {
        for (auto& channel : voice.channels)
            EXPECT_EQ (channel.oscillator.getWaveType(), OscManager::variableSine);
    });
}

TEST_F (Macros, ARepeatedValueWritesNothingButThePitchMacroWritesEveryTime)
{
    setParameter (processor->parameters, "MACROOSCDETUNE", 0.5f);
    setParameter (processor->parameters, "OSC2FINE", 10.0f);
    processor->applyOscDetuneMacro();
    EXPECT_NEAR (processor->oscFine[1]->baseValue, 10.0f, 1.0e-3f);

    // The pitch macro sets the coarse tunings' bases, for the voices too,
    // while each coarse parameter goes on reading what the host set.
    setParameter (processor->parameters, "MACROOSCPITCH", 5.0f);
    for (size_t k = 0; k < 7; ++k)
    {
        EXPECT_NEAR (processor->oscCoarse[k]->baseValue, 5.0f, 1.0e-4f);
        EXPECT_EQ (plainValue (processor->parameters, "OSC" + juce::String (k + 1) + "COARSE"), 0.0f);
    }
    setParameter (processor->parameters, "OSC3COARSE", -7.0f);
    EXPECT_NEAR (processor->oscCoarse[2]->baseValue, -7.0f, 1.0e-4f);
    processor->applyOscPitchMacro();
    EXPECT_NEAR (processor->oscCoarse[2]->baseValue, 5.0f, 1.0e-4f);
    EXPECT_NEAR (plainValue (processor->parameters, "OSC3COARSE"), -7.0f, 1.0e-4f);
    forEveryVoice ([] (SynthVoice& voice) { EXPECT_NEAR (voice.oscCoarses[2]->baseValue, 5.0f, 1.0e-4f); });
}

TEST_F (Macros, CountFromSevenToThreeSwitchesTheLastFourOffOneByOne)
{
    std::vector<float> counts;
    ParameterCallbackListener countWatcher ([&counts] (const juce::String&, float value) { counts.push_back (value); });
    processor->parameters.addParameterListener ("MACROOSCNUM", &countWatcher);

    const auto fines = family ("FINE"), pans = family ("PAN"), gains = family ("GAIN");
    setParameter (processor->parameters, "MACROOSCNUM", 3.0f);

    // The watcher hears the change itself only: the switches' listeners
    // leave the count to the message thread, which then finds it in line
    // with the switches. The switches that stay on were left alone.
    EXPECT_EQ (counts, (std::vector<float> { 3.0f }));
    processor->messageThreadRequests.runPending();
    EXPECT_EQ (counts, (std::vector<float> { 3.0f }));
    processor->parameters.removeParameterListener ("MACROOSCNUM", &countWatcher);
    EXPECT_EQ (plainValue (processor->parameters, "MACROOSCNUM"), 3.0f);
    EXPECT_EQ (family ("ON"), (Normalised { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ (processor->enabledOscCount, 3);
    EXPECT_FALSE (processor->enabledOscCountEven);

    // The spreads ran with unchanged macro values: nothing moved.
    EXPECT_EQ (family ("FINE"), fines);
    EXPECT_EQ (family ("PAN"), pans);
    EXPECT_EQ (family ("GAIN"), gains);
    forEveryVoice ([] (SynthVoice& voice)
    {
        for (size_t k = 0; k < 7; ++k)
            EXPECT_EQ (voice.oscillatorOn[k], k < 3 ? 1.0f : 0.0f);
    });
}

TEST_F (Macros, OnlyTheEditorsSwitchChangeGivesTheCountBackWithoutTheTail)
{
    // The host's change comes on the message thread too, as a host that is
    // not playing hands it over: only the editor's own gives the count back.
    struct Case
    {
        const char* name;
        bool fromEditor;
        int off;
        Normalised stored;
        int count;
        float countAfterwards;
    };
    const Case cases[] = {
        { "editor, OSC7 off", true, 7, { 1, 1, 1, 1, 1, 1, 0 }, 6, 6.0f },
        { "editor, OSC3 off", true, 3, { 1, 1, 0, 1, 1, 1, 1 }, 6, 6.0f },
        { "host, OSC7 off", false, 7, { 1, 1, 1, 1, 1, 1, 0 }, 6, 7.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = makePrepared();
        setParameter (processor->parameters, "SCOPEON", 0.0f);
        processor->presetData.presetChanged = false;

        auto& onSwitch = *processor->parameters.getParameter ("OSC" + juce::String (c.off) + "ON");
        if (c.fromEditor)
            EditorChange::setFromEditor (onSwitch, 0.0f);
        else
            onSwitch.setValueNotifyingHost (0.0f);
        for (size_t k = 0; k < 7; ++k)
            EXPECT_EQ (processor->oscOn[k], c.stored[k]);
        EXPECT_EQ (processor->enabledOscCount, c.count);
        EXPECT_TRUE (processor->enabledOscCountEven);

        // The count follows from the message thread, outside the switch's listener.
        EXPECT_EQ (plainValue (processor->parameters, "MACROOSCNUM"), 7.0f);
        processor->messageThreadRequests.runPending();
        EXPECT_EQ (plainValue (processor->parameters, "MACROOSCNUM"), c.countAfterwards);
        EXPECT_NEAR (normalised ("MACROOSCNUM"), (c.countAfterwards - 1.0f) / 6.0f, 1.0e-6f);
        forEveryVoice ([&c] (SynthVoice& voice)
        {
            for (size_t k = 0; k < 7; ++k)
                EXPECT_EQ (voice.oscillatorOn[k], c.stored[k]);
        });

        // Neither the switch nor the count given back reaches the tail.
        EXPECT_EQ (processor->readLastChange().id, "SCOPEON");
        EXPECT_FALSE (processor->presetData.presetChanged);
    }
}

TEST_F (Macros, AMacroSetBeforeTheFirstPreparationSpreadsAsAfterIt)
{
    // A host may set macros before it prepares the processor: the oscillators
    // follow as they would afterwards, the voices included.
    const std::pair<const char*, float> macros[] = {
        { "MACROOSCNUM", 2.0f },  { "MACROOSCDETUNE", 0.5f }, { "MACROOSCPANSPREAD", 0.5f }, { "MACROOSCMIX", 0.5f },
        { "MACROOSCSHAPE", 5.0f }, { "MACROOSCPULSE", 0.2f },  { "MACROOSCPITCH", 7.0f },
    };
    const auto setMacros = [&macros] (QuorvaneAudioProcessor& p)
    {
        for (const auto& [id, value] : macros)
            setParameter (p.parameters, id, value);
    };

    auto setBeforePreparing = std::make_unique<QuorvaneAudioProcessor>();
    setMacros (*setBeforePreparing);
    setBeforePreparing->prepareToPlay (sampleRate, blockSize);
    setMacros (*processor);

    const char* families[] = { "ON", "FINE", "PAN", "GAIN", "SHAPE", "WAVETYPE", "COARSE" };
    std::map<juce::String, Normalised> expected;
    for (const char* suffix : families)
        expected[suffix] = family (suffix);
    std::array<float, 7> coarseBases {};
    for (size_t k = 0; k < 7; ++k)
        coarseBases[k] = processor->oscCoarse[k]->baseValue;
    ASSERT_EQ (expected["ON"], (Normalised { 1, 1, 0, 0, 0, 0, 0 }));
    ASSERT_NEAR (expected["WAVETYPE"][3], 0.625f, 1.0e-6f);
    ASSERT_EQ (coarseBases[0], 7.0f);

    std::swap (processor, setBeforePreparing);
    for (const char* suffix : families)
    {
        SCOPED_TRACE (suffix);
        EXPECT_EQ (family (suffix), expected[suffix]);
    }
    forEveryVoice ([&coarseBases] (SynthVoice& voice)
    {
        for (size_t k = 0; k < 7; ++k)
        {
            EXPECT_EQ (voice.oscCoarses[k]->baseValue, coarseBases[k]);
            EXPECT_EQ (voice.oscillatorOn[k], k < 2 ? 1.0f : 0.0f);
        }
    });
}

namespace
{
// What a host's plug-in wrapper hears: every report of a parameter change.
struct HostSide : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        heard.emplace_back (index, value);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<float> reportsOf (const juce::AudioProcessorParameter* parameter) const
    {
        std::vector<float> values;
        for (const auto& [index, value] : heard)
            if (index == parameter->getParameterIndex())
                values.push_back (value);
        return values;
    }

    std::vector<std::pair<int, float>> heard;
};

float savedPlainValue (QuorvaneAudioProcessor& processor, const juce::String& id)
{
    return (float) processor.parameters.copyState().getChildWithProperty ("id", id).getProperty ("value");
}

// A processor a sound is loaded into, on the message thread or a host
// thread, prepared before the load or (as a DAW opens a project) after it;
// then the message thread runs what was asked of it.
using ProcessorStep = std::function<void (QuorvaneAudioProcessor&)>;
std::unique_ptr<QuorvaneAudioProcessor> loadedProcessor (bool onHostThread, bool preparedFirst, const ProcessorStep& beforeLoad,
                                                         const ProcessorStep& load)
{
    auto loaded = preparedFirst ? makePrepared() : std::make_unique<QuorvaneAudioProcessor>();
    if (beforeLoad)
        beforeLoad (*loaded);
    if (onHostThread)
        std::thread ([&] { load (*loaded); }).join();
    else
        load (*loaded);
    if (! preparedFirst)
        loaded->prepareToPlay (sampleRate, blockSize);
    loaded->messageThreadRequests.runPending();
    return loaded;
}
} // namespace

TEST_F (Macros, WrittenOffTheMessageThreadTheValuesReachTheStateAndTheHostAtOnce)
{
    // Host automation of a macro on the audio thread: the fine tunings, the
    // voices, the parameter state and the host follow in the same call,
    // without allocating. The host hears once more from the message thread
    // (a wrapper drops reports nested in its own parameter calls).
    HostSide host;
    host.heard.reserve (64);
    processor->addListener (&host);
    std::vector<std::pair<juce::String, float>> heard;
    heard.reserve (8);
    ParameterCallbackListener stateListener ([&heard] (const juce::String& id, float value) { heard.emplace_back (id, value); });
    processor->parameters.addParameterListener ("OSC2FINE", &stateListener);
    switchOff ({ 7 });
    auto* fine2 = processor->parameters.getParameter ("OSC2FINE");

    long allocations = 0;
    std::thread audio ([&]
    {
        auto* detune = processor->parameters.getParameter ("MACROOSCDETUNE");
        const float value = detune->convertTo0to1 (0.5f);
        ScopedAllocationCount count;
        detune->setValueNotifyingHost (value);
        allocations = count.count();
    });
    audio.join();

    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }
    expectFamily ("FINE", { 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f, 0.5f }, {});
    forEveryVoice ([] (SynthVoice& voice) { EXPECT_NEAR (voice.oscFines[1]->baseValue, -20.0f, 1.0e-3f); });
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_NEAR (heard[0].second, -20.0f, 1.0e-3f);
    EXPECT_NEAR (*processor->parameters.getRawParameterValue ("OSC2FINE"), -20.0f, 1.0e-3f);
    EXPECT_NEAR (savedPlainValue (*processor, "OSC2FINE"), -20.0f, 1.0e-3f);
    EXPECT_EQ (host.reportsOf (fine2), std::vector<float> { fine2->getValue() });

    processor->messageThreadRequests.runPending();
    EXPECT_EQ (heard.size(), 1u);
    EXPECT_EQ (host.reportsOf (fine2), std::vector<float> (2, fine2->getValue()));
    processor->parameters.removeParameterListener ("OSC2FINE", &stateListener);
    processor->removeListener (&host);
}

TEST_F (Macros, AModulatedMacroPlaysFromTheMatrixPassesWithoutAllocatingOrWritingAParameter)
{
    setParameter (processor->parameters, "LFO1FREQ", 3.0f);
    processor->addConnection ("LFO1", "MACROOSCDETUNE", "NONE", -1, false, 0.5f);
    render (*processor, 2, { { 0, synthtest::noteOn (60) } });

    long allocations = 0;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::thread audio ([&]
    {
        ScopedAllocationCount count;
        for (int block = 0; block < 8; ++block)
            processor->processBlock (buffer, midi);
        allocations = count.count();
    });
    audio.join();
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    // Seven on: the second oscillator is one step up, 40 · d cents for the
    // modulated d (normalised (20 d + 50) / 100 of −100..100). The voices play
    // it; the parameter, the processor's value and the saved state keep 0.
    const float d = processor->macroOscDetune->peekFinalValue();
    EXPECT_NE (d, 0.0f);
    forEveryVoice ([d] (SynthVoice& voice) { EXPECT_NEAR (voice.oscFines[1]->baseValue, 40.0f * d, 0.006f); });
    EXPECT_EQ (processor->oscFine[1]->baseValue, 0.0f);
    EXPECT_EQ (*processor->parameters.getRawParameterValue ("OSC2FINE"), 0.0f);
    EXPECT_EQ (savedPlainValue (*processor, "OSC2FINE"), 0.0f);
}

TEST_F (Macros, ModulationOfEachMacroReachesTheVoicesAloneAndGoesWithItsRow)
{
    // Seven on: oscillator 2 is one step up. What it plays for the macro's
    // modulated value, in its parameter's units (mix 0 and gain 1 otherwise).
    struct Case
    {
        const char* macro;
        const char* target;
        std::array<ModulationTargetSlot, 7> SynthVoice::* played;
        float (*secondOscillator) (float modulated);
    };
    const Case cases[] = {
        { "MACROOSCDETUNE", "FINE", &SynthVoice::oscFines, [] (float d) { return 40.0f * d; } },
        { "MACROOSCPANSPREAD", "PAN", &SynthVoice::oscPans, [] (float p) { return 0.4f * p; } },
        { "MACROOSCMIX", "GAIN", &SynthVoice::oscGains, [] (float m) { return 1.0f - 0.5f * m; } },
        { "MACROOSCGAIN", "GAIN", &SynthVoice::oscGains, [] (float g) { return g; } },
        { "MACROOSCPULSE", "SHAPE", &SynthVoice::oscShapes, [] (float b) { return b; } },
        { "MACROOSCPITCH", "COARSE", &SynthVoice::oscCoarses, [] (float c) { return c; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.macro);
        processor = makePrepared();
        const auto ownValue = [this, &c] (size_t k)
        {
            return plainValue (processor->parameters, "OSC" + juce::String (k + 1) + c.target);
        };
        const auto expectVoicesPlayOwnValues = [&]
        {
            forEveryVoice ([&] (SynthVoice& voice)
            {
                for (size_t k = 0; k < 7; ++k)
                    EXPECT_NEAR ((voice.*c.played)[k]->baseValue, ownValue (k), 1.0e-4f) << "OSC" << k + 1;
            });
        };

        // The user's own settings, all different.
        for (int n = 1; n <= 7; ++n)
            processor->parameters.getParameter ("OSC" + juce::String (n) + c.target)->setValueNotifyingHost (0.1f * (float) n);
        const auto own = family (c.target);
        expectVoicesPlayOwnValues();
        setParameter (processor->parameters, "LFO1FREQ", 3.0f);

        HostSide host;
        host.heard.reserve (64);
        processor->addListener (&host);
        std::vector<juce::String> heard;
        heard.reserve (64);
        ParameterCallbackListener stateListener ([&heard] (const juce::String& id, float) { heard.push_back (id); });
        for (int n = 1; n <= 7; ++n)
            processor->parameters.addParameterListener ("OSC" + juce::String (n) + c.target, &stateListener);

        const auto readOut = processor->readLastChange();
        processor->addConnection ("LFO1", c.macro, "NONE", -1, false, 0.5f);
        const int row = processor->matrixEditor.rowCounter;
        render (*processor, 12, { { 0, synthtest::noteOn (60) } });
        processor->messageThreadRequests.runPending();

        // Nothing the host, the parameter state or the console would see.
        EXPECT_TRUE (host.heard.empty()) << host.heard.size() << " reports";
        EXPECT_TRUE (heard.empty()) << heard.size() << " listener calls";
        EXPECT_EQ (processor->readLastChange().id, readOut.id);
        EXPECT_EQ (processor->readLastChange().writes, readOut.writes);
        EXPECT_EQ (family (c.target), own);

        // The voices play the spread of the modulated value.
        const auto* macro = dynamic_cast<AudioParameterConnectableValue&> (*processor->parameters.getParameter (c.macro))
                                .getConnectableValue().get();
        const float modulated = macro->peekFinalValue();
        EXPECT_GT (std::abs (modulated - macro->baseValue.load()), 1.0e-3f);
        forEveryVoice ([&] (SynthVoice& voice)
        {
            EXPECT_NEAR ((voice.*c.played)[1]->baseValue, c.secondOscillator (modulated), 0.006f);
        });

        // Without the row the oscillators play their own settings again.
        processor->modMatrixInterface.removeConnection (row);
        expectVoicesPlayOwnValues();
        render (*processor, 2);
        expectVoicesPlayOwnValues();
        EXPECT_EQ (family (c.target), own);

        for (int n = 1; n <= 7; ++n)
            processor->parameters.removeParameterListener ("OSC" + juce::String (n) + c.target, &stateListener);
        processor->removeListener (&host);
    }
}

TEST_F (Macros, TheMacrosOwnValueStillSpreadsIntoTheParametersWhileItIsModulated)
{
    setParameter (processor->parameters, "LFO1FREQ", 3.0f);
    processor->addConnection ("LFO1", "MACROOSCDETUNE", "NONE", -1, false, 0.5f);
    const int row = processor->matrixEditor.rowCounter;
    render (*processor, 4, { { 0, synthtest::noteOn (60) } });

    // The knob's (or the host's) value spreads as it is, not as modulated;
    // the voices go on playing the modulated spread.
    setParameter (processor->parameters, "MACROOSCDETUNE", 0.5f);
    expectFamily ("FINE", { 0.5f, 0.6f, 0.4f, 0.7f, 0.3f, 0.8f, 0.2f }, {});
    render (*processor, 2);
    const float d = processor->macroOscDetune->peekFinalValue();
    EXPECT_NE (d, 0.5f);
    forEveryVoice ([d] (SynthVoice& voice) { EXPECT_NEAR (voice.oscFines[1]->baseValue, 40.0f * d, 0.006f); });

    // A new count re-spreads the modulated value by the new pattern at the
    // next pass.
    switchOff ({ 7 });
    render (*processor, 1);
    const float six = processor->macroOscDetune->peekFinalValue();
    forEveryVoice ([six] (SynthVoice& voice)
    {
        EXPECT_NEAR (voice.oscFines[0]->baseValue, 40.0f * six, 0.006f);
        EXPECT_NEAR (voice.oscFines[6]->baseValue, 0.0f, 0.006f);
    });

    // The row given another destination: the fine tunings play their
    // parameters again, still spread for seven from the knob's 0.5.
    processor->addConnection ("LFO1", "FILTERFREQ", "NONE", row, false, 0.5f);
    render (*processor, 2);
    forEveryVoice ([] (SynthVoice& voice)
    {
        const float sevenOn[] = { 0.0f, 20.0f, -20.0f, 40.0f, -40.0f, 60.0f, -60.0f };
        for (size_t k = 0; k < 7; ++k)
            EXPECT_NEAR (voice.oscFines[k]->baseValue, sevenOn[k], 1.0e-3f) << "OSC" << k + 1;
    });
}

TEST_F (Macros, ANewCountReachesTheModulatedSpreadsThroughTheNextMatrixPassEvenFromAStillSource)
{
    // Velocity is a still source: once a note has started, the pass that
    // carries it recomputes the macro no more, so only the count's own
    // replay can bring the new pattern.
    processor->addConnection ("VELOCITY", "MACROOSCDETUNE", "NONE", -1, false, 0.1f);
    render (*processor, 4, { { 0, synthtest::noteOn (60) } });
    const float d = processor->macroOscDetune->peekFinalValue();
    ASSERT_GT (d, 0.0f);

    // Seven on: oscillator 1 is the centre; six on: one step up, 40 · d cents.
    const auto expectFinesOf = [this] (std::array<float, 7> expected)
    {
        forEveryVoice ([&expected] (SynthVoice& voice)
        {
            for (size_t k = 0; k < 7; ++k)
                EXPECT_NEAR (voice.oscFines[k]->baseValue, expected[k], 0.006f) << "OSC" << k + 1;
        });
    };
    expectFinesOf ({ 0.0f, 40.0f * d, -40.0f * d, 80.0f * d, -80.0f * d, 120.0f * d, -120.0f * d });

    // The switch's listener leaves the spread to the matrix pass: a spread
    // written beside a running pass could mix both patterns.
    std::thread ([this] { switchOff ({ 7 }); }).join();
    expectFinesOf ({ 0.0f, 40.0f * d, -40.0f * d, 80.0f * d, -80.0f * d, 120.0f * d, -120.0f * d });

    render (*processor, 1);
    EXPECT_EQ (processor->macroOscDetune->peekFinalValue(), d);
    expectFinesOf ({ 40.0f * d, -40.0f * d, 80.0f * d, -80.0f * d, 120.0f * d, -120.0f * d, 0.0f });
}

TEST_F (Macros, ALoadedSoundKeepsItsOwnOscillatorValuesWhicheverThreadLoadsIt)
{
    // A sound whose fine tunings were spread by the detune macro and then one
    // of them set by hand, with six oscillators on (one switched off in the
    // editor, which gives the count back).
    PresetFolder::defaultRoot().deleteRecursively();
    EditorChange::setFromEditor (*processor->parameters.getParameter ("OSC2ON"), 0.0f);
    processor->messageThreadRequests.runPending();
    setParameter (processor->parameters, "MACROOSCDETUNE", 0.5f);
    setParameter (processor->parameters, "OSC1FINE", 33.0f);
    const auto fines = family ("FINE");
    ASSERT_EQ (processor->mainPresetManager.savePreset ("Spread", "", "", 0, ""), PresetStatus::ok);
    const auto state = stateOf (*processor);

    struct Case
    {
        const char* name;
        bool onHostThread;
        bool fromPreset;
        bool preparedFirst = true;
    };
    const Case cases[] = {
        { "state, message thread", false, false }, { "state, host thread", true, false },
        { "preset, message thread", false, true }, { "preset, host thread", true, true },
        { "state first into a new instance, prepared after", false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto loaded = loadedProcessor (c.onHostThread, c.preparedFirst, {}, [&] (QuorvaneAudioProcessor& p)
        {
            if (c.fromPreset)
                EXPECT_EQ (p.mainPresetManager.loadPreset ("Spread"), PresetStatus::ok);
            else
                p.setStateInformation (state.getData(), (int) state.getSize());
        });

        std::swap (processor, loaded);
        EXPECT_EQ (family ("FINE"), fines);
        EXPECT_EQ (family ("ON"), (Normalised { 1, 0, 1, 1, 1, 1, 1 }));
        EXPECT_EQ (plainValue (processor->parameters, "MACROOSCNUM"), 6.0f);
        EXPECT_EQ (processor->enabledOscCount, 6);

        // The macro counts as spread: a new count re-spreads nothing.
        setParameter (processor->parameters, "MACROOSCNUM", 5.0f);
        EXPECT_NEAR (processor->oscFine[0]->baseValue, 33.0f, 1.0e-3f);
        std::swap (processor, loaded);
    }
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST_F (Macros, AStateWhoseCountDisagreesWithItsSwitchesIsTakenAsItStands)
{
    // Saved before the message thread brought the count in line with the
    // switches (as a host's randomiser leaves it too): OSC3 off, MACROOSCNUM 7.
    switchOff ({ 3 });
    const auto state = stateOf (*processor);
    processor->messageThreadRequests.runPending();

    struct Case
    {
        const char* name;
        bool preparedFirst;
        bool onHostThread;
    };
    const Case cases[] = {
        { "new instance, state first", false, false }, { "prepared instance", true, false },
        { "prepared instance, host thread", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A count write-back of its own is still waiting when the state comes.
        auto loaded = loadedProcessor (c.onHostThread, c.preparedFirst,
                                       [] (QuorvaneAudioProcessor& p) { setParameter (p.parameters, "OSC5ON", 0.0f); },
                                       [&] (QuorvaneAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); });

        std::swap (processor, loaded);
        EXPECT_EQ (family ("ON"), (Normalised { 1, 1, 0, 1, 1, 1, 1 }));
        EXPECT_EQ (plainValue (processor->parameters, "MACROOSCNUM"), 7.0f);
        EXPECT_EQ (processor->enabledOscCount, 6);
        forEveryVoice ([] (SynthVoice& voice)
        {
            for (size_t k = 0; k < 7; ++k)
                EXPECT_EQ (voice.oscillatorOn[k], k == 2 ? 0.0f : 1.0f);
        });
        std::swap (processor, loaded);
    }
}

// A state restored while a macro changes on another thread (host automation
// on the audio thread, the framework's reports on the plug-in's message
// thread, which a loaded machine can put anywhere in a load), forced to the
// unluckiest moment: the load has put every oscillator value in, exactly,
// and is about to end. The change is made there on another thread, waited
// for, from the recomputation of a modulated value that the load sets after
// the oscillators' (a voice's pan). The oscillators keep the values the state
// holds, every one: no macro writes over a sound while it loads. (Before, a
// macro changed on another thread than the loading one spread its pattern
// over the restored values.)
TEST_F (Macros, AMacroChangedOnAnotherThreadWhileAStateLoadsWritesNothingOverTheLoadedValues)
{
    struct Case
    {
        const char* macro;
        float saved, changedTo;
        const char* family;
    };
    const Case cases[] = {
        { "MACROOSCPANSPREAD", 1.5f, -1.2f, "PAN" },
        { "MACROOSCPULSE", 0.2f, 0.9f, "SHAPE" },
        { "MACROOSCSHAPE", 3.0f, 5.0f, "WAVETYPE" },
        { "MACROOSCNUM", 7.0f, 2.0f, "ON" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.macro);
        processor = makePrepared();
        setParameter (processor->parameters, c.macro, c.saved);
        // The oscillators' own values, none of them the macro's pattern.
        for (int n = 1; n <= 7; ++n)
        {
            auto* parameter = processor->parameters.getParameter ("OSC" + juce::String (n) + c.family);
            parameter->setValueNotifyingHost (juce::String (c.family) == "ON" ? (float) (n % 2) : 0.125f * (float) (n % 4));
        }
        setParameter (processor->parameters, "V8PAN", 0.5f);
        const auto state = stateOf (*processor);
        const auto saved = family (c.family);

        processor = makePrepared();
        auto& macro = *processor->parameters.getParameter (c.macro);
        const float changedTo = macro.convertTo0to1 (c.changedTo);
        bool reached = false, finished = false;
        std::future<void> unfinished;
        auto* voicePan = dynamic_cast<AudioParameterConnectableValue*> (processor->parameters.getParameter ("V8PAN"));
        ASSERT_NE (voicePan, nullptr);
        const auto value = voicePan->getConnectableValue();
        value->slowUntouched = false;
        value->onModulatedValueChanged = [&]
        {
            if (std::exchange (reached, true))
                return;
            auto other = std::async (std::launch::async, [&macro, changedTo] { macro.setValueNotifyingHost (changedTo); });
            finished = other.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
            if (! finished)
                unfinished = std::move (other);
        };
        processor->setStateInformation (state.getData(), (int) state.getSize());
        value->onModulatedValueChanged = nullptr;

        ASSERT_TRUE (reached) << "the load never reached the point of the change";
        EXPECT_TRUE (finished) << "the change on the other thread waited for the load";
        expectFamily (c.family, saved, saved);
    }
}
