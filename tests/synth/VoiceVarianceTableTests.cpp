// The voice-variance table: which record a voice reads, and records read
// whole while another thread refreshes the table.
#include "processor/QuorvaneAudioProcessor.h"
#include "synth/VoiceVarianceTable.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

TEST (VoiceVarianceTable, EachVoiceReadsItsOwnRecordAndTheFirstAndNinthReadRecordZero)
{
    struct Case { int voiceIndex, record; };
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 7, 7 }, Case { 8, 0 }, Case { -1, 0 } })
        EXPECT_EQ (VoiceVarianceTable::recordForVoiceIndex (c.voiceIndex), c.record) << c.voiceIndex;

    QuorvaneAudioProcessor processor;
    VoiceVarianceTable table;
    table.bind (processor.voiceVarParameters);
    processor.voiceVarParameters.getRawParameterValue ("V3CUTOFF")->store (250.0f);
    processor.voiceVarParameters.getRawParameterValue ("V8FILTERRELEASE")->store (-2.0f);
    table.refresh();
    EXPECT_EQ (table.getRecord (2)[VoiceVarianceTable::cutoff], 250.0f);
    EXPECT_EQ (table.getRecord (7)[VoiceVarianceTable::firstFilterEnvelope + 3], -2.0f);
    EXPECT_EQ (table.getRecord (0)[VoiceVarianceTable::cutoff], 0.0f);
}

TEST (VoiceVarianceTable, ReadersAlwaysSeeWholeRecords)
{
    QuorvaneAudioProcessor processor;
    VoiceVarianceTable table;
    table.bind (processor.voiceVarParameters);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            const float value = (float) (i % 2) * 50.0f;
            for (const char* field : VoiceVarianceTable::fieldNames)
                processor.voiceVarParameters.getRawParameterValue ("V2" + juce::String (field))->store (value);
            table.refresh();
        }
    });

    int mixed = 0;
    for (int read = 0; read < 20000; ++read)
    {
        const auto record = table.getRecord (1);
        for (float field : record)
            mixed += field != record[0] ? 1 : 0;
    }
    stop = true;
    writer.join();
    EXPECT_EQ (mixed, 0);
}
