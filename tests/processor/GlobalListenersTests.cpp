// The listeners of the global settings, LFOs, envelopes and filters, through
// the real processor: what a change does to the engine and to the sound.
#include "ProcessorTestSupport.h"

#include <functional>

using namespace processortest;

namespace
{
// The number of samples an LFO's output takes to move from one rail of a slow
// square to the other: its smoothing ramp.
int lfoRampLength (LfoManager& lfo)
{
    // These settings stay on the LFO after the measurement, so a caller that still needs its own
    // waveform or rate has to set them again. The phase reset makes each measurement start from
    // the same point of the cycle.
    lfo.setWaveform (LfoManager::square);
    lfo.setFrequency (2.0f);
    lfo.resetPhase();

    // At 48 kHz a 2 Hz square has a cycle of 24000 samples, so 30000 samples hold more than one
    // cycle and the search below finds a fall from the upper rail with room for its whole ramp.
    std::vector<float> out (30000);
    for (auto& value : out)
        value = lfo.getNextValue();

    // A fall begins where one sample is exactly 1 and the next is below it. Starting at index 100
    // leaves out whatever the output does just after the reset.
    for (size_t a = 100; a < out.size(); ++a)
    {
        if (out[a - 1] != 1.0f || out[a] >= 1.0f)
            continue;
        // Both ends count: if the first lowered sample is at 12000 and -1 is first reached at
        // 12047, the result is 48. The comparison is exact, so the ramp has to land on the rail
        // itself; a fall that never does so within the buffer ends the search with -1.
        for (size_t b = a; b < out.size(); ++b)
            if (out[b] == -1.0f)
                return (int) (b - a + 1);
        break;
    }
    return -1;
}


// Calls a listener with a value as the parameter state would, whether or not
// a knob could send it.
void callListener (QuorvaneAudioProcessor& processor, const juce::String& id, float value)
{
    // ASSERT_NE returns from this helper only, which keeps the null listener from being called
    // while the test itself runs on. The value goes to the listener as it is, not fitted to the
    // parameter's range or steps.
    auto* listener = processor.parameterListeners.find (id);
    ASSERT_NE (listener, nullptr) << id;
    listener->parameterChanged (id, value);
}
} // namespace

TEST (GlobalListeners, SynthQualitySetsEveryRateFromTheMatrixToTheScope)
{
    auto processor = makePrepared();
    std::vector<int> scopeRates;
    // Keeping a list rather than the last value lets the comparison below also prove that a
    // quality change reports the scope rate exactly once.
    processor->onScopeRateChanged = [&scopeRates] (int rate) { scopeRates.push_back (rate); };

    struct Case
    {
        float quality;
        // The expected divisors at 0.5 lie halfway between the rows for 0 and 1. Fast 151.5 and
        // slow 251.5 are expected as 152 and 252, while scope 51.5 and control 250.5 are expected
        // as 51 and 250, so the rounding is part of what this table fixes.
        int fastDivisor, slowDivisor, scopeDivisor, controlInterval, lfoRamp;
    };
    // The LFO ramp is the control divisor's samples at 48 kHz, at least 1 ms.
    const Case cases[] = {
        { 0.0f, 300, 500, 100, 500, 1000 },
        { 0.5f, 152, 252, 51, 250, 500 },
        { 1.0f, 3, 3, 3, 1, 48 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "quality " << c.quality);
        scopeRates.clear();
        setParameter (processor->parameters, "SYNTHQUALITY", c.quality);

        EXPECT_EQ (processor->fastPassDivisor, c.fastDivisor);
        EXPECT_EQ (processor->slowPassDivisor, c.slowDivisor);
        EXPECT_EQ (processor->scopeRateDivisor, c.scopeDivisor);
        EXPECT_EQ (scopeRates, std::vector<int> { c.scopeDivisor });
        forEveryVoice (*processor, [&c] (SynthVoice& voice)
        {
            EXPECT_EQ (voice.controlRateDivisor, c.controlInterval);
            for (auto& envelope : voice.envelopes)
                EXPECT_EQ (envelope.getLookupInterval(), c.controlInterval);
            // The ramp is measured from the output, not read back from a setting, with one sample
            // of tolerance for where the rails are met. It leaves these LFOs as 2 Hz squares, so
            // nothing later in the test may count on their earlier settings.
            for (auto& lfo : voice.lfos)
                EXPECT_NEAR (lfoRampLength (lfo), c.lfoRamp, 1);
        });
    }

    // Both matrix passes now run every third sample.
    processor->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.1f);
    // Starting from zero makes the result predictable: ten samples are three full turns of three
    // and one sample more, so the counter ends at 1.
    processor->matrixSampleCounter = 0;
    render (*processor, 1, {}, 10);
    EXPECT_EQ (processor->matrixSampleCounter, 1);

    // Voices built later run at the same quality.
    setParameter (processor->parameters, "NUMVOICES", 3.0f);
    // The order matters. Building makes the three voices, and the block rendered next takes them
    // into the synthesizer; without that block the checks would still see the old ones.
    buildAskedVoices (*processor);
    render (*processor, 1);
    ASSERT_EQ (processor->synth.getNumVoices(), 3);
    forEveryVoice (*processor, [] (SynthVoice& voice)
    {
        EXPECT_EQ (voice.controlRateDivisor, 1);
        EXPECT_EQ (voice.envelopes[1].getLookupInterval(), 1);
        EXPECT_NEAR (lfoRampLength (voice.lfos[2]), 48, 1);
    });
}

