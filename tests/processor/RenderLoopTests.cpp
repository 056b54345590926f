// The render loop heard from outside: sample-accurate notes, the matrix pass
// timing, the host's tempo, and reference renders of whole sounds bit for bit.
#include "GoldenOutput.h"
#include "ProcessorTestSupport.h"
#include "presets/PresetFolder.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace processortest;

namespace
{
int firstSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != 0.0f || buffer.getSample (1, i) != 0.0f)
            return i;
    return -1;
}

} // namespace

TEST (RenderLoop, NoteIsHeardFromTheSampleItArrivesAt)
{
    for (int position : { 0, 100, 511, 700 })
    {
        SCOPED_TRACE (position);
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "OSC1WAVETYPE", 2.0f);   // a saw: it starts away from 0
        });
        render (*processor, 2);   // the output gain settles
        const auto out = render (*processor, 2, { { position, synthtest::noteOn (69) } });
        // The voice starts at that sample; its envelope's first value is the
        // start of the attack, 0, so sound appears one sample later: a note
        // handled a sample late would first sound at position + 2.
        EXPECT_EQ (firstSoundingSample (out), position + 1);
        EXPECT_TRUE (isSilent (out, 0, position + 1));
        EXPECT_GT (synthtest::peak (out, 0, position + 1, 64), 0.0);
    }
}

TEST (RenderLoop, TempoComesFromThePlayHeadOncePerBlockAndBadTemposAreIgnored)
{
    struct Case
    {
        const char* name;
        std::optional<double> bpm;   // nullopt: the host gives no position
        float expected;
    };
    const Case cases[] = {
        { "no position", std::nullopt, 120.0f }, { "90 bpm", 90.0, 90.0f }, { "zero", 0.0, 120.0f },
        { "negative", -5.0, 120.0f }, { "not a number", std::nan (""), 120.0f }, { "fast", 180.0, 180.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestPlayHead head;
        if (c.bpm)
            head.position = TestPlayHead::withTempo (*c.bpm);

        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setParameter (p.parameters, "LFO1SYNC", 1.0f);
            setParameter (p.parameters, "LFO1SYNCMULT", 4.0f);   // "1"
            setParameter (p.parameters, "DELAYBYPASS", 1.0f);    // an effect that is off is handed nothing
            setParameter (p.parameters, "DELAYSYNC", 1.0f);
            setParameter (p.parameters, "DELAYSYNCRATEL", 4.0f); // a quarter note
        });
        processor->setPlayHead (&head);
        render (*processor, 1);

        EXPECT_EQ (processor->bpm.load(), c.expected);
        // The synced LFO and the delay follow the same tempo.
        const float lfoRate = (c.expected / 120.0f) / 2.0f;
        EXPECT_FLOAT_EQ (processor->synth.getSynthVoice (0)->lfos[0].getLastFrequency(), lfoRate);
        EXPECT_FLOAT_EQ (processor->effectChain.getSlotOf (EffectType::delay).delay.timeLeft, 0.25f * 120.0f / c.expected);
        processor->setPlayHead (nullptr);
    }
}

TEST (RenderLoop, EveryInstanceFollowsItsOwnTempo)
{
    TestPlayHead slow, alsoSlow;
    slow.position = TestPlayHead::withTempo (90.0);
    alsoSlow.position = TestPlayHead::withTempo (90.0);

    const auto synced = [] (QuorvaneAudioProcessor& p)
    {
        setParameter (p.parameters, "LFO1SYNC", 1.0f);
        setParameter (p.parameters, "LFO1SYNCMULT", 4.0f);
    };
    auto first = makePrepared (synced);
    auto second = makePrepared (synced);
    first->setPlayHead (&slow);
    second->setPlayHead (&alsoSlow);

    render (*first, 1);
    render (*second, 1);
    EXPECT_FLOAT_EQ (first->synth.getSynthVoice (0)->lfos[0].getLastFrequency(), 0.375f);
    EXPECT_FLOAT_EQ (second->synth.getSynthVoice (0)->lfos[0].getLastFrequency(), 0.375f);
    first->setPlayHead (nullptr);
    second->setPlayHead (nullptr);
}

