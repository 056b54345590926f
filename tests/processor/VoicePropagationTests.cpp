// The processor's settings reaching every voice.
#include "ProcessorTestSupport.h"

#include <functional>

using namespace processortest;

namespace
{
// Changes settings on a prepared processor, runs the call that carries them to the voices, and
// reads the result from the voices themselves. The fixture holds the processor and walks its
// voices with a check. One test covers the separate update calls, one covers voices that are built
// but not yet taken in, and one covers the per-voice variance table, which reaches the voices
// through a full settings refresh. Within a test the changes pile up on the same processor, while
// each test starts with a new one.
class Propagation : public ::testing::Test
{
protected:
    std::unique_ptr<QuorvaneAudioProcessor> processor = makePrepared();

    // The check gets the voice and its index from zero. The voice count is read from the synth at
    // the time of the call, so after an exchange the walk visits the new set.
    template <typename Check>
    void forEveryVoice (Check&& check)
    {
        for (int i = 0; i < processor->synth.getNumVoices(); ++i)
        {
            // Counted from one in the trace, to match the parameter ids: index 2 is the voice of
            // V3PAN.
            SCOPED_TRACE (testing::Message() << "voice " << i + 1);
            check (*processor->synth.getSynthVoice (i), i);
        }
    }

    // The variance offsets live in a parameter tree of their own, apart from the one that holds
    // SLOP and NUMVOICES.
    void setVariance (const juce::String& id, float value) { setParameter (processor->voiceVarParameters, id, value); }
};
} // namespace