TEST (GlobalListeners, VoiceCountAndLegatoRebuildTheVoicesOffTheAudioThread)
{
    auto processor = makePrepared();
    auto& p = *processor;

    // A raw 5.9 is five voices. The old voices play on until the message
    // thread has built the new ones; the block after that takes them in, and
    // its note plays on them.
    callListener (p, "NUMVOICES", 5.9f);
    EXPECT_EQ (p.numVoices, 5);
    // This flag says that built voices are waiting to be taken in, not that new ones were asked
    // for. It is false after the request, true after the build and false again once a block has
    // run.
    EXPECT_FALSE (p.voicesNeedPreparing());
    render (p, 1);
    EXPECT_EQ (p.synth.getNumVoices(), 8);
    buildAskedVoices (p);
    EXPECT_TRUE (p.voicesNeedPreparing());
    // The note starts at sample 0 of the very block that takes the new voices in, so sound in this
    // block shows that they are prepared before the block's notes are played.
    const auto block = render (p, 1, { { 0, synthtest::noteOn (60) } });
    EXPECT_FALSE (isSilent (block, 0, blockSize));
    EXPECT_EQ (p.synth.getNumVoices(), 5);

    // Legato is exactly 1; anything less is poly. The listener never takes the
    // matrix mutex: here another thread holds it throughout.
    struct Case
    {
        float value;
        SynthVoice::Mode mode;
    };
    using enum SynthVoice::Mode;
    // The second and third values each undo the one before, so a listener that ignored a change
    // would be caught in either direction.
    for (const Case c : { Case { 1.0f, legato }, Case { 0.999f, poly }, Case { 1.0f, legato } })
    {
        SCOPED_TRACE (c.value);
        std::thread holder;
        std::atomic<bool> held { false }, release { false };
        holder = std::thread ([&]
        {
            const std::scoped_lock lock (p.matrixMutex);
            held = true;
            while (! release)
                std::this_thread::yield();
        });
        // Without this wait the listener could run before the other thread has the mutex, and the
        // test would prove nothing.
        while (! held)
            std::this_thread::yield();
        // If the listener took the mutex, this call would never return, because the release comes
        // only after it. A missing listener still lets the thread be joined, since the helper's
        // assertion does not leave this test.
        callListener (p, "LEGATO", c.value);
        release = true;
        holder.join();

        EXPECT_EQ (p.synth.voiceMode, c.mode);
        // The mode is checked twice: here on the voices that are still playing, straight after the
        // listener, and again after the next block on the rebuilt ones, which have to start in the
        // same mode.
        forEveryVoice (p, [&c] (SynthVoice& voice) { EXPECT_EQ (voice.voiceMode, c.mode); });
        buildAskedVoices (p);
        EXPECT_TRUE (p.voicesNeedPreparing());
        render (p, 1);
        EXPECT_FALSE (p.voicesNeedPreparing());
        forEveryVoice (p, [&c] (SynthVoice& voice) { EXPECT_EQ (voice.voiceMode, c.mode); });
    }
}