// The display queues cost nothing until something reads them: the audio
// thread renders past them, and a reader that turns up later (an editor opened
// while notes play) is sized to the host's blocks and gets the blocks after it.
TEST (RenderLoop, DisplayQueuesAreMadeWhenFirstReadAndFilledFromThen)
{
    auto processor = makePrepared (setPlainSound);
    const auto queues = { &processor->scopeQueueRight, &processor->scopeQueueLeft,
                          &processor->levelQueueRight, &processor->levelQueueLeft };
    const auto heard = render (*processor, 4, { { 0, synthtest::noteOn (69) } });
    EXPECT_GT (synthtest::peak (heard, 0, 0, heard.getNumSamples()), 0.1);
    for (auto* queue : queues)
        EXPECT_FALSE (queue->isOpen()) << "nothing read them: no ring was made";

    // Prepared again while closed: still nothing made.
    processor->prepareToPlay (sampleRate, 256);
    render (*processor, 2, {}, 256);
    for (auto* queue : queues)
        EXPECT_FALSE (queue->isOpen());

    for (auto* queue : queues)
        EXPECT_EQ (queue->getNumReady(), 0) << "the first read makes an empty ring";
    const auto played = render (*processor, 3, {}, 256);
    juce::AudioBuffer<float> shown;
    for (auto* queue : queues)
    {
        ASSERT_EQ (queue->getNumReady(), 2) << "the third block is still being staged";
        ASSERT_TRUE (queue->pop (shown));
        ASSERT_EQ (shown.getNumSamples(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (shown.getSample (0, i), played.getSample (queue->channel, i));
    }

    // Filled up to its 30 slots while nobody reads (29 wait, one is staged).
    render (*processor, 40, {}, 256);
    for (auto* queue : queues)
        EXPECT_EQ (queue->getNumReady(), 29);

    // An editor opening makes all four at once, read or not.
    auto other = makePrepared (setPlainSound);
    other->editorOpened();
    render (*other, 3, { { 0, synthtest::noteOn (69) } });
    for (auto* queue : { &other->scopeQueueRight, &other->scopeQueueLeft, &other->levelQueueRight, &other->levelQueueLeft })
    {
        EXPECT_TRUE (queue->isOpen());
        EXPECT_EQ (queue->getNumReady(), 2);
    }
    other->editorClosed();
}

TEST (RenderLoop, MatrixPassesRunAtTheDefaultQualitysRatesAcrossBlocks)
{
    // SYNTHQUALITY's default (0.5) sets the passes before it is ever moved:
    // the slow one every 252 samples, the fast one every 152 counted from
    // it, so a block of 512 leaves the counter at 8, and the next at 16.
    auto processor = makePrepared();
    EXPECT_EQ (processor->fastPassDivisor, 152);
    EXPECT_EQ (processor->slowPassDivisor, 252);
    render (*processor, 1);
    EXPECT_EQ (processor->matrixSampleCounter, 8);
    render (*processor, 1);
    EXPECT_EQ (processor->matrixSampleCounter, 16);
}

TEST (RenderLoop, BlockThatRebuildsTheVoicesPlaysItsMidiOnTheNewVoicesAtOnce)
{
    // A note started in that block sounds from its sample on (its sine starts
    // at phase 0, so the sample after the note-on is the first one not 0,
    // pedal or no pedal); a pedal released in it no longer holds the notes
    // played afterwards.
    struct Case
    {
        const char* name;
        Events rebuildBlock;
        Events afterwards;
        int firstSound;       // the first sample not 0 in the rebuild block; -1: none
        bool soundingLater;
    };
    const Case cases[] = {
        { "note-on", { { 10, synthtest::noteOn (69) } }, {}, 11, true },
        { "pedal held", {}, { { 0, synthtest::noteOn (69) }, { 600, synthtest::noteOff (69) } }, -1, true },
        { "pedal released", { { 10, synthtest::controller (64, 0) } },
          { { 0, synthtest::noteOn (69) }, { 600, synthtest::noteOff (69) } }, -1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "RELEASE", 0.001f);
        });
        render (*processor, 2, { { 0, synthtest::controller (64, 127) } });

        processor->voiceRebuilds.request (true);
        buildAskedVoices (*processor);
        const auto rebuildBlock = render (*processor, 1, c.rebuildBlock);
        EXPECT_FALSE (processor->voicesNeedPreparing());
        int first = -1;
        for (int i = 0; i < blockSize && first < 0; ++i)
            first = rebuildBlock.getSample (0, i) != 0.0f ? i : -1;
        EXPECT_EQ (first, c.firstSound);

        render (*processor, 2, c.afterwards);
        const auto later = render (*processor, 4);
        EXPECT_EQ (synthtest::rms (later, 0, 0, later.getNumSamples()) > 0.01, c.soundingLater);
    }
}