TEST_F (Propagation, SettingsReachEveryVoiceAsBasesNeverAsModulatedValues)
{
    auto& p = *processor;
    Events chord;
    // Eight notes at the start of the block, one for each voice, because the shape check reads
    // what the render left in every voice's oscillator.
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.push_back ({ 0, synthtest::noteOn (note) });

    struct Case
    {
        const char* name;
        std::function<void()> change;
        // The index lets a check expect a different value on one voice, as the voice pan case
        // does.
        std::function<void (SynthVoice&, int)> check;
    };
    // The cases run in this order on one processor and nothing is reset between them, so a new
    // case must not rely on defaults an earlier one changed. For the synced LFO, 1 Hz at 120 bpm
    // is one cycle in two beats, and 0.03125 Hz is one cycle in 32 seconds, or 64 beats.
    const Case cases[] = {
        { "pitches", [&] { p.oscCoarse[2]->setBaseValue (5.0f); p.oscFine[6]->setBaseValue (-30.0f); p.updateVoicePitches(); },
          [] (SynthVoice& v, int) { EXPECT_EQ (v.oscCoarses[2]->baseValue.load(), 5.0f); EXPECT_EQ (v.oscFines[6]->baseValue.load(), -30.0f); } },
        { "pans, clamped", [&] { p.oscPan[0]->baseValue = 1.5f; p.updateVoicePans(); },
          [] (SynthVoice& v, int) { EXPECT_EQ (v.oscPans[0]->baseValue.load(), 1.0f); } },
        { "voice pans", [&] { setParameter (p.parameters, "V3PAN", -0.5f); p.updateVoicePans(); },
          [] (SynthVoice& v, int i) { EXPECT_EQ (v.voicePan.load(), i == 2 ? -0.5f : 0.0f); } },
        { "gains and switches", [&] { p.oscGain[1]->setBaseValue (1.5f); p.oscOn[4] = 0.0f; p.randomOscPhase = 0.0f; p.updateVoiceGains(); },
          [] (SynthVoice& v, int)
          {
              EXPECT_EQ (v.oscGains[1]->baseValue.load(), 1.5f);
              EXPECT_EQ (v.oscillatorOn[4].load(), 0.0f);
              EXPECT_FALSE (v.randomPhase);
              // The flag has to arrive in the channel's oscillator too, not just in the voice's
              // own copy.
              EXPECT_FALSE (v.channels[6].oscillator.randomPhase);
          } },
        { "envelopes and curves", [&] { p.decay3->setBaseValue (2.5f); p.filterAdsrShape = 7; p.updateVoiceEnvelopes(); },
          [] (SynthVoice& v, int) { EXPECT_EQ (v.envelopeSettings[2].decay->baseValue.load(), 2.5f); EXPECT_EQ (v.envelopeCurves[1].load(), 7); } },
        // The render applies the voice's own value, so the shape outlives the
        // next control tick of a sounding voice.
        { "shapes", [&] { p.oscShape[0]->setBaseValue (0.9f); p.updateVoiceShapes(); render (p, 2, chord); },
          [] (SynthVoice& v, int) { EXPECT_EQ (v.oscShapes[0]->baseValue.load(), 0.9f); EXPECT_DOUBLE_EQ (v.channels[0].oscillator.getShapeAmount(), (double) 0.9f); } },
        { "glide", [&] { p.updateVoiceGlide (0.9f, 0.4f); },
          [] (SynthVoice& v, int) { EXPECT_FALSE (v.scaledGlide); EXPECT_EQ (v.glideAmount.load(), 0.4f); } },
        { "scaled glide", [&] { p.updateVoiceGlide (1.0f, 0.4f); },
          [] (SynthVoice& v, int) { EXPECT_TRUE (v.scaledGlide); } },
        { "LFO flags", [&] { p.lfoRetrigger[1] = 1.0f; p.lfoGlobal[2] = 1.0f; p.updateVoiceLfoFlags(); },
          [] (SynthVoice& v, int) { EXPECT_TRUE (v.lfoRetrigger[1]); EXPECT_TRUE (v.lfoGlobal[2]); EXPECT_FALSE (v.lfoGlobal[0]); } },
        { "free LFO", [&] { p.lfo2Freq->setBaseValue (3.0f); p.lfoPhase[1] = 0.25f; p.lfoWaveType[1] = 4.0f; p.envelopeOn[2] = 1.0f; p.updateVoiceLfos(); },
          [] (SynthVoice& v, int)
          {
              EXPECT_EQ (v.lfos[1].getLastFrequency(), 3.0f);
              EXPECT_EQ (v.lfos[1].getPhaseOffset(), 0.25);
              EXPECT_EQ (v.lfos[1].getWaveform(), 4);
              EXPECT_EQ (v.envelopeOn[2].load(), 1.0f);
          } },
        { "synced LFO at 120 bpm", [&] { p.lfoSync[0] = 1.0f; p.lfoSyncMultIndex[0] = 5.0f; p.updateVoiceLfos(); },
          [] (SynthVoice& v, int) { EXPECT_EQ (v.lfos[0].getLastFrequency(), 1.0f); } },
        { "synced LFO, sixteen", [&] { p.lfoSync[0] = 1.0f; p.lfoSyncMultIndex[0] = 0.0f; p.updateVoiceLfos(); },
          [] (SynthVoice& v, int) { EXPECT_EQ (v.lfos[0].getLastFrequency(), 0.03125f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.change();
        forEveryVoice (c.check);
    }

    // A modulated processor value reaches the voices unmodulated.
    p.addConnection ("SLOP", "OSC1PAN", "NONE", -1, false, 0.5f);
    // Gives the new row a block to act on the processor's pan before the base is changed and
    // pushed.
    render (p, 1);
    // The voices hold 1.0 from the clamped pan case, so finding 0.25 proves that this walk wrote
    // it.
    p.oscPan[0]->setBaseValue (0.25f);
    p.updateVoicePans();
    forEveryVoice ([] (SynthVoice& v, int) { EXPECT_EQ (v.oscPans[0]->baseValue.load(), 0.25f); });
}

TEST_F (Propagation, WalksWaitWhileNewVoicesWaitAndTheirExchangePushesEverything)
{
    setParameter (processor->parameters, "NUMVOICES", 6.0f);
    buildAskedVoices (*processor);
    // Without a set waiting, the pitch and pan walks below would have no reason to hold back.
    ASSERT_TRUE (processor->voicesNeedPreparing());
    // Set after the waiting voices were built, so they cannot have received these values while
    // being made.
    processor->oscCoarse[0]->setBaseValue (7.0f);
    processor->oscPan[0]->setBaseValue (0.5f);
    processor->oscGain[0]->setBaseValue (0.5f);
    processor->updateVoicePitches();
    processor->updateVoicePans();
    processor->updateVoiceGains();
    // No block has run since the build, so these are still the old voices.
    forEveryVoice ([] (SynthVoice& v, int)
    {
        EXPECT_EQ (v.oscCoarses[0]->baseValue.load(), 0.0f);
        EXPECT_EQ (v.oscPans[0]->baseValue.load(), 0.0f);
        EXPECT_EQ (v.oscGains[0]->baseValue.load(), 0.5f);   // gains are never held back
    });

    // The block takes the new voices in. No update call is repeated, so the pitch and pan found
    // afterwards come from the exchange.
    render (*processor, 1);
    forEveryVoice ([] (SynthVoice& v, int)
    {
        EXPECT_EQ (v.oscCoarses[0]->baseValue.load(), 7.0f);
        EXPECT_EQ (v.oscPans[0]->baseValue.load(), 0.5f);
    });
}

TEST_F (Propagation, VarianceOffsetsReachTheirOwnVoiceScaledBySlop)
{
    setVariance ("V1MASTERDETUNE", 10.0f);
    setVariance ("V1OSC2DETUNE", 5.0f);
    setVariance ("V3OSC2DETUNE", -20.0f);
    setVariance ("V3CUTOFF", 99.0f);      // × 0.5 = 49.5, truncated
    // Gives -49.5, which must become -49: truncation goes towards zero, where rounding down would
    // give -50.
    setVariance ("V8CUTOFF", -99.0f);
    setVariance ("V8RESO", 1.0f);
    setVariance ("V5ATTACK", 2.0f);
    // An envelope offset is scaled twice, by SLOP and by its envelope's own slop: -4 × 0.5 × 1.5 =
    // -3.
    setVariance ("V5FILTERRELEASE", -4.0f);
    setParameter (processor->parameters, "SLOP", 0.5f);
    setParameter (processor->parameters, "ADSRSLOP", 0.0f);
    setParameter (processor->parameters, "FILTERADSRSLOP", 1.5f);
    processor->refreshSettingsFromParameters();

    // The voice is counted from one. Zeros are expectations too: they show that an offset set for
    // one voice does not leak into another, such as voice 1's master detune into voice 3.
    struct Case { int voice; float osc2Detune; int cutoff; float resonance; float attack; float filterRelease; };
    const Case cases[] = {
        { 1, (10.0f + 5.0f) * 0.5f, 0, 0.0f, 0.0f, 0.0f },
        { 3, -20.0f * 0.5f, 49, 0.0f, 0.0f, 0.0f },
        { 5, 0.0f, 0, 0.0f, 0.0f, -4.0f * 0.5f * 1.5f },   // the amplitude envelope's slop is 0
        { 8, 0.0f, -49, 0.5f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voice);
        const auto& v = *processor->synth.getSynthVoice (c.voice - 1);
        // (The parameters' grid leaves residues of a few millionths.)
        EXPECT_NEAR (v.oscDetuneCents[1].load(), c.osc2Detune, 1.0e-4f);
        // Compared exactly because the offset is a whole number. The grid's tiny residues cannot
        // move 49.5 across a whole number, so the truncated result is stable.
        EXPECT_EQ (v.cutoffOffset.load(), c.cutoff);
        EXPECT_NEAR (v.resonanceOffset.load(), c.resonance, 1.0e-4f);
        // Index 0 is the attack and index 3 below is the release.
        EXPECT_NEAR (v.ampEnvelopeOffsets[0].load(), c.attack, 1.0e-4f);
        EXPECT_NEAR (v.filterEnvelopeOffsets[3].load(), c.filterRelease, 1.0e-4f);
        EXPECT_EQ (v.slop->baseValue.load(), 0.5f);
    }

    // Slop 0 silences every offset, whatever the table holds.
    setParameter (processor->parameters, "SLOP", 0.0f);
    // The variance table keeps its values from above, so only the zero factor can clear the
    // offsets.
    processor->refreshSettingsFromParameters();
    forEveryVoice ([] (SynthVoice& v, int)
    {
        // Voices 1 and 3 held about 7.5 and -10 here before. Exact comparison works because a
        // product with zero leaves no residue, and a negative zero still equals zero.
        EXPECT_EQ (v.oscDetuneCents[1].load(), 0.0f);
        EXPECT_EQ (v.cutoffOffset.load(), 0);
        EXPECT_EQ (v.filterEnvelopeOffsets[3].load(), 0.0f);
    });
}