TEST (GlobalListeners, GlobalSettingsReachTheSynthesizerAndEveryVoice)
{
    auto processor = makePrepared();
    auto& p = *processor;

    struct Case
    {
        const char* id;
        float value;
        std::function<void()> check;
    };
    // The rows run in order on one processor and some rest on earlier ones: SCALEDTOGGLE expects
    // the glide amount of 0.5 that GLIDEAMOUNT left behind. The values 0.999 and 0.5 for the
    // switches show that anything short of exactly 1 counts as off.
    const Case cases[] = {
        { "ALWAYSGLIDE", 0.999f, [&p] { EXPECT_FALSE (p.synth.alwaysGlide); forEveryVoice (p, [] (SynthVoice& v) { EXPECT_FALSE (v.alwaysGlide); }); } },
        { "ALWAYSGLIDE", 1.0f, [&p] { EXPECT_TRUE (p.synth.alwaysGlide); forEveryVoice (p, [] (SynthVoice& v) { EXPECT_TRUE (v.alwaysGlide); }); } },
        { "UNISONVOICEMODE", 1.0f, [&p] { EXPECT_EQ (p.unisonVoiceMode, 1.0f); EXPECT_EQ (p.synth.unisonMode, 1.0f); } },
        { "PITCHBENDRANGE", 12.0f, [&p] { forEveryVoice (p, [] (SynthVoice& v) { for (auto& c : v.channels) EXPECT_EQ (c.oscillator.pitchBendRange.load(), 12.0f); }); } },
        { "RANDOMOSCPHASE", 0.5f, [&p] { EXPECT_EQ (p.randomOscPhase, 0.0f); forEveryVoice (p, [] (SynthVoice& v) { EXPECT_FALSE (v.randomPhase); EXPECT_FALSE (v.channels[3].oscillator.randomPhase.load()); }); } },
        { "RANDOMOSCPHASE", 1.0f, [&p] { EXPECT_EQ (p.randomOscPhase, 1.0f); forEveryVoice (p, [] (SynthVoice& v) { EXPECT_TRUE (v.randomPhase); }); } },
        { "GLIDEAMOUNT", 0.5f, [&p] { forEveryVoice (p, [] (SynthVoice& v) { EXPECT_EQ (v.glideAmount, 0.5f); EXPECT_FALSE (v.scaledGlide); }); } },
        { "SCALEDTOGGLE", 1.0f, [&p] { EXPECT_EQ (p.scaledGlide, 1.0f); forEveryVoice (p, [] (SynthVoice& v) { EXPECT_TRUE (v.scaledGlide); EXPECT_EQ (v.glideAmount, 0.5f); }); } },
        { "SLOP", 0.5f, [&p] { forEveryVoice (p, [] (SynthVoice& v) { EXPECT_EQ (v.slop->baseValue, 0.5f); }); } },
        { "ADSRSLOP", 0.25f, [&p] { EXPECT_EQ (p.adsrSlop->baseValue, 0.25f); } },
        { "FILTERADSRSLOP", 0.75f, [&p] { EXPECT_EQ (p.filterAdsrSlop->baseValue, 0.75f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.value);
        callListener (p, c.id, c.value);
        c.check();
    }

    // The output gain follows 1 − (1 − v)^0.2 over a few blocks.
    for (const auto& [value, gain] : { std::pair { 0.0f, 0.0f }, std::pair { 0.5f, 0.129449f }, std::pair { 1.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "OUTGAIN " << value);
        setParameter (p.parameters, "OUTGAIN", value);
        render (p, 8);
        // For 0.5 the power 0.5^0.2 is about 0.870551, which leaves 0.129449; the ends give 0 and
        // 1. The narrow tolerance needs the gain's movement to be over, hence the eight blocks
        // before it is read.
        EXPECT_NEAR (p.outputStage.getCurrentGain(), gain, 1.0e-5f);
    }
}

TEST (GlobalListeners, LfoEnvelopeAndFilterSettingsReachEveryVoice)
{
    auto processor = makePrepared();
    auto& p = *processor;

    struct Case
    {
        const char* id;
        float value;
        std::function<void (SynthVoice&)> check;
    };
    // Ids count from 1 and the arrays from 0, so LFO2 is lfos[1]. ATTACK and RELEASE belong to
    // envelope 0, the FILTER ones to envelope 1 and those with a 3 to envelope 2. LFO2SYNCMULT has
    // to stay before LFO2SYNC, whose expected rate uses the multiplier already set.
    const Case cases[] = {
        { "LFO2WAVETYPE", 4.0f, [&p] (SynthVoice& v) { EXPECT_EQ (v.lfos[1].getWaveform(), 4); EXPECT_EQ (p.globalLfo2.getWaveform(), 4); } },
        { "LFO1RETRIGGER", 1.0f, [] (SynthVoice& v) { EXPECT_TRUE (v.lfoRetrigger[0]); } },
        { "LFO3GLOBAL", 1.0f, [] (SynthVoice& v) { EXPECT_TRUE (v.lfoGlobal[2]); } },
        { "LFO3ONOFF", 1.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.lfoOn[2], 1.0f, 1.0e-3f); } },
        { "LFO1FREQ", 7.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.lfoFreqs[0]->baseValue, 7.0f, 1.0e-3f); EXPECT_NEAR (v.lfos[0].getLastFrequency(), 7.0f, 1.0e-3f); } },
        // Division 5 is a multiplier of 0.5: at 120 bpm the synced rate is 1 Hz.
        { "LFO2SYNCMULT", 5.0f, [&p] (SynthVoice&) { EXPECT_NEAR (p.lfoSyncMultiplier[1], 0.5f, 1.0e-3f); } },
        { "LFO2SYNC", 1.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.lfos[1].getLastFrequency(), 1.0f, 1.0e-3f); } },
        { "LFO2AMP", 0.3f, [] (SynthVoice& v) { EXPECT_NEAR (v.lfoAmplitudes[1], 0.3f, 1.0e-3f); } },
        { "LFO1PHASE", 0.25f, [] (SynthVoice& v) { EXPECT_NEAR (v.lfos[0].getPhaseOffset(), 0.25, 1.0e-6); } },
        { "ATTACK", 0.5f, [] (SynthVoice& v) { EXPECT_NEAR (v.envelopeSettings[0].attack->baseValue, 0.5f, 1.0e-3f); } },
        { "FILTERDECAY", 2.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.envelopeSettings[1].decay->baseValue, 2.0f, 1.0e-3f); } },
        { "SUSTAIN3", 0.25f, [] (SynthVoice& v) { EXPECT_NEAR (v.envelopeSettings[2].sustain->baseValue, 0.25f, 1.0e-3f); } },
        { "RELEASE", 3.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.envelopeSettings[0].release->baseValue, 3.0f, 1.0e-3f); } },
        { "ADSR3SHAPE", 7.0f, [&p] (SynthVoice& v) { EXPECT_EQ (p.adsr3Shape, 7); EXPECT_EQ (v.envelopeCurves[2], 7); } },
        { "FILTERADSRSHAPE", 12.0f, [] (SynthVoice& v) { EXPECT_EQ (v.envelopeCurves[1], 12); } },
        { "ADSR3ONOFF", 1.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.envelopeOn[2], 1.0f, 1.0e-3f); } },
        { "ADSR1ONOFF", 0.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.envelopeOn[0], 0.0f, 1.0e-3f); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.value);
        setParameter (p.parameters, c.id, c.value);
        // No block is rendered between the change and the check, so these settings have to reach
        // the voices from the listeners alone.
        forEveryVoice (p, c.check);
    }

    // The filter settings reach the voices with the next block.
    const Case filterCases[] = {
        { "FILTERTYPE", 3.0f, [] (SynthVoice& v) { EXPECT_EQ (v.filters[0].type, 3); } },
        { "FILTER2TYPE", 7.0f, [] (SynthVoice& v) { EXPECT_EQ (v.filters[1].type, 7); } },
        { "FILTER1ONOFF", 0.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.filterOn[0], 0.0f, 1.0e-3f); } },
        { "FILTER2ONOFF", 1.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.filterOn[1], 1.0f, 1.0e-3f); } },
        { "AMOUNT", 40.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.filters[0].envelopeAmount, 40.0f, 1.0e-3f); } },
        { "AMOUNT2", 60.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.filters[1].envelopeAmount, 60.0f, 1.0e-3f); } },
        { "FILTERMIX", 0.5f, [] (SynthVoice& v) { EXPECT_NEAR (v.filters[0].mix->baseValue, 0.5f, 1.0e-3f); } },
        { "FILTER2RES", 4.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.filters[1].res->baseValue, 4.0f, 1.0e-3f); } },
        { "FILTERFREQ", 500.0f, [] (SynthVoice& v) { EXPECT_NEAR (v.filters[0].freq->baseValue, 500.0f, 0.05f); } },
    };
    for (const auto& c : filterCases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " " << c.value);
        setParameter (p.parameters, c.id, c.value);
        render (p, 1);
        forEveryVoice (p, c.check);
    }

    // The effect filter's values are read by the chain once per block.
    setParameter (p.parameters, "FXFILTERTYPE", 4.0f);
    setParameter (p.parameters, "FXFILTEROVERDRIVE", 0.5f);
    // Nothing is rendered here either, so this covers the values the processor holds and not the
    // sound of the effect filter.
    EXPECT_NEAR (p.fxFilterType, 4.0f, 1.0e-3f);
    EXPECT_NEAR (p.fxFilterOverdrive->baseValue, 0.5f, 1.0e-3f);
}