TEST (RenderLoop, NotesSoundingWhenNewVoicesComeInGoOnAfterAVoiceChangeOrAPresetLoad)
{
    // A held A4; then the voices change (their count, legato, a preset with
    // another count); an E5 struck after that, while the old voices still
    // play (or, for a preset load, just before it); a C#6 struck in the very
    // block that takes the new voices in. The A4 and the E5 go on in the new
    // voices with neither a jump nor a dip in their level. The C#6 sounds
    // from its sample on, at its full level, at any block size and rate.
    enum class Trigger { voiceCount, legato, presetLoad };
    struct Case { const char* name; Trigger trigger; double rate; int block; };
    const Case cases[] = {
        { "voice count, 64 at 48 kHz", Trigger::voiceCount, 48000.0, 64 },
        { "legato, 2048 at 44.1 kHz", Trigger::legato, 44100.0, 2048 },
        { "preset load, 512 at 96 kHz", Trigger::presetLoad, 96000.0, 512 },
        { "voice count, 4096 at 192 kHz", Trigger::voiceCount, 192000.0, 4096 },
        { "legato, 64 at 96 kHz", Trigger::legato, 96000.0, 64 },
    };

    PresetFolder::defaultRoot().deleteRecursively();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QuorvaneAudioProcessor processor;
        setPlainSound (processor);
        // Three notes stay below the output's soft limit.
        setParameter (processor.parameters, "OUTGAIN", 0.83f);
        processor.prepareToPlay (c.rate, c.block);
        if (c.trigger == Trigger::presetLoad)
        {
            setParameter (processor.parameters, "NUMVOICES", 5.0f);
            ASSERT_EQ (processor.mainPresetManager.savePreset ("Plain", "", "", 0, ""), PresetStatus::ok);
            setParameter (processor.parameters, "NUMVOICES", 8.0f);
        }

        const int heldBlocks = (int) (0.1 * c.rate) / c.block + 1;
        const auto held = render (processor, heldBlocks, { { 0, synthtest::noteOn (69) } }, c.block);
        const double heldLevel = synthtest::peak (held, 0, held.getNumSamples() - c.block, c.block);
        ASSERT_GT (heldLevel, 0.2);
        ASSERT_LT (heldLevel, 0.33);

        // The E5 while the old voices play on, for 30 ms (a load brings its
        // voices to the very next block: there it is struck before).
        if (c.trigger == Trigger::voiceCount)
            setParameter (processor.parameters, "NUMVOICES", 5.0f);
        if (c.trigger == Trigger::legato)
            setParameter (processor.parameters, "LEGATO", 1.0f);
        const int struckBlocks = (int) (0.03 * c.rate) / c.block + 1;
        const auto struck = render (processor, struckBlocks, { { 0, synthtest::noteOn (76) } }, c.block);
        if (c.trigger == Trigger::presetLoad)
        {
            ASSERT_EQ (processor.mainPresetManager.loadPreset ("Plain"), PresetStatus::ok);
        }
        buildAskedVoices (processor);
        ASSERT_TRUE (processor.voicesNeedPreparing());

        const int fade = (int) std::round (0.01 * c.rate);
        const int newNoteAt = std::min (c.block - 1, fade / 2);
        const int numBlocks = (int) (0.06 * c.rate) / c.block + 2;
        const auto out = render (processor, numBlocks, { { newNoteAt, synthtest::noteOn (85) } }, c.block);
        EXPECT_FALSE (processor.voicesNeedPreparing());

        // Nothing jumps: sample to sample the output moves no more than the
        // three sines can, from the last sample before on.
        const double steepest = 2.0 * juce::MathConstants<double>::pi * (440.0 + 659.3 + 1108.7) / c.rate * heldLevel;
        float previous = struck.getSample (0, struck.getNumSamples() - 1);
        for (int i = 0; i < 2 * fade; ++i)
        {
            ASSERT_LT (std::abs (out.getSample (0, i) - previous), 1.2 * steepest) << i;
            previous = out.getSample (0, i);
        }

        // The C#6 sounds from its sample on.
        EXPECT_GT (synthtest::peak (out, 0, newNoteAt, fade / 4), 0.3 * heldLevel);
        EXPECT_NEAR (synthtest::toneLevel (out, 0, 2 * fade, 3 * fade, c.rate, 1108.73), heldLevel, 0.1 * heldLevel);

        // The A4 and the E5 go on whole through the exchange and after it.
        for (const double pitch : { 440.0, 659.255 })
        {
            SCOPED_TRACE (pitch);
            for (int start = 0; start + fade <= out.getNumSamples(); start += fade)
                ASSERT_NEAR (synthtest::toneLevel (out, 0, start, fade, c.rate, pitch), heldLevel, 0.1 * heldLevel) << start;
        }
    }
    PresetFolder::defaultRoot().deleteRecursively();
}

