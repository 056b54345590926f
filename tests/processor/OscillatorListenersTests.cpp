// The listeners of the oscillators' own parameters and the voice pans: each
// change reaches every voice, and the sound.
#include "ProcessorTestSupport.h"

using namespace processortest;

TEST (OscillatorListeners, WaveTypesPickTheirGeneratorInEveryVoice)
{
    auto processor = makePrepared();
    struct Case
    {
        float waveType;
        int shapeIndex;
    };
    // The generator behind each wave type; "OFF" selects none of the seven.
    const Case cases[] = { { 6.0f, 5 }, { 0.0f, 8 }, { 7.0f, 7 }, { 8.0f, 6 }, { 1.0f, 0 }, { 3.0f, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wave type " << c.waveType);
        setParameter (processor->parameters, "OSC2WAVETYPE", c.waveType);
        forEveryVoice (*processor, [&c] (SynthVoice& voice)
        {
            EXPECT_EQ (voice.channels[1].oscillator.getWaveType(), (int) c.waveType);
            EXPECT_EQ (voice.channels[1].oscillator.getShape(), c.shapeIndex);
        });
    }

    // Voices built later take the last wave type.
    setParameter (processor->parameters, "NUMVOICES", 2.0f);
    render (*processor, 1);
    forEveryVoice (*processor, [] (SynthVoice& voice) { EXPECT_EQ (voice.channels[1].oscillator.getWaveType(), 3); });
}

TEST (OscillatorListeners, OscillatorAndVoicePanSettingsReachEveryVoiceAndTheConsole)
{
    auto processor = makePrepared();
    auto& p = *processor;
    struct Case
    {
        const char* id;
        float value;
        std::function<float (SynthVoice&)> voiceValue;
    };
    const Case cases[] = {
        { "OSC1FINE", 12.5f, [] (SynthVoice& v) { return v.oscFines[0]->baseValue.load(); } },
        { "OSC4COARSE", -7.0f, [] (SynthVoice& v) { return v.oscCoarses[3]->baseValue.load(); } },
        { "OSC2GAIN", 1.5f, [] (SynthVoice& v) { return v.oscGains[1]->baseValue.load(); } },
        { "OSC5PAN", -0.4f, [] (SynthVoice& v) { return v.oscPans[4]->baseValue.load(); } },
        { "OSC7SHAPE", 0.8f, [] (SynthVoice& v) { return v.oscShapes[6]->baseValue.load(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setParameter (p.parameters, c.id, c.value);
        forEveryVoice (p, [&c] (SynthVoice& voice) { EXPECT_NEAR (c.voiceValue (voice), c.value, 1.0e-4f); });
        const auto readOut = p.readLastChange();
        EXPECT_EQ (readOut.id, c.id);
        EXPECT_NEAR (readOut.value, c.value, 1.0e-4f);
    }

    // A voice pan goes to the voice of its number.
    setParameter (p.parameters, "V3PAN", 0.6f);
    EXPECT_NEAR (p.synth.getSynthVoice (2)->voicePan, 0.6f, 1.0e-4f);
    EXPECT_NEAR (p.synth.getSynthVoice (1)->voicePan, 0.0f, 1.0e-4f);
}

TEST (OscillatorListeners, ChangesAreHeardInTheSound)
{
    // One oscillator, then a second one a fifth above switched on, then the
    // first one's wave type changed to a square.
    auto processor = makePrepared (setPlainSound);
    const Events note { { 0, synthtest::noteOn (57) } };
    const auto sine = render (*processor, 20, note);
    const double fundamental = synthtest::toneLevel (sine, 0, 4096, 8192, sampleRate, 220.0);
    EXPECT_LT (synthtest::toneLevel (sine, 0, 4096, 8192, sampleRate, 660.0), 0.01 * fundamental);

    setParameter (processor->parameters, "OSC1WAVETYPE", 5.0f);
    const auto square = render (*processor, 20);
    EXPECT_GT (synthtest::toneLevel (square, 0, 4096, 8192, sampleRate, 660.0), 0.2 * fundamental);

    setParameter (processor->parameters, "OSC1WAVETYPE", 1.0f);
    setParameter (processor->parameters, "OSC2WAVETYPE", 1.0f);
    setParameter (processor->parameters, "OSC2COARSE", 7.0f);
    setParameter (processor->parameters, "OSC2ON", 1.0f);
    const auto fifth = render (*processor, 20);
    EXPECT_GT (synthtest::toneLevel (fifth, 0, 4096, 8192, sampleRate, 329.63), 0.5 * fundamental);
}