TEST (GlobalListeners, ChangesAreHeardInTheSound)
{
    // A saw note, then the same note after one change.
    struct Case
    {
        const char* id;
        float value;
        std::function<void (const juce::AudioBuffer<float>& before, const juce::AudioBuffer<float>& after)> check;
    };
    const auto level = [] (const juce::AudioBuffer<float>& b, int start, int length) { return synthtest::rms (b, 0, start, length); };
    const Case cases[] = {
        { "FILTERFREQ", 300.0f, [] (auto& before, auto& after)
          {
              // The saw's eighth harmonic (1760 Hz) all but goes.
              const auto harmonic = [] (auto& b) { return synthtest::toneLevel (b, 0, 4096, 8192, sampleRate, 1760.0); };
              EXPECT_LT (harmonic (after), 0.1 * harmonic (before));
          } },
        { "ATTACK", 0.5f, [&] (auto& before, auto& after) { EXPECT_LT (level (after, 0, 2048), 0.2 * level (before, 0, 2048)); } },
        { "OSC1COARSE", 12.0f, [] (auto& before, auto& after)
          {
              // The window runs from sample 4096 to 12288, past the start of the note and before
              // its note-off at 15000, so the pitch is taken from the held part. Twelve semitones
              // up are an octave, or 1200 cents.
              const double f0 = synthtest::dominantFrequency (before, 0, 4096, 8192, sampleRate);
              const double f1 = synthtest::dominantFrequency (after, 0, 4096, 8192, sampleRate);
              EXPECT_NEAR (synthtest::centsBetween (f1, f0), 1200.0, 5.0);
          } },
        { "OUTGAIN", 0.5f, [&] (auto& before, auto& after) { EXPECT_NEAR (level (after, 4096, 8192) / level (before, 4096, 8192), 0.129449, 0.01); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Each case gets a processor of its own, so the changes do not add up. Filter 1 is
        // switched on because the FILTERFREQ case needs it in the signal path.
        auto processor = makePrepared ([] (QuorvaneAudioProcessor& p)
        {
            setPlainSound (p);
            setParameter (p.parameters, "OSC1WAVETYPE", 2.0f);
            setParameter (p.parameters, "FILTER1ONOFF", 1.0f);
        });
        render (*processor, 4);
        const auto before = render (*processor, 30, { { 0, synthtest::noteOn (57) }, { 15000, synthtest::noteOff (57) } });
        setParameter (processor->parameters, c.id, c.value);
        // These blocks let the first note's release and any smoothing of the change run out.
        // Otherwise the second recording would hold remains of the first and the two could not be
        // compared.
        render (*processor, 30);
        const auto after = render (*processor, 30, { { 0, synthtest::noteOn (57) }, { 15000, synthtest::noteOff (57) } });
        c.check (before, after);
    }
}

TEST (GlobalListeners, ModulatedGlideAndSlopReachTheVoicesThroughTheirValueHooks)
{
    auto processor = makePrepared();
    auto& p = *processor;
    // The detune gives the slop something to scale: voice 0's first oscillator is expected at 10
    // times the slop. With no detune that product would be zero whatever the slop was.
    setParameter (p.voiceVarParameters, "V1MASTERDETUNE", 10.0f);
    setParameter (p.parameters, "LFO1FREQ", 5.0f);
    // (away from the bottom of its range, where the LFO's lower half would hold it)
    setParameter (p.parameters, "GLIDEAMOUNT", 0.5f);
    p.addConnection ("LFO1", "GLIDEAMOUNT", "NONE", -1, false, 0.5f);
    p.addConnection ("LFO1", "SLOP", "NONE", -1, false, 0.5f);
    render (p, 20, { { 0, synthtest::noteOn (60) } });

    // The voices hold the modulated values the last pass computed, not the bases.
    const float glide = p.glideAmount->peekFinalValue();
    const float slop = p.slop->peekFinalValue();
    // These two checks keep the ones below meaningful. If the rows had no effect, final and base
    // values would be equal, and a voice holding the plain base would pass unnoticed.
    EXPECT_NE (glide, p.glideAmount->baseValue.load());
    EXPECT_NE (slop, p.slop->baseValue.load());
    forEveryVoice (p, [&] (SynthVoice& v) { EXPECT_EQ (v.glideAmount, glide); });
    EXPECT_NEAR (p.synth.getSynthVoice (0)->oscDetuneCents[0], 10.0f * slop, 1.0e-3f);
}