namespace
{
// One reference render of the whole plug-in through processBlock: a sound with
// every oscillator, both filters, the effects and matrix rows, MIDI that plays,
// bends, steals and releases, and host automation between blocks.
struct ReferenceRender
{
    const char* name;
    int voices;
    bool effects;
    int voiceMode;                      // 0 "Poly", 1 "Mono", 2 "Legato"
    float quality;                      // "SYNTHQUALITY": control and matrix pass rates
    std::array<int, 3> lfoShapes;       // only the periodic and table shapes: no random source
    bool synced;                        // LFO 1 follows a playing host's bars
    std::array<int, 4> blockSizes;      // taken in turn
    bool rebuildVoices;                 // a voice count change halfway
    const char* expectedOutput;
    const char* expectedDisplays;       // what the four display queues received
};

const ReferenceRender referenceRenders[] = {
    { "eight voices, every effect, sixteen rows", 8, true, 0, 0.5f, { 1, 3, 12 }, false, { 512, 512, 512, 512 },
      false, "0x58b32f763ffcea3c", "0x2b1704a00e438d71" },
    { "one voice, legato glide, synced LFO, odd blocks", 1, true, 2, 0.8f, { 2, 4, 17 }, true, { 17, 300, 1, 512 },
      false, "0xe5459602218da4b4", "0xf2fcfc0c3918b4d9" },
    { "effects off, fine quality, voices rebuilt", 8, false, 0, 1.0f, { 11, 1, 20 }, false, { 512, 64, 511, 3 },
      true, "0x45fbbcc8066d8df3", "0x90f9e0db58fa1b11" },
};

void setUpReferenceSound (QuorvaneAudioProcessor& processor, const ReferenceRender& r)
{
    auto& p = processor.parameters;
    setParameter (p, "NUMVOICES", (float) r.voices);
    setParameter (p, "VOICEMODE", r.voiceMode / 2.0f);
    setParameter (p, "SYNTHQUALITY", r.quality);
    setParameter (p, "RANDOMOSCPHASE", 0.0f);
    setParameter (p, "GLIDEAMOUNT", 0.2f);
    setParameter (p, "OUTGAIN", 0.5f);
    for (int n = 1; n <= 7; ++n)
    {
        const juce::String osc ("OSC" + juce::String (n));
        setParameter (p, osc + "ON", 1.0f);
        setParameter (p, osc + "WAVETYPE", (float) n);
        setParameter (p, osc + "GAIN", 0.2f);
        setParameter (p, osc + "FINE", (float) n * 3.0f - 12.0f);
    }
    const std::pair<const char*, float> settings[] = {
        { "FILTER1ONOFF", 1.0f }, { "FILTER2ONOFF", 1.0f }, { "FILTERFREQ", 800.0f }, { "FILTER2FREQ", 6000.0f },
        { "FILTERRES", 3.0f }, { "AMOUNT", 40.0f }, { "FILTERATTACK", 0.2f }, { "FILTERDECAY", 0.5f },
        { "FILTERSUSTAIN", 0.3f }, { "ADSR3ONOFF", 1.0f }, { "LFO2ONOFF", 1.0f }, { "LFO3ONOFF", 1.0f },
        { "LFO2GLOBAL", 1.0f }, { "LFO1FREQ", 3.0f }, { "LFO2FREQ", 0.7f }, { "LFO3FREQ", 5.0f },
        { "DELAYFEEDBACK", 0.4f }, { "SATAMOUNT", 3.0f },
    };
    for (const auto& [id, value] : settings)
        setParameter (p, id, value);
    for (int k = 0; k < 3; ++k)
        setParameter (p, "LFO" + juce::String (k + 1) + "WAVETYPE", (float) r.lfoShapes[(size_t) k]);
    if (r.synced)
    {
        setParameter (p, "LFO1SYNC", 1.0f);
        setParameter (p, "LFO1SYNCMULT", 2.0f);
    }
    for (const auto& ids : EffectChain::parameterIds)
        setParameter (p, ids.onSwitchId, r.effects ? 1.0f : 0.0f);
}

void addReferenceRows (QuorvaneAudioProcessor& processor)
{
    struct Row { const char* source; const char* destination; const char* secondSource; float amount; };
    const Row rows[] = {
        { "LFO1", "FILTERFREQ", "NONE", 0.3f }, { "LFO2", "OSC1PAN", "NONE", 0.5f }, { "ADSR2", "OSC2SHAPE", "NONE", 0.4f },
        { "VELOCITY", "OSC3GAIN", "NONE", 0.3f }, { "KEYTRACK", "FILTER2FREQ", "NONE", 0.2f }, { "ADSR3", "OSC4FINE", "MODWHEEL", 0.1f },
        { "LFO3", "FILTERRES", "NONE", 0.2f }, { "MODWHEEL", "OSC5PAN", "NONE", -0.3f }, { "AFTERTOUCH", "OSC6SHAPE", "NONE", 0.5f },
        { "SLOP", "REVERBDRYWET", "NONE", 0.1f }, { "VOICEMOD", "CHORUSMIX", "NONE", 0.2f }, { "V1MOD", "DELAYDRYWET", "NONE", 0.1f },
        { "SLOP", "FXFILTERFREQ", "NONE", -0.2f }, { "VOICEMOD", "SATDRYWET", "NONE", -0.1f }, { "LFO1", "LFO3FREQ", "NONE", -0.3f },
        { "V2MOD", "REVERBMODDEPTH", "NONE", 0.2f }, { "SLOP", "V1PAN", "NONE", 0.1f },
    };
    for (const auto& row : rows)
        processor.addConnection (row.source, row.destination, row.secondSource, -1, false, row.amount);
}

Events referenceEvents (const ReferenceRender& r)
{
    const auto at = [] (double seconds) { return (int) (seconds * sampleRate); };
    const int chord[] = { 48, 52, 55, 59, 62, 64, 67, 71 };
    Events events;
    for (int i = 0; i < 8; ++i)
        events.emplace_back (i * 5, synthtest::noteOn (chord[i], 60 + 8 * i));
    events.emplace_back (at (0.2), juce::MidiMessage::pitchWheel (1, 12000));
    events.emplace_back (at (0.3), synthtest::controller (1, 90));
    events.emplace_back (at (0.35), juce::MidiMessage::channelPressureChange (1, 100));
    for (int i = 0; i < 8; i += 2)
        events.emplace_back (at (0.45), synthtest::noteOff (chord[i]));
    events.emplace_back (at (0.5), synthtest::noteOn (74, 127));
    events.emplace_back (at (0.55), synthtest::controller (64, 127));
    events.emplace_back (at (0.6), synthtest::noteOff (74));
    events.emplace_back (at (0.7), synthtest::controller (64, 0));
    events.emplace_back (at (0.8), juce::MidiMessage::pitchWheel (1, 3000));
    if (r.rebuildVoices)
    {
        // New notes half a second after the voices were rebuilt.
        events.emplace_back (at (1.5), synthtest::noteOn (57, 90));
        events.emplace_back (at (1.5) + 7, synthtest::noteOn (64, 70));
    }
    else
    {
        events.emplace_back (at (1.0), synthtest::noteOn (76, 40));
    }
    return events;
}

// Host automation, applied before the first block that starts at or after its time.
struct Automation
{
    double seconds;
    const char* id;
    float value;
};

constexpr Automation referenceAutomation[] = {
    { 0.25, "FILTERFREQ", 1500.0f }, { 0.4, "OUTGAIN", 0.7f }, { 0.5, "CHORUSMIX", 0.8f },
    { 0.65, "OSC3GAIN", 0.05f },     { 0.75, "FILTER2TYPE", 9.0f }, { 0.9, "REVERBDRYWET", 0.6f },
    { 1.1, "OSC1FINE", 7.0f },       { 1.2, "FILTERTYPE", 7.0f },
};
} // namespace

