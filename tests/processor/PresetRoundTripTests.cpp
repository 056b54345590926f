// A sound saved as a main preset through the processor's own preset manager,
// changed completely and loaded again: every parameter and row is back, and
// the instrument sounds exactly as it did once the load's voice rebuild is over.
#include "AudioMeasures.h"
#include "ProcessorTestSupport.h"
#include "host/StepMeasure.h"
#include "presets/PresetFolder.h"

#include <iostream>
#include <thread>

using namespace processortest;

namespace
{
// Saw and square, a resonant filter swept by an LFO, velocity on the pitch,
// the filter envelope on a pan, voice variance, delay and reverb on. Nothing
// random: fixed start phases and no noise or sample-and-hold sources.
void setSound (QuorvaneAudioProcessor& processor)
{
    struct Setting { const char* id; float value; };
    const Setting settings[] = {
        { "RANDOMOSCPHASE", 0.0f }, { "OUTGAIN", 0.8f }, { "NUMVOICES", 6.0f },
        { "OSC1WAVETYPE", 2.0f }, { "OSC2WAVETYPE", 5.0f }, { "OSC2COARSE", -12.0f }, { "OSC2GAIN", 0.6f },
        { "OSC3ON", 0.0f }, { "OSC4ON", 0.0f }, { "OSC5ON", 0.0f }, { "OSC6ON", 0.0f }, { "OSC7ON", 0.0f },
        { "FILTERFREQ", 3000.0f }, { "FILTERRES", 2.0f }, { "FILTERTYPE", 2.0f },
        { "ATTACK", 0.02f }, { "DECAY", 0.3f }, { "SUSTAIN", 0.6f }, { "RELEASE", 0.2f },
        { "LFO1FREQ", 3.0f }, { "DELAYBYPASS", 1.0f }, { "DELAYFEEDBACK", 0.4f }, { "REVERBBYPASS", 1.0f },
    };
    for (const auto& s : settings)
        setParameter (processor.parameters, s.id, s.value);

    setParameter (processor.voiceVarParameters, "V1CUTOFF", 300.0f);
    setParameter (processor.voiceVarParameters, "V1MASTERDETUNE", 10.0f);
    setParameter (processor.voiceVarParameters, "V2OSC2DETUNE", -15.0f);
}

void addRows (QuorvaneAudioProcessor& processor)
{
    processor.addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.4f);
    processor.addConnection ("VELOCITY", "OSC1FINE", "NONE", -1, false, 0.3f);
    processor.addConnection ("ADSR2", "OSC2PAN", "NONE", -1, false, -0.5f);
}

bool isEffectParameter (const juce::String& id)
{
    for (const char* prefix : { "SAT", "CHORUS", "FLUTTER", "DELAY", "REVERB", "FXFILTER" })
        if (id.startsWith (prefix))
            return true;
    return id.endsWith ("_POSITION") || id.endsWith ("BYPASS");
}


std::vector<ConnectionInfo> rowsWithoutIds (QuorvaneAudioProcessor& processor)
{
    std::vector<ConnectionInfo> rows;
    for (auto row : liveRows (processor))
    {
        row.parentId = 0;
        rows.push_back (row);
    }
    return rows;
}
} // namespace

