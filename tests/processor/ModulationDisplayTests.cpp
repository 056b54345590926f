// What the knobs show of the matrix: the sums the display refresh hands them.
#include "ProcessorTestSupport.h"

using namespace processortest;

TEST (ModulationDisplay, ShowsTheLatestVoiceAndSlopRowsShowVoiceOneWithoutTakingChangeMarks)
{
    auto processor = makePrepared();
    auto& p = *processor;
    p.addConnection ("VELOCITY", "OSC1FINE", "NONE", -1, false, 0.5f);   // per voice
    p.addConnection ("SLOP", "OSC2FINE", "NONE", -1, false, 0.25f);      // slop into a per-voice value
    p.addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.1f);   // slop into a global value

    p.refreshModulationDisplay();
    EXPECT_EQ (p.oscFine[0]->displayValue.load(), 0.0f);   // no note yet: no voice is the latest

    render (p, 4, { { 0, synthtest::noteOn (60, 127) } });
    render (p, 4, { { 0, synthtest::noteOn (64, 64) } });

    const auto* second = p.synth.getSynthVoice (1);
    ASSERT_TRUE (second->isNewestVoice);
    const float latestFine = second->oscFines[0]->peekFinalValue();
    ASSERT_NE (latestFine, 0.0f);

    // The display must not hide a change from the voices.
    for (int i = 0; i < p.synth.getNumVoices(); ++i)
        p.synth.getSynthVoice (i)->oscFines[0]->changed = true;

    p.refreshModulationDisplay();
    EXPECT_FLOAT_EQ (p.oscFine[0]->displayValue.load(), latestFine);
    EXPECT_FLOAT_EQ (p.oscFine[1]->displayValue.load(), p.synth.getSynthVoice (0)->oscFines[1]->peekFinalValue());
    EXPECT_FLOAT_EQ (p.reverbDryWet->displayValue.load(), p.reverbDryWet->peekFinalValue());
    for (int i = 0; i < p.synth.getNumVoices(); ++i)
        EXPECT_TRUE (p.synth.getSynthVoice (i)->oscFines[0]->changed);

    // New voices waiting for the next block: nothing is written.
    p.oscFine[0]->displayValue = -1.0f;
    setParameter (p.parameters, "NUMVOICES", 4.0f);
    buildAskedVoices (p);
    ASSERT_TRUE (p.voicesNeedPreparing());
    p.refreshModulationDisplay();
    EXPECT_EQ (p.oscFine[0]->displayValue.load(), -1.0f);
}

// Once the newest voice has rested the display counts it as free: the knobs
// its rows moved show 0 again and the live cutoffs read 0, as before the
// first note, while the matrix still runs as it did (the sound stays). The
// next note is shown again.
TEST (ModulationDisplay, ARestedNewestVoiceShowsNothing)
{
    auto processor = makePrepared();
    auto& p = *processor;
    p.addConnection ("VELOCITY", "OSC1FINE", "NONE", -1, false, 0.5f);

    render (p, 4, { { 0, synthtest::noteOn (60, 127) } });
    const auto* voice = p.synth.getSynthVoice (0);
    ASSERT_FALSE (voice->isResting());
    p.refreshModulationDisplay();
    ASSERT_NE (p.oscFine[0]->displayValue.load(), 0.0f);
    ASSERT_NE (p.liveCutoff1.load(), 0.0f);

    render (p, 100, { { 0, synthtest::noteOff (60) } });
    ASSERT_TRUE (voice->isResting());
    p.refreshModulationDisplay();
    EXPECT_EQ (p.oscFine[0]->displayValue.load(), 0.0f);
    EXPECT_EQ (p.liveCutoff1.load(), 0.0f);
    EXPECT_EQ (p.liveCutoff2.load(), 0.0f);

    render (p, 4, { { 0, synthtest::noteOn (64, 64) } });
    p.refreshModulationDisplay();
    EXPECT_NE (p.oscFine[0]->displayValue.load(), 0.0f);
    EXPECT_NE (p.liveCutoff1.load(), 0.0f);
}