// The whole plug-in's output and what its displays receive, for fixed sounds,
// bit for bit: work that makes processBlock cheaper must leave every sample as
// it was.
TEST (RenderLoop, RendersTheReferenceSoundsBitForBit)
{
    for (const auto& r : referenceRenders)
    {
        SCOPED_TRACE (r.name);
        TestPlayHead head;
        head.position = TestPlayHead::withTempo (128.0);
        auto processor = makePrepared ([&r] (QuorvaneAudioProcessor& p) { setUpReferenceSound (p, r); });
        addReferenceRows (*processor);
        // The displays read from the first block on, as an open editor would.
        for (auto* queue : { &processor->scopeQueueRight, &processor->scopeQueueLeft,
                             &processor->levelQueueRight, &processor->levelQueueLeft })
            queue->open();
        if (r.synced)
            processor->setPlayHead (&head);

        const int length = (int) (2.0 * sampleRate);
        const auto events = referenceEvents (r);
        golden::Fingerprint output, displays;
        juce::AudioBuffer<float> buffer (2, blockSize), shown, whole (2, length);
        juce::MidiBuffer midi;
        double outputEnergy = 0.0;
        size_t nextAutomation = 0;

        for (int start = 0, b = 0; start < length; ++b)
        {
            const int size = std::min (r.blockSizes[(size_t) b % r.blockSizes.size()], length - start);
            for (; nextAutomation < std::size (referenceAutomation)
                   && referenceAutomation[nextAutomation].seconds * sampleRate <= start; ++nextAutomation)
                setParameter (processor->parameters, referenceAutomation[nextAutomation].id,
                              referenceAutomation[nextAutomation].value);
            if (r.rebuildVoices && start <= (int) sampleRate && (int) sampleRate < start + size)
            {
                setParameter (processor->parameters, "NUMVOICES", 5.0f);
                buildAskedVoices (*processor);
            }

            gatherBlockMidi (midi, events, start, size);

            buffer.setSize (2, size, false, false, true);
            buffer.clear();
            if (r.synced)
                head.position = TestPlayHead::withTempo (128.0, true, start / sampleRate * 128.0 / 60.0);
            processor->processBlock (buffer, midi);

            output.add (buffer);
            for (int c = 0; c < 2; ++c)
            {
                outputEnergy += synthtest::rms (buffer, c, 0, size);
                whole.copyFrom (c, start, buffer, c, 0, size);
            }
            for (auto* queue : { &processor->scopeQueueRight, &processor->scopeQueueLeft,
                                 &processor->levelQueueRight, &processor->levelQueueLeft })
                while (queue->pop (shown))
                    displays.add (shown);
            start += size;
        }
        processor->setPlayHead (nullptr);
        golden::dumpIfAsked (std::string ("processor ") + r.name, whole);

        if (golden::referencePlatform)
        {
            EXPECT_EQ (output.hex(), r.expectedOutput);
            EXPECT_EQ (displays.hex(), r.expectedDisplays);
        }
        EXPECT_GT (outputEnergy, 1.0);
    }
}