TEST (PresetRoundTrip, LoadedPresetBringsBackEveryValueRowAndTheSameSound)
{
    PresetFolder::defaultRoot().deleteRecursively();

    auto processor = makePrepared (setSound);
    addRows (*processor);
    const auto savedValues = allParameterValues (*processor);
    const auto savedRows = rowsWithoutIds (*processor);
    int rendered = 10;
    render (*processor, rendered);

    ASSERT_EQ (processor->mainPresetManager.savePreset ("Round Trip", "test", "Lead", 3, ""), PresetStatus::ok);
    EXPECT_EQ (processor->getPresetData().currentPresetName, "Round Trip");

    // Change everything: other values, other rows, other offsets.
    // The effects are left alone: they carry a history of what they played
    // (gliding delay times, smoothed reverb lines) that no preset holds. So is
    // the quality: its matrix pass rate sets where the pass counter stands.
    int index = 0;
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ! isEffectParameter (ranged->paramID) && ranged->paramID != "SYNTHQUALITY")
            parameter->setValueNotifyingHost (std::fmod (0.3f + 0.37f * (float) index++, 1.0f));
    processor->refreshSettingsFromParameters();
    processor->matrixEditor.clearAllConnections();
    processor->addConnection ("LFO2", "REVERBDELAY", "NONE", -1, false, 0.9f);
    rendered += 10;
    render (*processor, 10);
    ASSERT_NE (allParameterValues (*processor), savedValues);

    ASSERT_EQ (processor->mainPresetManager.loadPreset ("Round Trip"), PresetStatus::ok);
    EXPECT_EQ (allParameterValues (*processor), savedValues);
    EXPECT_EQ (rowsOnly (rowsWithoutIds (*processor)), rowsOnly (savedRows));
    EXPECT_EQ (processor->getPresetData().currentPresetName, "Round Trip");

    // The load rebuilds the voices at the next block; the output gain glides
    // back over a few blocks.
    rendered += 10;
    render (*processor, 10);
    ASSERT_FALSE (processor->voicesNeedPreparing());
    EXPECT_EQ (processor->synth.getNumVoices(), 6);
    EXPECT_EQ (rowsWithoutIds (*processor), savedRows);

    // The same sound set directly, having run the same number of blocks.
    auto reference = makePrepared (setSound);
    addRows (*reference);
    render (*reference, rendered);
    ASSERT_EQ (reference->matrixSampleCounter, processor->matrixSampleCounter);

    const Events notes { { 0, synthtest::noteOn (57, 100) }, { 700, synthtest::noteOn (64, 60) },
                         { 9000, synthtest::noteOff (57) } };
    const auto expected = render (*reference, 30, notes);
    const auto actual = render (*processor, 30, notes);
    ASSERT_GT (synthtest::rms (expected, 0, 0, expected.getNumSamples()), 0.01);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;

    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (PresetRoundTrip, AnEffectSilentAtTheLoadStartsFromThePresetsSettings)
{
    // An all-wet delay whose time the preset shortens from 1.2 s to 0.25 s. A
    // delay gliding there from its old time sent the first echo of a note
    // played soon after the load far too late.
    PresetFolder::defaultRoot().deleteRecursively();
    const auto setDelayTime = [] (QuorvaneAudioProcessor& p, float seconds)
    {
        setParameter (p.parameters, "DELAYRATEL", seconds);
        setParameter (p.parameters, "DELAYRATER", seconds);
    };
    auto processor = makePrepared ([&] (QuorvaneAudioProcessor& p)
    {
        setPlainSound (p);
        for (const auto& [id, value] : { std::pair { "DELAYBYPASS", 1.0f }, { "DELAYDRYWET", 1.0f }, { "DELAYFEEDBACK", 0.0f } })
            setParameter (p.parameters, id, value);
        setDelayTime (p, 0.25f);
    });
    ASSERT_EQ (processor->mainPresetManager.savePreset ("Short Echo", "test", "FX", 3, ""), PresetStatus::ok);

    setDelayTime (*processor, 1.2f);
    render (*processor, 100);
    ASSERT_EQ (processor->mainPresetManager.loadPreset ("Short Echo"), PresetStatus::ok);

    const int noteAt = 5 * blockSize;
    const auto out = render (*processor, 60, { { noteAt, synthtest::noteOn (69, 100) }, { noteAt + 960, synthtest::noteOff (69) } });
    const float threshold = 1.0e-3f * out.getMagnitude (0, 0, out.getNumSamples());
    int echo = noteAt;
    while (echo < out.getNumSamples() && std::abs (out.getSample (0, echo)) <= threshold)
        ++echo;
    EXPECT_NEAR ((echo - noteAt) / sampleRate, 0.25, 0.001);

    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (PresetRoundTrip, AStateOrAPresetSoundsWithItsDelaysFilterRange)
{
    // An all-wet echo at 0.25 s of a short saw note, with the delay's range
    // stored in a state (restored into a new instance before its preparation,
    // as a host reopens a project) or in a preset (loaded by another). Stored
    // at 1 kHz, the low-pass takes the echo's treble down, and the high-pass
    // its bass, by at least 12 dB against the same sound stored with the
    // range open, which still echoes the note as it is.
    PresetFolder::defaultRoot().deleteRecursively();
    struct Case
    {
        const char* name;
        bool viaPreset;
        float highPass, lowPass;
        double lowHz, highHz;     // the band the range takes down
    };
    const Case cases[] = {
        { "state, low-pass at 1 kHz", false, 20.0f, 1000.0f, 4000.0, 24000.0 },
        { "preset, low-pass at 1 kHz", true, 20.0f, 1000.0f, 4000.0, 24000.0 },
        { "state, high-pass at 1 kHz", false, 1000.0f, 21000.0f, 0.0, 250.0 },
        { "preset, high-pass at 1 kHz", true, 1000.0f, 21000.0f, 0.0, 250.0 },
    };

    const int noteAt = 2 * blockSize, numBlocks = 50;
    const auto echoOf = [&] (bool viaPreset, float highPass, float lowPass)
    {
        auto source = makePrepared ([&] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            const std::pair<const char*, float> settings[] = {
                { "OSC1WAVETYPE", 2.0f }, { "DELAYBYPASS", 1.0f }, { "DELAYDRYWET", 1.0f }, { "DELAYFEEDBACK", 0.0f },
                { "DELAYRATEL", 0.25f }, { "DELAYRATER", 0.25f }, { "DELAYHPF", highPass }, { "DELAYLPF", lowPass },
            };
            for (const auto& [id, value] : settings)
                setParameter (p.parameters, id, value);
        });

        auto player = std::make_unique<QuorvaneAudioProcessor>();
        if (viaPreset)
        {
            EXPECT_EQ (source->mainPresetManager.savePreset ("Echo Range", "test", "FX", 3, ""), PresetStatus::ok);
            player->prepareToPlay (sampleRate, blockSize);
            EXPECT_EQ (player->mainPresetManager.loadPreset ("Echo Range"), PresetStatus::ok);
        }
        else
        {
            const auto state = stateOf (*source);
            player->setStateInformation (state.getData(), (int) state.getSize());
            player->prepareToPlay (sampleRate, blockSize);
        }
        buildAskedVoices (*player);
        return render (*player, numBlocks, { { noteAt, synthtest::noteOn (45, 100) }, { noteAt + 4800, synthtest::noteOff (45) } });
    };

    const auto energy = [] (const juce::AudioBuffer<float>& out, double lowHz, double highHz)
    {
        return audiomeasure::energyBetween (out, 0, 0, out.getNumSamples(), sampleRate, lowHz, highHz);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto open = echoOf (c.viaPreset, 20.0f, 21000.0f);
        const auto stored = echoOf (c.viaPreset, c.highPass, c.lowPass);

        // The open range's echo: the note, all wet, at 0.25 s.
        const auto threshold = 1.0e-3f * open.getMagnitude (0, 0, open.getNumSamples());
        int echo = 0;
        while (echo < open.getNumSamples() && std::abs (open.getSample (0, echo)) <= threshold)
            ++echo;
        EXPECT_NEAR ((echo - noteAt) / sampleRate, 0.25, 0.001);

        const auto drop = 10.0 * std::log10 (energy (open, c.lowHz, c.highHz) / energy (stored, c.lowHz, c.highHz));
        std::cout << "[ figures  ] " << c.name << ": the echo's " << c.lowHz << "-" << c.highHz << " Hz " << drop << " dB down\n";
        EXPECT_GT (drop, 12.0);
    }
    PresetFolder::defaultRoot().deleteRecursively();
}