// A bounce of a project with matrix rows (per voice and global), notes, and
// the voice count and legato automated on the way: bounced while another
// thread takes the matrix lock again and again, as an open editor's clock
// does to read the modulation display, it is sample for sample the bounce
// made with nothing else running. Random phases are off, so nothing else
// may differ.
TEST (RenderLoop, ABounceWithTheMatrixLockTakenElsewhereIsBitIdentical)
{
    const auto bounce = [] (bool lockTakenElsewhere)
    {
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "OSC2ON", 1.0f);
            setParameter (p.parameters, "OUTGAIN", 0.83f);
        });
        auto& p = *processor;
        p.addConnection ("LFO1", "OSC1FINE", "NONE", -1, false, 0.6f);
        p.addConnection ("ADSR2", "OSC2GAIN", "NONE", -1, false, 0.5f);
        p.addConnection ("LFO2", "OUTGAIN", "NONE", -1, false, 0.3f);
        p.setNonRealtime (true);

        std::atomic<bool> bouncing { true };
        std::thread clock;
        if (lockTakenElsewhere)
            clock = std::thread ([&]
            {
                while (bouncing)
                {
                    p.refreshModulationDisplay();
                    {
                        const std::scoped_lock lock (p.matrixMutex);
                        std::this_thread::sleep_for (std::chrono::microseconds (150));
                    }
                    std::this_thread::yield();
                }
            });

        const int block = 64, blocks = (int) (0.6 * sampleRate) / block;
        juce::AudioBuffer<float> out (2, blocks * block), buffer (2, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == 60)
                setParameter (p.parameters, "NUMVOICES", 3.0f);
            if (b == 200)
                setParameter (p.parameters, "LEGATO", 1.0f);
            if (b == 300)
                setParameter (p.parameters, "NUMVOICES", 6.0f);
            midi.clear();
            if (b % 50 == 0)
                for (const int note : { 57, 64, 69, 72 })
                    midi.addEvent (synthtest::noteOn (note + (b / 50) % 3), b % 7);
            if (b % 50 == 30)
                for (const int note : { 57, 64, 69, 72 })
                    midi.addEvent (synthtest::noteOff (note + (b / 50) % 3), 11);
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * block, buffer, c, 0, block);
        }
        bouncing = false;
        if (clock.joinable())
            clock.join();
        EXPECT_EQ (p.synth.getNumVoices(), 6);
        return out;
    };

    const auto alone = bounce (false);
    ASSERT_GT (synthtest::rms (alone, 0, 0, alone.getNumSamples()), 0.01);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run);
        EXPECT_EQ (firstDifferingSample (alone, bounce (true)), -1);
    }
}