TEST (PresetRoundTrip, AHeldChordGoesOnThroughAPresetLoadAsThroughAStateOfTheSameSound)
{
    // A chord held by its keys, or by the pedal alone, in a bounce; between
    // two blocks another sound comes in (another wave, another pitch), as a
    // main preset or as the host's state of the same sound: with another
    // voice count, with legato on, or with the same voices. The chord goes on
    // in the new sound, sample for sample as through the state, and the
    // preset's bounce is the same every time.
    PresetFolder::defaultRoot().deleteRecursively();
    struct Case
    {
        const char* name;
        float voices, legato;
        bool pedal;
    };
    const Case cases[] = {
        { "another voice count", 4.0f, 0.0f, false },
        { "another voice count, held by the pedal", 8.0f, 0.0f, true },
        { "legato", 6.0f, 1.0f, false },
        { "the same voices", 6.0f, 0.0f, true },
    };

    // A sine a little wet with echoes, and velocity on each voice's pan.
    const auto setChordSound = [] (QuorvaneAudioProcessor& p)
    {
        setPlainSound (p);
        for (const auto& [id, value] : { std::pair { "NUMVOICES", 6.0f }, { "OUTGAIN", 0.6f }, { "SUSTAIN", 0.8f },
                                         { "RELEASE", 0.2f }, { "DELAYBYPASS", 1.0f }, { "DELAYDRYWET", 0.2f } })
            setParameter (p.parameters, id, value);
    };
    const auto withRow = [&setChordSound] (std::function<void (QuorvaneAudioProcessor&)> change)
    {
        auto processor = makePrepared ([&] (QuorvaneAudioProcessor& p)
        {
            setChordSound (p);
            if (change)
                change (p);
        });
        processor->addConnection ("VELOCITY", "OSC1PAN", "NONE", -1, false, 0.5f);
        return processor;
    };

    const int loadBlock = 12, pedalUpBlock = 24, numBlocks = 36;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = withRow ([&c] (QuorvaneAudioProcessor& p)
        {
            for (const auto& [id, value] : { std::pair { "NUMVOICES", c.voices }, { "LEGATO", c.legato },
                                             { "OSC1COARSE", 7.0f }, { "OSC1WAVETYPE", 4.0f }, { "DELAYDRYWET", 0.3f },
                                             { "OUTGAIN", 0.65f } })
                setParameter (p.parameters, id, value);
        });
        ASSERT_EQ (source->mainPresetManager.savePreset ("Next", "test", "Pad", 3, ""), PresetStatus::ok);
        const auto state = stateOf (*source);

        Events chord { { 0, synthtest::noteOn (57, 100) }, { 0, synthtest::noteOn (60, 80) }, { 0, synthtest::noteOn (64, 90) } };
        if (c.pedal)
            chord.insert (chord.begin(), { 0, synthtest::controller (64, 127) });
        for (const int key : { 57, 60, 64 })
            chord.push_back ({ (c.pedal ? 6 : numBlocks) * blockSize, synthtest::noteOff (key) });
        chord.push_back ({ pedalUpBlock * blockSize, synthtest::controller (64, 0) });

        // The bounce's blocks play on a thread of their own, as a host's
        // render thread: the load on this one is told apart from a block's
        // only by the bounce, which never dips its output for a change.
        const auto bounce = [&] (bool viaPreset)
        {
            auto processor = withRow ({});
            processor->setNonRealtime (true);
            juce::AudioBuffer<float> before, after;
            std::thread ([&] { before = render (*processor, loadBlock, chord); }).join();
            if (viaPreset)
                EXPECT_EQ (processor->mainPresetManager.loadPreset ("Next"), PresetStatus::ok);
            else
                processor->setStateInformation (state.getData(), (int) state.getSize());
            Events rest;
            for (const auto& [at, message] : chord)
                if (at >= loadBlock * blockSize)
                    rest.push_back ({ at - loadBlock * blockSize, message });
            std::thread ([&] { after = render (*processor, numBlocks - loadBlock, rest); }).join();
            EXPECT_EQ (processor->synth.getNumVoices(), (int) c.voices);

            juce::AudioBuffer<float> whole (2, numBlocks * blockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                whole.copyFrom (ch, 0, before, ch, 0, before.getNumSamples());
                whole.copyFrom (ch, before.getNumSamples(), after, ch, 0, after.getNumSamples());
            }
            return whole;
        };

        const auto preset = bounce (true);
        const int loadAt = loadBlock * blockSize, tenth = (int) (0.1 * sampleRate);
        EXPECT_GT (steps::levelDb (preset, loadAt, tenth), steps::levelDb (preset, loadAt - tenth, tenth) - 6.0)
            << "the chord stopped at the load";
        EXPECT_GT (synthtest::toneLevel (preset, 0, loadAt + blockSize, tenth, sampleRate, juce::MidiMessage::getMidiNoteInHertz (71)),
                   10.0 * synthtest::toneLevel (preset, 0, loadAt - tenth, tenth, sampleRate, juce::MidiMessage::getMidiNoteInHertz (71)))
            << "the chord did not take the preset's pitch";
        EXPECT_EQ (firstDifferingSample (bounce (false), preset), -1) << "the preset played otherwise than its state";
        EXPECT_EQ (firstDifferingSample (bounce (true), preset), -1) << "the bounce changed";
    }
    PresetFolder::defaultRoot().deleteRecursively();
}
